#pragma once

#include <QByteArray>
#include <QObject>

namespace Twinora::Browser {

// Carries DevTools protocol messages, one JSON text each, to a browser and back. The transport
// knows nothing of their meaning (CCdpConnection does).
class ICdpTransport : public QObject
{
    Q_OBJECT

public:
    ~ICdpTransport() override = default;

    // Starts connecting; Opened or Closed follows, never inside the call.
    virtual void Open() = 0;
    virtual bool IsOpen() const = 0;
    virtual void Send(const QByteArray& message) = 0;
    virtual void Close() = 0;
    // What the transport is connected to, for messages.
    virtual QString Description() const = 0;

Q_SIGNALS:
    void Opened();
    void MessageReceived(const QByteArray& message);
    // The connection ended or could not be made.
    void Closed(const QString& strReason);

protected:
    ICdpTransport() = default;

private:
    Q_DISABLE_COPY_MOVE(ICdpTransport)
};

} // namespace Twinora::Browser
