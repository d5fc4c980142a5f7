/*
 * Tests the browser host with real processes: clients connect to its local socket, send JSON
 * commands that each end in a NUL, and check the replies and events that come back. The test
 * functions rely on running in declared order. Those up to theHostEndsWithTheBrowser share the
 * host that initTestCase starts; that one destroys it, and the later ones start hosts of their own
 * or need none to be running. Waiting turns the event loop, which is what fills the clients'
 * message lists, and facts about processes are read from /proc.
 */
#include "browser/host/CBrowserHostLauncher.h"
#include "browser/host/CHostPaths.h"
#include "browser/host/CNulFramer.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Twinora::BrowserHost;

namespace {

// Upper limits in milliseconds, the first for starting or ending a process, the second for an
// answer. The waits return as soon as their condition holds.
constexpr int kStartMs = 30000;
constexpr int kReplyMs = 15000;

// Takes the state letter from the process's stat file; a file that cannot be opened means that the
// process is gone.
bool IsAlive(qint64 nPid)
{
    // A zombie has ended; only its parent has not yet noticed.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(nPid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The name in parentheses may itself hold spaces and brackets, so the last ')' is the one to
    // count from: in "12 (a b) S 1" it is at index 7 and the state letter at index 9.
    const qsizetype nAfterName = text.lastIndexOf(')');
    return nAfterName > 0 && text.size() > nAfterName + 2 && text.at(nAfterName + 2) != 'Z';
}

// Finds the direct children by reading the parent id of each process in /proc; zombies are left
// out.
QList<qint64> ChildrenOf(qint64 nPid)
{
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& strEntry : entries) {
        bool bNumber = false;
        const qint64 nChild = strEntry.toLongLong(&bNumber);
        // /proc also has folders that are no process, such as "sys".
        if (!bNumber)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(nChild));
        // The process may have ended since the folder was listed.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // What follows the last ')' and its space begins with the state and the parent id, so "S 1
        // ..." gives "S" as field 0 and the parent, 1, as field 1.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == nPid && IsAlive(nChild))
            children.append(nChild);
    }
    return children;
}

// Lists the process itself and then its descendants, level by level. The list grows while the loop
// walks it, so the loop goes by index and asks for the size each time; iterators would not survive
// the appending.
QList<qint64> TreeOf(qint64 nPid)
{
    QList<qint64> tree{nPid};
    for (qsizetype i = 0; i < tree.size(); ++i)
        tree += ChildrenOf(tree.at(i));
    return tree;
}

// Ends a process by its id, and the browser under it, however the test went.
class CProcessGuard final
{
public:
    explicit CProcessGuard(qint64 nPid = 0) : m_nPid(nPid) {}
    ~CProcessGuard() { End(); }
    CProcessGuard(const CProcessGuard&) = delete;
    CProcessGuard& operator=(const CProcessGuard&) = delete;

    void Watch(qint64 nPid) { m_nPid = nPid; }
    void End()
    {
        // Zero means that nothing is watched. It must not get as far as kill(), where zero and
        // negative ids address whole process groups.
        if (m_nPid <= 0)
            return;
        // Taken before the signal: once the parent has ended, its children are given another
        // parent and can no longer be found through it.
        const QList<qint64> tree = TreeOf(m_nPid);
        ::kill(static_cast<pid_t>(m_nPid), SIGTERM);
        // SIGTERM leaves the process time to clean up; it is killed only if it is still there
        // after 10 seconds.
        if (!QTest::qWaitFor([&] { return !IsAlive(m_nPid); }, 10000))
            ::kill(static_cast<pid_t>(m_nPid), SIGKILL);
        // The descendants get no signal at first, as they should end along with their parent; each
        // one still alive after 5 more seconds is killed.
        for (const qint64 nPid : tree) {
            if (nPid != m_nPid && !QTest::qWaitFor([&] { return !IsAlive(nPid); }, 5000))
                ::kill(static_cast<pid_t>(nPid), SIGKILL);
        }
        // Forgotten, so that a second call or the destructor does not signal an id that may by
        // then belong to another process.
        m_nPid = 0;
    }

private:
    qint64 m_nPid = 0;
};

// twinora-browser as a child of the test.
class CHost final
{
public:
    // The default arguments make it a server without a window. Only a process that did start is
    // watched; otherwise the guard keeps its 0 and ends nothing.
    explicit CHost(const QStringList& arguments = {QStringLiteral("--serve"), QStringLiteral("--headless")})
    {
        // The host's output goes straight to the test's own, so it shows in the log and no pipe
        // can fill up unread.
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral(TWINORA_BROWSER_HOST), arguments);
        if (m_process.waitForStarted(kStartMs))
            m_guard.Watch(m_process.processId());
    }
    qint64 Pid() const { return m_process.processId(); }
    // The browser, the host's one child.
    qint64 BrowserPid() const
    {
        // No child, or more than one, gives 0, so callers check for a value above 0 before they
        // use it.
        const QList<qint64> children = ChildrenOf(Pid());
        return children.size() == 1 ? children.first() : 0;
    }
    bool WaitForEnd(int nMs = kStartMs)
    {
        // QProcess learns of the end through the event loop, which qWaitFor keeps turning.
        return QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, nMs);
    }
    int ExitCode() const
    {
        // A process ended by a signal gives -1, which keeps it apart from the codes 0, 1 and 2
        // that the tests expect.
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // Ends it as a user would (SIGTERM), and its browser.
    void End()
    {
        // The guard ends the processes by id; the wait after it lets QProcess notice, so that
        // ExitCode can be read next.
        m_guard.End();
        WaitForEnd();
    }

private:
    // Declared before the guard and so destroyed after it: the guard ends the host and its browser
    // first, where QProcess's own destructor would kill the host alone.
    QProcess m_process;
    CProcessGuard m_guard;
};

// A program's connection to the host.
class CClient final
{
public:
    // A read may bring part of a message or several at once, so the data goes through the framer,
    // and what it returns is kept in order of arrival. Anything that is not a JSON object is kept
    // as an empty one, and so still counts in the size of Received().
    CClient()
    {
        QObject::connect(&m_socket, &QLocalSocket::readyRead, &m_socket, [this] {
            const QByteArray data = m_socket.readAll();
            for (const QByteArray& message : m_framer.Append(data.constData(), data.size()))
                m_received.append(QJsonDocument::fromJson(message).object());
        });
    }

    // Connects, retrying while the host is still starting.
    bool Connect(int nMs = kStartMs)
    {
        return QTest::qWaitFor(
            [this] {
                if (m_socket.state() == QLocalSocket::ConnectedState)
                    return true;
                // Drops what is left of the last attempt, as a new connection can only be made
                // from the unconnected state.
                m_socket.abort();
                m_socket.connectToServer(CHostPaths::SocketPath());
                // Each attempt waits 100 ms at most; qWaitFor then calls this again until nMs is
                // used up.
                return m_socket.waitForConnected(100);
            },
            nMs);
    }
    bool IsConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }
    void Close() { m_socket.disconnectFromServer(); }

    void SendRaw(const QByteArray& message)
    {
        m_socket.write(message);
        // Sends the literal's terminating NUL, which ends the message. The length is needed:
        // without it, write() would stop at the NUL and send nothing.
        m_socket.write("", 1);
        m_socket.flush();
    }
    void Send(int nId, const QString& strMethod, const QJsonObject& params = {},
              const QString& strSession = {})
    {
        // Parameters and session are left out of the command when empty, so a command without a
        // session is addressed to the browser as a whole.
        QJsonObject command{{QStringLiteral("id"), nId}, {QStringLiteral("method"), strMethod}};
        if (!params.isEmpty())
            command.insert(QStringLiteral("params"), params);
        if (!strSession.isEmpty())
            command.insert(QStringLiteral("sessionId"), strSession);
        SendRaw(QJsonDocument(command).toJson(QJsonDocument::Compact));
    }

    // The first message received that matches, waiting for it; an empty object when none came.
    QJsonObject WaitFor(const std::function<bool(const QJsonObject&)>& matches, int nMs = kReplyMs)
    {
        QJsonObject found;
        const bool bFound = QTest::qWaitFor(
            [&] {
                // Goes through everything kept so far at each turn, so a message that came before
                // the call matches too, and can match again later. A test that needs a new event
                // calls Forget first.
                for (const QJsonObject& message : std::as_const(m_received)) {
                    if (matches(message)) {
                        found = message;
                        return true;
                    }
                }
                return false;
            },
            nMs);
        return bFound ? found : QJsonObject();
    }
    QJsonObject Reply(int nId, int nMs = kReplyMs)
    {
        return WaitFor(
            [nId](const QJsonObject& m) {
                // Events have no id, and toInt() gives 0 for a missing value, so without the first
                // check an event would pass for the reply to id 0.
                return m.contains(QLatin1StringView("id")) && m.value(u"id").toInt() == nId;
            },
            nMs);
    }
    // Sends a command and waits for its result (empty on error or timeout).
    QJsonObject Call(int nId, const QString& strMethod, const QJsonObject& params = {},
                     const QString& strSession = {})
    {
        Send(nId, strMethod, params, strSession);
        return Reply(nId).value(u"result").toObject();
    }
    // Looks only at what has been read so far and does not wait. A false result tells something
    // only once a later message is known to have come.
    bool HasReceived(const std::function<bool(const QJsonObject&)>& matches) const
    {
        return std::any_of(m_received.cbegin(), m_received.cend(), matches);
    }
    QList<QJsonObject> Received() const { return m_received; }
    void Forget() { m_received.clear(); }
    QLocalSocket& Socket() { return m_socket; }

private:
    QLocalSocket m_socket;
    CNulFramer m_framer{qsizetype(256) * 1024 * 1024};
    QList<QJsonObject> m_received;
};

// Makes a condition for WaitFor and HasReceived. The id is captured by value, so the condition
// does not depend on the caller's string.
auto TargetCreated(const QString& strTarget)
{
    return [strTarget](const QJsonObject& m) {
        return m.value(u"method").toString() == QLatin1StringView("Target.targetCreated") &&
               m.value(u"params").toObject().value(u"targetInfo").toObject().value(u"targetId").toString() ==
                   strTarget;
    };
}

// Returns the id of the new page's target. It is empty if the command failed or timed out, since a
// missing value stays empty at each step of the chain.
QString CreatePage(CClient& client, int nId)
{
    return client
        .Call(nId, QStringLiteral("Target.createTarget"),
              {{QStringLiteral("url"), QStringLiteral("about:blank")}})
        .value(u"targetId")
        .toString();
}

// Returns the session id, or an empty string on failure. With "flatten", the session's messages
// travel over this same connection and are told apart by their sessionId, which is what Send's
// last parameter fills in.
QString AttachTo(CClient& client, int nId, const QString& strTarget)
{
    return client
        .Call(nId, QStringLiteral("Target.attachToTarget"),
              {{QStringLiteral("targetId"), strTarget}, {QStringLiteral("flatten"), true}})
        .value(u"sessionId")
        .toString();
}

// Gives type and permission bits together. lstat does not follow a symbolic link, so a link in
// place of a folder or socket fails the type check; so does a missing entry, which gives 0.
mode_t ModeOf(const QString& strPath)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(strPath).constData(), &info) != 0)
        return 0;
    return info.st_mode;
}

} // namespace

class CBrowserHostTest : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests up to theHostEndsWithTheBrowser, which resets it; from then on the
    // socket path is free for hosts started by the tests themselves.
    std::unique_ptr<CHost> m_pHost;

private Q_SLOTS:
    // Qt Test runs this first, and runs no test function if it fails.
    void initTestCase()
    {
        QElapsedTimer clock;
        clock.start();
        m_pHost = std::make_unique<CHost>();
        CClient client;
        QVERIFY(client.Connect());
        const qint64 nConnected = clock.elapsed();
        // A connection shows only that the host listens; the version in the reply shows that
        // commands are answered too.
        QVERIFY(!client.Call(1, QStringLiteral("Browser.getVersion")).value(u"product").toString().isEmpty());
        qInfo("The host took %lld ms to accept a connection and %lld ms to answer a first command",
              nConnected, clock.elapsed());
    }

    void foldersAndSocketArePrivate()
    {
        const mode_t folder = ModeOf(CHostPaths::RuntimeFolder());
        QVERIFY(S_ISDIR(folder));
        // The mask keeps the set-id and sticky bits as well, so the mode must be 0700 exactly. The
        // socket below need only shut out group and others: 0600 & 077 is 0, while 0660 & 077 is
        // 060.
        QCOMPARE(folder & 07777, mode_t(0700));
        const mode_t socket = ModeOf(CHostPaths::SocketPath());
        QVERIFY(S_ISSOCK(socket));
        QCOMPARE(socket & 077, mode_t(0));
        const mode_t profile = ModeOf(CHostPaths::ProfileFolder());
        QVERIFY(S_ISDIR(profile));
        QCOMPARE(profile & 07777, mode_t(0700));
    }

    // Looks for a debugging port in three places: the browser's command line, the port file in its
    // profile, and the kernel's tables of TCP sockets.
    void noTcpPortIsOpened()
    {
        const qint64 nBrowser = m_pHost->BrowserPid();
        QVERIFY(nBrowser > 0);
        // The arguments in cmdline are separated by NULs, and the QByteArray keeps them all, so
        // the searches below cover the whole line.
        const QByteArray commandLine = [&] {
            QFile file(QStringLiteral("/proc/%1/cmdline").arg(nBrowser));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY(commandLine.contains("--remote-debugging-pipe"));
        QVERIFY(!commandLine.contains("--remote-debugging-port"));
        // Chromium writes this file when it opens a debugging port.
        QVERIFY(!QFile::exists(CHostPaths::ProfileFolder() + QStringLiteral("/DevToolsActivePort")));

        // No socket of the browser's processes is a listening TCP socket.
        QSet<QByteArray> socketInodes;
        for (const qint64 nPid : TreeOf(nBrowser)) {
            const QString strFds = QStringLiteral("/proc/%1/fd").arg(nPid);
            // A descriptor of a socket is a link to a name that is no real path; QDir::System is
            // what makes the listing include such dangling links.
            const QStringList fds = QDir(strFds).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
            for (const QString& strFd : fds) {
                char link[256] = {};
                // readlink adds no NUL and returns -1 on failure, for instance when the descriptor
                // has been closed meanwhile; the target is then empty and is passed over.
                const ssize_t nLength = ::readlink(
                    QFile::encodeName(strFds + QLatin1Char('/') + strFd).constData(), link, sizeof link - 1);
                const QByteArray target(link, nLength > 0 ? nLength : 0);
                // "socket:[4711]" becomes "4711": mid(8) drops "socket:[" and chopped(1) the
                // closing bracket.
                if (target.startsWith("socket:[") && target.endsWith(']'))
                    socketInodes.insert(target.mid(8).chopped(1));
            }
        }
        QVERIFY(!socketInodes.isEmpty()); // the count proves the scan sees the browser's sockets
        for (const char* szTable : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            QFile table{QString::fromLatin1(szTable)};
            // A system without IPv6 has no tcp6 table.
            if (!table.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> lines = table.readAll().split('\n');
            // The first line holds the column headings.
            for (const QByteArray& line : lines.mid(1)) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                // Once simplified, a line has the state as field 3, where 0A means listening, and
                // the inode as field 9, in the same decimal form as in the links above.
                if (fields.size() > 9 && fields.at(3) == "0A")
                    QVERIFY2(!socketInodes.contains(fields.at(9)), line.constData());
            }
        }
    }

    // Both clients have the same ids under way at once but use different methods, so a reply that
    // went to the wrong one shows by its content.
    void clientsWithTheSameIdsGetTheirOwnReplies()
    {
        CClient a;
        CClient b;
        QVERIFY(a.Connect());
        QVERIFY(b.Connect());
        for (int nId = 1; nId <= 5; ++nId) {
            a.Send(nId, QStringLiteral("Browser.getVersion"));
            b.Send(nId, QStringLiteral("Target.getTargets"));
        }
        for (int nId = 1; nId <= 5; ++nId) {
            QVERIFY(a.Reply(nId).value(u"result").toObject().contains(u"product"));
            QVERIFY(b.Reply(nId).value(u"result").toObject().contains(u"targetInfos"));
        }
        // Exactly one reply each, and none of the other's.
        QTRY_COMPARE(a.Received().size(), 5);
        QTRY_COMPARE(b.Received().size(), 5);
    }

    // The session id is passed to the second client by the test, so knowing an id must not be
    // enough to use it.
    void sessionsBelongToTheirClient()
    {
        CClient a;
        CClient b;
        QVERIFY(a.Connect());
        QVERIFY(b.Connect());
        const QString strTarget = CreatePage(a, 1);
        QVERIFY(!strTarget.isEmpty());
        const QString strSession = AttachTo(a, 2, strTarget);
        QVERIFY(!strSession.isEmpty());

        // Enabling Runtime makes the browser report the contexts that already exist, which gives
        // the session an event to deliver to its owner.
        a.Send(3, QStringLiteral("Runtime.enable"), {}, strSession);
        QVERIFY(!a.WaitFor([&](const QJsonObject& m) {
                      return m.value(u"method").toString() ==
                                 QLatin1StringView("Runtime.executionContextCreated") &&
                             m.value(u"sessionId").toString() == strSession;
                  }).isEmpty());

        // B cannot use A's session; A's session is none the worse.
        b.Send(1, QStringLiteral("Runtime.evaluate"), {{QStringLiteral("expression"), QStringLiteral("1")}},
               strSession);
        const QJsonObject refused = b.Reply(1);
        // The same code as for a session that does not exist at all, which
        // malformedInputIsSurvived tries.
        QCOMPARE(refused.value(u"error").toObject().value(u"code").toInt(), -32001);
        QCOMPARE(refused.value(u"error").toObject().value(u"message").toString(),
                 QStringLiteral("Session with given id not found"));
        const QJsonObject evaluated =
            a.Call(4, QStringLiteral("Runtime.evaluate"),
                   {{QStringLiteral("expression"), QStringLiteral("6*7")}}, strSession);
        QCOMPARE(evaluated.value(u"result").toObject().value(u"value").toInt(), 42);

        // Nothing of A's session ever reached B.
        QVERIFY(!b.HasReceived(
            [&](const QJsonObject& m) { return m.value(u"sessionId").toString() == strSession; }));
        // The one message is the refusal, so no event strayed to B either.
        QCOMPARE(b.Received().size(), 1);
        a.Call(5, QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), strTarget}});
    }

    void targetEventsReachEveryClientThatAsked()
    {
        CClient a;
        CClient b;
        CClient quiet;
        QVERIFY(a.Connect());
        QVERIFY(b.Connect());
        QVERIFY(quiet.Connect());
        // No command has the id 0, and a limit of 0 ms looks once without waiting.
        QVERIFY(a.Reply(0, 0).isEmpty());
        a.Call(1, QStringLiteral("Target.setDiscoverTargets"), {{QStringLiteral("discover"), true}});
        b.Call(1, QStringLiteral("Target.setDiscoverTargets"), {{QStringLiteral("discover"), true}});
        QVERIFY(!quiet.Call(1, QStringLiteral("Browser.getVersion")).isEmpty());

        const QString strTarget = CreatePage(b, 2);
        QVERIFY(!strTarget.isEmpty());
        QVERIFY(!a.WaitFor(TargetCreated(strTarget)).isEmpty());
        QVERIFY(!b.WaitFor(TargetCreated(strTarget)).isEmpty());

        // A switching discovery off does not switch it off for B.
        a.Call(3, QStringLiteral("Target.setDiscoverTargets"), {{QStringLiteral("discover"), false}});
        const QString strSecond = CreatePage(a, 4);
        QVERIFY(!b.WaitFor(TargetCreated(strSecond)).isEmpty());
        // Looked at only after B has the event for this target; any earlier, finding nothing would
        // prove little.
        QVERIFY(!a.HasReceived(TargetCreated(strSecond)));

        // The one that never asked saw none of it (its round trip comes after the events).
        QVERIFY(!quiet.Call(2, QStringLiteral("Browser.getVersion")).isEmpty());
        // The two are the replies to its own version commands, which leaves no room for an event.
        QCOMPARE(quiet.Received().size(), 2);
        for (const QString& strId : {strTarget, strSecond})
            b.Call(10, QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), strId}});
    }

    void aLeavingClientsSessionsAreDetached()
    {
        CClient leaving;
        CClient staying;
        QVERIFY(leaving.Connect());
        QVERIFY(staying.Connect());
        const QString strTarget = CreatePage(leaving, 1);
        QVERIFY(!AttachTo(leaving, 2, strTarget).isEmpty());
        staying.Call(1, QStringLiteral("Target.setDiscoverTargets"), {{QStringLiteral("discover"), true}});
        // Makes a condition on the target's attached state. It goes by the target info and not by
        // one event name, so a creation and a later change both match. A destroyed target is ruled
        // out, since that is not the same as a detached one. bAttached is copied because it is
        // gone once the outer lambda returns.
        const auto attached = [&](bool bAttached) {
            return [&strTarget, bAttached](const QJsonObject& m) {
                const QJsonObject info = m.value(u"params").toObject().value(u"targetInfo").toObject();
                return info.value(u"targetId").toString() == strTarget &&
                       info.value(u"attached").toBool() == bAttached &&
                       m.value(u"method").toString() != QLatin1StringView("Target.targetDestroyed");
            };
        };
        QVERIFY(!staying.WaitFor(attached(true)).isEmpty());

        // Without this, an event from before the client left could satisfy the next wait.
        staying.Forget();
        leaving.Close();
        QVERIFY(!staying.WaitFor(attached(false)).isEmpty());

        // The one that stays goes on as before, and can take the target over.
        QVERIFY(!AttachTo(staying, 2, strTarget).isEmpty());
        QVERIFY(!staying.Call(3, QStringLiteral("Browser.getVersion")).isEmpty());
        staying.Call(4, QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), strTarget}});
    }

    void malformedInputIsSurvived()
    {
        CClient rude;
        CClient other;
        QVERIFY(rude.Connect());
        QVERIFY(other.Connect());
        // None of these may end the connection. Only the last two carry a numeric id in a
        // well-formed command, and those two must get an error reply.
        const QList<QByteArray> junk{
            "hello",
            "",
            "[1,2,3]",
            "\"text\"",
            "{\"id\":1,\"method\":\"\xff\xfe\"}",
            QByteArray(200000, '['),
            "{\"method\":\"Browser.getVersion\"}",
            "{\"id\":\"2\",\"method\":\"Browser.getVersion\"}",
            "{\"id\":3,\"method\":\"Browser.getVersion\",\"sessionId\":\"nobody's\"}",
            "{\"id\":4,\"method\":\"No.suchMethod\"}"};
        for (const QByteArray& message : junk)
            rude.SendRaw(message);
        QCOMPARE(rude.Reply(3).value(u"error").toObject().value(u"code").toInt(), -32001);
        QVERIFY(rude.Reply(4).contains(u"error"));
        QVERIFY(!rude.Call(5, QStringLiteral("Browser.getVersion")).isEmpty());
        // The replies to 3, 4 and 5; the first eight entries were dropped without an answer.
        QCOMPARE(rude.Received().size(), 3);

        // A message past the limit ends that connection alone.
        rude.Socket().write(QByteArray(qsizetype(64) * 1024 * 1024 + 16, 'x'));
        QTRY_VERIFY_WITH_TIMEOUT(!rude.IsConnected(), kReplyMs);
        QVERIFY(!other.Call(1, QStringLiteral("Browser.getVersion")).isEmpty());
    }

    // The host keeps for each client a largest reply and a few megabytes behind it: a reply of
    // tens of megabytes reaches a client that reads, and one that stops reading is cut off,
    // rather than let its replies pile up in the host, while the others go on.
    void aClientThatDoesNotReadIsCutOff()
    {
        // returnByValue has the string itself sent in the reply, so the length of the string sets
        // the size of the reply.
        const auto evaluate = [](const QString& strExpression) {
            return QJsonObject{{QStringLiteral("expression"), strExpression},
                               {QStringLiteral("returnByValue"), true}};
        };
        CClient reader;
        QVERIFY(reader.Connect());
        const QString strTarget = CreatePage(reader, 1);
        const QString strSession = AttachTo(reader, 2, strTarget);
        QVERIFY(!strSession.isEmpty());
        // 41943040 characters, sent as a single reply.
        constexpr int kLarge = 40 << 20;
        const QJsonObject large =
            reader.Call(3, QStringLiteral("Runtime.evaluate"),
                        evaluate(QStringLiteral("'x'.repeat(%1)").arg(kLarge)), strSession);
        QCOMPARE(large.value(u"result").toObject().value(u"value").toString().size(), kLarge);
        QVERIFY(reader.IsConnected());
        reader.Forget();

        CClient stuck;
        QVERIFY(stuck.Connect());
        const QString strStuckTarget = CreatePage(stuck, 1);
        const QString strStuckSession = AttachTo(stuck, 2, strStuckTarget);
        QVERIFY(!strStuckSession.isEmpty());
        // From here on it takes nothing from its socket.
        QObject::disconnect(&stuck.Socket(), &QLocalSocket::readyRead, nullptr, nullptr);
        // With nobody reading, QLocalSocket now takes in next to nothing. The replies stay in the
        // kernel's buffer, and once that is full the host can write no more and has to hold the
        // rest itself.
        stuck.Socket().setReadBufferSize(1);
        // 24 replies of 4 MB: more than a largest message and 8 MB.
        for (int nId = 10; nId < 34; ++nId)
            stuck.Send(nId, QStringLiteral("Runtime.evaluate"),
                       evaluate(QStringLiteral("'y'.repeat(4 << 20)")), strStuckSession);
        // The kernel is asked directly, because a QLocalSocket whose read buffer is full stops
        // reading and so may not notice that the other end has closed.
        const int nFile = static_cast<int>(stuck.Socket().socketDescriptor());
        QVERIFY(nFile >= 0);
        const auto cutOff = [nFile] {
            // A poll that does not wait. Either flag tells that the host has closed its end, even
            // while earlier data is still unread.
            pollfd entry{nFile, POLLRDHUP, 0};
            return ::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLRDHUP | POLLHUP)) != 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(cutOff(), 60000);

        // The client that did read is still served, and it closes both pages, as the other can no
        // longer do so.
        QVERIFY(!reader.Call(4, QStringLiteral("Browser.getVersion")).isEmpty());
        reader.Call(5, QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), strTarget}});
        reader.Call(6, QStringLiteral("Target.closeTarget"), {{QStringLiteral("targetId"), strStuckTarget}});
    }

    // Started with the same arguments as the running host, it must leave with code 0 and not
    // disturb that one. The limit of 1000 ms is short because the first host has to be listening
    // already.
    void aSecondHostEndsAtOnce()
    {
        CHost second;
        QVERIFY(second.WaitForEnd());
        QCOMPARE(second.ExitCode(), 0);
        CClient client;
        QVERIFY(client.Connect(1000));
        QVERIFY(!client.Call(1, QStringLiteral("Browser.getVersion")).isEmpty());
    }

    void byHandOpensAWindowInTheRunningHost()
    {
        CClient watcher;
        QVERIFY(watcher.Connect());
        watcher.Call(1, QStringLiteral("Target.setDiscoverTargets"), {{QStringLiteral("discover"), true}});
        // Turning discovery on reports the targets that already exist; if they were kept, one of
        // those pages could pass for the new window.
        watcher.Forget();
        CHost byHand({QStringLiteral("--headless")});
        // This process ends by itself. The event is awaited on a connection to the shared host,
        // which shows that the window opened there.
        QVERIFY(byHand.WaitForEnd());
        QCOMPARE(byHand.ExitCode(), 0);
        const QJsonObject created = watcher.WaitFor([](const QJsonObject& m) {
            return m.value(u"method").toString() == QLatin1StringView("Target.targetCreated") &&
                   m.value(u"params").toObject().value(u"targetInfo").toObject().value(u"type").toString() ==
                       QLatin1StringView("page");
        });
        QVERIFY(!created.isEmpty());
        // The start page that comes with the suite, beside the host's bin/ folder.
        QVERIFY(created.value(u"params")
                    .toObject()
                    .value(u"targetInfo")
                    .toObject()
                    .value(u"url")
                    .toString()
                    .endsWith(QLatin1StringView("/share/twinora/start.html")));
    }

    // "twinora-browser ADDRESS" opens a window on that address in the running host; anything
    // else is refused before the browser sees it.
    void byHandOpensTheGivenAddress()
    {
        CClient watcher;
        QVERIFY(watcher.Connect());
        watcher.Call(1, QStringLiteral("Target.setDiscoverTargets"), {{QStringLiteral("discover"), true}});
        watcher.Forget();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile page(dir.filePath(QStringLiteral("help.html")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<title>help</title>");
        page.close();
        // Encoded in full, as it is compared with the address that the browser reports, where a
        // space, for one, is written %20.
        const QString strPage = QUrl::fromLocalFile(page.fileName()).toString(QUrl::FullyEncoded);
        CHost byHand({QStringLiteral("--headless"), strPage});
        QVERIFY(byHand.WaitForEnd());
        QCOMPARE(byHand.ExitCode(), 0);
        const QJsonObject created = watcher.WaitFor([&strPage](const QJsonObject& m) {
            return m.value(u"method").toString() == QLatin1StringView("Target.targetCreated") &&
                   m.value(u"params").toObject().value(u"targetInfo").toObject().value(u"url").toString() ==
                       strPage;
        });
        QVERIFY(!created.isEmpty());

        // A script, a file that does not exist, and an address given along with --serve, which is
        // refused even though the page itself is fine. Code 2 differs from the 1 that a refused
        // runtime folder gives.
        for (const QStringList& arguments : {QStringList{QStringLiteral("javascript:alert(1)")},
                                             QStringList{QStringLiteral("/no/such/page.html")},
                                             QStringList{QStringLiteral("--serve"), strPage}}) {
            CHost refused(arguments);
            QVERIFY(refused.WaitForEnd());
            QCOMPARE(refused.ExitCode(), 2);
        }
    }

    void theHostEndsWithTheBrowser()
    {
        CClient a;
        CClient b;
        QVERIFY(a.Connect());
        QVERIFY(b.Connect());
        QVERIFY(!a.Call(1, QStringLiteral("Browser.getVersion")).isEmpty());
        // Looked up first, as it is found through the running host.
        const qint64 nBrowser = m_pHost->BrowserPid();
        QVERIFY(nBrowser > 0);
        // SIGKILL leaves the browser no chance to announce its end, so the host has to notice the
        // loss itself, drop its clients and remove its socket.
        QCOMPARE(::kill(static_cast<pid_t>(nBrowser), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!a.IsConnected(), kReplyMs);
        QTRY_VERIFY_WITH_TIMEOUT(!b.IsConnected(), kReplyMs);
        QVERIFY(m_pHost->WaitForEnd());
        QVERIFY(!QFile::exists(CHostPaths::SocketPath()));
        // The host has ended already; the tests below count on there being no shared one.
        m_pHost.reset();
    }

    void aStaleSocketIsReplaced()
    {
        // A socket file that nobody listens on, as a host killed outright leaves it.
        {
            // The inner block makes sure that this host's guard has also ended the browser left
            // behind before the next host starts.
            CHost doomed;
            CClient client;
            QVERIFY(client.Connect());
            ::kill(static_cast<pid_t>(doomed.Pid()), SIGKILL);
            QVERIFY(doomed.WaitForEnd());
            // A killed host cannot clean up. The file must still be there, or the rest would not
            // test a stale socket.
            QVERIFY(QFile::exists(CHostPaths::SocketPath()));
            QTRY_VERIFY_WITH_TIMEOUT(!client.IsConnected(), kReplyMs);
        }
        CHost host;
        CClient client;
        QVERIFY(client.Connect());
        QVERIFY(!client.Call(1, QStringLiteral("Browser.getVersion")).isEmpty());
        // Asked to end, it takes the browser and the socket along, and ends well.
        host.End();
        // A code of 0 shows that the host handled SIGTERM and left on its own; had the signal
        // ended it, ExitCode would give -1.
        QCOMPARE(host.ExitCode(), 0);
        QVERIFY(!QFile::exists(CHostPaths::SocketPath()));
    }

    // The same argument as in byHandOpensAWindowInTheRunningHost, but with no host running: here
    // the process stays and serves clients itself.
    void byHandBecomesTheHostWithAWindow()
    {
        CHost host({QStringLiteral("--headless")});
        CClient client;
        QVERIFY(client.Connect());
        // The list is asked for only once, so the start page must already be open when the host
        // answers.
        const QJsonArray targets =
            client.Call(1, QStringLiteral("Target.getTargets")).value(u"targetInfos").toArray();
        QVERIFY(std::any_of(targets.begin(), targets.end(), [](const QJsonValue& target) {
            const QJsonObject info = target.toObject();
            return info.value(u"type").toString() == QLatin1StringView("page") &&
                   info.value(u"url").toString().endsWith(QLatin1StringView("/share/twinora/start.html"));
        }));
        host.End();
        QCOMPARE(host.ExitCode(), 0);
    }

    void theLauncherStartsAHostWhenNoneRuns()
    {
        // The test needs a start without a host, so the one before must have taken its socket
        // along.
        QVERIFY(!QFile::exists(CHostPaths::SocketPath()));
        CBrowserHostLauncher launcher;
        launcher.SetHost(QStringLiteral(TWINORA_BROWSER_HOST), {QStringLiteral("--headless")});
        QSignalSpy connected(&launcher, &CBrowserHostLauncher::Connected);
        QSignalSpy failed(&launcher, &CBrowserHostLauncher::Failed);
        // The spy's wait() counts only signals that arrive during the wait, so the result has to
        // come through the event loop and not from within Connect.
        launcher.Connect();
        QVERIFY(connected.wait(kStartMs));
        QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.first().first().toString()));
        // The launcher started this process, so no CHost looks after it. The guard comes before
        // the checks below, as a failed QVERIFY returns at once; an id of 0 does no harm to it.
        CProcessGuard host(launcher.StartedHostId());
        QVERIFY(launcher.StartedHostId() > 0);
        std::unique_ptr<QLocalSocket> pSocket = launcher.TakeSocket();
        QVERIFY(pSocket && pSocket->state() == QLocalSocket::ConnectedState);

        // A second launcher finds the running host and starts none.
        CBrowserHostLauncher second;
        QSignalSpy secondConnected(&second, &CBrowserHostLauncher::Connected);
        second.Connect();
        QVERIFY(secondConnected.wait(kReplyMs));
        // An id of 0 tells that this launcher started no process.
        QCOMPARE(second.StartedHostId(), 0);
    }

    // No host is running and the launcher may not start one, so it has to report a failure after
    // its 300 ms. The message must name the socket path, which tells the user where it looked.
    void theLauncherGivesUp()
    {
        CBrowserHostLauncher launcher;
        launcher.SetStartHost(false);
        launcher.SetTimeout(std::chrono::milliseconds(300));
        QSignalSpy failed(&launcher, &CBrowserHostLauncher::Failed);
        launcher.Connect();
        QVERIFY(failed.wait(kReplyMs));
        QVERIFY(failed.first().first().toString().contains(CHostPaths::SocketPath()));
    }

    // The first two rows have the right owner and too wide a mode. The third has the right mode,
    // so there only the owner can be the reason for the refusal.
    void anUnsafeRuntimeFolderIsRefused_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("otherOwner");
        QTest::newRow("group may enter") << 0710 << false;
        QTest::newRow("anyone may read") << 0755 << false;
        QTest::newRow("another user's") << 0700 << true;
    }
    void anUnsafeRuntimeFolderIsRefused()
    {
        QFETCH(int, mode);
        QFETCH(bool, otherOwner);
        if (otherOwner && ::geteuid() != 0)
            QSKIP("Giving a folder to another user needs root");
        const QByteArray folder = QFile::encodeName(CHostPaths::RuntimeFolder());
        // The folder is usually there from earlier tests, so EEXIST is fine; the mode is set below
        // in either case.
        QVERIFY(::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST);
        // Runs on each way out, a failed check included, so that the next row and later runs find
        // the folder with its own owner and mode again.
        const auto restore = qScopeGuard([&] {
            [[maybe_unused]] const int nIgnored = ::chown(folder.constData(), ::geteuid(), ::getegid());
            ::chmod(folder.constData(), 0700);
        });
        QCOMPARE(::chmod(folder.constData(), static_cast<mode_t>(mode)), 0);
        // The test runs as root here, so this id is certain to differ from its own.
        if (otherOwner)
            QCOMPARE(::chown(folder.constData(), 65534, 65534), 0);

        CHost host;
        QVERIFY(host.WaitForEnd());
        // Code 1, not the 2 for refused arguments, and the check after it makes sure that no
        // socket was made in the folder.
        QCOMPARE(host.ExitCode(), 1);
        QVERIFY(!QFile::exists(CHostPaths::SocketPath()));
    }
};

TWINORA_TEST_GUILESS_MAIN(CBrowserHostTest)
#include "tst_browser_host.moc"
