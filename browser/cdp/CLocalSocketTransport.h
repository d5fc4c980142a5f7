#pragma once

#include "ICdpTransport.h"

#include <QLocalSocket>

namespace Twinora::Browser {

// The protocol over the suite's browser host's local socket: each message a JSON text followed
// by a NUL byte, as on the browser's own debugging pipe.
class CLocalSocketTransport final : public ICdpTransport
{
    Q_OBJECT

public:
    explicit CLocalSocketTransport(const QString& strSocketPath);

    void Open() override;
    bool IsOpen() const override;
    void Send(const QByteArray& message) override;
    void Close() override;
    QString Description() const override { return m_strSocketPath; }

private:
    void ReadMessages();

    QString m_strSocketPath;
    QLocalSocket m_socket;
    QByteArray m_buffer;
};

} // namespace Twinora::Browser
