/*
 * Serves a folder of files and a few built-in pages over HTTP/1.0 and 1.1 on the loopback
 * interface, and keeps a record of the requests it answers. Socket signals feed bytes into a
 * buffer per connection; Process cuts complete requests out of it, ParseHead checks their heads,
 * and Dispatch records each request and picks the answer, which Send writes. A request that cannot
 * be read goes to Fail instead, which answers and closes. The flags and the saved head on the
 * connection let Process stop at any point and resume when more bytes or a timer arrive.
 */
#include "tests/support/CFixtureServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

#include <algorithm>
#include <optional>

namespace Twinora::Test {

namespace {

// How long a connection that was told to close may go on sending before it is cut off.
constexpr int kLingerMs = 2000;

bool IsTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool IsToken(QByteArrayView text)
{
    // Without this check the loop below would accept an empty text, and a request line starting
    // with a blank would pass as having a method.
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!IsTokenChar(c))
            return false;
    }
    return true;
}

// Visible characters and blanks only: no control characters, no DEL.
bool IsFieldValue(QByteArrayView text)
{
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20. The
        // cast lets UTF-8 text in header values through.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

QByteArray DecodeFormPart(QByteArray part)
{
    // Plus signs go first: "a+b%2Bc" becomes "a b%2Bc" and then "a b+c". The other way round, the
    // encoded plus would end up as a blank too.
    part.replace('+', ' ');
    return QByteArray::fromPercentEncoding(part);
}

// name=value&… as forms send it.
QList<std::pair<QString, QString>> ParseForm(QByteArrayView encoded)
{
    // Splits before decoding, so an encoded "&" or "=" stays part of its value. "a=1&&b=x%3Dy&c"
    // gives (a, 1), (b, x=y) and (c, empty). Order and repeated names are kept.
    QList<std::pair<QString, QString>> fields;
    for (const QByteArray& item : encoded.toByteArray().split('&')) {
        if (item.isEmpty())
            continue;
        // Splits at the first "=", so "a=b=c" is the name a with the value "b=c".
        const qsizetype nEquals = item.indexOf('=');
        const QByteArray name = nEquals < 0 ? item : item.left(nEquals);
        const QByteArray value = nEquals < 0 ? QByteArray() : item.mid(nEquals + 1);
        fields.append({QString::fromUtf8(DecodeFormPart(name)), QString::fromUtf8(DecodeFormPart(value))});
    }
    return fields;
}

const char* ReasonPhrase(int nStatus)
{
    switch (nStatus) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    default:
        return "Unknown";
    }
}

QByteArray ContentType(const QString& strFileName)
{
    // The part after the last dot decides, whatever its case: "PAGE.HTML" is HTML. A name with no
    // known suffix falls through to the general binary type at the end.
    const QString strSuffix = QFileInfo(strFileName).suffix().toLower();
    if (strSuffix == u"html" || strSuffix == u"htm")
        return "text/html; charset=utf-8";
    if (strSuffix == u"js")
        return "text/javascript; charset=utf-8";
    if (strSuffix == u"css")
        return "text/css; charset=utf-8";
    if (strSuffix == u"png")
        return "image/png";
    if (strSuffix == u"svg")
        return "image/svg+xml";
    if (strSuffix == u"json")
        return "application/json";
    if (strSuffix == u"txt")
        return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

QString Escaped(const QByteArray& text)
{
    return QString::fromUtf8(text).toHtmlEscaped();
}

// What the head of a request says, or why it cannot be read.
struct CParsedHead
{
    CFixtureRequest m_request;
    qsizetype m_nContentLength = 0;
    bool m_bKeepAlive = true;
    // The client holds its body back until it is told to go on; Process sends that go-ahead.
    bool m_bExpectContinue = false;
    int m_nError = 0; // an HTTP status when the head is bad
    QString m_strError;
};

// Stops at the first thing wrong and returns with m_nError set. The other fields may then be half
// filled, so a caller has to look at m_nError first.
CParsedHead ParseHead(QByteArrayView head)
{
    CParsedHead parsed;
    const auto fail = [&parsed](int nStatus, const QString& strWhy) {
        parsed.m_nError = nStatus;
        parsed.m_strError = strWhy;
        return parsed;
    };

    const QList<QByteArray> lines = head.toByteArray().split('\n');
    // Every line must end in CR LF. The head comes without its closing CR LF CR LF, so each line
    // but the last keeps a CR after the split at LF.
    QList<QByteArray> trimmed;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (i + 1 < lines.size()) {
            if (!line.endsWith('\r'))
                return fail(400, QStringLiteral("A line of the head does not end in CR LF."));
            line.chop(1);
        }
        trimmed.append(line);
    }

    // Blanks are not merged: "GET  / HTTP/1.1" with two blanks splits into four parts and is
    // refused. The split gives at least one line even for an empty head, so first() is valid.
    const QList<QByteArray> requestLine = trimmed.first().split(' ');
    if (requestLine.size() != 3)
        return fail(400, QStringLiteral("The request line is not \"method target version\"."));
    const QByteArray& method = requestLine[0];
    const QByteArray& target = requestLine[1];
    const QByteArray& version = requestLine[2];
    if (!IsToken(method))
        return fail(400, QStringLiteral("The method is not a token."));
    const bool bPrintableAscii =
        std::all_of(target.begin(), target.end(), [](char c) { return c > 0x20 && c < 0x7f; });
    if (!target.startsWith('/') || !bPrintableAscii || target.contains('#'))
        return fail(400, QStringLiteral("The target is not a path."));
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return fail(400, QStringLiteral("Only HTTP/1.0 and HTTP/1.1 are understood."));

    CFixtureRequest& request = parsed.m_request;
    request.m_strMethod = QString::fromLatin1(method);
    request.m_strTarget = QString::fromLatin1(target);
    // The query is cut off before the path is decoded, so "%3F" in a path does not start a query.
    // The query itself stays encoded for ParseForm: "/a%20b?x=%26" gives the path "/a b" and the
    // query "x=%26".
    const qsizetype nQuestion = target.indexOf('?');
    const QByteArray rawPath = nQuestion < 0 ? target : target.left(nQuestion);
    request.m_strPath = QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath));
    if (nQuestion >= 0)
        request.m_strQuery = QString::fromLatin1(target.mid(nQuestion + 1));

    std::optional<qsizetype> contentLength;
    bool bClose = false;
    bool bKeepAlive = false;
    for (qsizetype i = 1; i < trimmed.size(); ++i) {
        const QByteArray& line = trimmed[i];
        const qsizetype nColon = line.indexOf(':');
        // A name with a blank before the colon, or a folded line, is refused as RFC 9112 asks.
        if (nColon <= 0 || !IsToken(QByteArrayView(line).first(nColon)))
            return fail(400, QStringLiteral("A header line is not \"name: value\"."));
        const QByteArray name = line.left(nColon);
        const QByteArray value = line.mid(nColon + 1).trimmed();
        if (!IsFieldValue(value))
            return fail(400, QStringLiteral("A header value holds control characters."));
        request.m_headers.append({name, value});

        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            // Eighteen digits are at most 999999999999999999, which fits in 64 bits, so the
            // conversion below cannot overflow. Signs and blanks within the number are refused by
            // the digit check.
            bool bOk = !value.isEmpty() && value.size() <= 18;
            for (const char c : value)
                bOk = bOk && c >= '0' && c <= '9';
            if (!bOk)
                return fail(400, QStringLiteral("Content-Length is not a number."));
            const qsizetype nLength = value.toLongLong();
            // The same length given twice is accepted. Two different ones would leave it open
            // where the body ends and the next request begins.
            if (contentLength && *contentLength != nLength)
                return fail(400, QStringLiteral("Two different Content-Length headers."));
            contentLength = nLength;
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            // Process finds the end of a body by its length alone, so the chunks would otherwise
            // be read as the next request.
            return fail(501, QStringLiteral("Transfer-Encoding (chunked bodies) is not supported."));
        } else if (name.compare("Host", Qt::CaseInsensitive) == 0) {
            if (!request.m_strHost.isEmpty())
                return fail(400, QStringLiteral("Two Host headers."));
            request.m_strHost = QString::fromLatin1(value);
        } else if (name.compare("Connection", Qt::CaseInsensitive) == 0) {
            // The header is a list: "keep-alive, Upgrade" sets bKeepAlive, and options other than
            // the two looked for are ignored.
            for (const QByteArray& option : value.split(',')) {
                const QByteArray token = option.trimmed();
                bClose = bClose || token.compare("close", Qt::CaseInsensitive) == 0;
                bKeepAlive = bKeepAlive || token.compare("keep-alive", Qt::CaseInsensitive) == 0;
            }
        } else if (name.compare("Expect", Qt::CaseInsensitive) == 0) {
            parsed.m_bExpectContinue = value.compare("100-continue", Qt::CaseInsensitive) == 0;
        }
    }
    parsed.m_nContentLength = contentLength.value_or(0);
    // "close" wins over everything. Without it, HTTP/1.1 stays open by default, while HTTP/1.0
    // stays open only if the client asked with "keep-alive".
    parsed.m_bKeepAlive = !bClose && (version == "HTTP/1.1" || bKeepAlive);
    return parsed;
}

QByteArray ErrorPage(int nStatus, const QString& strWhy)
{
    const QString strTitle =
        QString::number(nStatus) + QLatin1Char(' ') + QLatin1StringView(ReasonPhrase(nStatus));
    // Both texts go into one arg() call, which fills the places in a single pass. With chained
    // calls, a "%2" inside the first text would be taken for a place to fill.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>%1</title>"
                          "</head>\n<body><h1>%1</h1><p>%2</p></body></html>\n")
        .arg(strTitle, strWhy.toHtmlEscaped())
        .toUtf8();
}

QByteArray EchoPage(const CFixtureRequest& request)
{
    QString strHtml =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<link rel=\"icon\" href=\"data:,\"><title>Echo %1</title></head>\n<body>\n"
                       "<h1>Echo</h1>\n<dl>\n")
            .arg(request.m_strMethod.toHtmlEscaped());
    const auto addTerm = [&strHtml](const char* szId, const char* szTerm, const QString& strValue) {
        // The value may hold a raw query such as "x=%26", whose "%26" looks like a place marker.
        // Filling all three places in one call keeps it as it is.
        strHtml += QStringLiteral("<dt>%1</dt><dd id=\"%2\">%3</dd>\n")
                       .arg(QLatin1StringView(szTerm), QLatin1StringView(szId), strValue.toHtmlEscaped());
    };
    addTerm("method", "Method", request.m_strMethod);
    addTerm("path", "Path", request.m_strPath);
    addTerm("query", "Query", request.m_strQuery);
    addTerm("host", "Host", request.m_strHost);
    addTerm("length", "Body length", QString::number(request.m_body.size()));
    strHtml += QStringLiteral("</dl>\n<h2>Headers</h2>\n<table id=\"headers\">\n");
    for (const auto& [name, value] : request.m_headers)
        strHtml += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(Escaped(name), Escaped(value));
    strHtml += QStringLiteral("</table>\n<h2>Fields</h2>\n<table id=\"fields\">\n");
    // The fields of a GET form are in the query, those of a POST form in the body.
    QList<std::pair<QString, QString>> fields = ParseForm(request.m_strQuery.toLatin1());
    // Compares the start only, because a charset may follow the type, as in
    // "application/x-www-form-urlencoded; charset=UTF-8". Fields from the query come before those
    // from the body in the table.
    if (request.Header("Content-Type").startsWith("application/x-www-form-urlencoded"))
        fields.append(ParseForm(request.m_body));
    for (const auto& [strName, strValue] : fields)
        strHtml += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n")
                       .arg(strName.toHtmlEscaped(), strValue.toHtmlEscaped());
    // Enough of the body to read; the record keeps all of it.
    constexpr qsizetype kShownBytes = 1024 * 1024;
    // The cut is made in bytes and may split a UTF-8 character at the end. The "length" entry
    // above still gives the size of the full body.
    strHtml += QStringLiteral("</table>\n<h2>Body</h2>\n<pre id=\"body\">%1</pre>\n")
                   .arg(Escaped(request.m_body.left(kShownBytes)));
    strHtml += QStringLiteral("<p><a id=\"home\" href=\"/index.html\">Index</a></p>\n</body></html>\n");
    return strHtml.toUtf8();
}

} // namespace

// Returns the first header of that name, in any case. An empty result can mean either a missing
// header or one with an empty value.
QByteArray CFixtureRequest::Header(QByteArrayView name) const
{
    for (const auto& [headerName, value] : m_headers) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// A null result means the name is missing; a name without a value gives an empty text that is not
// null. RedirectReply relies on this: no "status" at all means 302, while "status=" is refused.
// For a repeated name the first value counts.
QString CFixtureRequest::QueryItem(const QString& strName) const
{
    for (const auto& [strItemName, strValue] : ParseForm(m_strQuery.toLatin1())) {
        if (strItemName == strName)
            return strValue.isNull() ? QStringLiteral("") : strValue;
    }
    return {};
}

// An answer before it is written.
struct CFixtureServer::CReply
{
    // The defaults describe a successful HTML page, so the built-in pages fill in just the body.
    int m_nStatus = 200;
    QByteArray m_contentType = "text/html; charset=utf-8";
    QByteArray m_body;
    QList<std::pair<QByteArray, QByteArray>> m_headers;

    static CReply Error(int nStatus, const QString& strWhy)
    {
        CReply reply;
        reply.m_nStatus = nStatus;
        reply.m_body = ErrorPage(nStatus, strWhy);
        return reply;
    }
};

// One accepted connection: its socket and what has been read of the request on it. A plain
// QObject, so that the timers and signal connections of the connection end with it.
class CFixtureServer::CConnection final : public QObject
{
public:
    CConnection(QTcpSocket* pSocket, int nNumber, QObject* pParent)
        : QObject(pParent), m_pSocket(pSocket), m_nNumber(nNumber)
    {
        // The socket comes from QTcpServer as the server's child. Taking it over makes it end with
        // the connection, not later with the server.
        m_pSocket->setParent(this);
    }

    QTcpSocket* m_pSocket;
    const int m_nNumber;
    QByteArray m_buffer;
    // The bytes of m_buffer already searched for the end of the head.
    qsizetype m_nScanned = 0;
    // The head of the request whose body is being read.
    std::optional<CParsedHead> m_head;
    // An answer is on its way (a slow one): later requests wait their turn.
    bool m_bBusy = false;
    // The last answer is written; whatever else comes is thrown away.
    bool m_bClosing = false;
    // The sending side has been ended, so a later bytesWritten signal does not end it a second
    // time.
    bool m_bShutDown = false;
};

CFixtureServer::CFixtureServer(const QString& strRoot, QObject* pParent)
    : QObject(pParent), m_strRoot(strRoot), m_pServer(new QTcpServer(this))
{
    connect(m_pServer, &QTcpServer::newConnection, this, &CFixtureServer::OnNewConnection);
}

CFixtureServer::~CFixtureServer() = default;

bool CFixtureServer::Start()
{
    const QFileInfo root(m_strRoot);
    if (!root.isDir()) {
        m_strError = QStringLiteral("%1 is not a folder").arg(m_strRoot);
        return false;
    }
    // Resolved once, with links followed, because FileReply compares it with resolved file paths.
    // A root reached through a link would otherwise match none of them.
    m_strCanonicalRoot = root.canonicalFilePath();
    // Port 0 lets the system pick a free port, so several servers can run side by side. Port()
    // gives the real number once this has succeeded.
    if (!m_pServer->listen(QHostAddress(QHostAddress::LocalHost), 0)) {
        m_strError = m_pServer->errorString();
        return false;
    }
    m_strError.clear();
    return true;
}

quint16 CFixtureServer::Port() const
{
    return m_pServer->serverPort();
}

QString CFixtureServer::Origin(EHost eHost) const
{
    // Both names are meant for the same listener, but a browser treats them as different origins,
    // so one server can stand in for two sites.
    const QString strHost = eHost == EHost::Ip ? QStringLiteral("127.0.0.1") : QStringLiteral("localhost");
    return QStringLiteral("http://%1:%2").arg(strHost).arg(Port());
}

QUrl CFixtureServer::Url(const QString& strPath, EHost eHost) const
{
    QString strUrl = Origin(eHost);
    if (!strPath.startsWith(QLatin1Char('/')))
        strUrl += QLatin1Char('/');
    return QUrl(strUrl + strPath);
}

QList<CFixtureRequest> CFixtureServer::RequestsTo(const QString& strPath) const
{
    // Compares the decoded path without its query: a request for "/echo?a=1" is found under
    // "/echo". The results are copies in the order of arrival.
    QList<CFixtureRequest> found;
    for (const CFixtureRequest& request : m_requests) {
        if (request.m_strPath == strPath)
            found.append(request);
    }
    return found;
}

QString CFixtureServer::SiteFolder()
{
    return QStringLiteral(TWINORA_SITE_DIR);
}

void CFixtureServer::OnNewConnection()
{
    // One newConnection signal may stand for several waiting connections, so all of them are taken
    // here.
    while (QTcpSocket* pSocket = m_pServer->nextPendingConnection()) {
        auto* pConnection = new CConnection(pSocket, ++m_nConnections, this);
        connect(pSocket, &QTcpSocket::readyRead, pConnection,
                [this, pConnection] { OnReadyRead(*pConnection); });
        // Deleted later, not at once, because the signal comes from the socket that the connection
        // owns.
        connect(pSocket, &QTcpSocket::disconnected, pConnection, &QObject::deleteLater);
        // Bytes that came with the connection.
        if (pSocket->bytesAvailable() > 0)
            OnReadyRead(*pConnection);
    }
}

void CFixtureServer::OnReadyRead(CConnection& connection)
{
    // Read before the check of m_bClosing, so that what a closing client still sends is taken off
    // the socket and dropped.
    const QByteArray data = connection.m_pSocket->readAll();
    if (connection.m_bClosing)
        return;
    connection.m_buffer.append(data);
    // A client that sends on and on while a slow answer is pending is cut off rather than buffered
    // without end.
    if (connection.m_buffer.size() > kMaxHeaderBytes + kMaxBodyBytes) {
        connection.m_bClosing = true;
        connection.m_pSocket->abort();
        connection.deleteLater();
        return;
    }
    Process(connection);
}

void CFixtureServer::Process(CConnection& connection)
{
    // Handles requests that came in together one after another, so answers leave in the order of
    // the requests. Dispatch can set either flag, which ends the loop with the remaining bytes
    // still unread or already cleared.
    while (!connection.m_bBusy && !connection.m_bClosing) {
        QByteArray& buffer = connection.m_buffer;
        if (!connection.m_head) {
            // Empty lines before a request line are allowed (RFC 9112, 2.2).
            while (buffer.startsWith("\r\n")) {
                buffer.remove(0, 2);
                // The offset counted from the old start of the buffer and is no longer valid once
                // bytes are removed there.
                connection.m_nScanned = 0;
            }
            // Steps back three bytes because the end mark may be split between two reads. With 100
            // bytes searched and the last three being CR LF CR, the search starts at 97 and finds
            // the mark when the final LF arrives.
            const qsizetype nEnd = buffer.indexOf("\r\n\r\n", qMax<qsizetype>(0, connection.m_nScanned - 3));
            // The limit includes the closing blank line: a head of exactly kMaxHeaderBytes passes.
            // Without an end mark the buffered bytes are measured instead, so an endless head is
            // refused before it ends.
            if (nEnd < 0 ? buffer.size() > kMaxHeaderBytes : nEnd + 4 > kMaxHeaderBytes) {
                Fail(connection, 431, QStringLiteral("The head of the request is over 64 KiB."));
                return;
            }
            if (nEnd < 0) {
                connection.m_nScanned = buffer.size();
                return;
            }
            CParsedHead head = ParseHead(QByteArrayView(buffer).first(nEnd));
            buffer.remove(0, nEnd + 4);
            connection.m_nScanned = 0;
            if (head.m_nError != 0) {
                Fail(connection, head.m_nError, head.m_strError);
                return;
            }
            // Comes before the "100 Continue" below, so a client that asks first is refused
            // without sending its oversized body.
            if (head.m_nContentLength > kMaxBodyBytes) {
                Fail(connection, 413, QStringLiteral("The body of the request is over 64 MiB."));
                return;
            }
            // Skipped when the whole body has already arrived, since the client is then not
            // waiting. The flush sends the go-ahead now; the server sends nothing more until the
            // body is here.
            if (head.m_bExpectContinue && head.m_nContentLength > buffer.size()) {
                connection.m_pSocket->write("HTTP/1.1 100 Continue\r\n\r\n");
                connection.m_pSocket->flush();
            }
            connection.m_head = std::move(head);
        }
        const qsizetype nLength = connection.m_head->m_nContentLength;
        // The head stays in m_head, and the next readyRead comes back to this point. A length of 0
        // goes straight on.
        if (buffer.size() < nLength)
            return;
        // The request is moved out and its bytes leave the buffer before Dispatch is called. The
        // connection then already stands at the start of the next request, whatever Dispatch does
        // with it.
        CFixtureRequest request = std::move(connection.m_head->m_request);
        const bool bKeepAlive = connection.m_head->m_bKeepAlive;
        connection.m_head.reset();
        request.m_body = buffer.left(nLength);
        buffer.remove(0, nLength);
        request.m_nConnection = connection.m_nNumber;
        Dispatch(connection, std::move(request), bKeepAlive);
    }
}

void CFixtureServer::Dispatch(CConnection& connection, CFixtureRequest request, bool bKeepAlive)
{
    // Recorded before any answer is written, so a test that has seen the answer also finds the
    // request. Requests that get an error answer below are recorded too, but those refused in
    // Process do not get here.
    m_requests.append(request);
    Q_EMIT RequestReceived(request);

    const bool bHead = request.m_strMethod == u"HEAD";
    // Comes before the check of the method, so /echo also answers PUT, DELETE or any other token.
    if (request.m_strPath == u"/echo") {
        CReply reply;
        reply.m_body = EchoPage(request);
        Send(connection, reply, bHead, bKeepAlive);
        return;
    }
    if (request.m_strMethod != u"GET" && request.m_strMethod != u"HEAD" && request.m_strMethod != u"POST") {
        Send(connection, CReply::Error(501, QStringLiteral("This server knows GET, HEAD and POST.")), bHead,
             bKeepAlive);
        return;
    }
    if (request.m_strPath == u"/slow") {
        bool bOk = false;
        // A missing "ms" gives a null text, which does not convert, so bOk stays false and the
        // answer is 400.
        const int nDelayMs = request.QueryItem(QStringLiteral("ms")).toInt(&bOk);
        if (!bOk || nDelayMs < 0 || nDelayMs > kMaxDelayMs) {
            Send(connection, CReply::Error(400, QStringLiteral("/slow needs ms=0…%1.").arg(kMaxDelayMs)),
                 bHead, bKeepAlive);
            return;
        }
        // Holds Process back until the timer fires. Bytes that arrive meanwhile are still added to
        // the buffer by OnReadyRead.
        connection.m_bBusy = true;
        CReply reply;
        reply.m_body = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                                      "<link rel=\"icon\" href=\"data:,\"><title>Slow</title></head>\n"
                                      "<body><h1>Slow</h1><p id=\"delay\">%1</p>"
                                      "<p><a id=\"home\" href=\"/index.html\">Index</a></p></body></html>\n")
                           .arg(nDelayMs)
                           .toUtf8();
        CConnection* pConnection = &connection;
        // The connection is the timer's context: a client that gives up takes the timer with it.
        QTimer::singleShot(nDelayMs, pConnection, [this, pConnection, reply, bHead, bKeepAlive] {
            pConnection->m_bBusy = false;
            if (pConnection->m_bClosing)
                return;
            Send(*pConnection, reply, bHead, bKeepAlive);
            // Requests buffered during the delay cause no further readyRead, so they would be left
            // lying without this call.
            Process(*pConnection);
        });
        return;
    }
    if (request.m_strPath == u"/redirect") {
        Send(connection, RedirectReply(request), bHead, bKeepAlive);
        return;
    }
    Send(connection, FileReply(request), bHead, bKeepAlive);
}

CFixtureServer::CReply CFixtureServer::FileReply(const CFixtureRequest& request) const
{
    const auto error = [](int nStatus, const QString& strWhy) {
        CReply reply = CReply::Error(nStatus, strWhy);
        // HTTP asks that a 405 answer name the methods that are allowed.
        if (nStatus == 405)
            reply.m_headers.emplaceBack("Allow", "GET, HEAD");
        return reply;
    };
    if (request.m_strMethod == u"POST")
        return error(405, QStringLiteral("Files are read with GET or HEAD; POST to /echo."));

    // The decoded path, so that "%2e%2e" and "%2f" are seen for what they are. Empty segments
    // ("//etc") are dropped, so an absolute path stays inside the folder.
    const QString& strPath = request.m_strPath;
    if (strPath.contains(QChar(u'\0')) || strPath.contains(QLatin1Char('\\')))
        return error(400, QStringLiteral("The path holds a NUL or a backslash."));
    QStringList segments;
    for (const QString& strSegment : strPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Checked after decoding, so "/a/%2e%2e/b" is refused just like "/a/../b".
        if (strSegment == u".." || strSegment == u".")
            return error(400, QStringLiteral("The path holds a dot segment."));
        segments.append(strSegment);
    }
    QFileInfo file(m_strCanonicalRoot + QLatin1Char('/') + segments.join(QLatin1Char('/')));
    if (file.isDir())
        file.setFile(QDir(file.filePath()).filePath(QStringLiteral("index.html")));
    // A symbolic link that leads out of the folder is as missing as a file that is not there.
    const QString strCanonical = file.canonicalFilePath();
    // The canonical path is empty for a file that does not exist. The slash after the root
    // matters: without it, a root "/srv/site" would also let "/srv/site-old/x" pass.
    if (!file.isFile() || !strCanonical.startsWith(m_strCanonicalRoot + QLatin1Char('/')))
        return error(404, QStringLiteral("No such file: %1").arg(strPath));
    // Opens the resolved path that was just checked, so the type below also follows the name of a
    // link's target, not that of the link.
    QFile source(strCanonical);
    if (!source.open(QIODevice::ReadOnly))
        return error(404, QStringLiteral("Cannot read %1").arg(strPath));
    CReply reply;
    reply.m_contentType = ContentType(strCanonical);
    reply.m_body = source.readAll();
    return reply;
}

CFixtureServer::CReply CFixtureServer::RedirectReply(const CFixtureRequest& request) const
{
    const QString strTo = request.QueryItem(QStringLiteral("to"));
    const QString strStatus = request.QueryItem(QStringLiteral("status"));
    // A status that is not a number converts to 0 and is refused by the list below.
    const int nStatus = strStatus.isNull() ? 302 : strStatus.toInt();
    // Only to this server, so that a browser test never leaves the loopback interface.
    const bool bLocalPath = strTo.startsWith(QLatin1Char('/')) && !strTo.startsWith(QStringLiteral("//")) &&
                            !strTo.startsWith(QStringLiteral("/\\"));
    // The slash after the origin closes off the port: without it, port 80 would also match an
    // address on port 8080.
    const bool bThisServer = strTo.startsWith(Origin(EHost::Ip) + QLatin1Char('/')) ||
                             strTo.startsWith(Origin(EHost::Localhost) + QLatin1Char('/'));
    if (!bLocalPath && !bThisServer)
        return CReply::Error(400, QStringLiteral("/redirect needs to=/path, or a URL of this server."));
    if (nStatus != 301 && nStatus != 302 && nStatus != 303 && nStatus != 307 && nStatus != 308)
        return CReply::Error(400, QStringLiteral("/redirect knows status 301, 302, 303, 307, 308."));

    const QByteArray location = QUrl(strTo).toEncoded();
    CReply reply;
    reply.m_nStatus = nStatus;
    reply.m_body =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<title>Moved</title></head>\n<body><p><a href=\"%1\">%1</a></p></body></html>\n")
            .arg(QString::fromLatin1(location).toHtmlEscaped())
            .toUtf8();
    reply.m_headers.emplaceBack("Location", location);
    return reply;
}

// Writes head and body without waiting for them to leave. For HEAD the Content-Length still gives
// the size of the body that GET would get, and the body itself is left out.
void CFixtureServer::Send(CConnection& connection, const CReply& reply, bool bHead, bool bKeepAlive)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.m_nStatus) + ' ' +
                      ReasonPhrase(reply.m_nStatus) + "\r\nContent-Type: " + reply.m_contentType +
                      "\r\nContent-Length: " + QByteArray::number(reply.m_body.size()) +
                      // Every visit of a page reaches the server, so tests see every request.
                      "\r\nCache-Control: no-store\r\nConnection: " + (bKeepAlive ? "keep-alive" : "close") +
                      "\r\n";
    for (const auto& [name, value] : reply.m_headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    QTcpSocket* pSocket = connection.m_pSocket;
    pSocket->write(head);
    if (!bHead)
        pSocket->write(reply.m_body);
    pSocket->flush();
    if (!bKeepAlive)
        CloseAfterReply(connection);
}

void CFixtureServer::Fail(CConnection& connection, int nStatus, const QString& strWhy)
{
    // Closes in every case, because after a bad head or an unread body it is not known where the
    // next request begins.
    Send(connection, CReply::Error(nStatus, strWhy), false, false);
}

void CFixtureServer::CloseAfterReply(CConnection& connection)
{
    // Stops the loop in Process and makes OnReadyRead drop further input. Clearing the buffer also
    // discards requests that were already waiting behind this one.
    connection.m_bClosing = true;
    connection.m_buffer.clear();
    connection.m_head.reset();
    // Closing with unread bytes from the client would reset the connection, and the client could
    // lose the answer before reading it. So: end the sending side once the answer is out, read
    // and drop what the client still sends until it closes, and cut it off after kLingerMs.
    CConnection* pConnection = &connection;
    const auto shutDown = [pConnection] {
        QTcpSocket* pSocket = pConnection->m_pSocket;
        // Runs once directly and again after each write, and does nothing while Qt still holds
        // unsent bytes, so the answer is not cut short.
        if (pConnection->m_bShutDown || pSocket->bytesToWrite() > 0)
            return;
        pConnection->m_bShutDown = true;
        // QTcpSocket has no call to end just the sending side, so the system's own is used on its
        // descriptor. The descriptor is -1 when the socket is already closed. Reading goes on
        // after SHUT_WR.
        const qintptr nDescriptor = pSocket->socketDescriptor();
        if (nDescriptor >= 0)
            ::shutdown(static_cast<int>(nDescriptor), SHUT_WR);
    };
    connect(connection.m_pSocket, &QTcpSocket::bytesWritten, pConnection, shutDown);
    // Called once by hand because the flush in Send may have written everything already, and then
    // no bytesWritten signal would follow.
    shutDown();
    // The connection is the timer's context, so a client that closes earlier takes the timer with
    // it and pConnection is not used after its end.
    QTimer::singleShot(kLingerMs, pConnection, [pConnection] {
        pConnection->m_pSocket->abort();
        pConnection->deleteLater();
    });
}

} // namespace Twinora::Test
