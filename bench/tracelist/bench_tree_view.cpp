// A large history opened to a painted tree: the forest read from its file, the item model over
// it, a QTreeView with the stored expanded states applied before the first layout, shown and
// painted. Prints the time and the peak memory against the file's size, for 10k, 100k and 1M
// links (each in a fresh process, so that the peaks do not mix).

#include "bench/tracelist/BenchSupport.h"
#include "tracelist/core/history/CHistoryReader.h"
#include "tracelist/core/history/CHistoryWriter.h"
#include "tracelist/core/models/CLinkTreeModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Bench;

namespace {

int Measure(const QString& strFile)
{
    const long long nFileSize = QFileInfo(strFile).size();
    ResetPeak();
    const long long nBefore = StatusValue("VmRSS");
    QElapsedTimer timer;
    timer.start();

    CLinkTree tree;
    CHistoryReader reader;
    if (!reader.ReadFile(strFile, tree)) {
        std::fprintf(stderr, "%s\n", qPrintable(reader.ErrorString()));
        return 1;
    }
    const double fLoaded = double(timer.nsecsElapsed()) / 1e6;
    CLinkTreeModel model(tree);
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setHeaderHidden(true);
    view.setModel(&model);
    // Before the view lays anything out, as Tracelist's view does.
    const QModelIndexList expanded = model.StoredExpanded();
    for (const QModelIndex& index : expanded)
        view.setExpanded(index, true);
    const double fExpanded = double(timer.nsecsElapsed()) / 1e6;
    view.resize(800, 1000);
    view.show();
    view.grab(); // painted
    const double fPainted = double(timer.nsecsElapsed()) / 1e6;
    const long long nPeak = StatusValue("VmHWM") - nBefore;
    std::printf("%8zu links  file %7.1f MB  loaded %7.1f ms  expanded %7.1f ms  painted %7.1f ms  "
                "peak +%7.1f MB = %.2f x file\n",
                tree.GetLinkCount(), double(nFileSize) / 1e6, fLoaded, fExpanded, fPainted,
                double(nPeak) / 1e6, double(nPeak) / double(nFileSize));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--measure") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return Measure(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    for (int nLinks : {10000, 100000, 1000000}) {
        const QString strFile = folder.filePath(QStringLiteral("forest-%1.tlg").arg(nLinks));
        {
            CLinkTree tree;
            BuildForest(tree, nLinks);
            CHistoryWriter writer;
            if (!writer.WriteFile(strFile, tree)) {
                std::fprintf(stderr, "%s\n", qPrintable(writer.ErrorString()));
                return 1;
            }
        }
        QProcess measure;
        measure.setProcessChannelMode(QProcess::ForwardedChannels);
        measure.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), strFile});
        measure.waitForFinished(-1);
        if (measure.exitCode() != 0)
            return 1;
    }
    return 0;
}
