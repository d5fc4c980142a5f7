// The search filter over a large history: a forest of 1M links in a QTreeView through the filter
// model, searched for a rare text, a text that matches about 1% of the links and one that matches
// every link. For each: the time of the search, the time to expand the ancestors of the matches
// and to lay out and paint the view (offscreen), the cost of a captured link during the search,
// and the peak memory. Last, a window's history as one chain of 200,000 links searched for its
// deepest link. Each case runs in a fresh process, so that the peaks do not mix.

#include "bench/support/BenchTools.h"
#include "bench/tracelist/BenchSupport.h"
#include "tracelist/core/history/CHistoryReader.h"
#include "tracelist/core/history/CHistoryWriter.h"
#include "tracelist/core/models/CLinkFilterModel.h"
#include "tracelist/core/models/CLinkTreeModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>
#include <limits>
#include <malloc.h>
#include <random>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Bench;

namespace {

constexpr int kLinks = 1000000;
constexpr int kChain = 200000;
constexpr int kCaptures = 1000;
constexpr int kViewDepth = 10000;

double Megabytes(long long nBytes)
{
    return double(nBytes) / 1e6;
}

// The bytes the heap has handed out and not had back: unlike the resident size, not lowered by
// memory that an earlier step freed and a later one reuses.
long long HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// The view as Tracelist sets it up, on the filter, painted once before the search.
void SetUpView(QTreeView& view, CLinkTreeModel& model, CLinkFilterModel& filter)
{
    view.setUniformRowHeights(true);
    view.setHeaderHidden(true);
    view.setModel(&filter);
    const QModelIndexList expanded = model.StoredExpanded();
    for (const QModelIndex& index : expanded)
        view.setExpanded(filter.mapFromSource(index), true);
    view.resize(800, 1000);
    view.show();
    view.grab();
}

// Expands what the search shows open and paints; returns the times of the two.
std::pair<double, double> ExpandAndPaint(QTreeView& view, const CLinkFilterModel& filter,
                                         int nMaxDepth = std::numeric_limits<int>::max())
{
    QElapsedTimer timer;
    timer.start();
    const QModelIndexList ancestors = filter.MatchAncestors(nMaxDepth);
    for (const QModelIndex& index : ancestors)
        view.setExpanded(index, true);
    const double fExpanded = Milliseconds(timer);
    timer.start();
    view.grab(); // laid out and painted
    return {fExpanded, Milliseconds(timer)};
}

int MeasureForest(const QString& strFile, const QString& strText, const QString& strNarrower)
{
    // Read from a history file, as Tracelist has it: the links of one load side by side, their
    // texts in the file's bytes.
    CLinkTree tree;
    CHistoryReader reader;
    if (!reader.ReadFile(strFile, tree)) {
        std::fprintf(stderr, "%s\n", qPrintable(reader.ErrorString()));
        return 1;
    }
    CLinkTreeModel model(tree);
    CLinkFilterModel filter(tree, model);
    QTreeView view;
    SetUpView(view, model, filter);

    // The filter alone, without a view: the search itself and what its entries weigh.
    CLinkFilterModel alone(tree, model);
    long long nHeapBefore = HeapInUse();
    QElapsedTimer timer;
    timer.start();
    alone.SetSearchText(strText);
    const double fAlone = Milliseconds(timer);
    const long long nAlone = HeapInUse() - nHeapBefore;
    const std::size_t nMatches = alone.MatchCount();
    const std::size_t nShown = alone.ShownCount();
    // One more character typed: only the matches are searched again.
    timer.start();
    alone.SetSearchText(strNarrower);
    const double fNarrower = Milliseconds(timer);
    const std::size_t nNarrower = alone.MatchCount();

    // The view's filter: the search with the view's reset, then the matches expanded and painted.
    ResetPeak();
    const long long nBefore = StatusValue("VmRSS");
    nHeapBefore = HeapInUse();
    timer.start();
    filter.SetSearchText(strText);
    const double fSearch = Milliseconds(timer);
    const auto [fExpand, fPaint] = ExpandAndPaint(view, filter);
    const long long nPeak = StatusValue("VmHWM") - nBefore;
    const long long nHeap = HeapInUse() - nHeapBefore;
    const qsizetype nExpanded = filter.MatchAncestors().size();

    // Captured links during the search, under links picked at random, half of them matching.
    std::mt19937 random(7);
    std::vector<CLinkNode*> links;
    links.reserve(tree.GetLinkCount());
    for (CLinkNode* pLink = tree.GetFirstRoot(); pLink; pLink = CLinkTree::NextInPreOrder(pLink))
        links.push_back(pLink);
    timer.start();
    for (int i = 0; i < kCaptures; ++i) {
        CLinkNode* pParent = links[std::uniform_int_distribution<std::size_t>(0, links.size() - 1)(random)];
        auto pLink = std::make_unique<CLinkNode>();
        pLink->SetURL(QStringLiteral("https://captured.example.org/%1").arg(i));
        pLink->SetTitle(i % 2 == 0 ? strText : QStringLiteral("Captured"));
        model.BeginAppend(pParent);
        tree.AddNode(std::move(pLink), pParent);
        model.EndAppend();
    }
    const double fCapture = Milliseconds(timer) * 1000 / kCaptures;

    // Back to the whole forest with its stored expanded states.
    timer.start();
    filter.SetSearchText(QString());
    const QModelIndexList expanded = model.StoredExpanded();
    for (const QModelIndex& index : expanded)
        view.setExpanded(filter.mapFromSource(index), true);
    view.grab();
    const double fCleared = Milliseconds(timer);

    // The same search shown open by QTreeView::expandAll instead, which is the same here: every
    // shown link with shown children is an ancestor of a match.
    filter.SetSearchText(strText);
    timer.start();
    view.expandAll();
    view.grab();
    const double fExpandAll = Milliseconds(timer);

    std::printf(
        "%-17s %7zu matches %7zu shown (%6lld expanded)\n"
        "    search: filter alone %6.1f ms +%5.1f MB, with the view's reset %6.1f ms; "
        "typed on to %s: %zu matches, %6.1f ms\n"
        "    expand the ancestors %6.1f ms, lay out and paint %6.1f ms (expandAll and paint %6.1f ms)\n"
        "    heap in use +%6.1f MB (resident peak +%6.1f MB)   a captured link %7.1f us\n"
        "    search cleared, stored states expanded, painted %6.1f ms\n",
        qPrintable(QStringLiteral("\"%1\"").arg(strText)), nMatches, nShown,
        static_cast<long long>(nExpanded), fAlone, Megabytes(nAlone), fSearch,
        qPrintable(QStringLiteral("\"%1\"").arg(strNarrower)), nNarrower, fNarrower, fExpand, fPaint,
        fExpandAll, Megabytes(nHeap), Megabytes(nPeak), fCapture, fCleared);
    return 0;
}

int MeasureChain()
{
    CLinkTree tree;
    CLinkNode* pLink = nullptr;
    for (int i = 0; i < kChain; ++i) {
        auto pNew = std::make_unique<CLinkNode>();
        pNew->SetURL(QStringLiteral("https://www.chain.example.com/page/%1").arg(i));
        pNew->SetTitle(i == kChain - 1 ? QStringLiteral("The deepest page") : QStringLiteral("A page"));
        pNew->SetExpanded(false);
        pLink = tree.AddNode(std::move(pNew), pLink);
    }
    CLinkTreeModel model(tree);
    CLinkFilterModel filter(tree, model);
    QTreeView view;
    SetUpView(view, model, filter);
    ResetPeak();
    const long long nBefore = StatusValue("VmRSS");
    QElapsedTimer timer;
    timer.start();
    filter.SetSearchText(QStringLiteral("deepest"));
    const double fSearch = Milliseconds(timer);
    timer.start();
    const QModelIndexList ancestors = filter.MatchAncestors();
    const double fAncestors = Milliseconds(timer);
    std::printf("chain of %d: %zu shown, %zu match  search %7.1f ms  ancestors %7.1f ms  peak +%6.1f MB\n",
                kChain, filter.ShownCount(), filter.MatchCount(), fSearch, fAncestors,
                Megabytes(StatusValue("VmHWM") - nBefore));
    std::fflush(stdout);
    // Deeper, QTreeView's recursive layout overflows the stack of 8 MB (a frame of 320 bytes a
    // level in a release build).
    const auto [fExpand, fPaint] = ExpandAndPaint(view, filter, kViewDepth);
    std::printf("chain of %d in the view, expanded %d levels deep: expand %7.1f ms  paint %7.1f ms\n", kChain,
                kViewDepth, fExpand, fPaint);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--measure") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        const QString strCase = QString::fromLocal8Bit(argv[3]);
        return strCase == QStringLiteral("--chain")
                   ? MeasureChain()
                   : MeasureForest(QString::fromLocal8Bit(argv[2]), strCase, QString::fromLocal8Bit(argv[4]));
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString strFile = folder.filePath(QStringLiteral("forest.tlg"));
    {
        CLinkTree tree;
        BuildForest(tree, kLinks);
        CHistoryWriter writer;
        if (!writer.WriteFile(strFile, tree)) {
            std::fprintf(stderr, "%s\n", qPrintable(writer.ErrorString()));
            return 1;
        }
    }
    std::printf("%d links; texts: rare, about 1%%, every link\n", kLinks);
    std::fflush(stdout);
    // Hosts whose number ends in 00 are 3 of the 400 of BuildForest; every URL has "example". Each
    // text with the text it becomes when one more character is typed.
    const std::pair<const char*, const char*> cases[] = {{"q7-z_", "q7-z_x"},
                                                         {"00.example.com/", "00.example.com/a"},
                                                         {"example", "example."},
                                                         {"--chain", ""}};
    for (const auto& [szCase, szNarrower] : cases) {
        QProcess measure;
        measure.setProcessChannelMode(QProcess::ForwardedChannels);
        measure.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--measure"), strFile, QString::fromLatin1(szCase),
                       QString::fromLatin1(szNarrower)});
        measure.waitForFinished(-1);
        if (measure.exitStatus() != QProcess::NormalExit || measure.exitCode() != 0)
            std::printf("%s: the measuring process failed (%s)\n", szCase,
                        measure.exitStatus() == QProcess::CrashExit ? "crashed" : "exit code");
    }
    return 0;
}
