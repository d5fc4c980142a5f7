// Plays another program of the suite against the suite's browser host, for the tests that need a
// second client in a process of its own. Commands come one a line on standard input, answers go
// one a line to standard output:
//   (at start)             prints "connected" once the host is reached
//   open <url> [plain]     opens a window (plain: without bars); prints "opened <url> <location>"
//                          when it is reported with this program's request (location: what the
//                          window shows then), "failed <url> <error>" when it is not
//   hold <window id> <url> holds the window's navigations and navigates it to url; prints
//                          "paused <url>" once the request waits for the answer, and then answers
//                          nothing (the whole program stands still) until a line comes: "go"
//                          lets it go on, anything else cancels it
//   quit
// Windows that reach it with a request it never made print "stray <id> <location>".

#include "browser/IBrowserWindow.h"
#include "browser/cdp/CCdpBrowserHost.h"
#include "browser/cdp/CCdpBrowserWindow.h"
#include "browser/cdp/CLocalSocketTransport.h"

#include <QCoreApplication>
#include <QHash>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

using namespace Twinora::Browser;

namespace {

void Say(const QString& strLine)
{
    std::fputs(qPrintable(strLine + u'\n'), stdout);
    std::fflush(stdout);
}

// Standard input read by hand, so that a handler can wait for a line while the event loop stands.
class CInput final
{
public:
    // False at the end of input.
    bool ReadAvailable()
    {
        char buffer[4096];
        const ssize_t nRead = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (nRead <= 0)
            return false;
        m_buffer.append(buffer, nRead);
        return true;
    }
    bool TakeLine(QString& strLine)
    {
        const qsizetype nEnd = m_buffer.indexOf('\n');
        if (nEnd < 0)
            return false;
        strLine = QString::fromUtf8(m_buffer.left(nEnd)).trimmed();
        m_buffer.remove(0, nEnd + 1);
        return true;
    }
    QString WaitForLine()
    {
        QString strLine;
        while (!TakeLine(strLine)) {
            if (!ReadAvailable())
                return {};
        }
        return strLine;
    }

private:
    QByteArray m_buffer;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CCdpBrowserHost host([](bool bStartBrowser) {
        return CLocalSocketTransport::ForSuiteHost(bStartBrowser, {QStringLiteral("--headless")});
    });
    QHash<CCreateRequestId, QString> asked;
    QObject::connect(&host, &IBrowserHost::Connected, &app, [] { Say(QStringLiteral("connected")); });
    QObject::connect(
        &host, &IBrowserHost::WindowOpened, &app, [&](const CWindowRef& pWindow, CCreateRequestId nRequest) {
            if (nRequest == 0)
                return;
            if (!asked.contains(nRequest)) {
                Say(QStringLiteral("stray %1 %2").arg(nRequest).arg(pWindow->LocationUrl()));
                return;
            }
            Say(QStringLiteral("opened %1 %2").arg(asked.take(nRequest), pWindow->LocationUrl()));
        });
    QObject::connect(&host, &IBrowserHost::CreateFailed, &app,
                     [&](const QString& strError, CCreateRequestId nRequest) {
                         Say(QStringLiteral("failed %1 %2").arg(asked.take(nRequest), strError));
                     });

    CInput input;
    const auto hold = [&](const CWindowRef& pWindow, const QString& strUrl) {
        if (!pWindow->SetInterceptNavigations(true)) {
            Say(QStringLiteral("failed %1 the window has gone").arg(strUrl));
            return;
        }
        QObject::connect(pWindow.get(), &IBrowserWindow::BeforeNavigate, &app,
                         [&input](CBeforeNavigate& event) {
                             if (!event.m_bCancellable)
                                 return;
                             Say(QStringLiteral("paused %1").arg(event.m_strUrl));
                             event.m_bCancel = input.WaitForLine() != QStringLiteral("go");
                         });
        CNavigateRequest navigation;
        navigation.m_strUrl = strUrl;
        pWindow->Navigate(navigation);
    };
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        if (!input.ReadAvailable()) {
            QCoreApplication::quit();
            return;
        }
        QString strLine;
        while (input.TakeLine(strLine)) {
            const QStringList words = strLine.split(u' ', Qt::SkipEmptyParts);
            if (words.value(0) == QStringLiteral("quit")) {
                QCoreApplication::quit();
            } else if (words.value(0) == QStringLiteral("open") && words.size() >= 2) {
                CCreateWindow request(words.at(1));
                request.m_bBars = words.value(2) != QStringLiteral("plain");
                if (const CCreateRequestId nRequest = host.CreateWindow(request))
                    asked.insert(nRequest, words.at(1));
                else
                    Say(QStringLiteral("failed %1 %2").arg(words.at(1), host.errorString()));
            } else if (words.value(0) == QStringLiteral("hold") && words.size() == 3) {
                const QString strWindow = words.at(1);
                const QString strUrl = words.at(2);
                if (const auto pWindow = host.FindWindow(strWindow); pWindow && pWindow->IsReported()) {
                    hold(pWindow, strUrl);
                    continue;
                }
                // Not seen yet: this program may have connected a moment ago.
                auto* pWaiting = new QObject(&app);
                QObject::connect(&host, &IBrowserHost::WindowOpened, pWaiting,
                                 [&, pWaiting, strWindow, strUrl](const CWindowRef& pWindow) {
                                     if (pWindow->Id() != strWindow)
                                         return;
                                     pWaiting->deleteLater();
                                     hold(pWindow, strUrl);
                                 });
            }
        }
    });
    host.Start();
    return QCoreApplication::exec();
}
