#pragma once

#include <QString>

#include <memory>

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
    void SetModifiedFlag(bool bModified = true) { m_bModified = bModified; }
    // The file the document was opened from or last saved as; empty for a new document.
    QString GetPathName() const { return m_strPathName; }
    void SetPathName(const QString& strPathName) { m_strPathName = strPathName; }

    // An empty, untitled, unmodified document; the watchers are reset first.
    bool OnNewDocument();
    // Replaces the forest with the file's. The forest is emptied first, so a file that cannot
    // be read leaves the document empty (and untitled and unmodified), with the reason in
    // ErrorString(). On success the path is the file's and the document is unmodified.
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

    QString ErrorString() const { return m_strError; }

private:
    void EmptyForest();

    int m_bLoaded = 0;
    std::unique_ptr<CLinkTree> m_pLinks;
    ITracelistDocView* m_pView = nullptr;
    bool m_bModified = false;
    QString m_strPathName;
    QString m_strError;
};

} // namespace Twinora::Tracelist
