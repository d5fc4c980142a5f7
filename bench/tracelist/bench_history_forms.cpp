// The command-line forms of a large history, each run as the user runs it (tracelist in a
// child process): --export-json, --export-html and --print in MB/s of history, beside the raw
// speed of the same bytes in the same run (the history read from the page cache and the
// command's output written to /dev/null); --import-json's peak resident memory as a ratio to
// the history it makes, beside the peak of the program doing nothing (--version).
//
//   bench_history_forms [--tracelist PATH] [--odd] [--keep FOLDER] [--runs N] [LINKS]
//
// --odd puts damaged and unusual texts into one link in 16 (bytes that are not UTF-8, control
// characters, direction marks, a byte-order mark, non-breaking spaces); --keep leaves the
// history and every command's output in FOLDER, so that two builds can be compared byte for
// byte.

#include "bench/tracelist/BenchSupport.h"
#include "tracelist/core/forest/CLinkNode.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CHistoryWriter.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Bench;

namespace {

using Clock = std::chrono::steady_clock;

struct SRun
{
    double dSeconds = 0;
    long long nPeakBytes = 0;
    int nStatus = -1;
};

// tracelist with args, its standard output into strOutput; the time to its end and its peak
// resident size. The child starts as a copy of this process, whose peak the kernel counts as the
// child's too: the freed forest is given back and the peak reset to what is resident first.
SRun RunChild(const QString& strProgram, const QStringList& args, const QString& strOutput)
{
    ::malloc_trim(0);
    ResetPeak();
    std::vector<std::string> strings;
    strings.push_back(QFile::encodeName(strProgram).toStdString());
    for (const QString& strArg : args)
        strings.push_back(QFile::encodeName(strArg).toStdString());
    std::vector<char*> argv;
    for (std::string& str : strings)
        argv.push_back(str.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray output = QFile::encodeName(strOutput);
    posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    SRun run;
    const auto tStart = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    struct rusage usage = {};
    int nStatus = 0;
    ::wait4(pid, &nStatus, 0, &usage);
    run.dSeconds = std::chrono::duration<double>(Clock::now() - tStart).count();
    run.nPeakBytes = static_cast<long long>(usage.ru_maxrss) * 1024;
    run.nStatus = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    return run;
}

// The history read into a fresh buffer and nOutput bytes written to /dev/null.
double RawSeconds(const QString& strHistory, qint64 nHistory, qint64 nOutput)
{
    const auto tStart = Clock::now();
    std::unique_ptr<char[]> pBuffer(new char[static_cast<std::size_t>(nHistory)]);
    const int fd = ::open(QFile::encodeName(strHistory).constData(), O_RDONLY);
    qint64 nRead = 0;
    while (nRead < nHistory) {
        const ssize_t nGot = ::read(fd, pBuffer.get() + nRead, static_cast<std::size_t>(nHistory - nRead));
        if (nGot <= 0)
            break;
        nRead += nGot;
    }
    ::close(fd);
    const int nNull = ::open("/dev/null", O_WRONLY);
    std::vector<char> chunk(std::size_t{1} << 20, 'x');
    for (qint64 nLeft = nOutput; nLeft > 0;) {
        const auto nPut =
            static_cast<std::size_t>(std::min<qint64>(nLeft, static_cast<qint64>(chunk.size())));
        if (::write(nNull, chunk.data(), nPut) <= 0)
            break;
        nLeft -= static_cast<qint64>(nPut);
    }
    ::close(nNull);
    return std::chrono::duration<double>(Clock::now() - tStart).count();
}

struct SSpread
{
    double dMedian;
    double dMin;
    double dMax;
};

SSpread Spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

// Texts a history from elsewhere may hold, put into one link in 16.
void MakeOdd(CLinkTree& tree)
{
    static const QByteArray kOdd[] = {
        QByteArray("caf\xE9 au lait"),                    // Latin-1
        QByteArray("\xEF\xBB\xBFwith a byte-order mark"), // U+FEFF first
        QByteArray("evil \xE2\x80\xAE"
                   "fdp.exe"),                                  // U+202E
        QByteArray("\xC2\xA0\xE3\x80\x80 spaced \xE2\x80\xAF"), // white space past ASCII
        QByteArray("tab\there\nand\rline \x7F\x01 \"quoted\" & <b>'"),
        QByteArray("cut \xE2\x82"), // a cut sequence
        QByteArray("\xED\xA0\x80 surrogate, \xC0\xAF overlong"),
        QByteArray("isolates \xE2\x81\xA6x\xE2\x81\xA9 marks \xE2\x80\x8E\xD8\x9C \xC2\x85next"),
        QByteArray("\xF0\x9F\x98\x80 emoji, \xE2\x80\xA8 line"),
        QByteArray("javascript:alert(1)"),
        QByteArray("HTTP://UPPER.example/"),
        QByteArray("htt\xC5\xBF://long-s.example/"),
        QByteArray(""),
        QByteArray(" \t padded \xE1\x9A\x80"),
    };
    std::mt19937 random(77);
    int nLink = 0;
    std::vector<CLinkNode*> pending;
    for (CLinkNode* pRoot = tree.GetFirstRoot(); pRoot != nullptr; pRoot = pRoot->GetNext())
        pending.push_back(pRoot);
    while (!pending.empty()) {
        CLinkNode* pLink = pending.back();
        pending.pop_back();
        if (nLink++ % 16 == 0) {
            const auto pick = [&random] { return kOdd[random() % std::size(kOdd)]; };
            pLink->SetText(CLinkInfo::EText::Title, pick());
            if (random() % 2 == 0)
                pLink->SetText(CLinkInfo::EText::URL, pick() + "http://x/" + pick());
            pLink->SetText(CLinkInfo::EText::Description, random() % 3 == 0 ? pick() : QByteArray());
        }
        for (CLinkNode* pChild = pLink->GetFirstChild(); pChild != nullptr; pChild = pChild->GetNext())
            pending.push_back(pChild);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QString strProgram = QStringLiteral(TWINORA_TRACELIST_PROGRAM);
    QString strKeep;
    bool bOdd = false;
    int nRuns = 5;
    int nLinks = 1000000;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--tracelist" && i + 1 < args.size())
            strProgram = args[++i];
        else if (args[i] == u"--keep" && i + 1 < args.size())
            strKeep = args[++i];
        else if (args[i] == u"--runs" && i + 1 < args.size())
            nRuns = std::max(1, args[++i].toInt());
        else if (args[i] == u"--odd")
            bOdd = true;
        else
            nLinks = args[i].toInt();
    }
    QTemporaryDir temporary;
    const QString strFolder = strKeep.isEmpty() ? temporary.path() : strKeep;
    QDir().mkpath(strFolder);
    const QString strHistory = strFolder + QStringLiteral("/history.tlg");
    {
        CLinkTree tree;
        BuildForest(tree, nLinks);
        if (bOdd)
            MakeOdd(tree);
        CHistoryWriter writer;
        if (!writer.WriteFile(strHistory, tree)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(strHistory));
            return 1;
        }
    }
    const qint64 nHistory = QFile(strHistory).size();
    const double dMegabytes = static_cast<double>(nHistory) / 1e6;
    std::printf("%d links, history %.1f MB, %s, %d runs (median, min to max)\n", nLinks, dMegabytes,
                qPrintable(strProgram), nRuns);

    struct SCommand
    {
        const char* szName;
        const char* szOption;
        const char* szOutput;
    };
    const SCommand commands[] = {
        {"--export-json", "--export-json", "export.json"},
        {"--export-html", "--export-html", "export.html"},
        {"--print", "--print", "print.txt"},
    };
    for (const SCommand& command : commands) {
        const QString strOutput = strFolder + u'/' + QString::fromLatin1(command.szOutput);
        std::vector<double> speeds;
        std::vector<double> raws;
        // Written once (the JSON is imported below), then timed into /dev/null, so that the
        // disk's speed is no part of the figure.
        qint64 nOutput = 0;
        {
            const SRun run =
                RunChild(strProgram, {QString::fromLatin1(command.szOption), strHistory}, strOutput);
            if (run.nStatus != 0) {
                std::fprintf(stderr, "%s failed (%d)\n", command.szName, run.nStatus);
                return 1;
            }
            nOutput = QFile(strOutput).size();
        }
        for (int nRun = 0; nRun < nRuns; ++nRun) {
            const SRun run = RunChild(strProgram, {QString::fromLatin1(command.szOption), strHistory},
                                      QStringLiteral("/dev/null"));
            if (run.nStatus != 0) {
                std::fprintf(stderr, "%s failed (%d)\n", command.szName, run.nStatus);
                return 1;
            }
            speeds.push_back(dMegabytes / run.dSeconds);
            raws.push_back(dMegabytes / RawSeconds(strHistory, nHistory, nOutput));
        }
        const SSpread speed = Spread(speeds);
        const SSpread raw = Spread(raws);
        std::printf("%-14s %7.0f MB/s (%.0f to %.0f)   raw read and write of the same bytes %7.0f MB/s "
                    "(%.0f to %.0f)   output %.1f MB\n",
                    command.szName, speed.dMedian, speed.dMin, speed.dMax, raw.dMedian, raw.dMin, raw.dMax,
                    static_cast<double>(nOutput) / 1e6);
    }

    const QString strJson = strFolder + QStringLiteral("/export.json");
    const QString strImported = strFolder + QStringLiteral("/imported.tlg");
    const QString strNull = QStringLiteral("/dev/null");
    std::vector<double> ratios;
    std::vector<double> floors;
    std::vector<double> speeds;
    for (int nRun = 0; nRun < nRuns; ++nRun) {
        QFile::remove(strImported);
        const SRun run =
            RunChild(strProgram, {QStringLiteral("--import-json"), strJson, strImported}, strNull);
        if (run.nStatus != 0) {
            std::fprintf(stderr, "--import-json failed (%d)\n", run.nStatus);
            return 1;
        }
        const double dSize = static_cast<double>(QFile(strImported).size());
        ratios.push_back(static_cast<double>(run.nPeakBytes) / dSize);
        speeds.push_back(dMegabytes / run.dSeconds);
        const SRun floor = RunChild(strProgram, {QStringLiteral("--version")}, strNull);
        floors.push_back(static_cast<double>(floor.nPeakBytes) / dSize);
    }
    QFile original(strHistory);
    QFile imported(strImported);
    original.open(QIODevice::ReadOnly);
    imported.open(QIODevice::ReadOnly);
    const bool bSame = original.readAll() == imported.readAll();
    const SSpread ratio = Spread(ratios);
    const SSpread floor = Spread(floors);
    const SSpread speed = Spread(speeds);
    std::printf("--import-json  peak %.2f x the history (%.2f to %.2f), the program's own floor (--version) "
                "%.2f x (%.2f to %.2f); %.0f MB/s of history (%.0f to %.0f); JSON %.1f MB; %s\n",
                ratio.dMedian, ratio.dMin, ratio.dMax, floor.dMedian, floor.dMin, floor.dMax, speed.dMedian,
                speed.dMin, speed.dMax, static_cast<double>(QFile(strJson).size()) / 1e6,
                bSame ? "the same bytes back" : "DIFFERENT BYTES BACK");
    return bSame ? 0 : 1;
}
