// How long one autosave holds the thread it runs on (the window's GUI thread) with histories
// of 100k and 1M links: the background save (a fork; the child writes the forest as it was),
// against the synchronous save the window makes when it closes. Each figure is the median of
// the runs, with the fastest and slowest; the time until the file is on disk is printed too.
// Forests as capture builds them and as loaded from a file (whose links borrow the file's bytes).
//
//   bench_autosave [FOLDER] [LINKS...]    (FOLDER defaults to the temporary folder)

#include "bench/tracelist/BenchSupport.h"
#include "tracelist/core/document/CTracelistDoc.h"
#include "tracelist/core/forest/CLinkTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Bench;

namespace {

constexpr int Runs = 7;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

struct SSpread
{
    std::vector<double> values;
    void Add(double fValue) { values.push_back(fValue); }
    void Print(const char* szWhat)
    {
        std::sort(values.begin(), values.end());
        std::printf("  %-34s median %8.1f ms  (%.1f to %.1f)\n", szWhat, values[values.size() / 2],
                    values.front(), values.back());
    }
};

void Measure(CTracelistDoc& doc, const QString& strPath, const char* szForest)
{
    SSpread held, onDisk, sync;
    for (int nRun = 0; nRun < Runs; ++nRun) {
        // The autosave: the fork on this thread, then the collection of the outcome once the
        // child has ended.
        std::atomic<bool> bWritten{false};
        doc.SetModifiedFlag(true);
        const auto tStart = Clock::now();
        if (!doc.StartBackgroundSave(strPath, [&bWritten] { bWritten = true; })) {
            std::fprintf(stderr, "%s\n", qPrintable(doc.ErrorString()));
            return;
        }
        const auto tStarted = Clock::now();
        while (!bWritten)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto tWritten = Clock::now();
        if (!doc.FinishBackgroundSave())
            return;
        const auto tCollected = Clock::now();
        held.Add(Ms(tStarted - tStart) + Ms(tCollected - tWritten));
        onDisk.Add(Ms(tWritten - tStart));

        doc.SetModifiedFlag(true);
        const auto tSync = Clock::now();
        if (!doc.OnSaveDocument(strPath)) {
            std::fprintf(stderr, "%s\n", qPrintable(doc.ErrorString()));
            return;
        }
        sync.Add(Ms(Clock::now() - tSync));
    }
    std::printf("%8zu links, %s, %.1f MB:\n", doc.GetTree()->GetLinkCount(), szForest,
                static_cast<double>(QFileInfo(strPath).size()) / 1e6);
    held.Print("autosave holds the thread");
    onDisk.Print("autosave on disk after");
    sync.Print("synchronous save holds the thread");
}

void Run(const QString& strFolder, int nLinks)
{
    const QString strPath = QDir(strFolder).filePath(QStringLiteral("bench-autosave-%1.tlg").arg(nLinks));
    {
        CTracelistDoc doc;
        BuildForest(*doc.GetTree(), nLinks);
        if (!doc.OnSaveDocument(strPath)) {
            std::fprintf(stderr, "%s\n", qPrintable(doc.ErrorString()));
            return;
        }
        Measure(doc, strPath, "as captured");
    }
    {
        CTracelistDoc doc;
        if (!doc.OnOpenDocument(strPath)) {
            std::fprintf(stderr, "%s\n", qPrintable(doc.ErrorString()));
            return;
        }
        Measure(doc, strPath, "as loaded");
    }
    QFile::remove(strPath);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QString strFolder = QDir::tempPath();
    if (!args.isEmpty() && !args.front().front().isDigit())
        strFolder = args.takeFirst();
    std::vector<int> links;
    for (const QString& strLinks : args)
        links.push_back(strLinks.toInt());
    if (links.empty())
        links = {100000, 1000000};
    for (int nLinks : links)
        Run(strFolder, nLinks);
    return 0;
}
