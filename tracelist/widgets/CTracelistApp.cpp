#include "tracelist/widgets/CTracelistApp.h"

#include "common/CSettingsStore.h"
#include "common/Languages.h"
#include "common/Logging.h"
#include "common/SessionBus.h"
#include "common/widgets/CMessageBox.h"
#include "common/widgets/QtTranslations.h"
#include "common/widgets/WindowPlacement.h"
#include "tracelist/core/document/CAutoSave.h"
#include "tracelist/core/document/CTracelistDoc.h"
#include "tracelist/core/document/CTracelistRecorder.h"
#include "tracelist/widgets/CMainFrame.h"
#include "tracelist/widgets/CTracelistView.h"

#include <QDir>
#include <QLocale>
#include <QStatusBar>

namespace Twinora::Tracelist {

namespace {

const QString kBusService = QStringLiteral("Tracelist.Document");
const QString kApplicationPath = QStringLiteral("/Application");
const QString kApplicationInterface = QStringLiteral("Tracelist.Application");

// The document as an object on the session bus, under the name other programs know it by. Its
// interface is empty: being there is all it offers.
class CDocumentObject final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Tracelist.Document")

public:
    using QObject::QObject;
};

// What a second start asks of the copy that runs: only one copy runs, so starting the program
// again brings its window to the front.
class CApplicationObject final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Tracelist.Application")

public:
    explicit CApplicationObject(CTracelistApp& app) : m_app(app) {}

public Q_SLOTS:
    Q_SCRIPTABLE void Activate() { m_app.ActivateMainWindow(); }

private:
    CTracelistApp& m_app;
};

} // namespace

void CTracelistApp::ActivateMainWindow()
{
    if (!m_pFrame)
        return;
    m_pFrame->setWindowState(m_pFrame->windowState() & ~Qt::WindowMinimized);
    m_pFrame->show();
    m_pFrame->raise();
    m_pFrame->activateWindow();
}

bool CTracelistApp::ActivateRunningCopy()
{
    return CallRunningCopy(kBusService, kApplicationPath, kApplicationInterface, QStringLiteral("Activate"));
}

CTracelistApp::CTracelistApp(std::unique_ptr<Browser::IBrowserHost> pHost) : m_pHost(std::move(pHost)) {}

CTracelistApp::~CTracelistApp()
{
    // The autosave asks the view whether the user is busy: it goes first. The frame and its view
    // (with the watchers) go before the document and the browsers.
    m_pAutoSave.reset();
    m_pFrame.reset();
    // Off the bus with the window: a later start finds no window to bring to the front.
    if (m_pDocumentObject)
        WithdrawFromSessionBus(kBusService);
}

QString CTracelistApp::DefaultHistoryFile()
{
    // The recorder without a window keeps the same file.
    return CTracelistRecorder::DefaultHistoryFile();
}

bool CTracelistApp::InitInstance(const QStringList& arguments)
{
    m_nLangOffset = SelectLanguage(EProgram::Tracelist);
    // Dates in the chosen language too (the Properties dialog), whatever the system's locale.
    const CLanguageInfo* pLanguage = FindLanguage(CSettingsStore::ReadLanguage());
    if (!pLanguage)
        pLanguage = FindLanguage(kEnglish);
    if (pLanguage)
        QLocale::setDefault(QLocale(QString::fromLatin1(pLanguage->m_szLocale).section(u'.', 0, 0)));
    // Qt's own texts (a text field's context menu, the file dialogs) in the same language.
    InstallQtTranslations(pLanguage ? pLanguage->m_nId : kEnglish);
    m_texts.Load(CStringTable::ResourceFolder(EProgram::Tracelist), EProgram::Tracelist);
    CMessageBox::SetButtonTexts(m_texts, m_nLangOffset, 63102, 63103, 7015, 7016);

    const CSettingsStore store;
    const bool bAutoLoad = store.GetProfileInt(Keys::Tracelist::AutoLoad) == 1;
    if (bAutoLoad)
        m_strDefaultFile = DefaultHistoryFile();

    m_pDoc = std::make_unique<CTracelistDoc>();
    // A list of the user's own has one writer: no recorder writes it while it is shown here.
    m_pDoc->SetHoldsFileLock(!bAutoLoad);
    m_pFrame = std::make_unique<CMainFrame>(*m_pDoc, m_texts, m_nLangOffset, bAutoLoad, m_strDefaultFile,
                                            m_pHost.get());

    // With AutoLoad 1 the default file is the list; a file named on the command line is not
    // opened. With 0, the named file, or a new list.
    QString strOpen = m_strDefaultFile;
    if (!bAutoLoad && arguments.size() > 1)
        strOpen = arguments.at(1);
    CTracelistView& view = m_pFrame->View();
    view.BeginRefill();
    const bool bOpened = strOpen.isEmpty() ? m_pDoc->OnNewDocument() : m_pDoc->OnOpenDocument(strOpen);
    view.OnUpdate();
    m_pFrame->UpdateTitle();
    // A list opened is one of the recent lists: the default history too, listed greyed while
    // it is the list.
    if (bOpened && !strOpen.isEmpty())
        m_pFrame->AddRecentFile(strOpen);
    // The default history is saved as it grows; a list of the user's own is theirs to save.
    if (bAutoLoad && !m_strDefaultFile.isEmpty()) {
        m_pAutoSave = std::make_unique<CAutoSave>(*m_pDoc);
        // A history that could not be read is never replaced by the empty one shown instead,
        // and a save waits for a drag or a label edit to end.
        m_pAutoSave->SetMayWrite([pDoc = m_pDoc.get()] { return pDoc->IsLoaded() != 0; });
        m_pAutoSave->SetBusy([&view] { return view.IsDragging() || view.IsEditingLabel(); });
        m_pAutoSave->SetFile(m_strDefaultFile);
    }

    // Without a session bus the program runs without the object.
    m_pDocumentObject = std::make_unique<CDocumentObject>();
    m_pApplicationObject = std::make_unique<CApplicationObject>(*this);
    PublishOnSessionBus(kBusService, {{kApplicationPath, m_pApplicationObject.get()},
                                      {QStringLiteral("/Document"), m_pDocumentObject.get()}});

    LoadWindowPlacement(*m_pFrame, store, Keys::Tracelist::WindowPos);
    m_pFrame->show();
    view.OnInitialUpdate();
    // A list opened from the file manager with AutoLoad 1 would otherwise seem to open as the
    // user's own history: the window says why it did not.
    if (bAutoLoad && arguments.size() > 1)
        m_pFrame->statusBar()->showMessage(
            m_texts.LoadString(7040 + m_nLangOffset).arg(QDir::toNativeSeparators(arguments.at(1))));
    // A default history that cannot be read stays where it is, as it is (nothing writes to it
    // in this run): the user is told where, once, so that it can be looked after.
    if (!bOpened)
        CMessageBox::Warning(m_pFrame.get(), m_texts.LoadString(101),
                             m_texts.LoadString((bAutoLoad ? 7041 : 7013) + m_nLangOffset)
                                     .arg(bAutoLoad ? QDir::toNativeSeparators(strOpen) : strOpen) +
                                 QStringLiteral("\n\n") + m_pDoc->ErrorString());
    return true;
}

} // namespace Twinora::Tracelist

#include "CTracelistApp.moc"
