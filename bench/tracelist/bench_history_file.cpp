// Saves and loads histories of 10k, 100k and 1M links and compares each with the raw speed of
// the same bytes on the same disk: the whole file read from the page cache into a fresh buffer,
// and the whole file written and flushed to disk. Also the peak memory of a load and a save.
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
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <unistd.h>
#include <vector>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Bench;

namespace {

constexpr int Runs = 9;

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

// The same bytes written in one go to a new file and flushed to disk.
double RawWrite(const QString& strPath, const QByteArray& bytes)
{
    ::unlink(QFile::encodeName(strPath).constData());
    const auto tStart = Clock::now();
    const int fd = ::open(QFile::encodeName(strPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    qint64 nWritten = 0;
    while (nWritten < bytes.size()) {
        const ssize_t nPut =
            ::write(fd, bytes.constData() + nWritten, static_cast<std::size_t>(bytes.size() - nWritten));
        if (nPut <= 0)
            break;
        nWritten += nPut;
    }
    ::fsync(fd);
    ::close(fd);
    return Seconds(tStart);
}

// One measurement in a process of its own, so that every buffer is new memory, as in a program
// that loads its history at start: in a long-lived process the allocator hands out memory that
// was touched before and hides what new memory costs. Prints the seconds and the peak growth of
// resident memory in bytes.
int Measure(const QString& strWhat, const QString& strPath, const QString& strOutPath)
{
    CHistoryReader reader;
    CHistoryWriter writer;
    CLinkTree tree;
    QByteArray bytes;
    if (strWhat == QStringLiteral("save")) {
        if (!reader.ReadFile(strPath, tree))
            return 1;
    } else if (strWhat == QStringLiteral("raw-write")) {
        QFile file(strPath);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        bytes = file.readAll();
    }
    QFile::remove(strOutPath);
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
    } else if (strWhat == QStringLiteral("save")) {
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

struct SFigures
{
    double dSeconds = 1e9; // the best run
    double dLast = 0;      // the latest run
    long long nPeak = 0;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool RunMeasure(const QString& strWhat, const QString& strPath, const QString& strOutPath, SFigures& figures)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--measure"), strWhat, strPath, strOutPath});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "measuring %s failed\n", qPrintable(strWhat));
        return false;
    }
    const QList<QByteArray> values = process.readAllStandardOutput().trimmed().split(' ');
    figures.dLast = values.value(0).toDouble();
    figures.dSeconds = std::min(figures.dSeconds, figures.dLast);
    figures.nPeak = std::max(figures.nPeak, values.value(1).toLongLong());
    return true;
}

void Run(const QString& strFolder, int nLinks)
{
    const QString strPath = QDir(strFolder).filePath(QStringLiteral("bench-%1.tlg").arg(nLinks));
    const QString strOutPath = strPath + QStringLiteral(".out");

    // A forest made link by link, as capture makes it, saved as the file to work on.
    double dSaveBuilt = 0;
    {
        CLinkTree built;
        BuildForest(built, nLinks);
        CHistoryWriter writer;
        const auto tStart = Clock::now();
        if (!writer.WriteFile(strPath, built)) {
            std::fprintf(stderr, "%s\n", qPrintable(writer.ErrorString()));
            return;
        }
        dSaveBuilt = Seconds(tStart);
    }
    const double dMB = static_cast<double>(QFileInfo(strPath).size()) / 1e6;

    // Then what the program does with it: load it at start, save it at exit.
    // Each run measures the program and the raw figure right after each other, so that the
    // ratio of a run is little disturbed by whatever else the machine does at the time.
    SFigures load, save, rawRead, rawWrite;
    std::vector<double> loadRatios, saveRatios;
    for (int nRun = 0; nRun < Runs; ++nRun) {
        if (!RunMeasure(QStringLiteral("raw-read"), strPath, strOutPath, rawRead) ||
            !RunMeasure(QStringLiteral("load"), strPath, strOutPath, load) ||
            !RunMeasure(QStringLiteral("raw-write"), strPath, strOutPath, rawWrite) ||
            !RunMeasure(QStringLiteral("save"), strPath, strOutPath, save))
            return;
        loadRatios.push_back(rawRead.dLast / load.dLast);
        saveRatios.push_back(rawWrite.dLast / save.dLast);
    }
    std::printf("%8d links %6.1f MB | load %5.0f MB/s, raw read %5.0f MB/s: %.2f x (median %.2f) | "
                "save %5.0f MB/s, raw write %5.0f MB/s: %.2f x (median %.2f; right after capture %.2f) | "
                "peak load %3.0f B/link = %.2f x file, peak save %.1f MB\n",
                nLinks, dMB, dMB / load.dSeconds, dMB / rawRead.dSeconds, rawRead.dSeconds / load.dSeconds,
                Median(loadRatios), dMB / save.dSeconds, dMB / rawWrite.dSeconds,
                rawWrite.dSeconds / save.dSeconds, Median(saveRatios), rawWrite.dSeconds / dSaveBuilt,
                static_cast<double>(load.nPeak) / nLinks, static_cast<double>(load.nPeak) / (dMB * 1e6),
                static_cast<double>(save.nPeak) / 1e6);
    std::fflush(stdout);
    QFile::remove(strPath);
    QFile::remove(strOutPath);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args.first() == QStringLiteral("--measure"))
        return Measure(args.at(1), args.at(2), args.at(3));
    QString strFolder = QDir::tempPath();
    if (!args.isEmpty() && !args.first().at(0).isDigit())
        strFolder = args.takeFirst();
    std::vector<int> sizes;
    for (const QString& strArg : args)
        sizes.push_back(strArg.toInt());
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};
    std::printf("history file benchmark in %s: best of %d runs (and the median of the runs' ratios), each "
                "measurement in a new process; %zu bytes per link in memory%s\n",
                qPrintable(strFolder), Runs, sizeof(CLinkNode),
                ResetPeak() ? "" : " (no peak memory figures)");
    for (int nLinks : sizes)
        Run(strFolder, nLinks);
    return 0;
}
