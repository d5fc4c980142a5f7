/*
 * Exercises the fixture web server over real local connections and compares its answers, and its
 * record of the requests, with what is expected. Server and clients run in the same thread, so a
 * wait has to run the event loop; a blocking one would stop the server as well. Well-formed
 * requests go mostly through QNetworkAccessManager, while CRawClient sends hand-written bytes and
 * cuts the answers out of what comes back. One server is started before the tests, and its record
 * is emptied before each test row, so counts refer to that row alone. The path tests start a
 * second server on their own folder.
 */
#include "tests/support/CFixtureServer.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using namespace Twinora::Test;
using EHost = CFixtureServer::EHost;

namespace {

constexpr int kTimeoutMs = 20000;

// An answer as a raw client reads it.
struct CRawResponse
{
    int m_nStatus = 0;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    QByteArray m_body;

    // Returns the first header with this name, in any letter case. A missing header and an empty
    // one both give an empty value, which lets a test expect QByteArray() for an absent header.
    QByteArray Header(QByteArrayView name) const
    {
        for (const auto& [headerName, value] : m_headers) {
            if (headerName.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

// A client that sends exactly the bytes it is given, for what a browser would never send, and
// reads answers one by one without blocking the server living in the same thread.
class CRawClient final
{
public:
    // Only starts connecting; the connection is made once the event loop runs. From then on, what
    // arrives is added to m_buffer, whether or not a Read() is waiting.
    explicit CRawClient(quint16 nPort)
    {
        m_socket.connectToHost(QHostAddress(QHostAddress::LocalHost), nPort);
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket,
                         [this] { m_buffer.append(m_socket.readAll()); });
    }

    // qWaitFor() runs the event loop between its checks, so the server can accept the connection
    // meanwhile. If the condition holds already, it returns at once without handling events.
    bool WaitConnected()
    {
        return QTest::qWaitFor([this] { return IsConnected(); }, kTimeoutMs);
    }
    bool IsConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // True once the socket is back in the unconnected state, which happens when the server closes,
    // but also when connecting fails. The tests therefore read an answer first.
    bool WaitClosed()
    {
        return QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; },
                               kTimeoutMs);
    }

    // Gives up silently when there is no connection; a test then notices it by the missing answer
    // to Read().
    void Send(const QByteArray& data)
    {
        // Bytes written while connecting would be flushed too early and lost.
        if (!WaitConnected())
            return;
        m_socket.write(data);
        // Passes on what the system accepts now, without waiting. The rest of a large block
        // follows while the event loop runs.
        m_socket.flush();
    }
    void Abort() { m_socket.abort(); }

    // The next answer; bHead for the answer to a HEAD request, which has no body.
    std::optional<CRawResponse> Read(bool bHead = false)
    {
        std::optional<CRawResponse> response;
        // TakeResponse() runs at each check and either removes one whole answer from the buffer or
        // leaves the buffer as it was, so it can be tried repeatedly. Bytes of a later answer stay
        // for the next Read().
        if (!QTest::qWaitFor([&] { return (response = TakeResponse(bHead)).has_value(); }, kTimeoutMs))
            return std::nullopt;
        return response;
    }

private:
    std::optional<CRawResponse> TakeResponse(bool bHead)
    {
        const qsizetype nEnd = m_buffer.indexOf("\r\n\r\n");
        if (nEnd < 0)
            return std::nullopt;
        const QList<QByteArray> lines = m_buffer.left(nEnd).split('\n');
        CRawResponse response;
        // In "HTTP/1.1 404 Not Found" the version takes positions 0 to 7 and the blank position 8,
        // so the three digits start at 9.
        response.m_nStatus = lines.first().mid(9, 3).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Splitting at the line feed leaves a carriage return at the end, which trimmed()
            // removes. "Content-Length: 5" has its colon at 14 and gives that name and the value
            // "5".
            const QByteArray line = lines[i].trimmed();
            const qsizetype nColon = line.indexOf(':');
            response.m_headers.append({line.left(nColon), line.mid(nColon + 1).trimmed()});
        }
        // The answer to a HEAD may state the length a GET would have, though no body follows.
        // Counting it would make the client wait for bytes that never come or swallow the next
        // answer. Without the header the length is 0.
        const qsizetype nLength = bHead ? 0 : response.Header("Content-Length").toLongLong();
        // The 4 is the \r\n\r\n that ends the head: with nEnd 60 and a body of 5, 69 bytes must be
        // there. If fewer have come, nothing is removed and the next check parses again.
        if (m_buffer.size() < nEnd + 4 + nLength)
            return std::nullopt;
        response.m_body = m_buffer.mid(nEnd + 4, nLength);
        m_buffer.remove(0, nEnd + 4 + nLength);
        return response;
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
};

// An unreadable file gives the same empty result as an empty one; the caller has to check for it.
QByteArray FileContents(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray RandomBytes(qsizetype nSize)
{
    QByteArray bytes(nSize, Qt::Uninitialized);
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator generator(20240611);
    for (char& c : bytes)
        c = static_cast<char>(generator.bounded(256));
    return bytes;
}

} // namespace

class CFixtureServerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_nam.setProxy(QNetworkProxy::NoProxy);
        m_pServer = std::make_unique<CFixtureServer>(CFixtureServer::SiteFolder());
        QVERIFY2(m_pServer->Start(), qPrintable(m_pServer->ErrorString()));
        QVERIFY(m_pServer->Port() != 0);
    }

    // Runs before each row, so a test may expect exactly one recorded request without regard to
    // earlier rows.
    void init() { m_pServer->ClearRequests(); }

    void files_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<EHost>("host");
        QTest::addColumn<bool>("head");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("file"); // what the body must be, byte for byte; none for an error

        const QByteArray html = "text/html; charset=utf-8";
        QTest::newRow("page") << "/index.html" << EHost::Ip << false << 200 << html << "index.html";
        QTest::newRow("page, other origin")
            << "/index.html" << EHost::Localhost << false << 200 << html << "index.html";
        QTest::newRow("folder gives its index") << "/" << EHost::Ip << false << 200 << html << "index.html";
        QTest::newRow("UTF-8 page") << "/title-zh.html" << EHost::Localhost << false << 200 << html
                                    << "title-zh.html";
        QTest::newRow("style sheet") << "/site.css" << EHost::Ip << false << 200
                                     << QByteArray("text/css; charset=utf-8") << "site.css";
        QTest::newRow("script") << "/marker.js" << EHost::Ip << false << 200
                                << QByteArray("text/javascript; charset=utf-8") << "marker.js";
        QTest::newRow("image") << "/pixel.png" << EHost::Localhost << false << 200 << QByteArray("image/png")
                               << "pixel.png";
        QTest::newRow("HEAD") << "/b.html" << EHost::Ip << true << 200 << html << "b.html";
        QTest::newRow("missing") << "/nothing.html" << EHost::Ip << false << 404 << html << "";
        QTest::newRow("missing, HEAD") << "/nothing.html" << EHost::Localhost << true << 404 << html << "";
    }

    void files()
    {
        QFETCH(QString, path);
        QFETCH(EHost, host);
        QFETCH(bool, head);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, file);

        const QNetworkRequest request(m_pServer->Url(path, host));
        std::unique_ptr<QNetworkReply> pReply(head ? m_nam.head(request) : m_nam.get(request));
        // Runs the event loop while waiting, which both the reply and the server need to make
        // progress.
        QTRY_VERIFY_WITH_TIMEOUT(pReply->isFinished(), kTimeoutMs);
        QCOMPARE(pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        QCOMPARE(pReply->rawHeader("Content-Type"), contentType);
        const QByteArray body = pReply->readAll();
        if (!file.isEmpty()) {
            const QByteArray expected = FileContents(m_pServer->SiteFolder() + u'/' + file);
            QVERIFY(!expected.isEmpty());
            QCOMPARE(pReply->rawHeader("Content-Length"), QByteArray::number(expected.size()));
            QCOMPARE(body, head ? QByteArray() : expected);
        }

        // Holds for the 404 rows as well: a request for a missing file is recorded too.
        QCOMPARE(m_pServer->Requests().size(), 1);
        const CFixtureRequest& recorded = m_pServer->Requests().first();
        QCOMPARE(recorded.m_strMethod, head ? u"HEAD" : u"GET");
        QCOMPARE(recorded.m_strTarget, path);
        QCOMPARE(recorded.m_strHost, m_pServer->Url(path, host).authority());
    }

    // Paths that would reach a file outside the folder served, against a folder that has a file
    // next to it and a link leading out of it.
    void pathEscapes_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");

        QTest::newRow("inside, for comparison") << QByteArray("/inside.html") << 200;
        QTest::newRow("inside, encoded") << QByteArray("/%69nside.html") << 200;
        // In this table 400 stands for a path refused for its form, here a .. segment, and 404 for
        // one of acceptable form that leads to nothing the server will serve. Encoded forms are
        // expected to fare like plain ones: %2e%2e is .. and %5c is a backslash.
        QTest::newRow("dot dot") << QByteArray("/../secret.txt") << 400;
        QTest::newRow("dot dot after a folder") << QByteArray("/sub/../../secret.txt") << 400;
        QTest::newRow("dot") << QByteArray("/./inside.html") << 400;
        QTest::newRow("encoded dots") << QByteArray("/%2e%2e/secret.txt") << 400;
        QTest::newRow("encoded dots, upper case") << QByteArray("/%2E%2E/secret.txt") << 400;
        QTest::newRow("encoded slash") << QByteArray("/..%2fsecret.txt") << 400;
        QTest::newRow("all encoded") << QByteArray("/%2e%2e%2fsecret.txt") << 400;
        QTest::newRow("backslash") << QByteArray("/..\\secret.txt") << 400;
        QTest::newRow("encoded backslash") << QByteArray("/..%5csecret.txt") << 400;
        QTest::newRow("NUL") << QByteArray("/inside.html%00.png") << 400;
        // The file's full path is used as the target. The leading slash means the top of the
        // served folder and not of the file system, so nothing is found there.
        QTest::newRow("absolute path")
            << (QFile::encodeName(m_outside.filePath(QStringLiteral("secret.txt")))) << 404;
        QTest::newRow("double slash")
            << ("/" + QFile::encodeName(m_outside.filePath(QStringLiteral("secret.txt")))) << 404;
        // /out is a link to the folder above the site, so the file does exist by this path; the
        // expected 404 shows that the server does not serve through the link.
        QTest::newRow("link out of the folder") << QByteArray("/out/secret.txt") << 404;
        QTest::newRow("folder without index") << QByteArray("/sub/") << 404;
    }

    void pathEscapes()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, status);

        // Built in the first row and kept for the others; creating the link a second time would
        // fail because its name is taken. The outer folder holds secret.txt and site, and site
        // holds inside.html, the empty folder sub and the link out, which points back to the outer
        // folder.
        if (!m_pEscapeServer) {
            const QString strSite = m_outside.filePath(QStringLiteral("site"));
            QVERIFY(QDir().mkpath(strSite + QStringLiteral("/sub")));
            const auto write = [](const QString& strPath, const QByteArray& content) {
                QFile file(strPath);
                return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
            };
            QVERIFY(write(m_outside.filePath(QStringLiteral("secret.txt")), "SECRET-OUTSIDE"));
            QVERIFY(write(strSite + QStringLiteral("/inside.html"), "<title>Inside</title>"));
            QVERIFY(QFile::link(m_outside.path(), strSite + QStringLiteral("/out")));
            m_pEscapeServer = std::make_unique<CFixtureServer>(strSite);
            QVERIFY(m_pEscapeServer->Start());
        }

        // A URL class could resolve the dots or encode the backslash before sending; the raw
        // client passes the target on as it stands.
        CRawClient client(m_pEscapeServer->Port());
        client.Send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const std::optional<CRawResponse> response = client.Read();
        QVERIFY(response);
        QCOMPARE(response->m_nStatus, status);
        QVERIFY(!response->m_body.contains("SECRET"));
    }

    void methods_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("allow");

        QTest::newRow("POST to a file")
            << QByteArray("POST") << QByteArray("/a.html") << 405 << QByteArray("GET, HEAD");
        QTest::newRow("PUT to a file") << QByteArray("PUT") << QByteArray("/a.html") << 501 << QByteArray();
        QTest::newRow("DELETE to /echo")
            << QByteArray("DELETE") << QByteArray("/echo") << 200 << QByteArray();
        QTest::newRow("HEAD of /echo") << QByteArray("HEAD") << QByteArray("/echo") << 200 << QByteArray();
    }

    void methods()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QByteArray, allow);

        CRawClient client(m_pServer->Port());
        // Each row sends a two-byte body, HEAD and refused methods included. If the server left it
        // unread, the next request on this connection would begin with "okGET" and fail.
        client.Send(method + ' ' + path + " HTTP/1.1\r\nHost: localhost\r\nContent-Length: 2\r\n\r\nok");
        const std::optional<CRawResponse> response = client.Read(method == "HEAD");
        QVERIFY(response);
        QCOMPARE(response->m_nStatus, status);
        QCOMPARE(response->Header("Allow"), allow);
        QCOMPARE(m_pServer->Requests().size(), 1);
        QCOMPARE(m_pServer->Requests().first().m_strMethod, QString::fromLatin1(method));
        // The request is recorded with its body even when the answer is 405 or 501.
        QCOMPARE(m_pServer->Requests().first().m_body, QByteArray("ok"));
        if (method == "DELETE")
            QVERIFY(response->m_body.contains("<dd id=\"method\">DELETE</dd>"));
        // The connection stays usable after any of these.
        client.Send("GET /a.html HTTP/1.1\r\nHost: localhost\r\n\r\n");
        const std::optional<CRawResponse> next = client.Read();
        QVERIFY(next);
        QCOMPARE(next->m_nStatus, 200);
    }

    void postBody_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("shown"); // a part of the echo page

        QTest::newRow("empty") << QByteArray("text/plain") << QByteArray()
                               << QByteArray("<dd id=\"length\">0</dd>");
        // In form data + is a blank, %26 is & and %C3%AB is ë in UTF-8. The page shows the decoded
        // text with & escaped for HTML, and flag, which has no equals sign, gets an empty value.
        QTest::newRow("form") << QByteArray("application/x-www-form-urlencoded")
                              << QByteArray("name=Zo%C3%AB+%26+%C3%9Cnal&empty=&flag")
                              << QByteArray(
                                     "<tr><th>name</th><td>Zoë &amp; Ünal</td></tr>\n"
                                     "<tr><th>empty</th><td></td></tr>\n<tr><th>flag</th><td></td></tr>");
        QByteArray everyByte;
        // Four rounds of 0 to 255, so the body contains zero bytes and line breaks, which must not
        // end it early.
        for (int i = 0; i < 1024; ++i)
            everyByte += static_cast<char>(i % 256);
        QTest::newRow("every byte value") << QByteArray("application/octet-stream") << everyByte
                                          << QByteArray("<dd id=\"length\">1024</dd>");
        QTest::newRow("5 MB") << QByteArray("application/octet-stream") << RandomBytes(5 * 1000 * 1000)
                              << QByteArray("<dd id=\"length\">5000000</dd>");
    }

    void postBody()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, shown);

        QSignalSpy spy(m_pServer.get(), &CFixtureServer::RequestReceived);
        QVERIFY(spy.isValid());
        QNetworkRequest request(m_pServer->Url(QStringLiteral("/echo?from=test&x=%C3%A9")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        std::unique_ptr<QNetworkReply> pReply(m_nam.post(request, body));
        QTRY_VERIFY_WITH_TIMEOUT(pReply->isFinished(), kTimeoutMs);
        QCOMPARE(pReply->error(), QNetworkReply::NoError);
        QCOMPARE(pReply->rawHeader("Content-Type"), QByteArray("text/html; charset=utf-8"));
        const QByteArray page = pReply->readAll();
        QVERIFY2(page.contains(shown), page.left(4000).constData());
        QVERIFY(page.contains("<title>Echo POST</title>"));
        QVERIFY(page.contains("<dd id=\"query\">from=test&amp;x=%C3%A9</dd>"));

        QCOMPARE(spy.size(), 1);
        const auto signalled = spy.first().first().value<CFixtureRequest>();
        QCOMPARE(m_pServer->Requests().size(), 1);
        for (const CFixtureRequest& recorded : {signalled, m_pServer->Requests().first()}) {
            QCOMPARE(recorded.m_strMethod, u"POST");
            QCOMPARE(recorded.m_strPath, u"/echo");
            // m_strQuery keeps the percent-encoding as sent, while QueryItem() returns the decoded
            // é.
            QCOMPARE(recorded.m_strQuery, u"from=test&x=%C3%A9");
            QCOMPARE(recorded.QueryItem(QStringLiteral("x")), u"é");
            QCOMPARE(recorded.Header("content-type"), contentType);
            QCOMPARE(recorded.m_body.size(), body.size());
            QVERIFY(recorded.m_body == body);
        }
    }

    // The head and the body come a byte at a time: the end of the head spans reads.
    void requestInPieces()
    {
        CRawClient client(m_pServer->Port());
        QVERIFY(client.WaitConnected());
        // The empty line ahead of the request line has to be skipped, as HTTP asks of servers.
        const QByteArray request =
            "\r\nPOST /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5\r\n\r\nhello";
        for (const char c : request) {
            client.Send(QByteArray(1, c));
            // Send() handles no events on a connected socket, so without this the server would not
            // read between the bytes and would get them together.
            QCoreApplication::processEvents();
        }
        const std::optional<CRawResponse> response = client.Read();
        QVERIFY(response);
        QCOMPARE(response->m_nStatus, 200);
        QCOMPARE(m_pServer->Requests().size(), 1);
        QCOMPARE(m_pServer->Requests().first().m_body, QByteArray("hello"));
        QCOMPARE(m_pServer->Requests().first().m_strHost, u"localhost");
    }

    // Refused from its Content-Length alone; the answer reaches a client that is still sending.
    void bodyTooLarge()
    {
        CRawClient client(m_pServer->Port());
        client.Send("POST /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
                    QByteArray::number(CFixtureServer::kMaxBodyBytes + 1) + "\r\n\r\n");
        // The client goes on sending, as a browser uploading a file does, while the answer comes.
        client.Send(QByteArray(8 * 1024 * 1024, 'x'));
        // Closing a connection with unread data can make TCP reset it and discard an answer still
        // under way. The client must get the 413 before the connection ends.
        const std::optional<CRawResponse> response = client.Read();
        QVERIFY(response);
        QCOMPARE(response->m_nStatus, 413);
        QCOMPARE(response->Header("Connection"), QByteArray("close"));
        QVERIFY(client.WaitClosed());
        // Unlike a request refused with 405, one with too large a body is not recorded.
        QVERIFY(m_pServer->Requests().isEmpty());
    }

    void slowDoesNotBlock()
    {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QNetworkReply> pSlow(
            m_nam.get(QNetworkRequest(m_pServer->Url(QStringLiteral("/slow?ms=1500")))));
        std::unique_ptr<QNetworkReply> pFast(
            m_nam.get(QNetworkRequest(m_pServer->Url(QStringLiteral("a.html"), EHost::Ip))));
        QTRY_VERIFY_WITH_TIMEOUT(pFast->isFinished(), kTimeoutMs);
        QCOMPARE(pFast->error(), QNetworkReply::NoError);
        // The fast answer must come within the 1.5 seconds of the slow one; the message gives the
        // milliseconds passed.
        QVERIFY2(!pSlow->isFinished(), qPrintable(QString::number(timer.elapsed())));
        // Recorded on arrival, not when answered.
        QCOMPARE(m_pServer->RequestsTo(QStringLiteral("/slow")).size(), 1);

        QTRY_VERIFY_WITH_TIMEOUT(pSlow->isFinished(), kTimeoutMs);
        QVERIFY(timer.elapsed() >= 1500);
        QCOMPARE(pSlow->error(), QNetworkReply::NoError);
        QVERIFY(pSlow->readAll().contains("<p id=\"delay\">1500</p>"));
    }

    // A client that gives up while the server waits for its body or its slow answer.
    void clientGoesAway()
    {
        {
            CRawClient client(m_pServer->Port());
            // Promises 100 bytes and sends 11, so the server is left waiting for the rest.
            client.Send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nonly a part");
            QVERIFY(client.WaitConnected());
            QCoreApplication::processEvents();
            client.Abort();
        }
        {
            CRawClient client(m_pServer->Port());
            client.Send("GET /slow?ms=200 HTTP/1.1\r\nHost: x\r\n\r\n");
            // Waiting for the record makes sure that the request has reached the server; dropping
            // the connection earlier could mean that no slow answer was ever started.
            QTRY_COMPARE_WITH_TIMEOUT(m_pServer->RequestsTo(QStringLiteral("/slow")).size(), 1, kTimeoutMs);
            client.Abort();
        }
        // The slow answer's time comes and goes without its connection.
        CRawClient client(m_pServer->Port());
        // These 400 ms start later than the 200 ms of the dropped request, so that one falls due
        // while this client waits.
        client.Send("GET /slow?ms=400 HTTP/1.1\r\nHost: x\r\n\r\n");
        const std::optional<CRawResponse> response = client.Read();
        QVERIFY(response);
        QCOMPARE(response->m_nStatus, 200);
    }

    void keepAlive_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("connection");
        QTest::addColumn<bool>("kept");

        // HTTP/1.1 keeps a connection unless told otherwise, HTTP/1.0 closes it unless asked to
        // keep it. The capital in Close below checks that the value is compared without regard to
        // case.
        QTest::newRow("HTTP/1.1") << QByteArray("HTTP/1.1") << QByteArray() << true;
        QTest::newRow("HTTP/1.1, close")
            << QByteArray("HTTP/1.1") << QByteArray("Connection: Close\r\n") << false;
        QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0") << QByteArray() << false;
        QTest::newRow("HTTP/1.0, keep-alive")
            << QByteArray("HTTP/1.0") << QByteArray("Connection: keep-alive\r\n") << true;
    }

    void keepAlive()
    {
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, connection);
        QFETCH(bool, kept);

        CRawClient client(m_pServer->Port());
        // The connection value brings its own line end, so an empty one adds no header and the
        // last \r\n still ends the head.
        client.Send("GET /a.html " + version + "\r\nHost: 127.0.0.1\r\n" + connection + "\r\n");
        const std::optional<CRawResponse> first = client.Read();
        QVERIFY(first);
        QCOMPARE(first->m_nStatus, 200);
        QCOMPARE(first->Header("Connection"), kept ? QByteArray("keep-alive") : QByteArray("close"));
        if (!kept) {
            QVERIFY(client.WaitClosed());
            return;
        }
        client.Send("GET /b.html " + version + "\r\nHost: 127.0.0.1\r\n" + connection + "\r\n");
        const std::optional<CRawResponse> second = client.Read();
        QVERIFY(second);
        QVERIFY(second->m_body.contains("<title>Page B</title>"));
        QVERIFY(client.IsConnected());
        QCOMPARE(m_pServer->Requests().size(), 2);
        // Both requests must carry the same connection number, which shows that the second did not
        // go over a new one.
        QCOMPARE(m_pServer->Requests()[0].m_nConnection, m_pServer->Requests()[1].m_nConnection);
    }

    // Requests sent back to back are answered in their order, even when the first is slow.
    void pipelined()
    {
        CRawClient client(m_pServer->Port());
        // All four go out in one write, so the server can have later requests at hand while the
        // first still waits its 300 ms. It must not answer them early.
        client.Send("GET /slow?ms=300 HTTP/1.1\r\nHost: x\r\n\r\n"
                    "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc"
                    "HEAD /c.html HTTP/1.1\r\nHost: x\r\n\r\n"
                    "GET /a.html HTTP/1.1\r\nHost: x\r\n\r\n");
        const std::optional<CRawResponse> slow = client.Read();
        const std::optional<CRawResponse> echo = client.Read();
        // Read() has to be told which answer belongs to the HEAD; otherwise it could take the
        // bytes of the next answer as a body.
        const std::optional<CRawResponse> head = client.Read(true);
        const std::optional<CRawResponse> page = client.Read();
        QVERIFY(slow && echo && head && page);
        QVERIFY(slow->m_body.contains("<title>Slow</title>"));
        QVERIFY(echo->m_body.contains("<pre id=\"body\">abc</pre>"));
        QCOMPARE(head->m_nStatus, 200);
        QVERIFY(page->m_body.contains("<title>Page A</title>"));
    }

    void malformed_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");

        QTest::newRow("garbage") << QByteArray("hello\r\n\r\n") << 400;
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end: 5 bytes and the 4 of the blank line make 9.
        QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\xfe\r\n\r\n", 9) << 400;
        QTest::newRow("no version") << QByteArray("GET /\r\n\r\n") << 400;
        QTest::newRow("HTTP/2.0") << QByteArray("GET / HTTP/2.0\r\n\r\n") << 400;
        QTest::newRow("two blanks") << QByteArray("GET  / HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("target not a path") << QByteArray("GET a.html HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("absolute target") << QByteArray("GET http://127.0.0.1/a.html HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("non-ASCII target") << QByteArray("GET /\xc3\xa9.html HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("bare LF") << QByteArray("GET / HTTP/1.1\nHost: x\r\n\r\n") << 400;
        QTest::newRow("no colon") << QByteArray("GET / HTTP/1.1\r\nHost x\r\n\r\n") << 400;
        QTest::newRow("blank before colon") << QByteArray("GET / HTTP/1.1\r\nHost : x\r\n\r\n") << 400;
        QTest::newRow("folded header") << QByteArray("GET / HTTP/1.1\r\nX-A: 1\r\n  2\r\n\r\n") << 400;
        QTest::newRow("control character") << QByteArray("GET / HTTP/1.1\r\nX-A: 1\x01\r\n\r\n") << 400;
        QTest::newRow("length not a number")
            << QByteArray("POST /echo HTTP/1.1\r\nContent-Length: 12a\r\n\r\n") << 400;
        QTest::newRow("negative length")
            << QByteArray("POST /echo HTTP/1.1\r\nContent-Length: -1\r\n\r\n") << 400;
        QTest::newRow("two lengths") << QByteArray("POST /echo HTTP/1.1\r\nContent-Length: 1\r\n"
                                                   "Content-Length: 2\r\n\r\nab")
                                     << 400;
        QTest::newRow("two hosts") << QByteArray("GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n") << 400;
        // Well-formed, but in a transfer coding the server does not take, hence 501 and not 400.
        QTest::newRow("chunked") << QByteArray("POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                               "3\r\nabc\r\n0\r\n\r\n")
                                 << 501;
        QTest::newRow("huge header") << "GET / HTTP/1.1\r\nX-Big: " + QByteArray(70000, 'a') + "\r\n\r\n"
                                     << 431;
        // No blank line ever comes here, so the server has to refuse by the amount received
        // instead of waiting for the end of the head.
        QTest::newRow("head without end") << "GET / HTTP/1.1\r\nX-Big: " + QByteArray(300000, 'a') << 431;
    }

    void malformed()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);

        CRawClient client(m_pServer->Port());
        client.Send(request);
        const std::optional<CRawResponse> response = client.Read();
        QVERIFY(response);
        QCOMPARE(response->m_nStatus, status);
        // After an unreadable request the start of the next one cannot be found reliably, so the
        // connection is given up.
        QCOMPARE(response->Header("Connection"), QByteArray("close"));
        QVERIFY(client.WaitClosed());
        QVERIFY(m_pServer->Requests().isEmpty());

        CRawClient next(m_pServer->Port());
        next.Send("GET /a.html HTTP/1.1\r\nHost: x\r\n\r\n");
        const std::optional<CRawResponse> fine = next.Read();
        QVERIFY(fine);
        QCOMPARE(fine->m_nStatus, 200);
    }

    void dynamic_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location");

        // Contains the port of the running server; data slots run after initTestCase(), so it is
        // known here.
        const QByteArray other = m_pServer->Origin(EHost::Localhost).toLatin1();
        QTest::newRow("redirect") << "/redirect?to=/b.html" << 302 << QByteArray("/b.html");
        // The target is decoded before use: %2F, %3F and %3D become /, ? and =, giving
        // /c.html?x=1.
        QTest::newRow("redirect, encoded")
            << "/redirect?to=%2Fc.html%3Fx%3D1" << 302 << QByteArray("/c.html?x=1");
        QTest::newRow("redirect, 303") << "/redirect?to=/echo&status=303" << 303 << QByteArray("/echo");
        QTest::newRow("redirect to the other origin")
            << QStringLiteral("/redirect?to=") + QString::fromLatin1(other) + QStringLiteral("/a.html") << 302
            << other + "/a.html";
        // A redirect may lead to a path or to the server's other origin; another host or port is
        // refused. Further down, //example.com/ starts with a slash like a path but names a host.
        QTest::newRow("redirect elsewhere") << "/redirect?to=http://example.com/" << 400 << QByteArray();
        QTest::newRow("redirect to another port")
            << "/redirect?to=http://127.0.0.1:1/a.html" << 400 << QByteArray();
        QTest::newRow("redirect, scheme-relative") << "/redirect?to=//example.com/" << 400 << QByteArray();
        QTest::newRow("redirect, no target") << "/redirect" << 400 << QByteArray();
        QTest::newRow("redirect, bad status") << "/redirect?to=/a.html&status=200" << 400 << QByteArray();
        QTest::newRow("slow, no wait") << "/slow?ms=0" << 200 << QByteArray();
        QTest::newRow("slow, no ms") << "/slow" << 400 << QByteArray();
        QTest::newRow("slow, not a number") << "/slow?ms=soon" << 400 << QByteArray();
        QTest::newRow("slow, negative") << "/slow?ms=-5" << 400 << QByteArray();
        QTest::newRow("slow, too long") << "/slow?ms=9999999" << 400 << QByteArray();
    }

    void dynamic()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, location);

        QNetworkRequest request(m_pServer->Url(path));
        // By default QNetworkAccessManager in Qt 6 follows redirects, and the test would then see
        // the status of the target page instead of the 302.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> pReply(m_nam.get(request));
        QTRY_VERIFY_WITH_TIMEOUT(pReply->isFinished(), kTimeoutMs);
        QCOMPARE(pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        QCOMPARE(pReply->rawHeader("Location"), location);
    }

private:
    QNetworkAccessManager m_nam;
    std::unique_ptr<CFixtureServer> m_pServer;
    // Declared before the server that serves from it, so that server is destroyed first and the
    // folder removed after it.
    QTemporaryDir m_outside;
    std::unique_ptr<CFixtureServer> m_pEscapeServer;
};

TWINORA_TEST_GUILESS_MAIN(CFixtureServerTest)
#include "tst_fixture_server.moc"
