// Saves and loads histories of 1M and 5M links and compares each with the raw speed of the same
// bytes on the same disk, measured in the same run: the whole file read from the page cache into
// a fresh buffer, and the whole file written as a save writes it (a new file beside the old one,
// written back to disk as it grows, flushed and renamed over the old one). The saves are of a
// forest as loaded from the file and of one made link by link, as capture makes it. Also the
// peak memory of a load.
//
//   bench_history_file [FOLDER] [LINKS...]    (FOLDER defaults to the temporary folder)

#include "bench/tracelist/BenchSupport.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CHistoryReader.h"
#include "tracelist/core/history/CHistoryWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Bench;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point tStart)
{
    return std::chrono::duration<double>(Clock::now() - tStart).count();
}

// The whole file into a fresh buffer, as fast as the system reads it.
double RawRead(const QString& strPath, qint64 nSize)
{
    const auto tStart = Clock::now();
    const int fd = ::open(QFile::encodeName(strPath).constData(), O_RDONLY);
    std::unique_ptr<char[]> pBuffer(new char[static_cast<std::size_t>(nSize)]);
    qint64 nRead = 0;
    while (nRead < nSize) {
        const ssize_t nGot = ::read(fd, pBuffer.get() + nRead, static_cast<std::size_t>(nSize - nRead));
        if (nGot <= 0)
            break;
        nRead += nGot;
    }
    ::close(fd);
    const double dSeconds = Seconds(tStart);
    if (nRead != nSize)
        std::fprintf(stderr, "raw read got %lld of %lld bytes\n", static_cast<long long>(nRead),
                     static_cast<long long>(nSize));
    return dSeconds;
}

// The same bytes as a save puts them on disk, with nothing to compute: a new file beside the old
// one, written a megabyte at a time with early writeback every 8 MB, flushed, and renamed over
// the old file.
double RawWrite(const QString& strPath, const QByteArray& bytes)
{
    const QByteArray path8 = QFile::encodeName(strPath);
    const QByteArray temp8 = path8 + ".raw";
    constexpr qint64 Chunk = qint64{1} << 20;
    constexpr qint64 Step = qint64{8} << 20;
    const auto tStart = Clock::now();
    const int fd = ::open(temp8.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    qint64 nWritten = 0;
    qint64 nWrittenBack = 0;
    while (nWritten < bytes.size()) {
        const ssize_t nPut = ::write(fd, bytes.constData() + nWritten,
                                     static_cast<std::size_t>(std::min(Chunk, bytes.size() - nWritten)));
        if (nPut <= 0)
            break;
        nWritten += nPut;
        if (nWritten - nWrittenBack >= Step) {
            ::sync_file_range(fd, nWrittenBack, nWritten - nWrittenBack, SYNC_FILE_RANGE_WRITE);
            nWrittenBack = nWritten;
        }
    }
    ::fsync(fd);
    ::close(fd);
    ::rename(temp8.constData(), path8.constData());
    return Seconds(tStart);
}

// One measurement in a process of its own, so that every buffer is new memory, as in a program
// that loads its history at start: in a long-lived process the allocator hands out memory that
// was touched before and hides what new memory costs. Prints the seconds and the peak growth of
// resident memory in bytes. strOutPath exists already: a save replaces a file.
int Measure(const QString& strWhat, const QString& strPath, const QString& strOutPath, int nLinks)
{
    CHistoryReader reader;
    CHistoryWriter writer;
    CLinkTree tree;
    QByteArray bytes;
    if (strWhat == QStringLiteral("save")) {
        if (!reader.ReadFile(strPath, tree))
            return 1;
    } else if (strWhat == QStringLiteral("save-captured")) {
        BuildForest(tree, nLinks);
    } else if (strWhat == QStringLiteral("raw-write")) {
        QFile file(strPath);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        bytes = file.readAll();
    }
    // The disk is left idle by the preparations and the measurement before, as when the user is
    // browsing: a disk that discards the blocks of a deleted file does so a moment after the
    // deletion, and the discards of the file the last save replaced would otherwise slow
    // whichever measurement comes next.
    ::sync();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long long nBefore = StatusValue("VmRSS");
    ResetPeak();
    const auto tStart = Clock::now();
    double dSeconds = 0;
    if (strWhat == QStringLiteral("load")) {
        if (!reader.ReadFile(strPath, tree)) {
            std::fprintf(stderr, "%s\n", qPrintable(reader.ErrorString()));
            return 1;
        }
        dSeconds = Seconds(tStart);
    } else if (strWhat.startsWith(QStringLiteral("save"))) {
        if (!writer.WriteFile(strOutPath, tree)) {
            std::fprintf(stderr, "%s\n", qPrintable(writer.ErrorString()));
            return 1;
        }
        dSeconds = Seconds(tStart);
    } else if (strWhat == QStringLiteral("raw-read")) {
        dSeconds = RawRead(strPath, QFileInfo(strPath).size());
    } else {
        dSeconds = RawWrite(strOutPath, bytes);
    }
    std::printf("%.9f %lld\n", dSeconds, StatusValue("VmHWM") - nBefore);
    return 0;
}

struct SMeasured
{
    double dSeconds = 0;
    long long nPeak = 0;
};

bool RunMeasure(const QString& strWhat, const QString& strPath, const QString& strOutPath, int nLinks,
                SMeasured& measured)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--measure"), strWhat, strPath, strOutPath, QString::number(nLinks)});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "measuring %s failed\n", qPrintable(strWhat));
        return false;
    }
    const QList<QByteArray> values = process.readAllStandardOutput().trimmed().split(' ');
    measured.dSeconds = values.value(0).toDouble();
    measured.nPeak = values.value(1).toLongLong();
    return true;
}

// The runs of one figure: median, fastest and slowest.
struct SSpread
{
    std::vector<double> values;
    void Add(double dValue) { values.push_back(dValue); }
    double Median() const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double Min() const { return *std::min_element(values.begin(), values.end()); }
    double Max() const { return *std::max_element(values.begin(), values.end()); }
};

void PrintRate(const char* szWhat, const SSpread& seconds, double dMB)
{
    std::printf("  %-24s %6.0f MB/s median (%.0f to %.0f)\n", szWhat, dMB / seconds.Median(),
                dMB / seconds.Max(), dMB / seconds.Min());
}

// The median of the runs' ratios with their spread, and the ratio of the fastest runs, which
// other work on the machine (a disk shared with builds) disturbs least.
void PrintRatio(const char* szWhat, const SSpread& ratios, const SSpread& baseline, const SSpread& measured)
{
    std::printf("  %-24s %6.2f x median (%.2f to %.2f), %.2f x fastest to fastest\n", szWhat, ratios.Median(),
                ratios.Min(), ratios.Max(), baseline.Min() / measured.Min());
}

void Run(const QString& strFolder, int nLinks, int nRuns)
{
    const QString strPath = QDir(strFolder).filePath(QStringLiteral("bench-%1.tlg").arg(nLinks));
    const QString strOutPath = strPath + QStringLiteral(".out");
    {
        CLinkTree built;
        BuildForest(built, nLinks);
        CHistoryWriter writer;
        if (!writer.WriteFile(strPath, built) || !writer.WriteFile(strOutPath, built)) {
            std::fprintf(stderr, "%s\n", qPrintable(writer.ErrorString()));
            return;
        }
    }
    const double dMB = static_cast<double>(QFileInfo(strPath).size()) / 1e6;

    // Each run measures the program and its raw figure right after each other, so that the
    // ratio of a run is little disturbed by whatever else the machine does at the time.
    SSpread load, rawRead, save, saveCaptured, rawWrite;
    SSpread loadRatio, saveRatio, saveCapturedRatio;
    long long nLoadPeak = 0;
    for (int nRun = 0; nRun < nRuns; ++nRun) {
        SMeasured raw, loaded, written, savedLoaded, savedCaptured;
        if (!RunMeasure(QStringLiteral("raw-read"), strPath, strOutPath, nLinks, raw) ||
            !RunMeasure(QStringLiteral("load"), strPath, strOutPath, nLinks, loaded) ||
            !RunMeasure(QStringLiteral("raw-write"), strPath, strOutPath, nLinks, written) ||
            !RunMeasure(QStringLiteral("save"), strPath, strOutPath, nLinks, savedLoaded) ||
            !RunMeasure(QStringLiteral("save-captured"), strPath, strOutPath, nLinks, savedCaptured))
            return;
        rawRead.Add(raw.dSeconds);
        load.Add(loaded.dSeconds);
        rawWrite.Add(written.dSeconds);
        save.Add(savedLoaded.dSeconds);
        saveCaptured.Add(savedCaptured.dSeconds);
        loadRatio.Add(raw.dSeconds / loaded.dSeconds);
        saveRatio.Add(written.dSeconds / savedLoaded.dSeconds);
        saveCapturedRatio.Add(written.dSeconds / savedCaptured.dSeconds);
        nLoadPeak = std::max(nLoadPeak, loaded.nPeak);
    }
    std::printf("%d links, %.1f MB, %d runs:\n", nLinks, dMB, nRuns);
    PrintRate("raw read", rawRead, dMB);
    PrintRate("load", load, dMB);
    PrintRatio("load / raw read", loadRatio, rawRead, load);
    PrintRate("raw write", rawWrite, dMB);
    PrintRate("save as loaded", save, dMB);
    PrintRatio("save as loaded / raw", saveRatio, rawWrite, save);
    PrintRate("save as captured", saveCaptured, dMB);
    PrintRatio("save as captured / raw", saveCapturedRatio, rawWrite, saveCaptured);
    std::printf("  peak memory of a load     %.0f B/link = %.2f x the file\n",
                static_cast<double>(nLoadPeak) / nLinks, static_cast<double>(nLoadPeak) / (dMB * 1e6));
    std::fflush(stdout);
    QFile::remove(strPath);
    QFile::remove(strOutPath);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 5 && args.first() == QStringLiteral("--measure"))
        return Measure(args.at(1), args.at(2), args.at(3), args.at(4).toInt());
    QString strFolder = QDir::tempPath();
    if (!args.isEmpty() && !args.first().at(0).isDigit())
        strFolder = args.takeFirst();
    std::vector<int> sizes;
    for (const QString& strArg : args)
        sizes.push_back(strArg.toInt());
    if (sizes.empty())
        sizes = {1000000, 5000000};
    std::printf("history file benchmark in %s: each measurement in a new process, each ratio from one run; "
                "%zu bytes per link in memory%s\n",
                qPrintable(strFolder), sizeof(CLinkNode), ResetPeak() ? "" : " (no peak memory figures)");
    for (int nLinks : sizes)
        Run(strFolder, nLinks, nLinks > 2000000 ? 7 : 11);
    return 0;
}
