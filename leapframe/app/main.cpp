#include "browser/cdp/CMultiBrowserHost.h"
#include "common/TerminationSignal.h"
#include "leapframe/core/CVolleoDlg.h"
#include "leapframe/widgets/CVolleoApp.h"

#include <QApplication>
#include <QTimer>

namespace {

// Commands to the browser are sent, never waited for: the last ones (a caption given back, the
// other window closed) are given this long to leave before the program ends.
constexpr int kLastCommandsMs = 300;

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Leapframe"));
    // Leapframe has no window of its own: closing a question or a notice ends nothing.
    QApplication::setQuitOnLastWindowClosed(false);
    Twinora::Leapframe::CVolleoApp leapframe(Twinora::Browser::CMultiBrowserHost::ForPrograms());
    leapframe.InitInstance();
    Twinora::Leapframe::CVolleoDlg& dlg = leapframe.Dialog();
    const auto end = [] { QTimer::singleShot(kLastCommandsMs, qApp, &QCoreApplication::quit); };
    if (dlg.HasEnded())
        end();
    else
        QObject::connect(&dlg, &Twinora::Leapframe::CVolleoDlg::Ended, qApp, end);
    // SIGTERM and SIGINT end it as its OK would: no window is closed, and a hold is kept.
    Twinora::OnTerminationSignal(dlg, [&dlg] { dlg.OnOK(); });
    return QApplication::exec();
}
