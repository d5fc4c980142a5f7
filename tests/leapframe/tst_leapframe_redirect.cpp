// Leapframe's Ctrl-click rule and its sinks against the fake browser: which clicks go to the
// other window and which go on where they were made, the other window's command (body and
// headers byte for byte), bouncing, a re-issue that fails, the caption and bringing forth, the
// notice of a page's own window, and where the two windows are placed.

#include "common/CSettingsStore.h"
#include "leapframe/core/CPairPlacement.h"
#include "leapframe/core/CRedirectRule.h"
#include "tests/leapframe/CLeapframePair.h"
#include "tests/support/TestMain.h"

#include <QFile>

using namespace Twinora;
using namespace Twinora::Browser;
using namespace Twinora::Leapframe;
using namespace Twinora::Test;

Q_DECLARE_METATYPE(Twinora::Leapframe::ERedirect)

namespace {

CCtrlActivation Link(const QString& strUrl, const CFrame& frame, const QString& strTarget = {})
{
    CCtrlActivation activation;
    activation.m_frame = frame;
    activation.m_strUrl = strUrl;
    activation.m_strTargetFrame = strTarget;
    return activation;
}

CCtrlActivation PostForm(const QString& strUrl, const CFrame& frame, const QByteArray& body)
{
    CCtrlActivation activation = Link(strUrl, frame);
    activation.m_bForm = true;
    activation.m_method = "POST";
    activation.m_postData = body;
    activation.m_headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"X-Extra", "1"}};
    return activation;
}

const CFrame kTop{QStringLiteral("w"), {}, true, CFrame::kTopDocument};
const CFrame kChild{QStringLiteral("child"), QStringLiteral("w"), false, 1};
const CFrame kDeep{QStringLiteral("deep"), QStringLiteral("child"), false, CFrame::kTopDocument};

} // namespace

class CLeapframeRedirectTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QFile::remove(CSettingsStore::FileName()); }

    void rule_data()
    {
        QTest::addColumn<CCtrlActivation>("activation");
        QTest::addColumn<bool>("bRedirecting");
        QTest::addColumn<ERedirect>("eAction");
        QTest::addColumn<QString>("strTarget"); // of the command

        const QString strPage = QStringLiteral("https://example.org/b.html");
        const auto row = [](const char* szName, const CCtrlActivation& activation, bool bRedirecting,
                            ERedirect eAction, const QString& strTarget = {}) {
            QTest::newRow(szName) << activation << bRedirecting << eAction << strTarget;
        };
        // The top of a window always goes to the other window's top, whatever it names.
        for (const char* szTarget : {"", "_self", "elsewhere", "_top"})
            row(qPrintable(QStringLiteral("top, target \"%1\"").arg(QLatin1StringView(szTarget))),
                Link(strPage, kTop, QLatin1StringView(szTarget)), false, ERedirect::Redirect);
        // A frame goes only when it names a target other than itself; else it stays, in itself.
        row("frame, no target", Link(strPage, kChild), false, ERedirect::Proceed, QStringLiteral("1"));
        row("frame, _self", Link(strPage, kChild, QStringLiteral("_self")), false, ERedirect::Proceed,
            QStringLiteral("1"));
        row("deeper frame, no target: by its id", Link(strPage, kDeep), false, ERedirect::Proceed,
            QStringLiteral("deep"));
        row("frame, a name", Link(strPage, kChild, QStringLiteral("elsewhere")), false, ERedirect::Redirect);
        row("frame, _top", Link(strPage, kChild, QStringLiteral("_top")), false, ERedirect::Redirect);
        // While a redirected page is on its way nothing goes; a click stays as it was made.
        row("redirecting, top", Link(strPage, kTop), true, ERedirect::Proceed);
        row("redirecting, top naming a frame", Link(strPage, kTop, QStringLiteral("side")), true,
            ERedirect::Proceed, QStringLiteral("side"));
        row("redirecting, frame naming a frame", Link(strPage, kChild, QStringLiteral("side")), true,
            ERedirect::Proceed, QStringLiteral("side"));
        row("redirecting, frame, _top", Link(strPage, kChild, QStringLiteral("_top")), true,
            ERedirect::Proceed);
        row("redirecting, frame, _self", Link(strPage, kChild, QStringLiteral("_self")), true,
            ERedirect::Proceed, QStringLiteral("1"));
        // Parentheses in a web address are no script call.
        row("web address with parentheses",
            Link(QStringLiteral("https://en.example.org/wiki/Mercury_(planet)"), kTop), false,
            ERedirect::Redirect);
        row("HTTP in capitals", Link(QStringLiteral("HTTP://example.org/"), kTop), false,
            ERedirect::Redirect);
        // Nothing but the web goes to the other window.
        row("script call", Link(QStringLiteral("javascript:open(1)"), kTop), false, ERedirect::Ignore);
        row("script without parentheses", Link(QStringLiteral("javascript:void 0"), kTop), false,
            ERedirect::Ignore);
        row("file", Link(QStringLiteral("file:///etc/passwd"), kTop), false, ERedirect::Ignore);
        row("browser page", Link(QStringLiteral("chrome://settings/"), kTop), false, ERedirect::Ignore);
        row("frame, script", Link(QStringLiteral("javascript:f()"), kChild, QStringLiteral("_top")), false,
            ERedirect::Ignore);
        // Forms as links; one with a file chosen stays where it is, whole, in the browser's hands.
        row("form, top", PostForm(strPage, kTop, "a=1"), false, ERedirect::Redirect);
        row("form, frame, no target", PostForm(strPage, kChild, "a=1"), false, ERedirect::Proceed,
            QStringLiteral("1"));
        CCtrlActivation withFile = PostForm(strPage, kTop, "--b\r\n");
        withFile.m_bIncomplete = true;
        row("form with a file, top", withFile, false, ERedirect::InPlace);
        withFile.m_frame = kChild;
        withFile.m_strTargetFrame = QStringLiteral("_top");
        row("form with a file, frame, _top", withFile, false, ERedirect::InPlace);
    }

    void rule()
    {
        QFETCH(CCtrlActivation, activation);
        QFETCH(bool, bRedirecting);
        QFETCH(ERedirect, eAction);
        QFETCH(QString, strTarget);
        const CRedirectDecision decision = CRedirectRule::Decide(activation, bRedirecting);
        QCOMPARE(decision.m_eAction, eAction);
        if (eAction == ERedirect::Redirect || eAction == ERedirect::Proceed) {
            QCOMPARE(decision.m_command.m_strTargetFrame, strTarget);
            QCOMPARE(decision.m_command.m_strUrl, activation.m_strUrl);
            QCOMPARE(decision.m_command.m_postData, activation.m_postData);
            QCOMPARE(decision.m_command.m_headers, activation.m_headers);
        }
    }

    // A form's body goes to the other window whole: its zero bytes, its last byte, its headers.
    void redirectedFormArrivesWhole()
    {
        CLeapframePair pair;
        QVERIFY(pair.Open());
        const QByteArray body("name=a%00b&hidden=\0x&last=z", 27);
        QCOMPARE(body.size(), 27);
        CCtrlActivation form =
            PostForm(QStringLiteral("https://example.org/echo"), pair.Window(0).TopFrame(), body);
        pair.Window(0).RaiseCtrlActivation(form);
        QCOMPARE(pair.Window(0).Commands(), QStringList());
        QCOMPARE(
            pair.Window(1).Commands(),
            QStringList({QStringLiteral("Navigate https://example.org/echo post=") + QString::fromUtf8(body),
                         QStringLiteral("BringToFront")}));
        QCOMPARE(pair.m_pDlg->m_bRedirecting, 1);
        const CNavigateRequest command = CRedirectRule::OtherCommand(form);
        QCOMPARE(command.m_postData, body);
        QCOMPARE(command.m_headers, form.m_headers);
        QVERIFY(command.m_bPostDataComplete);
    }

    // A redirected page does not bounce back: a Ctrl-click in either window while it is on its
    // way stays where it is made, until the other window's first commit.
    void noBouncing()
    {
        CLeapframePair pair;
        QVERIFY(pair.Open());
        const QString strB = QStringLiteral("https://example.org/b.html");
        const QString strC = QStringLiteral("https://example.org/c.html");
        pair.Window(0).RaiseCtrlActivation(Link(strB, pair.Window(0).TopFrame()));
        QCOMPARE(pair.Window(1).Commands().value(0), QStringLiteral("Navigate ") + strB);
        pair.Window(1).ClearCommands();

        pair.Window(1).RaiseCtrlActivation(Link(strC, pair.Window(1).TopFrame()));
        QCOMPARE(pair.Window(1).Commands(), QStringList(QStringLiteral("Navigate ") + strC));
        QCOMPARE(pair.Window(0).Commands(), QStringList());
        pair.Window(0).RaiseCtrlActivation(Link(strC, pair.Window(0).TopFrame()));
        QCOMPARE(pair.Window(0).Commands(), QStringList(QStringLiteral("Navigate ") + strC));
        pair.Window(0).ClearCommands();
        pair.Window(1).ClearCommands();

        // The redirected page commits: Ctrl-clicks go across again.
        pair.Window(1).RaiseNavigateComplete(pair.Window(1).TopFrame(), strB);
        QCOMPARE(pair.m_pDlg->m_bRedirecting, 0);
        pair.Window(1).RaiseCtrlActivation(Link(strC, pair.Window(1).TopFrame()));
        QCOMPARE(pair.Window(0).Commands().value(0), QStringLiteral("Navigate ") + strC);
        QCOMPARE(pair.Window(1).Commands(), QStringList());
    }

    void redirectEnds_data()
    {
        QTest::addColumn<QString>("strHow");
        QTest::newRow("the other window's navigation fails") << "failed";
        QTest::newRow("the other window closes") << "closed";
        QTest::newRow("it never commits (a download)") << "timeout";
    }

    // A redirect that cannot land in the other window is not lost: the click goes on in the
    // window it was made in, and the flag falls.
    void redirectEnds()
    {
        QFETCH(QString, strHow);
        CLeapframePair pair;
        QVERIFY(pair.Open());
        pair.m_pDlg->SetRedirectTimeout(50);
        pair.m_pDlg->m_nCloseOption = 0;
        const QString strB = QStringLiteral("https://example.org/b.html");
        const CFrame child = pair.Window(0).AddChildFrame(QStringLiteral("frame-1"));
        pair.Window(0).RaiseCtrlActivation(Link(strB, child, QStringLiteral("_top")));
        QCOMPARE(pair.m_pDlg->m_bRedirecting, 1);
        if (strHow == QLatin1StringView("failed")) {
            Q_EMIT pair.Window(1).CommandFailed(QStringLiteral("Page.navigate"),
                                                QStringLiteral("net::ERR_FAILED"));
            QCOMPARE(pair.Window(0).Commands(), QStringList(QStringLiteral("Navigate ") + strB));
        } else if (strHow == QLatin1StringView("closed")) {
            pair.Window(1).RaiseClosed();
            QCOMPARE(pair.Window(0).Commands(), QStringList(QStringLiteral("Navigate ") + strB));
        } else {
            QTRY_COMPARE(pair.m_pDlg->m_bRedirecting, 0);
            QCOMPARE(pair.Window(0).Commands(), QStringList());
        }
        QCOMPARE(pair.m_pDlg->m_bRedirecting, 0);
    }

    // A completed top document: brought forth (BringForthOnDocComplete), its caption prefixed
    // (from the window's creation on), unless its own title names Leapframe.
    void documentComplete_data()
    {
        QTest::addColumn<QString>("strTitle");
        QTest::addColumn<int>("nBringForth");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("a page") << "Page B" << 1 << QStringList{QStringLiteral("BringToFront")};
        QTest::newRow("not brought forth") << "Page B" << 0 << QStringList();
        QTest::newRow("a title naming Leapframe")
            << "About Leapframe" << 1
            << QStringList{QStringLiteral("BringToFront"), QStringLiteral("SetCaption ")};
    }

    void documentComplete()
    {
        QFETCH(QString, strTitle);
        QFETCH(int, nBringForth);
        QFETCH(QStringList, commands);
        CSettingsStore().WriteProfileInt(Keys::Leapframe::BringForthOnDocComplete, nBringForth);
        CLeapframePair pair;
        QVERIFY(pair.Open());
        pair.Window(0).Browse(QStringLiteral("https://example.org/b.html"), strTitle);
        QCOMPARE(pair.Window(0).Commands(), commands);
        // The next page gets the prefix back.
        pair.Window(0).ClearCommands();
        pair.Window(0).Browse(QStringLiteral("https://example.org/c.html"), QStringLiteral("Page C"));
        QCOMPARE(pair.Window(0).Commands().contains(QStringLiteral("SetCaption Leapframe - %s")),
                 strTitle.contains(QStringLiteral("Leapframe")));
        // A frame's document completing is not the window's.
        pair.Window(0).ClearCommands();
        const CFrame child = pair.Window(0).AddChildFrame(QStringLiteral("frame-1"));
        pair.Window(0).RaiseNavigateComplete(child, QStringLiteral("https://example.org/a.html"));
        pair.Window(0).RaiseDocumentComplete(child, QStringLiteral("https://example.org/a.html"));
        QCOMPARE(pair.Window(0).Commands(), QStringList());
    }

    // BringForthOnNavigate 0: the other window is not brought forth by a redirect.
    void redirectWithoutBringingForth()
    {
        CSettingsStore().WriteProfileInt(Keys::Leapframe::BringForthOnNavigate, 0);
        CLeapframePair pair;
        QVERIFY(pair.Open());
        pair.Window(1).RaiseCtrlActivation(
            Link(QStringLiteral("https://example.org/"), pair.Window(1).TopFrame()));
        QCOMPARE(pair.Window(0).Commands(), QStringList(QStringLiteral("Navigate https://example.org/")));
    }

    // One notice per window a page opens, in the user's language, after the event; the window
    // is left open.
    void newWindowNotice()
    {
        CLeapframePair pair({}, 100);
        QVERIFY(pair.Open());
        QVERIFY(pair.Window(0).RaiseNewWindow(QStringLiteral("https://example.org/popup")));
        QVERIFY(pair.Window(1).RaiseNewWindow(QStringLiteral("https://example.org/popup")));
        QCOMPARE(pair.m_prompts.m_shown, QStringList());
        QTRY_COMPARE(pair.m_prompts.m_shown.size(), 2);
        QVERIFY2(pair.m_prompts.m_shown[0].startsWith(QStringLiteral("new window: Une nouvelle fenêtre")),
                 qPrintable(pair.m_prompts.m_shown[0]));
    }

    void placement_data()
    {
        QTest::addColumn<QList<QRect>>("workAreas");
        QTest::addColumn<QRect>("first");
        QTest::addColumn<QRect>("second");
        QTest::newRow("none") << QList<QRect>() << QRect() << QRect();
        QTest::newRow("one display: halves")
            << QList<QRect>{QRect(0, 0, 1280, 984)} << QRect(0, 0, 640, 984) << QRect(640, 0, 640, 984);
        QTest::newRow("one display of odd width, not at 0")
            << QList<QRect>{QRect(100, 30, 1281, 700)} << QRect(100, 30, 640, 700)
            << QRect(740, 30, 640, 700);
        QTest::newRow("two displays") << QList<QRect>{QRect(0, 0, 1280, 984), QRect(1280, 0, 1024, 768)}
                                      << QRect(0, 0, 1280, 984) << QRect(1280, 0, 1024, 768);
        QTest::newRow("three displays: the first two")
            << QList<QRect>{QRect(1280, 0, 1024, 768), QRect(0, 0, 1280, 984), QRect(2304, 0, 800, 600)}
            << QRect(1280, 0, 1024, 768) << QRect(0, 0, 1280, 984);
        QTest::newRow("a display docks cover whole")
            << QList<QRect>{QRect(), QRect(1280, 0, 1024, 768)} << QRect() << QRect(1280, 0, 1024, 768);
    }

    // As computed, and as asked of the browser when the pair is made.
    void placement()
    {
        QFETCH(QList<QRect>, workAreas);
        QFETCH(QRect, first);
        QFETCH(QRect, second);
        const std::array<QRect, 2> placed = PlaceBrowserPair(workAreas);
        QCOMPARE(placed[0], first);
        QCOMPARE(placed[1], second);
        CLeapframePair pair(workAreas);
        QVERIFY(pair.Open());
        const QList<CCreateWindow> requests = pair.m_host.CreateRequests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].m_bounds, first);
        QCOMPARE(requests[1].m_bounds, second);
        QVERIFY(requests[0].m_strUrl.isEmpty()); // the home page
        QCOMPARE(requests[1].m_strCaption, QStringLiteral("Leapframe - %s"));
    }

    // PlaceWindows 0: the browser places them.
    void notPlaced()
    {
        CSettingsStore().WriteProfileInt(Keys::Leapframe::PlaceWindows, 0);
        CLeapframePair pair;
        QVERIFY(pair.Open());
        for (const CCreateWindow& request : pair.m_host.CreateRequests())
            QCOMPARE(request.m_bounds, QRect());
    }

    // Every start makes a pair of its own; a browser that cannot make windows ends it, told.
    void cannotStart()
    {
        CLeapframePair pair;
        QVERIFY(pair.Open());
        CFakeBrowserHost& host = pair.m_host;
        host.SetCanCreate(false, QStringLiteral("no browser"));
        CScriptedPrompts prompts;
        CVolleoDlg second(host, prompts, pair.m_texts, [] { return QList<QRect>(); });
        QSignalSpy ended(&second, &CVolleoDlg::Ended);
        second.OnInitDialog(0);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(prompts.m_shown.size(), 1);
        QVERIFY(prompts.m_shown[0].startsWith(QStringLiteral("failure: Quenrow Leapframe couldn't start.")));
        QCOMPARE(host.Windows().size(), 2);
    }
};

TWINORA_TEST_GUILESS_MAIN(CLeapframeRedirectTest)
#include "tst_leapframe_redirect.moc"
