/*
 * Tests how several clients share one browser debugging pipe through CBrowserRelay, and also the
 * framer that cuts a byte stream at NUL and the code that picks the browser, its flags and its
 * addresses. No browser runs: the relay writes into a recorder, and each relay test reads the
 * recorded commands and feeds back replies and events as the browser would. A client must first be
 * added and have its attach command answered before its own commands go out. The recorder and the
 * relay are shared by the test slots and made anew by init. The command line tests leave the relay
 * alone but change the stored settings and PATH, and put them back at their end.
 */
#include "browser/host/CBrowserCommandLine.h"
#include "browser/host/CBrowserRelay.h"
#include "browser/host/CNulFramer.h"
#include "common/CSettingsStore.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace Twinora;
using namespace Twinora::BrowserHost;
using namespace Qt::StringLiterals;

namespace {

// Text that does not parse, or whose top level is not an object, gives an empty object, so a bad
// message shows up as a failed comparison later on.
QJsonObject Json(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// Records what the relay sends, and plays the browser's side of the pipe.
class CRecorder final : public IRelayOutput
{
public:
    // Commands are kept in sending order, which the queueing and detaching tests rely on.
    void SendToBrowser(const QByteArray& message) override { m_toBrowser.append(message); }
    void SendToClient(quint64 nClient, const QByteArray& message) override
    {
        // One list holds the messages of all clients, so a test can check with a single isEmpty()
        // that nobody was sent anything.
        m_toClients.append({nClient, message});
    }
    // A drop is only noted here. The recorder does not call RemoveClient, so the relay still knows
    // the client afterwards unless the test removes it.
    void DropClient(quint64 nClient, const QString&) override { m_dropped.append(nClient); }

    // The last command the browser got, taken off the list.
    QJsonObject TakeCommand()
    {
        // Commands are taken from the front, oldest first. With none waiting the result is an
        // empty object, which RoundTrip uses to tell that the relay sent nothing.
        if (m_toBrowser.isEmpty())
            return {};
        return Json(m_toBrowser.takeFirst());
    }
    QList<QByteArray> TakeClient(quint64 nClient)
    {
        QList<QByteArray> messages;
        // The index moves on only when nothing was taken, because takeAt shifts the next entry
        // into place. With entries for clients 1, 1, 2 and nClient 1, index 0 is taken twice, then
        // client 2's entry is passed over and stays in the list.
        for (qsizetype i = 0; i < m_toClients.size();) {
            if (m_toClients.at(i).first == nClient)
                messages.append(m_toClients.takeAt(i).second);
            else
                ++i;
        }
        return messages;
    }

    QList<QByteArray> m_toBrowser;
    QList<std::pair<quint64, QByteArray>> m_toClients;
    QList<quint64> m_dropped;
};

// Chromium's own shape of a reply: id first, sessionId last.
QByteArray Reply(qint64 nId, const QByteArray& result, const QString& strSession = {})
{
    // The text is put together by hand so that tests can compare the relay's output byte for byte.
    // The result goes in as it is and must be valid JSON: Reply(7, "{}", "S1") gives
    // {"id":7,"result":{},"sessionId":"S1"}. Without a session the member is left out, which makes
    // it a reply at the pipe's own level.
    QByteArray text = "{\"id\":" + QByteArray::number(nId) + ",\"result\":" + result;
    if (!strSession.isEmpty())
        text += ",\"sessionId\":\"" + strSession.toLatin1() + '"';
    return text + '}';
}

// An event differs from a reply in having no id, so the relay can route it by its session alone.
// The params go in as raw JSON, and an empty strSession puts the event at the pipe's own level.
QByteArray Event(const QByteArray& method, const QByteArray& params, const QString& strSession = {})
{
    QByteArray text = "{\"method\":\"" + method + "\",\"params\":" + params;
    if (!strSession.isEmpty())
        text += ",\"sessionId\":\"" + strSession.toLatin1() + '"';
    return text + '}';
}

} // namespace

class CBrowserRelayTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the relay so that it is destroyed after it, since the relay is built on a
    // reference to it.
    CRecorder m_out;
    std::unique_ptr<CBrowserRelay> m_pRelay;

    // A client whose browser session BS<n> the browser has granted.
    void Connect(quint64 nClient)
    {
        // Adding a client makes the relay ask for a browser session at once. The checks in this
        // helper return from the helper alone when they fail; the calling test runs on.
        m_pRelay->AddClient(nClient);
        const QJsonObject attach = m_out.TakeCommand();
        QCOMPARE(attach.value(u"method").toString(), QStringLiteral("Target.attachToBrowserTarget"));
        // The attach has to go out at the pipe's own level, as the client has no session yet to
        // send it through.
        QVERIFY(!attach.contains(u"sessionId"));
        // The browser announces the new session with an event before it answers the command. The
        // relay has to keep both to itself, which the last check here confirms: the client must
        // not see the session made on its behalf.
        m_pRelay->FromBrowser(
            Event("Target.attachedToTarget", "{\"sessionId\":\"BS" + QByteArray::number(nClient) +
                                                 "\",\"targetInfo\":{\"type\":\"browser\"}}"));
        // The reply has to carry the id the relay chose, as that is what ties the session to this
        // client.
        m_pRelay->FromBrowser(Reply(attach.value(u"id").toInteger(),
                                    "{\"sessionId\":\"BS" + QByteArray::number(nClient) + "\"}"));
        QVERIFY(m_pRelay->IsReady(nClient));
        QVERIFY(m_out.TakeClient(nClient).isEmpty());
    }

    // Sends a command for the client and answers it as the browser; returns what the client got.
    QList<QByteArray> RoundTrip(quint64 nClient, const QByteArray& command, const QByteArray& result)
    {
        // Expects the queue to the browser to be empty beforehand, because the oldest waiting
        // command is the one that gets answered.
        m_pRelay->FromClient(nClient, command);
        const QJsonObject sent = m_out.TakeCommand();
        // A command the relay refuses never reaches the browser, so there is nothing to answer and
        // the returned list holds the relay's own error. Otherwise the reply repeats the session
        // the command was sent through, as the browser does.
        if (!sent.isEmpty())
            m_pRelay->FromBrowser(
                Reply(sent.value(u"id").toInteger(), result, sent.value(u"sessionId").toString()));
        return m_out.TakeClient(nClient);
    }

    // Client nClient attaches to a target and owns session strSession.
    void Attach(quint64 nClient, const QString& strSession)
    {
        // The session becomes the client's through the reply alone; no Target.attachedToTarget
        // event is played here.
        const QList<QByteArray> replies = RoundTrip(
            nClient,
            R"({"id":900,"method":"Target.attachToTarget","params":{"targetId":"T","flatten":true}})",
            "{\"sessionId\":\"" + strSession.toLatin1() + "\"}");
        QCOMPARE(replies.size(), 1);
        QVERIFY(m_pRelay->SessionsOf(nClient).contains(strSession));
    }

private Q_SLOTS:
    void init()
    {
        // Qt Test calls init before each test and each data row, so no client, session or pending
        // id carries over.
        m_out = CRecorder();
        m_pRelay = std::make_unique<CBrowserRelay>(m_out);
    }

    void framerCutsAtNul_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QList<QByteArray>>("expected");
        QTest::addColumn<int>("oversized");
        using L = QList<QByteArray>;
        // The _ba suffix keeps the NUL inside the literal because it knows the length. The
        // expected values are plain literals without one, as the framer takes the terminator off.
        QTest::newRow("one whole") << L{"{\"a\":1}\0"_ba} << L{"{\"a\":1}"} << 0;
        QTest::newRow("split three ways") << L{"{\"a", "\":", "1}\0"_ba} << L{"{\"a\":1}"} << 0;
        QTest::newRow("two in one read") << L{"ab\0cd\0"_ba} << L{"ab", "cd"} << 0;
        QTest::newRow("NUL alone in a read") << L{"ab", "\0"_ba} << L{"ab"} << 0;
        // A NUL with nothing before it still ends a message, so an empty one is handed on rather
        // than skipped.
        QTest::newRow("empty message") << L{"\0x\0"_ba} << L{"", "x"} << 0;
        // The bytes after the last NUL stay in the framer until a later read completes them.
        QTest::newRow("unfinished stays") << L{"ab\0cd"_ba} << L{"ab"} << 0;
        // Limit 8: a 9-byte message is dropped whole, in one read or several; the next one counts.
        QTest::newRow("too large in one read") << L{"123456789\0ok\0"_ba} << L{"ok"} << 1;
        // The first two reads add up to 5 + 4 = 9 bytes and pass the limit. The 0123 before the
        // NUL still belongs to that message, so it is thrown away too and the whole counts once,
        // not twice.
        QTest::newRow("too large across reads") << L{"12345", "6789", "0123\0ok\0"_ba} << L{"ok"} << 1;
        // Eight bytes and then the NUL still pass: the terminator does not count towards the
        // limit.
        QTest::newRow("exactly the limit") << L{"12345678\0"_ba} << L{"12345678"} << 0;
    }
    void framerCutsAtNul()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QList<QByteArray>, expected);
        QFETCH(int, oversized);
        CNulFramer framer(8);
        QList<QByteArray> messages;
        for (const QByteArray& piece : pieces)
            messages += framer.Append(piece.constData(), piece.size());
        QCOMPARE(messages, expected);
        QCOMPARE(framer.TakeOversized(), oversized);
        // Even an oversized message must not make the buffer grow past the limit.
        QVERIFY(framer.Buffered() <= 8);
    }

    void commandsWaitForTheBrowserSession()
    {
        m_pRelay->AddClient(1);
        // Takes the attach command off the list, so that whatever follows in the list would be a
        // client command sent too early.
        const QJsonObject attach = m_out.TakeCommand();
        m_pRelay->FromClient(1, R"({"id":1,"method":"Browser.getVersion"})");
        m_pRelay->FromClient(1, R"({"id":2,"method":"Target.getTargets"})");
        QVERIFY(m_out.m_toBrowser.isEmpty());

        // The reply is enough to open the session; the event that Connect plays before it is not
        // required.
        m_pRelay->FromBrowser(Reply(attach.value(u"id").toInteger(), R"({"sessionId":"BS1"})"));
        // Granting the session sends the waiting commands straight away and in the order the
        // client gave them.
        QCOMPARE(m_out.m_toBrowser.size(), 2);
        const QJsonObject first = m_out.TakeCommand();
        const QJsonObject second = m_out.TakeCommand();
        QCOMPARE(first.value(u"method").toString(), QStringLiteral("Browser.getVersion"));
        QCOMPARE(second.value(u"method").toString(), QStringLiteral("Target.getTargets"));
        // Browser-level commands go to the client's own browser session.
        QCOMPARE(first.value(u"sessionId").toString(), QStringLiteral("BS1"));
        QCOMPARE(second.value(u"sessionId").toString(), QStringLiteral("BS1"));
    }

    // What waits for the browser session is bounded: a first command of any size the host
    // takes, and 8 MB behind it; past that the client is dropped rather than kept in memory.
    void commandsWaitingAreBounded()
    {
        // Builds a command whose expression is nSize bytes long. The callers shift by 20 to count
        // in megabytes, so the few dozen bytes around the expression hardly matter.
        const auto command = [](int nId, qsizetype nSize) {
            return "{\"id\":" + QByteArray::number(nId) +
                   ",\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":\"" + QByteArray(nSize, 'x') +
                   "\"}}";
        };
        m_pRelay->AddClient(1);
        const QJsonObject attach = m_out.TakeCommand();
        // The 40 MB command comes first and is taken whole, although it is far above the 8 MB
        // allowed for those behind it.
        m_pRelay->FromClient(1, command(1, qsizetype(40) << 20));
        // Behind the first command this makes 7 MB, still within the 8. The next one would make 9,
        // and that is what gets the client dropped.
        m_pRelay->FromClient(1, command(2, qsizetype(7) << 20));
        QVERIFY(m_out.m_dropped.isEmpty());
        m_pRelay->FromClient(1, command(3, qsizetype(2) << 20));
        QCOMPARE(m_out.m_dropped, QList<quint64>{1});

        // What was taken still goes once the session exists.
        m_pRelay->FromBrowser(Reply(attach.value(u"id").toInteger(), R"({"sessionId":"BS1"})"));
        // Commands 1 and 2 are sent and 3 is not. The relay can still send them because the
        // recorder merely noted the drop and nobody removed the client.
        QCOMPARE(m_out.m_toBrowser.size(), 2);
    }

    void refusedBrowserSessionDropsTheClient()
    {
        m_pRelay->AddClient(1);
        const QJsonObject attach = m_out.TakeCommand();
        // The browser answers with an error in place of a result. Without a browser session the
        // client's commands would wait for ever, so the relay gives the client up.
        m_pRelay->FromBrowser(R"({"id":)" + QByteArray::number(attach.value(u"id").toInteger()) +
                              R"(,"error":{"code":-32000,"message":"no"}})");
        QCOMPARE(m_out.m_dropped, QList<quint64>{1});
    }

    void clientsWithTheSameIdsGetTheirOwnReplies()
    {
        Connect(1);
        Connect(2);
        m_pRelay->FromClient(1, R"({"id":7,"method":"Browser.getVersion"})");
        m_pRelay->FromClient(2, R"({"id":7,"method":"Target.getTargets"})");
        const QJsonObject fromOne = m_out.TakeCommand();
        const QJsonObject fromTwo = m_out.TakeCommand();
        // Both clients chose id 7, but they share one pipe, so the relay has to put its own
        // distinct id on each command and keep the client's id for the way back.
        QVERIFY(fromOne.value(u"id").toInteger() != fromTwo.value(u"id").toInteger());

        // Answered in the other order.
        m_pRelay->FromBrowser(
            Reply(fromTwo.value(u"id").toInteger(), R"({"targetInfos":[]})", QStringLiteral("BS2")));
        m_pRelay->FromBrowser(
            Reply(fromOne.value(u"id").toInteger(), R"({"product":"x"})", QStringLiteral("BS1")));
        // Byte for byte as the browser wrote it, but for the id and the client's browser session.
        QCOMPARE(m_out.TakeClient(1), QList<QByteArray>{R"({"id":7,"result":{"product":"x"}})"});
        QCOMPARE(m_out.TakeClient(2), QList<QByteArray>{R"({"id":7,"result":{"targetInfos":[]}})"});
        // Each answered command has to leave the table of pending ids, the two attach commands
        // sent by Connect included.
        QCOMPARE(m_pRelay->PendingCount(), 0);
    }

    // Messages in shapes other than Chromium's are parsed and rewritten just as well.
    void repliesOfAnyShapeAreRewritten_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("expected");
        // In these rows @ stands for the id the relay gave the command, which is not known before
        // the test runs.
        QTest::newRow("chromium's shape") << "{\"id\":@,\"result\":{\"v\":1},\"sessionId\":\"BS1\"}"_ba
                                          << R"({"id":5,"result":{"v":1}})"_ba;
        QTest::newRow("session first") << "{\"sessionId\":\"BS1\",\"id\":@,\"result\":{\"v\":1}}"_ba
                                       << R"({"id":5,"result":{"v":1}})"_ba;
        QTest::newRow("blanks") << "{ \"id\" : @ , \"result\" : {\"v\":1} , \"sessionId\" : \"BS1\" }"_ba
                                << R"({"id":5,"result":{"v":1}})"_ba;
        // Only the outermost sessionId may be removed; the one in the result is the client's data.
        QTest::newRow("sessionId inside the result")
            << "{\"id\":@,\"result\":{\"x\":{\"sessionId\":\"BS1\"}},\"sessionId\":\"BS1\"}"_ba
            << R"({"id":5,"result":{"x":{"sessionId":"BS1"}}})"_ba;
        // The string value contains the very bytes that end a message in Chromium's shape. Cutting
        // at the first match instead of at the real end would damage the result.
        QTest::newRow("a string that looks like the end")
            << "{\"id\":@,\"result\":{\"s\":\",\\\"sessionId\\\":\\\"BS1\\\"}\"},\"sessionId\":\"BS1\"}"_ba
            << "{\"id\":5,\"result\":{\"s\":\",\\\"sessionId\\\":\\\"BS1\\\"}\"}}"_ba;
        QTest::newRow("an error")
            << "{\"id\":@,\"error\":{\"code\":-32601,\"message\":\"m\"},\"sessionId\":\"BS1\"}"_ba
            << R"({"id":5,"error":{"code":-32601,"message":"m"}})"_ba;
    }
    void repliesOfAnyShapeAreRewritten()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, expected);
        Connect(1);
        m_pRelay->FromClient(1, R"({"id":5,"method":"Some.method"})");
        const qint64 nHostId = m_out.TakeCommand().value(u"id").toInteger();
        // Each @ in the row is replaced, so a row must not use that character for anything else.
        m_pRelay->FromBrowser(reply.replace('@', QByteArray::number(nHostId)));
        const QList<QByteArray> got = m_out.TakeClient(1);
        QCOMPARE(got.size(), 1);
        // Compared as parsed JSON, since a message that was parsed and rewritten may differ in
        // blanks and member order.
        QCOMPARE(Json(got.first()), Json(expected));
    }

    void sessionsBelongToTheClientThatOpenedThem()
    {
        Connect(1);
        Connect(2);
        Attach(1, QStringLiteral("S1"));

        // Its events and replies reach client 1 alone, untouched.
        const QByteArray event = Event("Runtime.consoleAPICalled", R"({"type":"log"})", QStringLiteral("S1"));
        m_pRelay->FromBrowser(event);
        // The sessionId stays in the message here, because the client opened S1 itself and needs
        // it to tell its sessions apart. The client's browser session is what gets stripped.
        QCOMPARE(m_out.TakeClient(1), QList<QByteArray>{event});
        QVERIFY(m_out.TakeClient(2).isEmpty());

        const QList<QByteArray> replies =
            RoundTrip(1, R"({"id":3,"method":"Runtime.evaluate","sessionId":"S1"})", "{}");
        // The id is the client's 3 again, while the session is passed through in both directions.
        QCOMPARE(replies, QList<QByteArray>{R"({"id":3,"result":{},"sessionId":"S1"})"});

        // Client 2 cannot use it, nor a session that does not exist.
        for (const QByteArray& command : {R"({"id":4,"method":"Runtime.evaluate","sessionId":"S1"})"_ba,
                                          R"({"id":4,"method":"Runtime.evaluate","sessionId":"S9"})"_ba,
                                          R"({"id":4,"method":"Runtime.evaluate","sessionId":17})"_ba}) {
            // The three cases are another client's session, an unknown one and one that is not a
            // string. Each has to be answered by the relay under the client's own id 4, with the
            // same error code and nothing sent to the browser.
            m_pRelay->FromClient(2, command);
            QVERIFY(m_out.m_toBrowser.isEmpty());
            const QList<QByteArray> refused = m_out.TakeClient(2);
            QCOMPARE(refused.size(), 1);
            const QJsonObject error = Json(refused.first());
            QCOMPARE(error.value(u"id").toInteger(), 4);
            QCOMPARE(error.value(u"error").toObject().value(u"code").toInt(),
                     CBrowserRelay::kSessionNotFound);
        }
    }

    void autoAttachedSessionsFollowTheirParent()
    {
        Connect(1);
        Connect(2);
        Attach(1, QStringLiteral("S1"));
        // A frame auto-attached under client 1's page session, and a page auto-attached through
        // client 2's browser session (browser-level auto-attach).
        m_pRelay->FromBrowser(
            Event("Target.attachedToTarget", R"({"sessionId":"F1","targetInfo":{}})", QStringLiteral("S1")));
        m_pRelay->FromBrowser(
            Event("Target.attachedToTarget", R"({"sessionId":"P2","targetInfo":{}})", QStringLiteral("BS2")));
        QCOMPARE(m_out.TakeClient(1).size(), 1);
        // The outer BS2 is taken off, since the client does not know of its browser session, while
        // the new session in the params stays.
        QCOMPARE(m_out.TakeClient(2),
                 QList<QByteArray>{
                     R"({"method":"Target.attachedToTarget","params":{"sessionId":"P2","targetInfo":{}}})"});
        QVERIFY(m_pRelay->SessionsOf(1).contains(QStringLiteral("F1")));
        // The exact list shows that SessionsOf leaves out the browser session BS2 itself.
        QCOMPARE(m_pRelay->SessionsOf(2), QList<QString>{QStringLiteral("P2")});

        const QByteArray frameEvent = Event("Page.frameNavigated", "{}", QStringLiteral("F1"));
        m_pRelay->FromBrowser(frameEvent);
        QCOMPARE(m_out.TakeClient(1), QList<QByteArray>{frameEvent});

        // Detaching the page takes its frame along.
        m_pRelay->FromBrowser(
            Event("Target.detachedFromTarget", R"({"sessionId":"S1"})", QStringLiteral("BS1")));
        // The client gets the one event about S1. F1 is forgotten along with it, without an event
        // of its own, and commands to it are refused from then on.
        QCOMPARE(m_out.TakeClient(1).size(), 1);
        QVERIFY(m_pRelay->SessionsOf(1).isEmpty());
        m_pRelay->FromClient(1, R"({"id":8,"method":"Page.enable","sessionId":"F1"})");
        QCOMPARE(Json(m_out.TakeClient(1).value(0)).value(u"error").toObject().value(u"code").toInt(),
                 CBrowserRelay::kSessionNotFound);
        QCOMPARE(m_pRelay->SessionsOf(2), QList<QString>{QStringLiteral("P2")});
    }

    void aLeavingClientIsDetachedAndItsRepliesSwallowed()
    {
        Connect(1);
        Connect(2);
        Attach(1, QStringLiteral("S1"));
        m_pRelay->FromBrowser(
            Event("Target.attachedToTarget", R"({"sessionId":"F1"})", QStringLiteral("S1")));
        // Discards the forwarded attach event, so that the check for an empty client list further
        // down sees only what comes after the client has left.
        m_out.TakeClient(1);
        m_pRelay->FromClient(1, R"({"id":10,"method":"Runtime.evaluate","sessionId":"S1"})");
        // This command is left unanswered on purpose; its reply arrives after the client is gone.
        const qint64 nDue = m_out.TakeCommand().value(u"id").toInteger();

        m_pRelay->RemoveClient(1);
        QList<std::pair<QString, QString>> detached; // (session, through)
        while (!m_out.m_toBrowser.isEmpty()) {
            const QJsonObject command = m_out.TakeCommand();
            QCOMPARE(command.value(u"method").toString(), QStringLiteral("Target.detachFromTarget"));
            // Each detach goes through the session its target was attached through. A command
            // without a sessionId gives an empty string here, which stands for the pipe's own
            // level.
            detached.append({command.value(u"params").toObject().value(u"sessionId").toString(),
                             command.value(u"sessionId").toString()});
        }
        // The three are S1 through BS1, F1 through S1, and BS1 itself. S1 and F1 may come in
        // either order, but BS1 has to be last, because S1 is detached through it.
        QCOMPARE(detached.size(), 3);
        QVERIFY(detached.contains(std::pair{QStringLiteral("S1"), QStringLiteral("BS1")}));
        QVERIFY(detached.contains(std::pair{QStringLiteral("F1"), QStringLiteral("S1")}));
        // The browser session last, at the pipe's own level.
        QCOMPARE(detached.last(), (std::pair{QStringLiteral("BS1"), QString()}));

        // The late reply and event for S1 must go nowhere, and above all not to client 2, whose
        // own commands still have to work afterwards.
        m_pRelay->FromBrowser(Reply(nDue, "{}", QStringLiteral("S1")));
        m_pRelay->FromBrowser(Event("Page.loadEventFired", "{}", QStringLiteral("S1")));
        QVERIFY(m_out.m_toClients.isEmpty());
        QVERIFY(RoundTrip(2, R"({"id":1,"method":"Browser.getVersion"})", "{}").size() == 1);
    }

    void aClientLeavingBeforeItsSessionGetsItDetached()
    {
        m_pRelay->AddClient(1);
        const qint64 nAttach = m_out.TakeCommand().value(u"id").toInteger();
        // The client goes while its attach is still unanswered, so the relay does not know yet
        // which session to close. It has to remember the pending id and detach BS1 once the reply
        // names it; otherwise the session would stay open in the browser with no owner.
        m_pRelay->RemoveClient(1);
        m_pRelay->FromBrowser(Reply(nAttach, R"({"sessionId":"BS1"})"));
        const QJsonObject detach = m_out.TakeCommand();
        QCOMPARE(detach.value(u"method").toString(), QStringLiteral("Target.detachFromTarget"));
        QCOMPARE(detach.value(u"params").toObject().value(u"sessionId").toString(), QStringLiteral("BS1"));
    }

    void pipeLevelEvents()
    {
        Connect(1);
        Connect(2);
        // Anything at the pipe's own level reaches every client...
        const QByteArray event = Event("Inspector.somethingWide", "{}");
        m_pRelay->FromBrowser(event);
        QCOMPARE(m_out.TakeClient(1), QList<QByteArray>{event});
        QCOMPARE(m_out.TakeClient(2), QList<QByteArray>{event});
        // ...but the end of a client's browser session ends that client.
        m_pRelay->FromBrowser(Event("Target.detachedFromTarget", R"({"sessionId":"BS2"})"));
        // The detach event names BS2, so client 2 alone is dropped, and the event is not forwarded
        // to either client.
        QCOMPARE(m_out.m_dropped, QList<quint64>{2});
        QVERIFY(m_out.m_toClients.isEmpty());
    }

    void malformedClientInputIsIgnored_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("errorCode"); // 0: no answer at all
        // The rows up to the huge id get no answer, as they offer no id that an error could be
        // sent back under.
        QTest::newRow("not JSON") << "hello"_ba << 0;
        QTest::newRow("empty") << ""_ba << 0;
        QTest::newRow("an array") << R"([{"id":1,"method":"Browser.getVersion"}])"_ba << 0;
        QTest::newRow("a number") << "42"_ba << 0;
        QTest::newRow("invalid UTF-8") << "{\"id\":1,\"method\":\"\xff\xfe\"}"_ba << 0;
        QTest::newRow("cut short") << "{\"id\":1,\"method\":\"Browser.get"_ba << 0;
        // Brackets nested this deep must be turned down like other bad input, without using up the
        // stack.
        QTest::newRow("deep nesting") << QByteArray(100000, '[') << 0;
        QTest::newRow("no id") << R"({"method":"Browser.getVersion"})"_ba << 0;
        QTest::newRow("string id") << R"({"id":"1","method":"Browser.getVersion"})"_ba << 0;
        // Cutting 1.5 down to 1 would answer under an id the client never used.
        QTest::newRow("fractional id") << R"({"id":1.5,"method":"Browser.getVersion"})"_ba << 0;
        // 1e300 is a whole number but far too large for a 64-bit integer, so it cannot be kept as
        // an id.
        QTest::newRow("huge id") << R"({"id":1e300,"method":"Browser.getVersion"})"_ba << 0;
        // Here the id is usable, so the client is told what is wrong instead of being left
        // waiting.
        QTest::newRow("no method") << R"({"id":1})"_ba << CBrowserRelay::kInvalidRequest;
        QTest::newRow("method not a string") << R"({"id":1,"method":3})"_ba << CBrowserRelay::kInvalidRequest;
        // A null session is treated as a wrong one, not as a missing one. A command without the
        // member would go to the client's browser session instead.
        QTest::newRow("null session")
            << R"({"id":1,"method":"Page.enable","sessionId":null})"_ba << CBrowserRelay::kSessionNotFound;
    }
    void malformedClientInputIsIgnored()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, errorCode);
        Connect(1);
        m_pRelay->FromClient(1, message);
        QVERIFY(m_out.m_toBrowser.isEmpty());
        const QList<QByteArray> answers = m_out.TakeClient(1);
        QCOMPARE(answers.size(), errorCode ? 1 : 0);
        if (errorCode) {
            QCOMPARE(Json(answers.first()).value(u"id").toInteger(), 1);
            QCOMPARE(Json(answers.first()).value(u"error").toObject().value(u"code").toInt(), errorCode);
        }
        QVERIFY(m_out.m_dropped.isEmpty());
        // Bad input costs the client nothing more: the connection stays and the next proper
        // command gets its reply.
        QCOMPARE(RoundTrip(1, R"({"id":2,"method":"Browser.getVersion"})", "{}").size(), 1);
    }

    void browserFlags_data()
    {
        QTest::addColumn<bool>("root");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("headless");
        QTest::addColumn<QString>("startUrl");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        const QString sandbox = QStringLiteral("--no-sandbox");
        const QString testType = QStringLiteral("--test-type");
        const QString ozone = QStringLiteral("--ozone-platform=x11");
        const QString headless = QStringLiteral("--headless=new");
        const QString noWindow = QStringLiteral("--no-startup-window");
        // An address to open means a window is wanted, so --no-startup-window must be absent. The
        // rows without an address that are started as root show the opposite.
        QTest::newRow("user, X11, window wanted")
            << false << false << false << QStringLiteral("https://a.example/") << QStringList{}
            << QStringList{sandbox, testType, ozone, headless, noWindow};
        // Chromium refuses to run as root with its sandbox on, so this case needs --no-sandbox,
        // and --test-type goes with it.
        QTest::newRow("root") << true << false << false << QString()
                              << QStringList{sandbox, testType, noWindow} << QStringList{ozone, headless};
        QTest::newRow("wayland") << false << true << false << QString() << QStringList{ozone}
                                 << QStringList{sandbox};
        // Under Wayland too, a headless start gets no --ozone-platform flag, since there is no
        // window to place.
        QTest::newRow("headless") << false << true << true << QString()
                                  << QStringList{headless, QStringLiteral("--disable-gpu")}
                                  << QStringList{ozone};
    }
    void browserFlags()
    {
        QFETCH(bool, root);
        QFETCH(bool, wayland);
        QFETCH(bool, headless);
        QFETCH(QString, startUrl);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // Root and Wayland are passed in rather than looked up, so each combination can be tested
        // on any machine and by any user.
        const QStringList arguments = CBrowserCommandLine::Arguments(
            QStringLiteral("/p"), headless, startUrl.isEmpty() ? QStringList() : QStringList{startUrl},
            {root, wayland});
        for (const QString& strFlag : present)
            QVERIFY2(arguments.contains(strFlag), qPrintable(strFlag));
        for (const QString& strFlag : absent)
            QVERIFY2(!arguments.contains(strFlag), qPrintable(strFlag));
        for (const char* szAlways :
             {"--remote-debugging-pipe", "--user-data-dir=/p", "--no-first-run",
              "--disable-back-forward-cache", "--disable-features=BackForwardCache", "--disable-quic",
              "--disable-renderer-backgrounding", "--disable-background-timer-throttling",
              "--disable-backgrounding-occluded-windows"})
            QVERIFY2(arguments.contains(QLatin1StringView(szAlways)), szAlways);
        // The browser is to be driven through the pipe alone; a port flag would open a network
        // listener beside it. Matching the start of the argument also catches forms with a value,
        // such as one ending in =9222.
        for (const QString& strArgument : arguments)
            QVERIFY2(!strArgument.startsWith(QLatin1StringView("--remote-debugging-port")),
                     qPrintable(strArgument));
        // The address goes last, after every flag.
        if (!startUrl.isEmpty())
            QCOMPARE(arguments.last(), startUrl);
    }

    void findsTheBrowser()
    {
        QTemporaryDir bin;
        const QByteArray oldPath = qgetenv("PATH");
        // PATH becomes one empty folder, so a browser installed on the machine cannot influence
        // the result.
        qputenv("PATH", QFile::encodeName(bin.path()));
        // A failed check returns from the slot early, and the guard puts PATH back in that case as
        // well.
        const auto restore = qScopeGuard([&] { qputenv("PATH", oldPath); });

        QString strError;
        QVERIFY(CBrowserCommandLine::FindExecutable(&strError).isEmpty());
        for (const QString& strName : CBrowserCommandLine::Candidates())
            QVERIFY2(strError.contains(strName), qPrintable(strError));

        // The first candidate present wins: google-chrome before brave-browser.
        for (const char* szName : {"brave-browser", "google-chrome"}) {
            // The files are empty, since the search needs just a name and the right to execute.
            // brave-browser is created first, so the order of creation cannot be what makes
            // google-chrome win.
            QFile file(bin.filePath(QLatin1StringView(szName)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QCOMPARE(CBrowserCommandLine::FindExecutable(&strError),
                 bin.filePath(QStringLiteral("google-chrome")));

        // The setting comes first, and a wrong one is an error, not a silent fallback.
        CSettingsStore().WriteProfileString(Keys::Browser::Executable,
                                            bin.filePath(QStringLiteral("brave-browser")));
        // Both files are present, so this is the setting overruling the order that chose
        // google-chrome just before.
        QCOMPARE(CBrowserCommandLine::FindExecutable(&strError),
                 bin.filePath(QStringLiteral("brave-browser")));
        CSettingsStore().WriteProfileString(Keys::Browser::Executable, QStringLiteral("no-such-browser"));
        strError.clear();
        // google-chrome could still be found in PATH, yet the result must be empty and the error
        // must name the configured value.
        QVERIFY(CBrowserCommandLine::FindExecutable(&strError).isEmpty());
        QVERIFY2(strError.contains(QStringLiteral("no-such-browser")), qPrintable(strError));
        // Later tests read the same settings store, so the value is emptied again.
        CSettingsStore().WriteProfileString(Keys::Browser::Executable, QString());
    }

    void homePage_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unset") << QString() << QStringLiteral("about:blank");
        QTest::newRow("address") << QStringLiteral("https://example.org/start")
                                 << QStringLiteral("https://example.org/start");
        // A name without a scheme becomes an http address, with no slash added at the end.
        QTest::newRow("bare host") << QStringLiteral("example.org") << QStringLiteral("http://example.org");
        // Whatever the setting holds, the browser must never read it as a flag.
        QTest::newRow("a flag") << QStringLiteral("--remote-debugging-port=9222")
                                << QStringLiteral("about:blank");
    }
    void homePage()
    {
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        CSettingsStore().WriteProfileString(Keys::Browser::HomePage, setting);
        const QString strHome = CBrowserCommandLine::HomePage();
        QVERIFY(!strHome.startsWith(QLatin1Char('-')));
        QCOMPARE(strHome, expected);
        CSettingsStore().WriteProfileString(Keys::Browser::HomePage, QString());
    }

    // "twinora-browser ADDRESS…": web pages and files, and nothing else reaches the browser.
    void addresses_data()
    {
        QTest::addColumn<QStringList>("arguments"); // "@" stands for the test's file, "@name" for its name
        QTest::addColumn<QStringList>("expected");  // empty: refused (with arguments) or nothing to open
        const QString file = QStringLiteral("@");
        QTest::newRow("https") << QStringList{QStringLiteral("https://example.org/a?b=c")}
                               << QStringList{QStringLiteral("https://example.org/a?b=c")};
        QTest::newRow("http") << QStringList{QStringLiteral("http://example.org/")}
                              << QStringList{QStringLiteral("http://example.org/")};
        QTest::newRow("bare host") << QStringList{QStringLiteral("example.org")}
                                   << QStringList{QStringLiteral("http://example.org")};
        QTest::newRow("file address") << QStringList{QStringLiteral("file:///usr/share/doc/x.html")}
                                      << QStringList{QStringLiteral("file:///usr/share/doc/x.html")};
        // The same @ becomes a plain path in the arguments but a file address in the expected
        // list, so this row checks the conversion.
        QTest::newRow("a file") << QStringList{file} << QStringList{file};
        QTest::newRow("a file of the working folder")
            << QStringList{QStringLiteral("@name")} << QStringList{file};
        QTest::newRow("several") << QStringList{file, QStringLiteral("https://example.org/")}
                                 << QStringList{file, QStringLiteral("https://example.org/")};
        QTest::newRow("none") << QStringList{} << QStringList{};
        QTest::newRow("no such file") << QStringList{QStringLiteral("/no/such/page.html")} << QStringList{};
        QTest::newRow("a folder") << QStringList{QStringLiteral("/tmp")} << QStringList{};
        QTest::newRow("other scheme") << QStringList{QStringLiteral("javascript:alert(1)")} << QStringList{};
        QTest::newRow("chrome page") << QStringList{QStringLiteral("chrome://settings")} << QStringList{};
        // The scheme is allowed, but an address with three slashes has no host to go to.
        QTest::newRow("no host") << QStringList{QStringLiteral("https:///x")} << QStringList{};
        QTest::newRow("empty") << QStringList{QString()} << QStringList{};
        // One refused argument refuses the whole call, so the good address is not opened either.
        QTest::newRow("one bad of two")
            << QStringList{QStringLiteral("https://example.org/"), QStringLiteral("/tmp")} << QStringList{};
    }
    void addresses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The blank in the name makes the test cover encoding: the expected address has %20 in its
        // place.
        const QString strFile = dir.filePath(QStringLiteral("page one.html"));
        QFile file(strFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // @name has to be replaced before @. The other way round, the @ in it would turn into the
        // full path with "name" left hanging behind it.
        arguments.replaceInStrings(QStringLiteral("@name"), QStringLiteral("page one.html"));
        arguments.replaceInStrings(QStringLiteral("@"), strFile);
        expected.replaceInStrings(QStringLiteral("@"),
                                  QUrl::fromLocalFile(strFile).toString(QUrl::FullyEncoded));
        QString strError;
        // The test's folder is passed as the working folder, which is how the bare name "page
        // one.html" finds the file.
        QCOMPARE(CBrowserCommandLine::Addresses(arguments, dir.path(), &strError), expected);
        // A refusal names what was refused; nothing is opened then.
        QCOMPARE(strError.isEmpty(), arguments.isEmpty() || !expected.isEmpty());
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so its moc output has to be included at
// the end; without it the test would not link.
TWINORA_TEST_GUILESS_MAIN(CBrowserRelayTest)
#include "tst_browser_relay.moc"
