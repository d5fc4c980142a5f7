// Leapframe's closing question and disabled notice as the user meets them: the texts they are
// given, the check box cleared at start, the answer and the check box read after either button,
// Escape as No; and the start-up on the fake browser in the machine's language.

#include "browser/fake/CFakeBrowserHost.h"
#include "common/CSettingsStore.h"
#include "common/widgets/CMessageBox.h"
#include "leapframe/core/CVolleoDlg.h"
#include "leapframe/widgets/CCloseQuestionDlg.h"
#include "leapframe/widgets/CDisabledNoticeDlg.h"
#include "leapframe/widgets/CLeapframePrompts.h"
#include "leapframe/widgets/CVolleoApp.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include <functional>

using namespace Twinora;
using namespace Twinora::Leapframe;

namespace {

// Acts on the modal dialog once it shows.
void WhenShown(std::function<void(QWidget*)> act)
{
    // The zero timer fires from whichever event loop runs next, which is the modal loop of the
    // dialog itself. So WhenShown has to be called before the blocking DoModal, not after it. As
    // long as no modal widget is active the callback posts itself again, so it doesn't matter how
    // many passes the dialog needs to appear.
    QTimer::singleShot(0, qApp, [act] {
        QWidget* pModal = QApplication::activeModalWidget();
        if (!pModal) {
            WhenShown(act);
            return;
        }
        act(pModal);
    });
}

} // namespace

// Each dialog test first hands its clicks to WhenShown, then makes the call that blocks, and
// compares the results once a click or key has closed the dialog.
class CLeapframeDialogsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void question_data()
    {
        // question() reads the text in two parts: the start picks the button and the end picks the
        // tick, so "yes, tick" ticks the box and then presses Yes.
        QTest::addColumn<QString>("strAct"); // "yes", "no", "escape", each with ", tick"
        QTest::addColumn<int>("nAnswer");
        QTest::addColumn<int>("bDontShowAgain");
        QTest::newRow("Yes") << "yes" << 1 << 0;
        QTest::newRow("Yes, ticked") << "yes, tick" << 1 << 1;
        QTest::newRow("No, ticked") << "no, tick" << 0 << 1;
        // Escape gives the same answer as No, 0.
        QTest::newRow("Escape") << "escape" << 0 << 0;
    }

    void question()
    {
        QFETCH(QString, strAct);
        QFETCH(int, nAnswer);
        QFETCH(int, bDontShowAgain);
        CCloseQuestionDlg dlg;
        dlg.m_strMessage = QStringLiteral("Leave the other Leapframe browser window open?");
        dlg.m_strCheckLabel = QStringLiteral("Don't show this message again");
        dlg.m_strYes = QStringLiteral("&Ja");
        dlg.m_strNo = QStringLiteral("&Nein");
        // Left ticked from before: cleared when it opens.
        dlg.CheckBox()->setChecked(true);
        // Carries the checks out of the callback. A QVERIFY in there would return from the lambda
        // alone, leaving the dialog open and DoModal blocked.
        bool bSeen = false;
        WhenShown([&](QWidget* pModal) {
            // Evaluated before the clicks below, since the check box must be seen unticked before
            // the row's own tick.
            bSeen = pModal == &dlg && dlg.windowTitle() == QStringLiteral("Quenrow Leapframe") &&
                    dlg.YesButton()->text() == QStringLiteral("&Ja") &&
                    dlg.NoButton()->text() == QStringLiteral("&Nein") && !dlg.CheckBox()->isChecked() &&
                    dlg.CheckBox()->text() == QStringLiteral("Don't show this message again");
            // Clicked near its left edge, on the indicator: the default is the widget's centre,
            // which can lie beyond the label, where a check box doesn't react.
            if (strAct.endsWith(QStringLiteral(", tick")))
                QTest::mouseClick(dlg.CheckBox(), Qt::LeftButton, {},
                                  QPoint(4, dlg.CheckBox()->height() / 2));
            if (strAct.startsWith(QStringLiteral("yes")))
                QTest::mouseClick(dlg.YesButton(), Qt::LeftButton);
            else if (strAct.startsWith(QStringLiteral("no")))
                QTest::mouseClick(dlg.NoButton(), Qt::LeftButton);
            else
                QTest::keyClick(&dlg, Qt::Key_Escape);
        });
        // Returns once the callback has closed the dialog. The answer comes back twice, as the
        // return value and in m_nAnswer: "no, tick" gives 0 in both and 1 in m_bDontShowAgain.
        QCOMPARE(dlg.DoModal(), nAnswer);
        QVERIFY(bSeen);
        QCOMPARE(dlg.m_nAnswer, nAnswer);
        QCOMPARE(dlg.m_bDontShowAgain, bDontShowAgain);
    }

    void notice_data()
    {
        QTest::addColumn<bool>("bTick");
        QTest::newRow("OK") << false;
        QTest::newRow("ticked, OK") << true;
    }

    void notice()
    {
        QFETCH(bool, bTick);
        CDisabledNoticeDlg dlg;
        dlg.m_strMessage = QStringLiteral("Quenrow Leapframe is now disabled.");
        dlg.m_strCheckLabel = QStringLiteral("Don't show this message again");
        dlg.m_strOk = QStringLiteral("&OK");
        // Capturing dlg by reference is fine here because DoModal keeps this frame alive until the
        // click on OK.
        WhenShown([&](QWidget*) {
            if (bTick)
                QTest::mouseClick(dlg.CheckBox(), Qt::LeftButton, {},
                                  QPoint(4, dlg.CheckBox()->height() / 2));
            QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
        });
        dlg.DoModal();
        QCOMPARE(dlg.m_bDontShowAgain, bTick ? 1 : 0);
    }

    // The prompts fill the dialogs from what the controller gives and hand the answers back.
    void prompts()
    {
        CLeapframePrompts prompts;
        // Input and output in one: the texts go in, and RunCloseQuestion writes the answer and the
        // tick into the same object.
        CCloseQuestion question{QStringLiteral("Leave?"), QStringLiteral("Never again"),
                                QStringLiteral("&Yes"), QStringLiteral("&No")};
        WhenShown([](QWidget* pModal) {
            // The prompts make the dialog themselves, so the test reaches it only as the active
            // modal widget.
            auto* pDlg = qobject_cast<CCloseQuestionDlg*>(pModal);
            QTest::mouseClick(pDlg->CheckBox(), Qt::LeftButton, {},
                              QPoint(4, pDlg->CheckBox()->height() / 2));
            QTest::mouseClick(pDlg->NoButton(), Qt::LeftButton);
        });
        prompts.RunCloseQuestion(question);
        QCOMPARE(question.m_nAnswer, 0);
        QCOMPARE(question.m_bDontShowAgain, 1);

        QStringList shown;
        // This notice is a CMessageBox, which the answerer takes and answers with Ok at once, so
        // no WhenShown is needed.
        CMessageBox::SetAnswerer([&](const CMessageBox::SMessage& message) {
            shown << message.m_strTitle + QStringLiteral(": ") + message.m_strText;
            return CMessageBox::SAnswer{QMessageBox::Ok, false};
        });
        prompts.ShowNewWindowNotice(QStringLiteral("A new browser window has been opened."));
        // Taken away before the comparison: it refers to the local list, and a failing QCOMPARE
        // returns from the test.
        CMessageBox::SetAnswerer({});
        QCOMPARE(shown,
                 QStringList(QStringLiteral("Quenrow Leapframe: A new browser window has been opened.")));
    }

    // The start-up takes the machine's language and makes the pair on the displays' work areas.
    void startUp()
    {
        QFile::remove(CSettingsStore::FileName());
        const QString strSystem = CSettingsStore::SystemFileName();
        QDir().mkpath(QFileInfo(strSystem).path());
        QFile system(strSystem);
        QVERIFY(system.open(QIODevice::WriteOnly));
        system.write("[General]\nLanguage=1034\n");
        // Closing writes out what is still buffered; it must happen before InitInstance reads the
        // language.
        system.close();
        auto pHost = std::make_unique<Browser::CFakeBrowserHost>();
        // Taken before the move, since pHost is null afterwards; it stays valid while app owns the
        // host.
        Browser::CFakeBrowserHost& host = *pHost;
        CVolleoApp app(std::move(pHost));
        app.InitInstance();
        QCOMPARE(app.LangOffset(), 400);
        // The windows arrive through the event loop, so their number is waited for. The size check
        // on the requests guards the indexing below it.
        QTRY_COMPARE(host.Windows().size(), 2);
        const QList<Browser::CCreateWindow> requests = host.CreateRequests();
        QCOMPARE(requests.size(), 2);
        // The two offscreen displays of the gui tests, side by side.
        QCOMPARE(requests[0].m_bounds, QGuiApplication::screens().at(0)->availableGeometry());
        QCOMPARE(requests[1].m_bounds, QGuiApplication::screens().at(1)->availableGeometry());
        QVERIFY(!app.Dialog().HasEnded());
        // Otherwise the language would stay set for whatever reads the system settings next.
        QFile::remove(strSystem);
    }
};

TWINORA_TEST_WIDGETS_MAIN(CLeapframeDialogsTest)
#include "tst_leapframe_dialogs.moc"
