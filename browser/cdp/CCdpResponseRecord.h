#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

namespace Twinora::Browser {

// The responses of the page one window shows (its document, its frames' documents and every
// resource), so that other windows can be served the same page without asking the server again.
// It is fed the window's Network events; what it keeps is the current page only: a new document
// in the top frame drops the previous page's responses. Bodies are bounded by a cap given by
// the program; past it responses are no longer kept (their requests fail as offline in the
// windows served from it) and Truncated() says so.
class CCdpResponseRecord final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CCdpResponseRecord)

public:
    struct CResponse
    {
        int m_nStatus = 0;
        QList<QPair<QByteArray, QByteArray>> m_headers;
        QByteArray m_body;
    };

    explicit CCdpResponseRecord(qint64 nMaxBytes) : m_nMaxBytes(nMaxBytes) {}

    void SetMaxBytes(qint64 nMaxBytes) { m_nMaxBytes = nMaxBytes; }
    qint64 MaxBytes() const { return m_nMaxBytes; }

    // What a request is recorded under: its method, its address and a digest of its body.
    static QByteArray Key(const QByteArray& method, const QString& strUrl, const QByteArray& body);

    // The window's Network.requestWillBeSent and Network.responseReceived.
    void OnRequest(const QJsonObject& params);
    void OnResponse(const QJsonObject& params);
    // The window's own request was changed on its way (a body posted through Fetch): it is
    // kept under what was sent.
    void Rekey(const QString& strRequestId, const QByteArray& key);
    // The request's body as Network.getResponseBody gave it, or its failure.
    void OnBody(const QString& strRequestId, const QJsonObject& result);
    void OnFailed(const QString& strRequestId);
    // The top frame shows the document of this loader: what other loads recorded is gone.
    void OnTopCommitted(const QString& strLoaderId);
    bool IsRecording(const QString& strRequestId) const { return m_inFlight.contains(strRequestId); }

    const CResponse* Find(const QByteArray& key) const;
    // A request under that key has been seen and its response is still to come.
    bool IsPending(const QByteArray& key) const;
    qint64 Bytes() const { return m_nBytes; }
    int Count() const { return int(m_responses.size()); }
    bool Truncated() const { return m_bTruncated; }
    void Clear();

Q_SIGNALS:
    // A response was kept, or a pending one will not come.
    void Settled(const QByteArray& key);

private:
    struct CInFlight
    {
        QByteArray m_key;
        QString m_strLoaderId;
        CResponse m_response;
        bool m_bHasResponse = false;
    };
    struct CKept
    {
        CResponse m_response;
        QString m_strLoaderId;
    };

    void Keep(CInFlight inFlight);
    static CResponse ResponseOf(const QJsonObject& response);

    qint64 m_nMaxBytes = 0;
    qint64 m_nBytes = 0;
    bool m_bTruncated = false;
    QHash<QString, CInFlight> m_inFlight; // by request id
    QHash<QByteArray, CKept> m_responses;
};

} // namespace Twinora::Browser
