#pragma once

#include "browser/CWindowHandle.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Twinora::Tracelist {

class CLinkNode;
class CLinkTree;
class CHistoryParser;
class CHistoryWriterStream;

// A moment as history files store it: signed 32-bit seconds since 1970-01-01 00:00:00 UTC.
using LinkTime = std::int32_t;

// The current time as a LinkTime; times past the 32-bit range stay at its end.
LinkTime CurrentLinkTime();

// The record of one visited page: what the browser reported, when, and how often it was opened
// again. Only ever a part of a CLinkNode, which is what the forest holds.
//
// Texts are the UTF-8 bytes this platform stores, kept exactly as they were read, valid UTF-8
// or not, so that a history written by another program survives loading and saving unchanged;
// only the QString getters replace a broken sequence with U+FFFD.
//
// A link loaded from a file does not copy its texts: it points at its record in the file's
// bytes, which its tree keeps alive, and reads them from there. The first change of a text
// copies all six into storage of the link's own. Loading a large history thereby costs little
// more memory than the file. A link's own texts are kept the same way, side by side in one
// allocation laid out as a record's texts, so that a save copies them as two runs of bytes
// whichever kind of link it is, and finds them in one place rather than six.
class CLinkInfo
{
public:
    // The texts, in the order of a link record.
    enum class EText
    {
        URL,
        Title,
        Description,
        Extra1,
        Extra2,
        Extra3,
    };
    static constexpr int TextCount = 6;

    CLinkInfo(const CLinkInfo&) = delete;
    CLinkInfo& operator=(const CLinkInfo&) = delete;

    QString GetURL() const { return GetText(EText::URL); }
    QString GetTitle() const { return GetText(EText::Title); }
    QString GetDescription() const { return GetText(EText::Description); }
    QString GetText(EText eText) const { return QString::fromUtf8(GetTextBytes(eText)); }
    // The stored bytes, for exact comparisons and for writers that must not re-encode. Valid
    // until the text or the link changes.
    QByteArrayView GetTextBytes(EText eText) const;
    QByteArrayView GetURLBytes() const { return GetTextBytes(EText::URL); }
    // All six at once, cheaper than one by one.
    void GetAllTextBytes(QByteArrayView (&texts)[TextCount]) const;
    // A hint for a walk over many links (a save): have the texts fetched while other links
    // are dealt with.
    void PrefetchTexts() const
    {
        if (m_pRecord != nullptr) {
            for (std::size_t n = 0; n < 320; n += 64)
                __builtin_prefetch(m_pRecord + n);
        }
    }

    LinkTime GetCreated() const { return m_timeCreated; }
    LinkTime GetLastVisit() const { return m_timeLastVisit; }
    int GetVisits() const { return m_nVisits; }
    int GetUserDescription() const { return m_bUserDescription; }

    void SetURL(const QString& strURL) { SetText(EText::URL, strURL.toUtf8()); }
    void SetTitle(const QString& strTitle) { SetText(EText::Title, strTitle.toUtf8()); }
    void SetDescription(const QString& strDescription)
    {
        SetText(EText::Description, strDescription.toUtf8());
    }
    void SetExtra3(const QString& strExtra3) { SetText(EText::Extra3, strExtra3.toUtf8()); }
    // Any text, byte for byte; longer than 4 GiB is cut there, the most a file can hold.
    void SetText(EText eText, QByteArray bytes);
    void SetUserDescription(int bUserDescription) { m_bUserDescription = bUserDescription; }

    // Opening a link from the tree counts a visit (the count stops at the largest int) ...
    void AddVisit();
    // ... and makes it young again.
    void TouchLastVisit(LinkTime tNow = CurrentLinkTime()) { m_timeLastVisit = tNow; }

    // The neighbours in the sibling list. Only the tree changes them, so the list stays whole.
    CLinkNode* GetNext() const { return m_pNext; }
    CLinkNode* GetPrev() const { return m_pPrev; }

protected:
    explicit CLinkInfo(LinkTime tNow) : m_timeCreated(tNow), m_timeLastVisit(tNow) {}
    CLinkInfo() = default;
    ~CLinkInfo();

    // What few links have: a browser window, texts of their own (the texts of a record, with
    // room for the times between the third and the fourth, which stays unused).
    struct SOwned
    {
        QByteArray record;
        CWindowHandle spBrowser;
    };
    SOwned& Owned();
    const SOwned* GetOwned() const { return m_pOwned.get(); }

private:
    friend class CLinkTree;
    friend class CHistoryParser;
    friend class CHistoryWriterStream;

    void SetNext(CLinkNode* pNext) { m_pNext = pNext; }
    void SetPrev(CLinkNode* pPrev) { m_pPrev = pPrev; }

    CLinkNode* m_pNext = nullptr;
    CLinkNode* m_pPrev = nullptr;
    // Where this link's texts are, laid out as in a record: in the bytes of the file it was
    // loaded from, or in SOwned::record; null while it has no texts at all.
    const char* m_pRecord = nullptr;
    std::unique_ptr<SOwned> m_pOwned;
    LinkTime m_timeCreated = 0;
    LinkTime m_timeLastVisit = 0;
    int m_nVisits = 1;
    int m_bUserDescription = 0;
};

} // namespace Twinora::Tracelist
