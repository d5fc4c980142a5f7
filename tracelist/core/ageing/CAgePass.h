#pragma once

#include <QHash>
#include <QList>

#include <span>

namespace Twinora::Tracelist {

class CAgeColours;
class CLinkNode;

// The images the tree view shows, and the six-second ageing pass over them. An item keeps the
// image it was given until a pass reaches it; the pass looks only at the links the view hands it
// (the visible ones), so its cost follows the height of the window, not the size of the forest.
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

    // One ageing pass over visibleLinks: every link whose image differs from the one it shows
    // gets the new one. Returns those links, in the order given, for the view to repaint.
    QList<const CLinkNode*> UpdateAgeImages(std::span<const CLinkNode* const> visibleLinks);

    void ForgetLink(const CLinkNode* pLink) { m_shown.remove(pLink); }
    void ForgetAll() { m_shown.clear(); }
    // How many links have an image recorded (those shown since the last ForgetAll).
    qsizetype GetShownCount() const { return m_shown.size(); }

private:
    CAgeColours& m_colours;
    QHash<const CLinkNode*, int> m_shown;
};

} // namespace Twinora::Tracelist
