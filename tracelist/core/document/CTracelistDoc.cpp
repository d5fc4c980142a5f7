#include "tracelist/core/document/CTracelistDoc.h"

#include "tracelist/core/document/ITracelistDocView.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CHistoryReader.h"
#include "tracelist/core/history/CHistoryWriter.h"

#include <QFileInfo>

namespace Twinora::Tracelist {

CTracelistDoc::CTracelistDoc() : m_pLinks(std::make_unique<CLinkTree>()) {}

CTracelistDoc::~CTracelistDoc() = default;

void CTracelistDoc::EmptyForest()
{
    // Every root with its whole branch; the tree object itself stays, and so does its root
    // count until a file sets it.
    m_pLinks->DestroyAllLinks();
}

bool CTracelistDoc::OnNewDocument()
{
    m_strError.clear();
    if (m_pView != nullptr) {
        m_pView->SetDeleting(1);
        m_pView->SetExpiredSeen(0);
        m_pView->ResetWatchers();
    }
    EmptyForest();
    m_strPathName.clear();
    m_bModified = false;
    return true;
}

bool CTracelistDoc::OnOpenDocument(const QString& strPath)
{
    m_strError.clear();
    if (m_pView != nullptr) {
        m_pView->SetDeleting(1);
        m_pView->SetExpiredSeen(0);
        // Before the links go, whatever becomes of the file: a watcher left holding its current
        // link would record the next page under a destroyed one.
        m_pView->ResetWatchers();
    }
    EmptyForest();

    // A file of no bytes at all (the default history file as first created) holds nothing to
    // read: it opens as an empty list.
    const QFileInfo info(strPath);
    if (info.isFile() && info.size() == 0) {
        m_bLoaded = 1;
        m_strPathName = strPath;
        m_bModified = false;
        return true;
    }

    CHistoryReader reader;
    if (!reader.ReadFile(strPath, *m_pLinks)) {
        m_strError = reader.ErrorOffset() >= 0 ? QStringLiteral("%1: %2").arg(strPath, reader.ErrorString())
                                               : reader.ErrorString();
        m_strPathName.clear();
        m_bModified = false;
        return false;
    }
    m_bLoaded = 1;
    if (m_pView != nullptr)
        m_pView->SetExpiredSeen(0);
    m_strPathName = strPath;
    m_bModified = false;
    return true;
}

bool CTracelistDoc::OnSaveDocument(const QString& strPath)
{
    m_strError.clear();
    CHistoryWriter writer;
    if (!writer.WriteFile(strPath, *m_pLinks)) {
        m_strError = writer.ErrorString();
        return false;
    }
    m_bModified = false;
    return true;
}

bool CTracelistDoc::Save()
{
    if (m_strPathName.isEmpty()) {
        m_strError = QStringLiteral("The history has no file name yet.");
        return false;
    }
    return OnSaveDocument(m_strPathName);
}

bool CTracelistDoc::SaveAs(const QString& strPath)
{
    if (!OnSaveDocument(strPath))
        return false;
    m_strPathName = strPath;
    return true;
}

bool CTracelistDoc::DeleteAllLinks()
{
    m_strError.clear();
    EmptyForest();
    bool bOk = true;
    if (!m_strPathName.isEmpty())
        bOk = OnSaveDocument(m_strPathName);
    if (m_pView != nullptr)
        m_pView->SetExpiredSeen(0);
    return bOk;
}

} // namespace Twinora::Tracelist
