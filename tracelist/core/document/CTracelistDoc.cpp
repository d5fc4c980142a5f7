#include "tracelist/core/document/CTracelistDoc.h"

#include "common/CInstanceGuard.h"
#include "common/Logging.h"
#include "common/PrivateFiles.h"
#include "tracelist/core/document/CHistoryFileLock.h"
#include "tracelist/core/document/ITracelistDocView.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CHistoryReader.h"
#include "tracelist/core/history/CHistoryWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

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
    m_pFileLock.reset();
    SetModified(false);
    return true;
}

bool CTracelistDoc::TakeFileLock(const QString& strPath, std::unique_ptr<CInstanceGuard>& pLock)
{
    m_bLockRefused = false;
    if (!m_bHoldsFileLock)
        return true;
    if (m_pFileLock && !m_strPathName.isEmpty() &&
        CHistoryFileLock::LockName(strPath) == CHistoryFileLock::LockName(m_strPathName))
        return true;
    pLock = CHistoryFileLock::Take(strPath);
    m_bLockRefused = !pLock;
    if (!pLock) {
        m_strError = QStringLiteral("%1: a recording of Tracelist is writing to this history file; it can be "
                                    "used once that recording ends")
                         .arg(strPath);
        return false;
    }
    return true;
}

bool CTracelistDoc::OnOpenDocument(const QString& strPath)
{
    FinishBackgroundSave();
    m_strError.clear();
    // Refused before anything changes: the list shown stays.
    std::unique_ptr<CInstanceGuard> pLock;
    if (!TakeFileLock(strPath, pLock))
        return false;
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
        if (pLock)
            m_pFileLock = std::move(pLock);
        SetModified(false);
        return true;
    }

    CHistoryReader reader;
    if (!reader.ReadFile(strPath, *m_pLinks)) {
        m_strError = reader.ErrorOffset() >= 0 ? QStringLiteral("%1: %2").arg(strPath, reader.ErrorString())
                                               : reader.ErrorString();
        m_strPathName.clear();
        m_pFileLock.reset();
        SetModified(false);
        return false;
    }
    m_bLoaded = 1;
    if (m_pView != nullptr)
        m_pView->SetExpiredSeen(0);
    m_strPathName = strPath;
    if (pLock)
        m_pFileLock = std::move(pLock);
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
    m_strError.clear();
    std::unique_ptr<CInstanceGuard> pLock;
    if (!TakeFileLock(strPath, pLock))
        return false;
    if (!OnSaveDocument(strPath))
        return false;
    m_strPathName = strPath;
    if (pLock)
        m_pFileLock = std::move(pLock);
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

namespace {

// What the child process writes through: the descriptor of the new file, opened before the
// fork, with plain system calls only, so that the child takes no lock another thread of the
// parent may have held when it was forked.
class CDescriptorDevice final : public QIODevice
{
public:
    explicit CDescriptorDevice(int nFile) : m_nFile(nFile)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    int m_nErrno = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* pData, qint64 nSize) override
    {
        qint64 nDone = 0;
        while (nDone < nSize) {
            const ssize_t nWritten = ::write(m_nFile, pData + nDone, static_cast<std::size_t>(nSize - nDone));
            if (nWritten < 0 && errno == EINTR)
                continue;
            if (nWritten <= 0) {
                m_nErrno = nWritten < 0 ? errno : ENOSPC;
                return -1;
            }
            nDone += nWritten;
        }
        return nDone;
    }

private:
    int m_nFile;
};

// The child's whole life: the forest into the new file, the file onto the disk and into the
// old one's place. The exit status is the errno of what failed, 0 when the file is in place.
[[noreturn]] void WriteInChild(CLinkTree& tree, CDescriptorDevice& device, int nFile, const char* szTemp,
                               const char* szPath)
{
    // A Ctrl+C or a SIGTERM for the whole process group ends the parent, which waits for this
    // write; cut short, it would only leave the new file unfinished.
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGTERM, SIG_IGN);
    ::signal(SIGHUP, SIG_IGN);
    CHistoryWriter writer;
    int nError = 0;
    if (!writer.Write(device, tree))
        nError = device.m_nErrno != 0 ? device.m_nErrno : EIO;
    else if (::fsync(nFile) != 0)
        nError = errno;
    else if (::close(nFile) != 0)
        nError = errno;
    else if (::rename(szTemp, szPath) != 0)
        nError = errno;
    if (nError != 0)
        ::unlink(szTemp);
    // No exit handlers, no flushing of buffers the parent owns.
    ::_exit(std::min(nError, 255));
}

} // namespace

bool CTracelistDoc::StartBackgroundSave(const QString& strPath, std::function<void()> onWritten)
{
    m_strError.clear();
    const auto fail = [this, &strPath](const QString& strWhy) {
        m_strError = QStringLiteral("Cannot save the history to %1: %2").arg(strPath, strWhy);
        return false;
    };
    if (IsBackgroundSaving())
        return fail(QStringLiteral("a save is still being written"));

    // The new file beside the old one, as QSaveFile makes it, with the old one's permissions;
    // a link to the history is kept and its target replaced.
    const QFileInfo old(strPath);
    const QString strTarget = old.isSymLink() ? old.symLinkTarget() : strPath;
    if (QString strWhy; !IsReplaceableOutput(strTarget, strWhy))
        return fail(strWhy);
    QTemporaryFile temp(strTarget + QStringLiteral(".XXXXXX"));
    temp.setAutoRemove(false);
    if (!temp.open())
        return fail(temp.errorString());
    // A new history is the user's alone; an existing one keeps the mode the user gave it.
    temp.setPermissions(old.exists() ? QFile::permissions(strTarget) : kPrivateFilePermissions);
    const QString strTemp = temp.fileName();
    const QByteArray temp8 = QFile::encodeName(strTemp);
    const QByteArray path8 = QFile::encodeName(strTarget);
    CDescriptorDevice device(temp.handle());

    const pid_t nChild = ::fork();
    if (nChild == 0)
        WriteInChild(*m_pLinks, device, temp.handle(), temp8.constData(), path8.constData());
    if (nChild < 0) {
        const int nErrno = errno;
        temp.remove();
        return fail(QString::fromLocal8Bit(std::strerror(nErrno)));
    }
    temp.close();
    m_strSavingPath = strPath;
    m_strSavingTemp = strTemp;
    m_nSaveStatus = 0;
    SetModified(false);
    m_saveThread = std::thread([this, nChild, onWritten = std::move(onWritten)] {
        int nStatus = 0;
        pid_t nWaited = -1;
        do {
            nWaited = ::waitpid(nChild, &nStatus, 0);
        } while (nWaited < 0 && errno == EINTR);
        // A child whose end nobody saw counts as a failed write: the next one is a bound away.
        m_nSaveStatus = nWaited == nChild ? nStatus : EIO << 8;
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
    if (WIFEXITED(m_nSaveStatus) && WEXITSTATUS(m_nSaveStatus) == 0)
        return true;
    // What is on disk is the file as it was before; the forest still needs saving.
    const QString strWhy =
        WIFEXITED(m_nSaveStatus)
            ? QString::fromLocal8Bit(std::strerror(WEXITSTATUS(m_nSaveStatus)))
            : QStringLiteral("the writing process ended by signal %1").arg(WTERMSIG(m_nSaveStatus));
    QFile::remove(m_strSavingTemp);
    qCWarning(lcTracelist, "Cannot save the history to %s: %s", qUtf8Printable(m_strSavingPath),
              qUtf8Printable(strWhy));
    SetModified(true);
    return false;
}

} // namespace Twinora::Tracelist
