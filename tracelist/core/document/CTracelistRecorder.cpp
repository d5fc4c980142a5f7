#include "tracelist/core/document/CTracelistRecorder.h"

#include "common/CInstanceGuard.h"
#include "common/CSettingsStore.h"
#include "common/Logging.h"
#include "common/PrivateFiles.h"
#include "tracelist/core/capture/CCaptureRules.h"
#include "tracelist/core/document/CAutoSave.h"
#include "tracelist/core/document/CHistoryFileLock.h"
#include "tracelist/core/document/CTracelistDoc.h"
#include "tracelist/core/forest/CLinkTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Twinora::Tracelist {

CTracelistRecorder::CTracelistRecorder(Browser::IBrowserHost* pHost, std::chrono::milliseconds pollPeriod)
    : m_pDoc(std::make_unique<CTracelistDoc>()),
      m_pRules(std::make_unique<CCaptureRules>(*m_pDoc->GetTree(), static_cast<ILinkView&>(*this), m_clock))
{
    m_pRules->LoadSettings(CSettingsStore());
    m_pWatching = std::make_unique<CTracelistWatching>(*m_pDoc->GetTree(), *m_pRules, pHost,
                                                       static_cast<IWatchingView*>(this), pollPeriod);
    m_pDoc->SetView(this);
    m_pAutoSave = std::make_unique<CAutoSave>(*m_pDoc);
}

CTracelistRecorder::~CTracelistRecorder()
{
    // Watchers go first: they hold links and call back into the rules.
    m_pWatching.reset();
    m_pAutoSave.reset();
    m_pDoc->SetView(nullptr);
}

bool CTracelistRecorder::UsesDefaultFile()
{
    return CSettingsStore().GetProfileInt(Keys::Tracelist::AutoLoad) == 1;
}

QString CTracelistRecorder::DefaultHistoryFile()
{
    // The folder and the file are private, as the browser's profile beside them is.
    QString strError;
    const QString strFolder = DataFolder(&strError);
    QString strPath = strFolder + QStringLiteral("/Tracelist.tlg");
    // Created when missing (the mode counts only then), never truncated.
    QFile file(strPath);
    if (strFolder.isEmpty() || !file.open(QIODevice::ReadWrite, kPrivateFilePermissions)) {
        qCWarning(lcTracelist, "Cannot use %s: %s; using Tracelist.tlg in the current folder",
                  qUtf8Printable(strPath),
                  qUtf8Printable(strFolder.isEmpty() ? strError : file.errorString()));
        strPath = QDir::current().filePath(QStringLiteral("Tracelist.tlg"));
        QFile fallback(strPath);
        [[maybe_unused]] const bool bOpened = fallback.open(QIODevice::ReadWrite, kPrivateFilePermissions);
    }
    return strPath;
}

QString CTracelistRecorder::DefaultHistoryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Quenrow/Twinora/Tracelist.tlg");
}

bool CTracelistRecorder::Lock(const QString& strPath)
{
    m_pGuard.reset();
    m_bDefaultFile = UsesDefaultFile() && (CHistoryFileLock::CanonicalPath(strPath) ==
                                               CHistoryFileLock::CanonicalPath(DefaultHistoryPath()) ||
                                           IsSameFile(strPath, DefaultHistoryPath()));
    // The default history has one writer, the window or a recorder, through the window's guard;
    // any other file the lock of its own that a window with that list holds too.
    std::unique_ptr<CInstanceGuard> pGuard;
    if (m_bDefaultFile) {
        pGuard = std::make_unique<CInstanceGuard>(QString::fromLatin1(CInstanceGuard::kTracelistName));
        if (pGuard->AlreadyExists())
            pGuard.reset();
    } else {
        pGuard = CHistoryFileLock::Take(strPath);
    }
    if (!pGuard) {
        m_strError =
            m_bDefaultFile
                ? QStringLiteral(
                      "%1: a Tracelist window or another recording keeps this history and saves it "
                      "when it ends; record into another file with --output FILE.tlg")
                      .arg(strPath)
                : QStringLiteral("%1: another recording or a Tracelist window is writing to this history "
                                 "file; record into another file with --output FILE.tlg")
                      .arg(strPath);
        return false;
    }
    m_pGuard = std::move(pGuard);
    return true;
}

bool CTracelistRecorder::Open(const QString& strPath)
{
    m_pAutoSave->SetFile({});
    m_bOpened = false;
    m_strError.clear();
    m_strPath = strPath;
    const QFileInfo info(strPath);
    if (info.isDir()) {
        m_strError = QStringLiteral("Cannot use %1 as a history file: it is a folder").arg(strPath);
        return false;
    }
    if (!Lock(strPath))
        return false;
    if (info.exists()) {
        if (!m_pDoc->OnOpenDocument(strPath)) {
            m_strError = m_pDoc->ErrorString();
            return false;
        }
    } else {
        m_pDoc->OnNewDocument();
        m_pDoc->SetPathName(strPath);
    }
    // Found out now rather than after a whole recording: the save replaces the file with a new
    // one written beside it, so the folder must take a new file. The trial file goes at once.
    QSaveFile trial(strPath);
    trial.setDirectWriteFallback(false);
    if (!trial.open(QIODevice::WriteOnly)) {
        m_strError = QStringLiteral("Cannot save the history to %1: %2").arg(strPath, trial.errorString());
        return false;
    }
    trial.cancelWriting();
    m_bOpened = true;
    m_pAutoSave->SetFile(strPath);
    return true;
}

void CTracelistRecorder::Start()
{
    m_pWatching->SetPollTimer();
}

bool CTracelistRecorder::Finish()
{
    m_pWatching->KillPollTimer();
    // The closing save is the last; it waits for an autosave still being written.
    m_pAutoSave->SetFile({});
    if (!m_bOpened) {
        m_strError = QStringLiteral("No history file was opened to save the recording to");
        return false;
    }
    // The pages still shown in the watched windows are recorded before the save.
    m_pWatching->CaptureOpenPages();
    if (!m_pDoc->OnSaveDocument(m_strPath)) {
        m_strError = m_pDoc->ErrorString();
        return false;
    }
    return true;
}

void CTracelistRecorder::SetDocumentModified()
{
    m_pDoc->SetModifiedFlag(true);
}

void CTracelistRecorder::ResetWatchers()
{
    m_pWatching->ResetWatchers();
}

void CTracelistRecorder::ReloadChangedOptions()
{
    // Of the options the handshake announces, only the filters matter without a window.
    CSettingsStore store;
    if (store.GetProfileInt(Keys::Tracelist::OptionsChanged) == 0)
        return;
    // The flag is cleared before the values are read: a save that lands while they are read
    // raises it again and is read at the next tick, where clearing afterwards would lose it.
    if (m_bAnswersOptionsChanged)
        store.WriteProfileInt(Keys::Tracelist::OptionsChanged, 0);
    m_pRules->ReloadFilters(store);
}

} // namespace Twinora::Tracelist
