// The search filter over a large history: a forest of 1M links in a QTreeView through the filter
// model.
//
// First typing (also alone, with --typing): queries typed letter by letter, each keystroke timed
// from the new text to the painted tree, with the pause of a typist between keystrokes in which
// the search walks on; the longest the event loop is held during those pauses (the field
// blocked); and the cost of a captured link during a broad search. Once with the search cut into
// slices and pages, as Tracelist runs it, and once with the whole search at once and every match
// shown open, as it ran before, for the baseline.
//
// Then the whole search at once, searched for a rare text, a text that matches about 1% of the
// links and one that matches every link. For each: the time of the search, the time to expand the
// ancestors of the matches and to lay out and paint the view (offscreen), the cost of a captured
// link during the search, and the peak memory. Last, a window's history as one chain of 200,000
// links searched for its deepest link. Each case runs in a fresh process, so that the peaks do not
// mix.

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

#include <algorithm>
#include <chrono>
#include <cmath>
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
// A quick typist: about seven characters a second; and a burst, faster than the walk.
constexpr int kKeyGapMs = 140;
constexpr int kBurstGapMs = 50;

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
    // These figures are of the whole search at once, every match shown.
    CLinkFilterModel filter(tree, model);
    filter.SetPaging(0, std::chrono::microseconds(0), std::chrono::microseconds(0));
    QTreeView view;
    SetUpView(view, model, filter);

    // The filter alone, without a view: the search itself and what its entries weigh.
    CLinkFilterModel alone(tree, model);
    alone.SetPaging(0, std::chrono::microseconds(0), std::chrono::microseconds(0));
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
    filter.SetPaging(0, std::chrono::microseconds(0), std::chrono::microseconds(0));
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

double Percentile(std::vector<double> values, double fShare)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto nAt = static_cast<std::size_t>(std::ceil(fShare * double(values.size()))) - 1;
    return values[std::min(nAt, values.size() - 1)];
}

// Opens what the search shows, as Tracelist's view does: every way to a match at a reset, and
// the chain of each row inserted later.
void OpenChains(QTreeView& view, CLinkFilterModel& filter, const QModelIndex& parent, int nFirst, int nLast)
{
    for (int nRow = nFirst; nRow <= nLast; ++nRow) {
        for (QModelIndex index = filter.index(nRow, 0, parent); index.isValid() && filter.rowCount(index) > 0;
             index = filter.index(0, 0, index))
            view.setExpanded(index, true);
    }
}

int MeasureTyping(const QString& strFile, bool bBaseline, int nGapMs)
{
    CLinkTree tree;
    CHistoryReader reader;
    if (!reader.ReadFile(strFile, tree)) {
        std::fprintf(stderr, "%s\n", qPrintable(reader.ErrorString()));
        return 1;
    }
    CLinkTreeModel model(tree);
    CLinkFilterModel filter(tree, model);
    if (bBaseline)
        filter.SetPaging(0, std::chrono::microseconds(0), std::chrono::microseconds(0));
    QTreeView view;
    SetUpView(view, model, filter);
    QObject::connect(&filter, &QAbstractItemModel::rowsInserted, &view,
                     [&](const QModelIndex& parent, int nFirst, int nLast) {
                         if (filter.IsSearching())
                             OpenChains(view, filter, parent, nFirst, nLast);
                     });

    // Broad to narrow: every link, the titles' words, 1% of the links, none.
    const char* const szQueries[] = {"example", "weather report", "00.example.com/", "q7-z_x"};
    std::vector<double> all;
    double fLongestHold = 0;
    for (const char* szQuery : szQueries) {
        const QString strQuery = QString::fromLatin1(szQuery);
        std::vector<double> keystrokes;
        double fComplete = 0;
        QElapsedTimer timer;
        for (qsizetype nLength = 1; nLength <= strQuery.size(); ++nLength) {
            timer.start();
            filter.SetSearchText(strQuery.left(nLength));
            const QModelIndexList ancestors = filter.MatchAncestors(kViewDepth);
            for (const QModelIndex& index : ancestors)
                view.setExpanded(index, true);
            view.grab();
            keystrokes.push_back(Milliseconds(timer));
            // The pause before the next key, in which the walk goes on; the last key waits for it.
            const bool bLast = nLength == strQuery.size();
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < nGapMs || (bLast && filter.IsWalking())) {
                QElapsedTimer hold;
                hold.start();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                fLongestHold = std::max(fLongestHold, Milliseconds(hold));
                if (bLast && fComplete == 0 && !filter.IsWalking()) {
                    view.grab();
                    fComplete = Milliseconds(timer);
                }
            }
        }
        all.insert(all.end(), keystrokes.begin(), keystrokes.end());
        std::printf("    %-18s %7zu matches %7zu shown   keystroke to painted p50 %7.1f ms p95 %7.1f ms "
                    "max %7.1f ms   last key to every match found and painted %7.1f ms\n",
                    qPrintable(QStringLiteral("\"%1\"").arg(strQuery)), filter.MatchCount(),
                    filter.ShownCount(), Percentile(keystrokes, 0.5), Percentile(keystrokes, 0.95),
                    Percentile(keystrokes, 1.0), fComplete);
        std::fflush(stdout);
        filter.SetSearchText(QString());
    }

    std::printf("    all keystrokes: p50 %7.1f ms p95 %7.1f ms; longest hold of the event loop between keys "
                "%6.1f ms\n",
                Percentile(all, 0.5), Percentile(all, 0.95), fLongestHold);

    // Captured links during a broad search, under links picked at random, half of them matching.
    std::mt19937 random(11);
    std::vector<CLinkNode*> links;
    links.reserve(tree.GetLinkCount());
    for (CLinkNode* pLink = tree.GetFirstRoot(); pLink; pLink = CLinkTree::NextInPreOrder(pLink))
        links.push_back(pLink);
    for (const char* szQuery : {"example", "weather"}) {
        const QString strQuery = QString::fromLatin1(szQuery);
        filter.SetSearchText(strQuery);
        filter.WalkToEnd();
        const QModelIndexList ancestors = filter.MatchAncestors(kViewDepth);
        for (const QModelIndex& index : ancestors)
            view.setExpanded(index, true);
        view.grab();
        std::vector<double> captures[2];
        for (int i = 0; i < kCaptures; ++i) {
            CLinkNode* pParent =
                links[std::uniform_int_distribution<std::size_t>(0, links.size() - 1)(random)];
            auto pLink = std::make_unique<CLinkNode>();
            pLink->SetURL(QStringLiteral("https://captured.test/%1").arg(i));
            pLink->SetTitle(i % 2 == 0 ? strQuery : QStringLiteral("Captured"));
            QElapsedTimer timer;
            timer.start();
            model.BeginAppend(pParent);
            tree.AddNode(std::move(pLink), pParent);
            model.EndAppend();
            captures[i % 2].push_back(Milliseconds(timer) * 1000);
        }
        std::printf("    a captured link during the search for %-9s (%7zu shown): matching p50 %7.1f us p95 "
                    "%7.1f us, "
                    "not matching p50 %5.1f us p95 %5.1f us\n",
                    qPrintable(QStringLiteral("\"%1\"").arg(strQuery)), filter.ShownCount(),
                    Percentile(captures[0], 0.5), Percentile(captures[0], 0.95), Percentile(captures[1], 0.5),
                    Percentile(captures[1], 0.95));
        filter.SetSearchText(QString());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--typing") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return MeasureTyping(QString::fromLocal8Bit(argv[2]), qstrcmp(argv[3], "baseline") == 0,
                             QByteArray(argv[4]).toInt());
    }
    // Only the typing, for runs that want its spread.
    const bool bTypingOnly = argc == 2 && qstrcmp(argv[1], "--typing") == 0;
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
    const std::pair<const char*, int> typings[] = {
        {"sliced", kKeyGapMs}, {"baseline", kKeyGapMs}, {"sliced", kBurstGapMs}};
    for (const auto& [szMode, nGapMs] : typings) {
        std::printf("typing at %d links, %s (%s), %d ms between keys:\n", kLinks, szMode,
                    qstrcmp(szMode, "baseline") == 0 ? "the whole search at once, every match shown open"
                                                     : "slices of the walk, a page of matches shown",
                    nGapMs);
        std::fflush(stdout);
        QProcess measure;
        measure.setProcessChannelMode(QProcess::ForwardedChannels);
        measure.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--typing"), strFile, QString::fromLatin1(szMode), QString::number(nGapMs)});
        measure.waitForFinished(-1);
        if (measure.exitStatus() != QProcess::NormalExit || measure.exitCode() != 0)
            std::printf("typing: the measuring process failed\n");
    }
    if (bTypingOnly)
        return 0;
    std::printf("%d links, the whole search at once; texts: rare, about 1%%, every link\n", kLinks);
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
