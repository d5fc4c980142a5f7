#pragma once

#include "browser/host/CNulFramer.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

class QSocketNotifier;

namespace Twinora::BrowserHost {

// The browser as a child process with its DevTools pipe: our requests on its fd 3, its replies
// on its fd 4, each message ended by a NUL byte. Both ends are non-blocking and watched by
// socket notifiers, so neither a slow browser nor a large message ever holds up the event loop.
//
// The pipe is the browser's lifeline: when this end closes, the browser quits by itself.
class CBrowserProcess final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CBrowserProcess)

public:
    static constexpr qsizetype kMaxMessage = qsizetype(256) * 1024 * 1024;

    explicit CBrowserProcess(QObject* pParent = nullptr);
    // Closes the pipe and gives the browser a moment to quit before it is killed.
    ~CBrowserProcess() override;

    // Starts the browser; false with a reason when it could not be started.
    bool Start(const QString& strProgram, const QStringList& arguments, QString* pError);
    void Send(const QByteArray& message);
    // Closes our end of the pipe, which asks the browser to quit; Ended() follows.
    void CloseInput();
    void Kill();

    qint64 ProcessId() const { return m_process.processId(); }
    bool IsRunning() const { return m_process.state() != QProcess::NotRunning; }
    // The end of what the browser wrote to its console, for the report when it fails.
    QByteArray ConsoleTail() const { return m_consoleTail; }

Q_SIGNALS:
    void MessageReceived(const QByteArray& message);
    // Once: the pipe closed or failed. The process may still be exiting.
    void PipeClosed(const QString& strReason);
    // Once: the process has ended.
    void Finished(int nExitCode, bool bCrashed);

private:
    void ReadPipe();
    void WritePipe();
    void ClosePipe(const QString& strReason);
    void ReadConsole();

    QProcess m_process;
    int m_nToBrowser = -1;
    int m_nFromBrowser = -1;
    std::unique_ptr<QSocketNotifier> m_pReadNotifier;
    std::unique_ptr<QSocketNotifier> m_pWriteNotifier;
    CNulFramer m_framer{kMaxMessage};
    std::deque<QByteArray> m_outgoing;
    qsizetype m_nWritten = 0; // of m_outgoing.front()
    bool m_bPipeClosed = false;
    QByteArray m_consoleTail;
};

} // namespace Twinora::BrowserHost
