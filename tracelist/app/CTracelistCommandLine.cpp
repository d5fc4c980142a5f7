#include "tracelist/app/CTracelistCommandLine.h"

#include "browser/cdp/CMultiBrowserHost.h"
#include "common/CSettingsStore.h"
#include "common/PrivateFiles.h"
#include "common/TerminationSignal.h"
#include "tracelist/core/document/CTracelistDoc.h"
#include "tracelist/core/document/CTracelistRecorder.h"
#include "tracelist/core/forest/CLinkNode.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CForestText.h"
#include "tracelist/core/history/CHistoryHtml.h"
#include "tracelist/core/history/CHistoryJson.h"
#include "tracelist/core/history/CHistoryReader.h"
#include "tracelist/core/history/CHistoryWriter.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Twinora::Tracelist {

using namespace Qt::StringLiterals;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The longest --seconds a single timer can wait for.
constexpr int kMaxSeconds = 2147483;

void Print(QIODevice& device, const QString& strText)
{
    device.write(strText.toUtf8());
}

QString LinkCount(std::size_t nLinks)
{
    return nLinks == 1 ? QStringLiteral("1 link") : QStringLiteral("%1 links").arg(nLinks);
}

} // namespace

CTracelistCommandLine::CTracelistCommandLine(CHostFactory hostFactory) : m_hostFactory(std::move(hostFactory))
{}

QString CTracelistCommandLine::HelpText()
{
    return QStringLiteral(
        "Usage: tracelist [FILE.tlg]\n"
        "       tracelist --record [--seconds N] [--output FILE.tlg]\n"
        "       tracelist OPTION\n"
        "\n"
        "Tracelist records the pages visited in the suite's browser windows as a forest of links\n"
        "and keeps it in history files (.tlg). Without an option it opens its window (on the\n"
        "default history file, or with AutoLoad 0 on FILE.tlg). These options work without a\n"
        "display:\n"
        "\n"
        "  --record                         record without a window, as the window does, until\n"
        "                                   Ctrl+C or SIGTERM; then the pages still shown are\n"
        "                                   recorded and the history is saved\n"
        "    --seconds N                    stop by itself after N seconds\n"
        "    --output FILE.tlg              record into FILE.tlg (added to when it exists)\n"
        "                                   instead of the default history file\n"
        "  --print FILE.tlg                 print the history as an indented tree: the title and\n"
        "                                   <address> of every link, its children below it\n"
        "  --export-json FILE.tlg           print the history file as JSON\n"
        "  --import-json FILE.json OUT.tlg  write the history file that the JSON describes\n"
        "  --export-html FILE.tlg           print the history as a page of nested lists, which a\n"
        "                                   browser opens or imports as bookmarks\n"
        "  -h, --help                       print this help\n"
        "  --version                        print the program's version\n"
        "\n"
        "--record watches the browsers that run (the suite's, and the one Browser/RemoteDebugging\n"
        "names) and never starts one; it says on standard output what it does. Without --output\n"
        "it keeps the default history file as the window does: it adds to it and saves it at the\n"
        "end, so it does not start while a Tracelist window runs, and a window started while it\n"
        "records does not open. With AutoLoad 0 there is no default file: name one with --output.\n"
        "Only one recording at a time writes to a file, whatever name it is given by.\n"
        "The other options leave the settings and the default history alone.\n"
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
        "cannot be written (only regular files are read and replaced), or a history file that a\n"
        "Tracelist window or another recording keeps (one line on standard error says which and\n"
        "why; nothing is written); 2 a command line that is not understood.\n");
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
    if (strOption == u"--version") {
        if (args.size() != 1)
            return Usage(QStringLiteral("--version takes no arguments"), err);
        Print(out, QStringLiteral("tracelist " TWINORA_VERSION "\n"));
        return kExitOk;
    }
    if (strOption == u"--export-json" || strOption == u"--export-html") {
        if (args.size() != 2)
            return Usage(QStringLiteral("%1 takes one file: %1 FILE.tlg").arg(strOption), err);
        return strOption == u"--export-json" ? ExportJson(args[1], out, err) : ExportHtml(args[1], out, err);
    }
    if (strOption == u"--print") {
        if (args.size() != 2)
            return Usage(QStringLiteral("--print takes one file: --print FILE.tlg"), err);
        return PrintTree(args[1], out, err);
    }
    if (strOption == u"--record")
        return ParseRecord(args, out, err);
    if (strOption == u"--seconds" || strOption == u"--output")
        return Usage(QStringLiteral("%1 goes with --record: --record [--seconds N] [--output FILE.tlg]")
                         .arg(strOption),
                     err);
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
    return FailLine(err, QStringLiteral("%1: %2").arg(strWhere, strFault));
}

int CTracelistCommandLine::FailLine(QIODevice& err, const QString& strText)
{
    // One line, whatever the fault's text holds.
    QString strLine = QStringLiteral("tracelist: ") + strText;
    strLine.replace(u'\n', u' ');
    Print(err, strLine + u'\n');
    return kExitFailed;
}

int CTracelistCommandLine::ExportJson(const QString& strPath, QIODevice& out, QIODevice& err)
{
    CHistoryJson json;
    if (!json.ExportFile(strPath, out))
        return Fail(err, json.IsOutputError() ? QStringLiteral("standard output") : strPath,
                    json.ErrorString());
    return kExitOk;
}

int CTracelistCommandLine::ImportJson(const QString& strJsonPath, const QString& strOutPath, QIODevice& err)
{
    // Judged before the input is read, so that a refusal costs nothing.
    QString strWhy;
    if (!IsReplaceableOutput(strOutPath, strWhy))
        return Fail(err, strOutPath,
                    QStringLiteral("cannot write it: %1; only a regular file is replaced").arg(strWhy));
    if (IsSameFile(strJsonPath, strOutPath))
        return Fail(err, strOutPath,
                    QStringLiteral("cannot write it: it is the input file %1 itself").arg(strJsonPath));

    // Read as it is parsed: a large history's JSON is several times the history's size.
    const int nFile = OpenRegularFile(strJsonPath, strWhy);
    QFile json;
    if (nFile < 0 ||
        !json.open(nFile, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        if (nFile >= 0) {
            strWhy = json.errorString();
            ::close(nFile);
        }
        return Fail(err, strJsonPath, QStringLiteral("cannot open it: %1").arg(strWhy));
    }
    CHistoryJson converter;
    QByteArray history;
    if (!converter.Import(json, history))
        return Fail(err, strJsonPath, converter.ErrorString());

    // The old file, if any, is replaced only by a complete new one.
    CHistoryWriter writer;
    if (!writer.WriteFile(strOutPath, QByteArrayView(history)))
        return Fail(err, strOutPath, QStringLiteral("cannot write it: %1").arg(writer.ReasonString()));
    return kExitOk;
}

int CTracelistCommandLine::ExportHtml(const QString& strPath, QIODevice& out, QIODevice& err)
{
    CLinkTree tree;
    if (!LoadHistory(strPath, false, tree, err))
        return kExitFailed;
    CHistoryHtml html;
    if (!html.Export(tree, QFileInfo(strPath).fileName(), out))
        return Fail(err, QStringLiteral("standard output"), html.ErrorString());
    return kExitOk;
}

int CTracelistCommandLine::PrintTree(const QString& strPath, QIODevice& out, QIODevice& err)
{
    // A file of no bytes (the default history file as first created) is an empty list, as the
    // window opens it.
    CLinkTree tree;
    if (!LoadHistory(strPath, true, tree, err))
        return kExitFailed;
    QString strError;
    if (!CForestText::Write(tree, out, strError))
        return Fail(err, QStringLiteral("standard output"), strError);
    return kExitOk;
}

bool CTracelistCommandLine::LoadHistory(const QString& strPath, bool bEmptyIsList, CLinkTree& tree,
                                        QIODevice& err)
{
    // The reader reads the file itself, into the one buffer the links keep: reading it whole
    // first and handing the reader a copy cost a second buffer of the file's size, whose pages
    // took much of an export's time.
    QString strWhy;
    const int nFile = OpenRegularFile(strPath, strWhy);
    if (nFile < 0) {
        Fail(err, strPath, QStringLiteral("cannot open it: %1").arg(strWhy));
        return false;
    }
    struct stat info = {};
    const bool bEmpty = ::fstat(nFile, &info) == 0 && info.st_size == 0;
    ::close(nFile);
    if (bEmpty && bEmptyIsList)
        return true;
    CHistoryReader reader;
    if (!reader.ReadFile(strPath, tree)) {
        Fail(err, strPath, reader.ErrorString());
        return false;
    }
    return true;
}

int CTracelistCommandLine::ParseRecord(const QStringList& args, QIODevice& out, QIODevice& err)
{
    const QString strSyntax = QStringLiteral("--record [--seconds N] [--output FILE.tlg]");
    SRecordOptions options;
    bool bSeconds = false;
    bool bOutput = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& strArg = args[i];
        const bool bHasValue = i + 1 < args.size() && !args[i + 1].startsWith(u"--");
        if (strArg == u"--seconds") {
            if (bSeconds)
                return Usage(QStringLiteral("--seconds is given twice"), err);
            bool bNumber = false;
            const int nSeconds = bHasValue ? args[i + 1].toInt(&bNumber) : 0;
            if (!bNumber || nSeconds < 1 || nSeconds > kMaxSeconds || !args[i + 1].front().isDigit())
                return Usage(
                    QStringLiteral("--seconds takes a whole number of seconds from 1 to %1").arg(kMaxSeconds),
                    err);
            options.nSeconds = nSeconds;
            bSeconds = true;
            ++i;
        } else if (strArg == u"--output") {
            if (bOutput)
                return Usage(QStringLiteral("--output is given twice"), err);
            if (!bHasValue || args[i + 1].isEmpty())
                return Usage(QStringLiteral("--output takes a file: %1").arg(strSyntax), err);
            options.strOutput = args[i + 1];
            bOutput = true;
            ++i;
        } else {
            return Usage(QStringLiteral("--record does not take %1: %2").arg(strArg, strSyntax), err);
        }
    }
    if (!bOutput && !CTracelistRecorder::UsesDefaultFile())
        return Usage(
            QStringLiteral("with AutoLoad=0 in [Tracelist] of %1 there is no default history file to "
                           "record into; name a file with --output FILE.tlg")
                .arg(CSettingsStore::FileName()),
            err);
    return Record(options, out, err);
}

int CTracelistCommandLine::Record(const SRecordOptions& options, QIODevice& out, QIODevice& err)
{
    // The default history file belongs to the one Tracelist that runs, and any other file to
    // one recording: the recorder takes the lock of the file it opens, and the window's instance
    // guard for the default file, so that no two writers save over each other.
    const QString strPath =
        options.strOutput.isEmpty() ? CTracelistRecorder::DefaultHistoryFile() : options.strOutput;

    std::unique_ptr<Browser::IBrowserHost> pHost =
        m_hostFactory ? m_hostFactory() : Browser::CMultiBrowserHost::ForPrograms();
    CTracelistRecorder recorder(pHost.get());
    if (!recorder.Open(strPath))
        return FailLine(err, recorder.ErrorString());
    recorder.SetAnswersOptionsChanged(recorder.HoldsDefaultFile());

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    OnTerminationSignal(loop, [&loop] { loop.quit(); });
    if (pHost) {
        QObject::connect(pHost.get(), &Browser::IBrowserHost::Connected, &loop, [&out] {
            Print(out, QStringLiteral("tracelist: watching the browser's windows\n"));
        });
        QObject::connect(pHost.get(), &Browser::IBrowserHost::Disconnected, &loop, [&out] {
            Print(out, QStringLiteral("tracelist: the browser has gone; waiting for it to come back\n"));
        });
    }
    const QString strLength = options.nSeconds > 0
                                  ? QStringLiteral("for %1 s (Ctrl+C stops sooner)").arg(options.nSeconds)
                                  : QStringLiteral("until Ctrl+C");
    Print(out, QStringLiteral("tracelist: recording into %1 %2\n").arg(strPath, strLength));
    recorder.Start();
    if (options.nSeconds > 0)
        deadline.start(std::chrono::seconds(options.nSeconds));
    loop.exec();

    if (!recorder.Finish())
        return FailLine(err, recorder.ErrorString());
    Print(out, QStringLiteral("tracelist: saved %1 to %2\n")
                   .arg(LinkCount(recorder.Document().GetTree()->GetLinkCount()), strPath));
    return kExitOk;
}

} // namespace Twinora::Tracelist
