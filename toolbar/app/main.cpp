#include "common/CInstanceGuard.h"
#include "common/TerminationSignal.h"
#include "toolbar/widgets/CToolbarApp.h"
#include "toolbar/widgets/CToolbarDlg.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // One toolbar per user: a second start shows the running one's window and ends.
    const Twinora::CInstanceGuard guard(QLatin1StringView(Twinora::CInstanceGuard::kToolbarName));
    if (guard.AlreadyExists()) {
        QCoreApplication app(argc, argv);
        Twinora::Toolbar::CToolbarApp::ActivateRunningCopy();
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Twinora Toolbar"));
    // The window put away in the tray is not the last one closed: the program ends by Exit only.
    QApplication::setQuitOnLastWindowClosed(false);
    Twinora::Toolbar::CToolbarApp toolbar;
    if (!toolbar.InitInstance(QCoreApplication::arguments()))
        return 1;
    Twinora::Toolbar::CToolbarDlg* pDlg = toolbar.Dialog();
    QObject::connect(pDlg, &Twinora::Toolbar::CToolbarDlg::exited, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // SIGTERM (a logout) and SIGINT end the program as Exit does, its place saved.
    Twinora::OnTerminationSignal(*pDlg, [pDlg] { pDlg->Exit(); });
    return QApplication::exec();
}
