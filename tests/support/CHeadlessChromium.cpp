/*
 * Launches a headless Chromium and finds the WebSocket address of its DevTools endpoint. The
 * constructor only prepares the process; Start() picks a browser from PATH, runs it on the
 * temporary profile and polls that profile for the port file. Kill() ends the process group which
 * the child set up before its exec, and the destructor goes through it too.
 */
#include "tests/support/CHeadlessChromium.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace Twinora::Test {

// Returns the first candidate found on PATH, so "chromium" wins over "google-chrome" when both are
// installed; an empty string makes Start() fail.
QString CHeadlessChromium::Executable()
{
    for (const char* szName : {"chromium", "chromium-browser", "google-chrome", "google-chrome-stable"}) {
        const QString strPath = QStandardPaths::findExecutable(QString::fromLatin1(szName));
        if (!strPath.isEmpty())
            return strPath;
    }
    return {};
}

CHeadlessChromium::CHeadlessChromium()
{
    // Its chatter (D-Bus, GPU, crash reporting) is not the test's.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    // A group of its own, so that the renderers end with it; and it ends when the test process
    // does, however that ends.
    m_process.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
}

CHeadlessChromium::~CHeadlessChromium()
{
    // The browser has to be gone before the members are destroyed, since m_profile then removes
    // the folder it writes to.
    Kill();
}

bool CHeadlessChromium::Start(const QStringList& extraArguments)
{
    const QString strExecutable = Executable();
    if (strExecutable.isEmpty()) {
        m_strError = QStringLiteral("no Chromium on PATH");
        return false;
    }
    QStringList arguments = {QStringLiteral("--headless=new"),
                             QStringLiteral("--disable-gpu"),
                             QStringLiteral("--no-first-run"),
                             QStringLiteral("--no-default-browser-check"),
                             QStringLiteral("--disable-background-networking"),
                             QStringLiteral("--disable-component-update"),
                             QStringLiteral("--disable-sync"),
                             QStringLiteral("--disable-quic"),
                             QStringLiteral("--disable-back-forward-cache"),
                             QStringLiteral("--remote-debugging-port=0"),
                             QStringLiteral("--user-data-dir=") + m_profile.path()};
    // Chromium refuses to run as root with its sandbox on, as in many containers.
    if (::geteuid() == 0)
        arguments << QStringLiteral("--no-sandbox");
    arguments << extraArguments << QStringLiteral("about:blank");
    m_process.start(strExecutable, arguments);
    if (!m_process.waitForStarted(10000)) {
        m_strError = m_process.errorString();
        return false;
    }
    QDeadlineTimer deadline(30000);
    QFile file(ActivePortFile());
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (file.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = file.readAll().split('\n');
            file.close();
            if (lines.size() >= 2 && !lines[1].trimmed().isEmpty()) {
                m_webSocketUrl = QUrl(QStringLiteral("ws://127.0.0.1:%1%2")
                                          .arg(QString::fromLatin1(lines[0].trimmed()),
                                               QString::fromLatin1(lines[1].trimmed())));
                return true;
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    m_strError = QStringLiteral("Chromium announced no DevTools endpoint");
    return false;
}

void CHeadlessChromium::Kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // setpgid(0, 0) made the child's process id its group id too, so the negated id reaches the
    // renderers as well.
    const auto nGroup = static_cast<pid_t>(m_process.processId());
    if (nGroup > 0)
        ::kill(-nGroup, SIGKILL);
    m_process.waitForFinished(10000);
}

} // namespace Twinora::Test
