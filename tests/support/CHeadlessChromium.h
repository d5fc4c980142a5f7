#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace Twinora::Test {

// A headless Chromium with its own throw-away profile and a DevTools endpoint on a free
// loopback port, as a user's browser started with --remote-debugging-port would have. It runs in
// a process group of its own, which is ended (by its id) with the object.
class CHeadlessChromium final
{
public:
    CHeadlessChromium();
    ~CHeadlessChromium();
    CHeadlessChromium(const CHeadlessChromium&) = delete;
    CHeadlessChromium& operator=(const CHeadlessChromium&) = delete;

    // Starts it and waits (running the event loop) until its endpoint is announced.
    bool Start(const QStringList& extraArguments = {});
    QString errorString() const { return m_strError; }

    QUrl WebSocketUrl() const { return m_webSocketUrl; }
    QString ActivePortFile() const { return m_profile.filePath(QStringLiteral("DevToolsActivePort")); }
    qint64 ProcessId() const { return m_process.processId(); }
    // Ends the whole browser at once, as a crash would.
    void Kill();

    static QString Executable();

private:
    QTemporaryDir m_profile;
    QProcess m_process;
    QUrl m_webSocketUrl;
    QString m_strError;
};

} // namespace Twinora::Test
