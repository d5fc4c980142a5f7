#include "tracelist/widgets/CTracelistApp.h"

#include "browser/cdp/CMultiBrowserHost.h"
#include "common/CSettingsStore.h"
#include "common/Languages.h"
#include "common/Logging.h"
#include "common/widgets/QtTranslations.h"
#include "common/widgets/WindowPlacement.h"
#include "tracelist/core/document/CTracelistDoc.h"
#include "tracelist/core/document/CTracelistRecorder.h"
#include "tracelist/widgets/CMainFrame.h"
#include "tracelist/widgets/CTracelistView.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <QStatusBar>
#include <QThread>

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
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        kBusService, kApplicationPath, kApplicationInterface, QStringLiteral("Activate"));
    // The running copy takes its instance lock before it is on the bus: a start in between
    // waits a moment for it.
    QDeadlineTimer deadline(3000);
    for (;;) {
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        if (deadline.hasExpired() ||
            reply.errorName() != QLatin1StringView("org.freedesktop.DBus.Error.ServiceUnknown")) {
            qCDebug(lcTracelist, "The running Tracelist was not brought to the front: %s",
                    qUtf8Printable(reply.errorMessage()));
            return false;
        }
        QThread::msleep(100);
    }
}

CTracelistApp::CTracelistApp(std::unique_ptr<Browser::IBrowserHost> pHost) : m_pHost(std::move(pHost)) {}

CTracelistApp::~CTracelistApp()
{
    // The frame and its view (with the watchers) go before the document and the browsers.
    m_pFrame.reset();
    // Off the bus with the window: a later start finds no window to bring to the front.
    if (m_pDocumentObject)
        QDBusConnection::sessionBus().unregisterService(kBusService);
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

    const CSettingsStore store;
    const bool bAutoLoad = store.GetProfileInt(Keys::Tracelist::AutoLoad) == 1;
    if (bAutoLoad)
        m_strDefaultFile = DefaultHistoryFile();

    if (!m_pHost)
        m_pHost = Browser::CMultiBrowserHost::ForPrograms();
    m_pDoc = std::make_unique<CTracelistDoc>();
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
    // A list of the user's own, opened by name, is one of the recent lists.
    if (bOpened && !bAutoLoad && !strOpen.isEmpty())
        m_pFrame->AddRecentFile(strOpen);

    // Without a session bus the program runs without the object.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        m_pDocumentObject = std::make_unique<CDocumentObject>();
        bus.registerObject(QStringLiteral("/Document"), m_pDocumentObject.get(),
                           QDBusConnection::ExportAllContents);
        m_pApplicationObject = std::make_unique<CApplicationObject>(*this);
        bus.registerObject(kApplicationPath, m_pApplicationObject.get(),
                           QDBusConnection::ExportScriptableSlots);
        if (!bus.registerService(kBusService))
            qCDebug(lcTracelist, "Tracelist.Document is not on the session bus: %s",
                    qUtf8Printable(bus.lastError().message()));
    }

    LoadWindowPlacement(*m_pFrame, store, Keys::Tracelist::WindowPos);
    m_pFrame->show();
    view.OnInitialUpdate();
    // A list opened from the file manager with AutoLoad 1 would otherwise seem to open as the
    // user's own history: the window says why it did not.
    if (bAutoLoad && arguments.size() > 1)
        m_pFrame->statusBar()->showMessage(
            m_texts.LoadString(7040 + m_nLangOffset).arg(QDir::toNativeSeparators(arguments.at(1))));
    if (!bOpened)
        QMessageBox::warning(m_pFrame.get(), m_texts.LoadString(101),
                             m_texts.LoadString(7013 + m_nLangOffset).arg(strOpen) + QStringLiteral("\n\n") +
                                 m_pDoc->ErrorString());
    return true;
}

} // namespace Twinora::Tracelist

#include "CTracelistApp.moc"
