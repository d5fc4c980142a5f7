#pragma once

#include "tracelist/core/forest/CLinkInfo.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>
#include <span>

namespace Twinora::Tracelist {

class CAgeColours;
class CLinkNode;

// The images the tree view shows, and the six-second ageing pass over them. Every item whose
// ancestors are all open is aged by each pass, whether on screen or scrolled away; the pass
// itself looks only at the rows the view hands it (those on screen) and reports the ones whose
// image moved, so its cost follows the height of the window, not the size of the forest. A row
// that comes into view later takes its age as of the last pass when it is painted (ImageInView),
// which is what the pass would have given it. An item in a closed branch keeps the image it had.
//
// Whether an open link has expired is kept the same way: the pass knows a bound at or below the
// oldest last visit among the open links, lowered as links come into the open (OpenedLinks) and
// left alone when links leave it or are visited, which can only raise the true oldest. Only when
// the bound says "expired" is the truth looked for, by walking the open links once.
//
// Links are known by address: the view tells the pass when one is destroyed (ForgetLink) and
// when the forest is replaced (ForgetAll), so that a new link at a dead one's address starts
// afresh.
class CAgePass final
{
public:
    explicit CAgePass(CAgeColours& colours) : m_colours(colours) {}
    CAgePass(const CAgePass&) = delete;
    CAgePass& operator=(const CAgePass&) = delete;

    // The image for a link now, which its item shows from here on: for an item being inserted.
    int ImageNow(const CLinkNode* pLink);
    // The image the link's item shows: the one last given, or ImageNow for an item never shown.
    int ShownImage(const CLinkNode* pLink);
    // The image of a link whose row is on screen: its age as of the last pass (or of the last
    // refill), unless it was given a newer one since.
    int ImageInView(const CLinkNode* pLink);

    // One ageing pass over visibleLinks: every link whose image differs from the one it shows
    // gets the new one. Returns those links, in the order given, for the view to repaint.
    QList<const CLinkNode*> UpdateAgeImages(std::span<const CLinkNode* const> visibleLinks);

    // The oldest last visit of the links that have just come into the open (a branch opened, a
    // branch moved under an open link): never later than that of any open link from now on.
    void OpenedLinks(LinkTime tOldest);
    // The open links are not known any more (a search shown or ended): the next check walks them.
    void ForgetOpenLinks() { m_tOldestOpen.reset(); }
    // Whether OpenedLinks is worth a walk: a bound is kept and no expired link was seen yet.
    bool WantsOpenedLinks() const;
    // After a refill, the oldest last visit of the whole forest serves as the bound.
    void SetOldestOpen(LinkTime tOldest) { m_tOldestOpen = tOldest; }
    // The end of a pass: sets the expired-seen flag when an open link has expired.
    // oldestOpenLastVisit walks the open links for the truth (the latest LinkTime for none); it
    // is asked only when the bound is unknown or says "expired".
    void CheckOpenExpiry(const std::function<LinkTime()>& oldestOpenLastVisit);
    // How often CheckOpenExpiry walked the open links.
    int GetOpenWalkCount() const { return m_nOpenWalks; }

    void ForgetLink(const CLinkNode* pLink) { m_shown.remove(pLink); }
    // The forest was refilled: every item takes its age as of now.
    void ForgetAll();
    // How many links have an image recorded (those shown since the last ForgetAll).
    qsizetype GetShownCount() const { return m_shown.size(); }

private:
    // An image and the pass (or refill) it was given after: times count in whole seconds, too
    // coarse to tell whether an image came before or after a pass in the same second.
    struct SShown
    {
        int m_nImage = 0;
        quint64 m_nAgedIn = 0;
    };

    int Record(const CLinkNode* pLink, LinkTime tAt);

    CAgeColours& m_colours;
    QHash<const CLinkNode*, SShown> m_shown;
    // The time every open item is aged to: that of the last pass or refill (0: none yet).
    LinkTime m_tAgedTo = 0;
    // Counts the passes and refills: the one m_tAgedTo belongs to.
    quint64 m_nAgedIn = 0;
    // At or below the oldest last visit among the open links; unknown before the first walk.
    std::optional<LinkTime> m_tOldestOpen;
    int m_nOpenWalks = 0;
};

} // namespace Twinora::Tracelist
