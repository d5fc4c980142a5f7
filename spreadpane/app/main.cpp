/*
 * Starts Spreadpane once per user and wires it together. A second start calls Activate on the
 * running copy over the session bus and ends. The first one loads the texts, picks the language,
 * creates the browser host, prompts and dialog, connects display changes, termination signals and
 * the bus to the dialog, and then runs the event loop until the dialog reports that it has
 * finished.
 */
#include "browser/cdp/CMultiBrowserHost.h"
#include "common/CInstanceGuard.h"
#include "common/CStringTable.h"
#include "common/Languages.h"
#include "common/Logging.h"
#include "common/SessionBus.h"
#include "common/TerminationSignal.h"
#include "common/desktop/CDisplays.h"
#include "spreadpane/core/CSpreadpaneDlg.h"
#include "spreadpane/widgets/CSpreadpanePrompts.h"

#include <QApplication>

namespace {

// One copy per user: two would each spread their own windows over the same displays.
constexpr const char* kSpreadpaneGuardName = "Quenrow.Twinora.Spreadpane";
// A second start asks the running copy to show its windows, over the session bus.
const QString kBusService = QStringLiteral("Spreadpane.Application");
const QString kBusPath = QStringLiteral("/Application");

// The interface name in Q_CLASSINFO must equal kBusService, because main passes that constant both
// as service and as interface when it calls the running copy.
class CApplicationObject final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Spreadpane.Application")

public:
    explicit CApplicationObject(Twinora::Spreadpane::CSpreadpaneDlg& dlg) : m_dlg(dlg) {}

public Q_SLOTS:
    Q_SCRIPTABLE void Activate() { m_dlg.BringAllToFront(); }

private:
    Twinora::Spreadpane::CSpreadpaneDlg& m_dlg;
};

QList<Twinora::Spreadpane::CDisplayInfo> DisplayInfos(const Twinora::CDisplays& displays)
{
    QList<Twinora::Spreadpane::CDisplayInfo> infos;
    for (const Twinora::CDisplay& display : displays.Displays()) {
        Twinora::Spreadpane::CDisplayInfo info;
        info.m_rcMonitor = display.m_rcMonitor;
        info.m_rcWork = display.m_rcWork;
        info.m_bPrimary = display.m_bPrimary;
        infos.append(info);
    }
    return infos;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace Twinora;
    // Checked before the QApplication is created: a second start gets by with a QCoreApplication,
    // enough for the bus call, and returns 0 whether or not the call got through.
    const CInstanceGuard guard(QLatin1StringView{kSpreadpaneGuardName});
    if (guard.AlreadyExists()) {
        QCoreApplication app(argc, argv);
        if (!CallRunningCopy(kBusService, kBusPath, kBusService, QStringLiteral("Activate")))
            qCInfo(lcSpreadpane, "Spreadpane already runs for this user.");
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Spreadpane"));
    // No window of its own: the prompts come and go, the program stays.
    QApplication::setQuitOnLastWindowClosed(false);

    CStringTable texts;
    // A failed load is logged and the program goes on.
    if (!texts.Load(CStringTable::ResourceFolder(EProgram::Spreadpane), EProgram::Spreadpane))
        qCWarning(lcSpreadpane, "%s", qUtf8Printable(texts.errorString()));
    const int nLangOffset = SelectLanguage(EProgram::Spreadpane);

    // Host and prompts are declared before the dialog that is given them, so they are destroyed
    // after it.
    const auto pHost = Browser::CMultiBrowserHost::ForPrograms();
    Spreadpane::CSpreadpanePrompts prompts(texts, nLangOffset);
    Spreadpane::CSpreadpaneDlg dlg(*pHost, prompts);
    CDisplays displays;
    QObject::connect(&displays, &CDisplays::DisplaysChanged, &dlg,
                     [&dlg, &displays] { dlg.OnDisplaysChanged(DisplayInfos(displays)); });
    QObject::connect(&dlg, &Spreadpane::CSpreadpaneDlg::Finished, &app,
                     [](int nExitCode) { QCoreApplication::exit(nExitCode); });
    // A logout or Ctrl+C ends the program as a closed master would, without asking.
    OnTerminationSignal(dlg, [&dlg] { dlg.EndUnattended(); });
    CApplicationObject applicationObject(dlg);
    PublishOnSessionBus(kBusService, {{kBusPath, &applicationObject}});
    // Comes last, once the handlers are connected: it takes the displays as they are now, and
    // later changes arrive through DisplaysChanged.
    dlg.OnInitDialog(DisplayInfos(displays));
    return QApplication::exec();
}

#include "main.moc"
