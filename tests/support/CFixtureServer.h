#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <utility>

class QTcpServer;
class QTcpSocket;

namespace Twinora::Test {

// One request as the fixture server received it.
struct CFixtureRequest
{
    QString m_strMethod; // "GET", "HEAD", "POST", …
    QString m_strTarget; // path and query as sent, still percent-encoded: "/echo?a=1"
    QString m_strPath;   // the path of the target, decoded: "/echo"
    QString m_strQuery;  // the query of the target as sent, without "?"
    QString m_strHost;   // the Host header: "127.0.0.1:PORT" or "localhost:PORT"
    QList<std::pair<QByteArray, QByteArray>> m_headers; // in the order sent, names as sent
    QByteArray m_body;
    // The connection the request came on (1 for the first one accepted, and so on), so that a
    // test can see a connection kept alive.
    int m_nConnection = 0;

    // The first header of that name, compared without case; null when there is none.
    QByteArray Header(QByteArrayView name) const;
    // A field of the query, decoded as a form field ("+" is a blank); null when there is none.
    QString QueryItem(const QString& strName) const;
};

// The web server of the browser tests: serves the files of one folder (normally the fixture site,
// tests/site) on 127.0.0.1 at an ephemeral port, plus a few dynamic pages, and records every
// request so that a test can see what a browser asked for. The two host names 127.0.0.1 and
// localhost reach the same server but are different origins to a browser, which is how the site
// gets its cross-origin frames.
//
// HTTP/1.1 with keep-alive and pipelining, GET, HEAD and POST, request bodies by Content-Length
// (chunked request bodies are answered 501). Dynamic pages:
//   /slow?ms=N         answers after N ms (at most kMaxDelayMs), without holding up other requests
//   /echo              any method: an HTML page showing the request (method, path, query, host,
//                      headers, form fields, body)
//   /redirect?to=PATH  302 to a path of this server, or to a URL of this server on either host
//                      name; &status= 301, 303, 307 or 308 instead
// Bad requests get 400 (431 for a head over kMaxHeaderBytes, 413 for a body over kMaxBodyBytes)
// and the connection closes.
class CFixtureServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CFixtureServer)

public:
    enum class EHost
    {
        Ip,       // 127.0.0.1
        Localhost // localhost
    };

    static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
    static constexpr qsizetype kMaxBodyBytes = 64 * 1024 * 1024;
    static constexpr int kMaxDelayMs = 120000;

    // Serves strRoot; nothing happens before Start().
    explicit CFixtureServer(const QString& strRoot, QObject* pParent = nullptr);
    ~CFixtureServer() override;

    // Starts listening on 127.0.0.1 at a port the system picks. False, with ErrorString(), when
    // the folder does not exist or no port could be had.
    bool Start();
    QString ErrorString() const { return m_strError; }

    quint16 Port() const;
    // "http://127.0.0.1:PORT" or "http://localhost:PORT".
    QString Origin(EHost eHost = EHost::Ip) const;
    // strPath ("a.html", "/slow?ms=500") on this server under that host name.
    QUrl Url(const QString& strPath, EHost eHost = EHost::Ip) const;
    // The folder served, as given.
    QString Root() const { return m_strRoot; }

    // Every request received since the start or the last ClearRequests(), oldest first.
    const QList<CFixtureRequest>& Requests() const { return m_requests; }
    // The requests whose decoded path is strPath ("/echo").
    QList<CFixtureRequest> RequestsTo(const QString& strPath) const;
    void ClearRequests() { m_requests.clear(); }

    // The fixture site of the repository (tests/site).
    static QString SiteFolder();

Q_SIGNALS:
    // Once per request, as soon as it is complete (before its answer for /slow).
    void RequestReceived(const Twinora::Test::CFixtureRequest& request);

private:
    class CConnection;
    struct CReply;

    void OnNewConnection();
    void OnReadyRead(CConnection& connection);
    // Takes the complete requests out of the connection's buffer and answers them in order.
    void Process(CConnection& connection);
    void Dispatch(CConnection& connection, CFixtureRequest request, bool bKeepAlive);
    CReply FileReply(const CFixtureRequest& request) const;
    CReply RedirectReply(const CFixtureRequest& request) const;
    void Send(CConnection& connection, const CReply& reply, bool bHead, bool bKeepAlive);
    // Answers a request that cannot be read, and closes.
    void Fail(CConnection& connection, int nStatus, const QString& strWhy);
    void CloseAfterReply(CConnection& connection);

    QString m_strRoot;
    QString m_strCanonicalRoot;
    QString m_strError;
    QTcpServer* m_pServer = nullptr;
    QList<CFixtureRequest> m_requests;
    int m_nConnections = 0;
};

} // namespace Twinora::Test
