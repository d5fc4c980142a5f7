#include "tracelist/core/document/CTracelistDoc.h"

#include "common/Logging.h"
#include "tracelist/core/document/ITracelistDocView.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CHistoryReader.h"
#include "tracelist/core/history/CHistoryWriter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>

namespace Twinora::Tracelist {

CTracelistDoc::CTracelistDoc() : m_pLinks(std::make_unique<CLinkTree>()) {}

CTracelistDoc::~CTracelistDoc()
{
    // Whoever watched the flag may be gone already; the write is not given up.
    m_modifiedObserver = nullptr;
    FinishBackgroundSave();
}

void CTracelistDoc::SetModifiedFlag(bool bModified)
{
    SetModified(bModified);
}

void CTracelistDoc::SetModified(bool bModified)
{
    if (m_bModified == bModified)
        return;
    m_bModified = bModified;
    if (m_modifiedObserver)
        m_modifiedObserver(bModified);
}

void CTracelistDoc::EmptyForest()
{
    // Every root with its whole branch; the tree object itself stays, and so does its root
    // count until a file sets it.
    m_pLinks->DestroyAllLinks();
}

bool CTracelistDoc::OnNewDocument()
{
    FinishBackgroundSave();
    m_strError.clear();
    if (m_pView != nullptr) {
        m_pView->SetDeleting(1);
        m_pView->SetExpiredSeen(0);
        m_pView->ResetWatchers();
    }
    EmptyForest();
    m_strPathName.clear();
    SetModified(false);
    return true;
}

bool CTracelistDoc::OnOpenDocument(const QString& strPath)
{
    FinishBackgroundSave();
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
        SetModified(false);
        return true;
    }

    CHistoryReader reader;
    if (!reader.ReadFile(strPath, *m_pLinks)) {
        m_strError = reader.ErrorOffset() >= 0 ? QStringLiteral("%1: %2").arg(strPath, reader.ErrorString())
                                               : reader.ErrorString();
        m_strPathName.clear();
        SetModified(false);
        return false;
    }
    m_bLoaded = 1;
    if (m_pView != nullptr)
        m_pView->SetExpiredSeen(0);
    m_strPathName = strPath;
    SetModified(false);
    return true;
}

bool CTracelistDoc::OnSaveDocument(const QString& strPath)
{
    FinishBackgroundSave();
    m_strError.clear();
    CHistoryWriter writer;
    if (!writer.WriteFile(strPath, *m_pLinks)) {
        m_strError = writer.ErrorString();
        return false;
    }
    SetModified(false);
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
    FinishBackgroundSave();
    m_strError.clear();
    EmptyForest();
    bool bOk = true;
    if (!m_strPathName.isEmpty())
        bOk = OnSaveDocument(m_strPathName);
    if (m_pView != nullptr)
        m_pView->SetExpiredSeen(0);
    return bOk;
}

bool CTracelistDoc::StartBackgroundSave(const QString& strPath, std::function<void()> onWritten)
{
    m_strError.clear();
    if (IsBackgroundSaving()) {
        m_strError =
            QStringLiteral("Cannot save the history to %1: a save is still being written").arg(strPath);
        return false;
    }
    // The bytes are made here, where the forest lives; only the disk's part goes to the thread.
    // The buffer starts at the size of the file it replaces, so that a large history is not
    // copied again and again as it grows.
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(QFileInfo(strPath).size() + 64 * 1024));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CHistoryWriter writer;
    if (!writer.Write(buffer, *m_pLinks)) {
        m_strError = QStringLiteral("Cannot save the history to %1: %2").arg(strPath, writer.ErrorString());
        return false;
    }
    buffer.close();
    m_strSavingPath = strPath;
    m_bSaveOk = false;
    m_strSaveError.clear();
    SetModified(false);
    m_saveThread = std::thread([this, strPath, bytes = std::move(bytes), onWritten = std::move(onWritten)] {
        QSaveFile file(strPath);
        // As OnSaveDocument: never overwrite the old file in place.
        file.setDirectWriteFallback(false);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            m_strSaveError = file.errorString();
        } else if (file.write(bytes) != bytes.size()) {
            m_strSaveError = file.errorString();
            file.cancelWriting();
        } else if (!file.commit()) {
            m_strSaveError = file.errorString();
        } else {
            m_bSaveOk = true;
        }
        if (onWritten)
            onWritten();
    });
    return true;
}

bool CTracelistDoc::FinishBackgroundSave()
{
    if (!m_saveThread.joinable())
        return true;
    m_saveThread.join();
    if (m_bSaveOk)
        return true;
    // What is on disk is the file as it was before; the forest still needs saving.
    qCWarning(lcTracelist, "Cannot save the history to %s: %s", qUtf8Printable(m_strSavingPath),
              qUtf8Printable(m_strSaveError));
    SetModified(true);
    return false;
}

} // namespace Twinora::Tracelist
