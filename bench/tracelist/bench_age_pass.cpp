// The six-second ageing pass: the images of the links the tree view shows are brought up to
// date and the changed rows reported to the item model, and whether an open link has expired is
// checked against the oldest last visit among the open links. Prints the cost of one pass over
// 100 visible links of fully expanded forests of 10k, 100k and 1M links with that check (and how
// often the check walked the open links), the cost of the one walk the check makes when its
// bound says "expired", and, as the baseline, of a pass that is handed every link.
//
// Every link was last visited within the last 3000 s and the clock swings by one age step
// (14 s with the default settings) between passes, so that nearly every link handed to a pass
// changes its image: the most work a pass can have.

#include "bench/tracelist/BenchSupport.h"
#include "tracelist/core/ageing/CAgeColours.h"
#include "tracelist/core/ageing/CAgePass.h"
#include "tracelist/core/forest/IClock.h"
#include "tracelist/core/models/CLinkTreeModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Bench;

namespace {

class CSwingClock final : public IClock
{
public:
    LinkTime Now() const override { return m_tNow; }
    LinkTime m_tNow = 1700000000;
};

std::vector<CLinkNode*> PreOrder(const CLinkTree& tree)
{
    std::vector<CLinkNode*> links;
    links.reserve(tree.GetLinkCount());
    std::vector<CLinkNode*> stack;
    for (CLinkNode* pRoot = tree.GetLastRoot(); pRoot; pRoot = pRoot->GetPrev())
        stack.push_back(pRoot);
    while (!stack.empty()) {
        CLinkNode* pLink = stack.back();
        stack.pop_back();
        links.push_back(pLink);
        for (CLinkNode* pChild = pLink->GetLastChild(); pChild; pChild = pChild->GetPrev())
            stack.push_back(pChild);
    }
    return links;
}

struct SResult
{
    double fMsPerPass = 0;
    double fChangedPerPass = 0;
    double fWalksPerPass = 0;
};

// Keeps the walks from being optimised away.
volatile LinkTime g_tSink = 0;

// The oldest last visit of the open links, found as the view finds it: down every open link.
LinkTime OldestOpen(const CLinkTree& tree)
{
    LinkTime tOldest = std::numeric_limits<LinkTime>::max();
    std::vector<const CLinkNode*> stack;
    for (const CLinkNode* pRoot = tree.GetFirstRoot(); pRoot; pRoot = pRoot->GetNext())
        stack.push_back(pRoot);
    while (!stack.empty()) {
        const CLinkNode* pLink = stack.back();
        stack.pop_back();
        tOldest = std::min(tOldest, pLink->GetLastVisit());
        if (pLink->IsExpanded())
            for (const CLinkNode* pChild = pLink->GetFirstChild(); pChild; pChild = pChild->GetNext())
                stack.push_back(pChild);
    }
    return tOldest;
}

// The mean of nPasses passes over links, the clock swinging by one step each time.
SResult Passes(CAgePass& pass, CLinkTreeModel& model, CSwingClock& clock, int nStep,
               std::span<const CLinkNode* const> links, int nPasses, const CLinkTree& tree)
{
    const auto walk = [&tree] { return OldestOpen(tree); };
    const LinkTime tBase = clock.m_tNow;
    // The first pass records every image; it is not what the timer pays later.
    model.AgesChanged(pass.UpdateAgeImages(links));
    pass.CheckOpenExpiry(walk);
    const int nWalksBefore = pass.GetOpenWalkCount();
    long long nChanged = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < nPasses; ++i) {
        clock.m_tNow = (i % 2 == 0) ? tBase + nStep : tBase;
        const QList<const CLinkNode*> changed = pass.UpdateAgeImages(links);
        model.AgesChanged(changed);
        pass.CheckOpenExpiry(walk);
        nChanged += changed.size();
    }
    const double fMs = double(timer.nsecsElapsed()) / 1e6;
    clock.m_tNow = tBase;
    return {fMs / nPasses, double(nChanged) / nPasses,
            double(pass.GetOpenWalkCount() - nWalksBefore) / nPasses};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kVisible = 100;
    std::printf("%10s  %22s  %14s  %12s  %16s  %22s  %14s\n", "links", "pass, 100 visible (ms)",
                "changed/pass", "walks/pass", "open walk (ms)", "pass, every link (ms)", "changed/pass");
    for (int nLinks : {10000, 100000, 1000000}) {
        CSwingClock clock;
        CLinkTree tree;
        BuildForest(tree, nLinks);
        const std::vector<CLinkNode*> links = PreOrder(tree);
        for (std::size_t i = 0; i < links.size(); ++i) {
            // Expanded, and visited within the last 3000 s.
            links[i]->SetExpanded(true);
            links[i]->TouchLastVisit(clock.m_tNow - LinkTime(i % 3000));
        }

        CAgeColours colours(clock);
        CAgePass pass(colours);
        CLinkTreeModel model(tree);
        model.SetAgeImageFunction([&pass](const CLinkNode& link) { return pass.ShownImage(&link); });
        const int nStep = colours.GetStepPeriod();

        // A window's worth of rows from the middle of the expanded forest.
        const std::span<const CLinkNode* const> visible(links.data() + links.size() / 2, kVisible);
        const SResult few = Passes(pass, model, clock, nStep, visible, 2000, tree);
        // The walk a check makes when its bound says "expired": once after the oldest open link
        // was visited, closed away or deleted, never pass after pass.
        QElapsedTimer walkTimer;
        walkTimer.start();
        constexpr int kWalks = 5;
        for (int i = 0; i < kWalks; ++i)
            g_tSink = OldestOpen(tree);
        const double fWalkMs = double(walkTimer.nsecsElapsed()) / 1e6 / kWalks;
        pass.ForgetAll();
        const SResult all = Passes(pass, model, clock, nStep, links, nLinks >= 1000000 ? 3 : 10, tree);
        std::printf("%10d  %22.4f  %14.0f  %12.3f  %16.2f  %22.2f  %14.0f\n", nLinks, few.fMsPerPass,
                    few.fChangedPerPass, few.fWalksPerPass, fWalkMs, all.fMsPerPass, all.fChangedPerPass);
        std::fflush(stdout);
    }
    return 0;
}
