#include "tracelist/widgets/CTracelistApp.h"

#include "browser/cdp/CMultiBrowserHost.h"
#include "common/CSettingsStore.h"
#include "common/Languages.h"
#include "common/Logging.h"
#include "common/widgets/WindowPlacement.h"
#include "tracelist/core/document/CAutoSave.h"
#include "tracelist/core/document/CTracelistDoc.h"
#include "tracelist/core/document/CTracelistRecorder.h"
#include "tracelist/widgets/CMainFrame.h"
#include "tracelist/widgets/CTracelistView.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QLocale>
#include <QMessageBox>

namespace Twinora::Tracelist {

namespace {

// The document as an object on the session bus, under the name other programs know it by. Its
// interface is empty: being there is all it offers.
class CDocumentObject final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Tracelist.Document")

public:
    using QObject::QObject;
};

} // namespace

CTracelistApp::CTracelistApp(std::unique_ptr<Browser::IBrowserHost> pHost) : m_pHost(std::move(pHost)) {}

CTracelistApp::~CTracelistApp()
{
    // The autosave asks the view whether the user is busy: it goes first. The frame and its view
    // (with the watchers) go before the document and the browsers.
    m_pAutoSave.reset();
    m_pFrame.reset();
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
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        m_pDocumentObject = std::make_unique<CDocumentObject>();
        bus.registerObject(QStringLiteral("/Document"), m_pDocumentObject.get(),
                           QDBusConnection::ExportAllContents);
        if (!bus.registerService(QStringLiteral("Tracelist.Document")))
            qCDebug(lcTracelist, "Tracelist.Document is not on the session bus: %s",
                    qUtf8Printable(bus.lastError().message()));
    }

    LoadWindowPlacement(*m_pFrame, store, Keys::Tracelist::WindowPos);
    m_pFrame->show();
    view.OnInitialUpdate();
    if (!bOpened)
        QMessageBox::warning(m_pFrame.get(), m_texts.LoadString(101),
                             m_texts.LoadString(7013 + m_nLangOffset).arg(strOpen) + QStringLiteral("\n\n") +
                                 m_pDoc->ErrorString());
    return true;
}

} // namespace Twinora::Tracelist

#include "CTracelistApp.moc"
