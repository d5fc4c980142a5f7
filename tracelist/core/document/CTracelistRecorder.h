#pragma once

#include "tracelist/core/capture/CTracelistWatching.h"
#include "tracelist/core/capture/ILinkView.h"
#include "tracelist/core/capture/IWatchingView.h"
#include "tracelist/core/document/ITracelistDocView.h"
#include "tracelist/core/forest/IClock.h"

#include <QString>

#include <chrono>
#include <memory>

namespace Twinora {
class CInstanceGuard;
namespace Browser {
class IBrowserHost;
}
} // namespace Twinora

namespace Twinora::Tracelist {

class CAutoSave;
class CCaptureRules;
class CLinkNode;
class CTracelistDoc;

// Tracelist without a window, for `tracelist --record`: the same capture rules, with the
// settings the tree view reads when it is created, and the same watching of every browser window
// with its three-second timer and option reload, on a document of its own. Nothing shows the
// forest, so the link view the rules get only marks the document modified.
//
// Open, Start, then Finish when recording ends: Finish is the window's closing sequence without
// the window (the pages still shown are recorded, then the history is saved to the file it came
// from). Expired links are left alone: the window deletes only links that showed the expired
// image in its run, and here nothing shows them. Between Open and Finish the history is also
// saved on its own within a minute of its first unsaved change (CAutoSave), so that a recorder
// killed or cut off by a power failure loses at most that minute.
class CTracelistRecorder final : private ILinkView, private ITracelistDocView, private IWatchingView
{
public:
    // The browsers to watch, not owned; null watches nothing. The poll period is timer 0's.
    explicit CTracelistRecorder(Browser::IBrowserHost* pHost,
                                std::chrono::milliseconds pollPeriod = CTracelistWatching::kPollPeriod);
    ~CTracelistRecorder() override;
    CTracelistRecorder(const CTracelistRecorder&) = delete;
    CTracelistRecorder& operator=(const CTracelistRecorder&) = delete;

    // Whether Tracelist keeps its history in the per-user default file (AutoLoad 1).
    static bool UsesDefaultFile();
    // $XDG_DATA_HOME/Quenrow/Twinora/Tracelist.tlg, its folders made and the file created empty
    // when missing; Tracelist.tlg in the current folder when that cannot be done.
    static QString DefaultHistoryFile();
    // Where that file is, with nothing made.
    static QString DefaultHistoryPath();

    // The history the recording goes into: a file that exists is loaded and added to (one of no
    // bytes is an empty list), a missing one starts empty. False, with ErrorString() naming the
    // file, when it cannot be read, is damaged, or cannot be written where it is; such a file is
    // never written. Also false while another writer has the file: the recorder holds a lock on
    // it until it is destroyed, the window's own instance guard when it is the default history
    // file (however it is spelled), so that no two writers each save a forest of their own.
    bool Open(const QString& strPath);
    // Whether the file opened is the default history file.
    bool HoldsDefaultFile() const { return m_bDefaultFile; }
    // Timer 0 runs from now on; windows are watched the moment the browser reports them.
    void Start();
    // The closing sequence: the page shown in every watched window is recorded, and the history
    // is saved to its file. False, with ErrorString() naming the file, when saving fails or
    // nothing was opened.
    bool Finish();

    // Whether the option handshake is answered here: changed filters are always picked up, but
    // OptionsChanged is written 0 only by the Tracelist that owns the default history. A
    // recorder beside a window leaves the flag for the window, which would otherwise miss it.
    void SetAnswersOptionsChanged(bool bAnswers) { m_bAnswersOptionsChanged = bAnswers; }

    CTracelistDoc& Document() const { return *m_pDoc; }
    CAutoSave& AutoSave() const { return *m_pAutoSave; }
    CTracelistWatching& Watching() const { return *m_pWatching; }
    CCaptureRules& Rules() const { return *m_pRules; }
    QString FileName() const { return m_strPath; }
    QString ErrorString() const { return m_strError; }

private:
    // ILinkView: there are no items; a new link only makes the history worth saving.
    void BeginInsertItem(CLinkNode*) override {}
    void EndInsertItem(CLinkNode*) override {}
    void SelectItem(CLinkNode*) override {}
    void SetDocumentModified() override;

    // ITracelistDocView: no items to rebuild and no ages shown, only watchers to drop.
    void SetDeleting(int) override {}
    void SetExpiredSeen(int) override {}
    void ResetWatchers() override;

    // IWatchingView: at the end of every tick of timer 0.
    void ReloadChangedOptions() override;

    bool Lock(const QString& strPath);

    // Let go last, once the document has finished its last write.
    std::unique_ptr<CInstanceGuard> m_pGuard;
    std::unique_ptr<CTracelistDoc> m_pDoc;
    CSystemClock m_clock;
    std::unique_ptr<CCaptureRules> m_pRules;
    std::unique_ptr<CTracelistWatching> m_pWatching;
    std::unique_ptr<CAutoSave> m_pAutoSave;
    QString m_strPath;
    QString m_strError;
    bool m_bOpened = false;
    bool m_bAnswersOptionsChanged = true;
    bool m_bDefaultFile = false;
};

} // namespace Twinora::Tracelist
