#include "CTracelistCommandLine.h"

#include "CHistoryHtml.h"
#include "CHistoryJson.h"
#include "CHistoryReader.h"
#include "CLinkTree.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

namespace Twinora {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void Print(QIODevice& device, const QString& strText)
{
    device.write(strText.toUtf8());
}

} // namespace

QString CTracelistCommandLine::HelpText()
{
    return QStringLiteral(
        "Usage: tracelist [FILE.tlg]\n"
        "       tracelist OPTION\n"
        "\n"
        "Tracelist records the pages visited in the suite's browser windows as a forest of links\n"
        "and keeps it in history files (.tlg). Without an option it opens its window (on the\n"
        "default history file, or with AutoLoad 0 on FILE.tlg). These options work without a\n"
        "display and leave the settings and the default history alone:\n"
        "\n"
        "  --export-json FILE.tlg           print the history file as JSON\n"
        "  --import-json FILE.json OUT.tlg  write the history file that the JSON describes\n"
        "  --export-html FILE.tlg           print the history as a page of nested lists, which a\n"
        "                                   browser opens or imports as bookmarks\n"
        "  -h, --help                       print this help\n"
        "\n"
        "The JSON holds \"rootCount\" and \"links\": every link in file order with \"url\",\n"
        "\"title\", \"description\", \"created\" and \"lastVisit\" (seconds since 1970, UTC),\n"
        "\"visits\", \"extra1\", \"extra2\", \"extra3\", \"userDescription\", \"childCount\",\n"
        "\"expanded\" and its \"children\". A text whose bytes are not UTF-8 is written as\n"
        "{\"base64\": \"...\"}; one stored with a longer length prefix than needed carries \"form\":\n"
        "\"medium\" or \"long\"; bytes after the last record are kept as \"trailing\" (base64).\n"
        "So --import-json gives back, byte for byte, the file that --export-json read.\n"
        "\n"
        "In the page, only http, https, ftp and file addresses are links; others are plain text.\n"
        "\n"
        "Exit status: 0 done; 1 an input that cannot be read or is damaged, or an output that\n"
        "cannot be written (one line on standard error says which and why; nothing is written);\n"
        "2 a command line that is not understood.\n");
}

int CTracelistCommandLine::Run(const QStringList& args, QIODevice& out, QIODevice& err)
{
    if (args.isEmpty())
        return Usage(QStringLiteral("no option given"), err);
    const QString& strOption = args.first();
    if (strOption == u"--help" || strOption == u"-h") {
        if (args.size() != 1)
            return Usage(QStringLiteral("%1 takes no arguments").arg(strOption), err);
        Print(out, HelpText());
        return kExitOk;
    }
    if (strOption == u"--export-json" || strOption == u"--export-html") {
        if (args.size() != 2)
            return Usage(QStringLiteral("%1 takes one file: %1 FILE.tlg").arg(strOption), err);
        return strOption == u"--export-json" ? ExportJson(args[1], out, err) : ExportHtml(args[1], out, err);
    }
    if (strOption == u"--import-json") {
        if (args.size() != 3)
            return Usage(QStringLiteral("--import-json takes two files: --import-json FILE.json OUT.tlg"),
                         err);
        return ImportJson(args[1], args[2], err);
    }
    return Usage(QStringLiteral("unknown option %1").arg(strOption), err);
}

int CTracelistCommandLine::Usage(const QString& strFault, QIODevice& err)
{
    Print(err, QStringLiteral("tracelist: %1 (tracelist --help lists the options)\n").arg(strFault));
    return kExitUsage;
}

int CTracelistCommandLine::Fail(QIODevice& err, const QString& strWhere, const QString& strFault)
{
    // One line, whatever the fault's text holds.
    QString strLine = QStringLiteral("tracelist: %1: %2").arg(strWhere, strFault);
    strLine.replace(u'\n', u' ');
    Print(err, strLine + u'\n');
    return kExitFailed;
}

bool CTracelistCommandLine::ReadInput(const QString& strPath, QByteArray& bytes, QIODevice& err)
{
    QFile file(strPath);
    if (QFileInfo(strPath).isDir()) {
        Fail(err, strPath, QStringLiteral("cannot read it: it is a folder"));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(err, strPath, QStringLiteral("cannot open it: %1").arg(file.errorString()));
        return false;
    }
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        Fail(err, strPath, QStringLiteral("cannot read it: %1").arg(file.errorString()));
        return false;
    }
    return true;
}

int CTracelistCommandLine::ExportJson(const QString& strPath, QIODevice& out, QIODevice& err)
{
    QByteArray bytes;
    if (!ReadInput(strPath, bytes, err))
        return kExitFailed;
    CHistoryJson json;
    if (!json.Export(QByteArrayView(bytes), out))
        return Fail(err, json.IsOutputError() ? QStringLiteral("standard output") : strPath,
                    json.ErrorString());
    return kExitOk;
}

int CTracelistCommandLine::ImportJson(const QString& strJsonPath, const QString& strOutPath, QIODevice& err)
{
    QByteArray json;
    if (!ReadInput(strJsonPath, json, err))
        return kExitFailed;
    CHistoryJson converter;
    QByteArray history;
    if (!converter.Import(QByteArrayView(json), history))
        return Fail(err, strJsonPath, converter.ErrorString());

    // The old file, if any, is replaced only by a complete new one.
    QSaveFile file(strOutPath);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(err, strOutPath, QStringLiteral("cannot write it: %1").arg(file.errorString()));
    if (file.write(history) != history.size()) {
        const QString strError = file.errorString();
        file.cancelWriting();
        return Fail(err, strOutPath, QStringLiteral("cannot write it: %1").arg(strError));
    }
    if (!file.commit())
        return Fail(err, strOutPath, QStringLiteral("cannot write it: %1").arg(file.errorString()));
    return kExitOk;
}

int CTracelistCommandLine::ExportHtml(const QString& strPath, QIODevice& out, QIODevice& err)
{
    QByteArray bytes;
    if (!ReadInput(strPath, bytes, err))
        return kExitFailed;
    CLinkTree tree;
    CHistoryReader reader;
    if (!reader.Read(QByteArrayView(bytes), tree))
        return Fail(err, strPath, reader.ErrorString());
    CHistoryHtml html;
    if (!html.Export(tree, QFileInfo(strPath).fileName(), out))
        return Fail(err, QStringLiteral("standard output"), html.ErrorString());
    return kExitOk;
}

} // namespace Twinora
