#pragma once

#include "common/Colour.h"
#include "tracelist/core/forest/CLinkInfo.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Twinora {
class CSettingsStore;
} // namespace Twinora

namespace Twinora::Tracelist {

class CLinkNode;
class CLinkTree;
class IClock;

// How old a link looks: the number of age colours and the seconds each one lasts, both derived
// from the colour, decay and expiry settings; the colour table that fades from the newest to the
// oldest colour; the image index a link's age gives; and the removal of expired links when
// Tracelist closes.
//
// Image indices 0 … N − 1 are the age colours (0 the newest), index N is the expired image.
// Colours and decay are fixed once read (they take effect at the next start); the expiry settings
// may be re-read at any time and apply from the next ageing pass.
class CAgeColours final
{
public:
    static constexpr int kMinSteps = 5;
    static constexpr int kMaxSteps = 255;
    static constexpr int kMinDecayTime = 60;     // one minute
    static constexpr int kMaxDecayTime = 604800; // seven days
    // The ageing pass runs every six seconds, so a shorter step could never be seen.
    static constexpr int kMinStepPeriod = 6;
    static constexpr int kAgeTimerPeriod = 6000; // milliseconds

    // The defaults of every setting until LoadOptions or SetDecay says otherwise.
    explicit CAgeColours(const IClock& clock);

    // Reads every age setting and derives steps, step period and colour table from them.
    void LoadOptions(const CSettingsStore& store);
    // The option reload: only the expiry settings change while Tracelist runs.
    void ReloadExpiry(const CSettingsStore& store);

    // Colours and decay as the settings give them; NormaliseDecay and BuildColourTable follow.
    void SetDecay(COLORREF crNewest, COLORREF crOldest, int nDecaySteps, int nDecayTime);
    void SetExpiry(int bUseLinkExpire, int nExpireTime);

    // Clamps steps and decay time to their ranges, limits the steps by the colours and derives
    // the step period. SetDecay calls it.
    void NormaliseDecay();
    // The most steps the two colours can show in nTime seconds: the largest channel difference,
    // fewer when steps would last under six seconds, at least 1.
    static int LimitStepsByColour(int nTime, COLORREF crNewest, COLORREF crOldest);
    // nSteps colours from crNewest (entry 0) to crOldest (entry nSteps − 1). The step of each
    // channel is the difference over nSteps, kept in single precision, so the last step before
    // the oldest colour is a double one.
    static std::vector<COLORREF> BuildColourTable(COLORREF crNewest, COLORREF crOldest, int nSteps);

    // The image index of pLink's age at the clock's time (0 for null). An expired link sets the
    // expired-seen flag.
    int AgeImageIndex(const CLinkNode* pLink);
    int AgeImageIndex(const CLinkNode* pLink, LinkTime tNow);
    // Whether pLink's last visit is at least the expiry time before tNow (never while expiry is
    // off).
    bool IsExpired(const CLinkNode& link, LinkTime tNow) const;
    bool IsExpiredAt(LinkTime tLastVisit, LinkTime tNow) const;

    // Sets the expired-seen flag when any link of the forest is expired now: what filling the
    // whole tree from a freshly opened history does, without asking every link for an image.
    // pOldest, when given, receives the oldest last visit of the forest (the latest LinkTime for
    // an empty one); it is only complete when no link has expired.
    bool NoteExpiredLinks(const CLinkTree& tree, LinkTime* pOldest = nullptr);

    // Destroys every link that is expired now. Each goes on its own: its children move to the
    // end of its parent's list (or become the last roots), and are themselves destroyed later
    // when expired. The links are found first and destroyed in the forest's pre-order, so the
    // result does not depend on how the removal reorders the lists. destroyLink, when given,
    // destroys one link in place of CLinkTree::DestroyNode, so that the item model and the
    // watchers hear of it first. Clears the expired-seen flag; returns how many links went (the
    // document is modified when that is not 0).
    int DeleteExpiredLinks(CLinkTree& tree, const std::function<void(CLinkNode*)>& destroyLink = {});

    int GetDecaySteps() const { return m_nDecaySteps; }
    int GetDecayTime() const { return m_nDecayTime; }
    int GetStepPeriod() const { return m_nStepPeriod; }
    int GetExpiredImage() const { return m_nExpiredImage; }
    int GetImageCount() const { return m_nExpiredImage + 1; }
    COLORREF GetNewest() const { return m_crNewest; }
    COLORREF GetOldest() const { return m_crOldest; }
    const std::vector<COLORREF>& GetColourTable() const { return m_pColourTable; }
    int GetUseLinkExpire() const { return m_bUseLinkExpire; }
    int GetExpireTime() const { return m_nExpireTime; }
    int IsExpiredSeen() const { return m_bExpiredSeen; }
    // Delete All Links and a new or opened document start afresh.
    void SetExpiredSeen(int bExpiredSeen) { m_bExpiredSeen = bExpiredSeen; }
    LinkTime Now() const;

private:
    const IClock& m_clock;
    COLORREF m_crNewest = 0x0000FF;
    COLORREF m_crOldest = 0xFF0000;
    int m_nDecaySteps = 255;
    int m_nDecayTime = 3600;
    int m_nStepPeriod = 14;
    std::vector<COLORREF> m_pColourTable;
    int m_nExpiredImage = 255;
    int m_bUseLinkExpire = 1;
    int m_nExpireTime = 30240; // minutes
    int m_bExpiredSeen = 0;
};

} // namespace Twinora::Tracelist
