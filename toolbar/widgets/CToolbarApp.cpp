#include "toolbar/widgets/CToolbarApp.h"

#include "common/CSettingsStore.h"
#include "common/Languages.h"
#include "common/SessionBus.h"
#include "common/widgets/QtTranslations.h"
#include "toolbar/core/CToolbarCommandLine.h"
#include "toolbar/widgets/CToolbarDlg.h"

namespace Twinora::Toolbar {

namespace {

const QString kBusService = QStringLiteral("Twinora.Toolbar");
const QString kBusPath = QStringLiteral("/Toolbar");
const QString kBusInterface = QStringLiteral("Twinora.Toolbar");

// What a second start asks of the copy that runs: only one copy runs, so starting the program
// again shows its window (from the tray too).
class CToolbarObject final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Twinora.Toolbar")

public:
    explicit CToolbarObject(CToolbarDlg& dlg) : m_dlg(dlg) {}

public Q_SLOTS:
    Q_SCRIPTABLE void Show() { m_dlg.ShowWindow(); }

private:
    CToolbarDlg& m_dlg;
};

} // namespace

CToolbarApp::CToolbarApp() = default;

CToolbarApp::~CToolbarApp()
{
    if (m_pBusObject)
        WithdrawFromSessionBus(kBusService);
}

bool CToolbarApp::ActivateRunningCopy()
{
    return CallRunningCopy(kBusService, kBusPath, kBusInterface, QStringLiteral("Show"));
}

bool CToolbarApp::InitInstance(const QStringList& arguments)
{
    m_nLangOffset = SelectLanguage(EProgram::Toolbar);
    // The file dialog and the message box's button in the same language.
    InstallQtTranslations(CSettingsStore::ReadLanguage());
    m_texts.Load(CStringTable::ResourceFolder(EProgram::Toolbar), EProgram::Toolbar);

    m_pDlg =
        std::make_unique<CToolbarDlg>(m_texts, m_nLangOffset, CToolbarCommandLine::HasStartOption(arguments));
    m_pDlg->OnInitDialog();

    // Without a session bus the program runs on; a second start then only ends.
    m_pBusObject = std::make_unique<CToolbarObject>(*m_pDlg);
    PublishOnSessionBus(kBusService, {{kBusPath, m_pBusObject.get()}});
    return true;
}

} // namespace Twinora::Toolbar

#include "CToolbarApp.moc"
