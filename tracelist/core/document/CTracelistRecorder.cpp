#include "tracelist/core/document/CTracelistRecorder.h"

#include "common/CSettingsStore.h"
#include "common/Logging.h"
#include "tracelist/core/capture/CCaptureRules.h"
#include "tracelist/core/document/CAutoSave.h"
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
    const QString strFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                              QStringLiteral("/Quenrow/Twinora");
    QDir().mkpath(strFolder);
    QString strPath = strFolder + QStringLiteral("/Tracelist.tlg");
    // Created when missing, never truncated.
    QFile file(strPath);
    if (!file.open(QIODevice::ReadWrite)) {
        qCWarning(lcTracelist, "Cannot use %s: %s; using Tracelist.tlg in the current folder",
                  qUtf8Printable(strPath), qUtf8Printable(file.errorString()));
        strPath = QDir::current().filePath(QStringLiteral("Tracelist.tlg"));
        QFile fallback(strPath);
        [[maybe_unused]] const bool bOpened = fallback.open(QIODevice::ReadWrite);
    }
    return strPath;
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
    m_pRules->ReloadFilters(store);
    if (m_bAnswersOptionsChanged)
        store.WriteProfileInt(Keys::Tracelist::OptionsChanged, 0);
}

} // namespace Twinora::Tracelist
