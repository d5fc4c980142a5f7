#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <thread>

namespace Twinora {
class CInstanceGuard;
} // namespace Twinora

namespace Twinora::Tracelist {

class CLinkTree;
class ITracelistDocView;

// Tracelist's one document: it owns the link forest, ties it to a history file (new, open,
// save, save as) and has the view drop its watchers whenever the links they point into go.
// The document adds no links itself; capture adds them straight into GetTree() and marks the
// document modified.
//
// Failures are returned as false with ErrorString(), for the frame to show.
class CTracelistDoc final
{
public:
    CTracelistDoc();
    CTracelistDoc(const CTracelistDoc&) = delete;
    CTracelistDoc& operator=(const CTracelistDoc&) = delete;
    ~CTracelistDoc();

    CLinkTree* GetTree() const { return m_pLinks.get(); }
    // 1 once a history file has been read; never cleared, not even by New.
    int IsLoaded() const { return m_bLoaded; }
    void SetView(ITracelistDocView* pView) { m_pView = pView; }

    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool bModified = true);
    // Told whenever the document turns modified or unmodified (not on every change): what the
    // autosave times its bound from. One observer; an empty function removes it.
    void SetModifiedObserver(std::function<void(bool)> observer) { m_modifiedObserver = std::move(observer); }
    // The file the document was opened from or last saved as; empty for a new document.
    QString GetPathName() const { return m_strPathName; }
    void SetPathName(const QString& strPathName) { m_strPathName = strPathName; }
    // With a list of the user's own, the document holds the lock of its file (CHistoryFileLock)
    // while it is the document's, so that a recorder cannot write the same file meanwhile: a file
    // another writer holds is neither opened nor saved as. Off by default (the recorder takes
    // the lock itself; the default history has the window's instance guard).
    void SetHoldsFileLock(bool bHolds) { m_bHoldsFileLock = bHolds; }
    // Whether the last open or save as was refused because another writer holds the file.
    bool WasLockRefused() const { return m_bLockRefused; }

    // An empty, untitled, unmodified document; the watchers are reset first.
    bool OnNewDocument();
    // Replaces the forest with the file's. The forest is emptied first, so a file that cannot
    // be read leaves the document empty (and untitled and unmodified), with the reason in
    // ErrorString(). On success the path is the file's and the document is unmodified. A file
    // another writer holds (SetHoldsFileLock) is refused before anything changes.
    bool OnOpenDocument(const QString& strPath);
    // Writes the forest to strPath without changing the document's path; clears the modified
    // flag on success. What the view and the frame use for the per-user default file.
    bool OnSaveDocument(const QString& strPath);
    // To the document's own path; fails when it has none (the frame asks for a name first).
    bool Save();
    // To a new path, which becomes the document's on success.
    bool SaveAs(const QString& strPath);
    // Empties the forest and, when the document has a path, saves the empty history there at
    // once (four zero bytes). The frame resets the watchers before it calls this.
    bool DeleteAllLinks();

    // Saves to strPath without holding up this thread: a child process, forked with the forest
    // as it is now, writes it beside the file, flushes it to disk and puts it in place, as
    // crash-safe as OnSaveDocument, while this thread goes on changing its own copy. The
    // document is unmodified from now on; a write that fails marks it modified again and tells
    // the log. onWritten is called on another thread when the child has ended;
    // FinishBackgroundSave then collects the outcome here. Every other save, open, new document
    // and Delete All Links first waits for a write under way, so an older forest never lands
    // over a newer one. False, with ErrorString(), when the write could not be started.
    bool StartBackgroundSave(const QString& strPath, std::function<void()> onWritten);
    // Waits for the write under way, if any, and applies its outcome. False when it failed.
    bool FinishBackgroundSave();
    bool IsBackgroundSaving() const { return m_saveThread.joinable(); }

    QString ErrorString() const { return m_strError; }

private:
    void EmptyForest();
    void SetModified(bool bModified);
    // The lock of strPath's file, when the document holds locks at all: the one it has when
    // strPath is its file already, else a new one; false (with ErrorString()) when another
    // writer holds it.
    bool TakeFileLock(const QString& strPath, std::unique_ptr<CInstanceGuard>& pLock);

    int m_bLoaded = 0;
    std::unique_ptr<CLinkTree> m_pLinks;
    ITracelistDocView* m_pView = nullptr;
    bool m_bModified = false;
    QString m_strPathName;
    QString m_strError;
    std::function<void(bool)> m_modifiedObserver;
    // The background write: the thread that waits for the child, the file it replaces and the
    // new file beside it, and the child's exit status, read only once the thread has been joined.
    std::thread m_saveThread;
    QString m_strSavingPath;
    QString m_strSavingTemp;
    int m_nSaveStatus = 0;
    bool m_bHoldsFileLock = false;
    bool m_bLockRefused = false;
    std::unique_ptr<CInstanceGuard> m_pFileLock;
};

} // namespace Twinora::Tracelist
