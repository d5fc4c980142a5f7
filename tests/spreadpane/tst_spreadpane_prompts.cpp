// The two closing prompts in French on Qt's offscreen platform: their texts, where they stand,
// their check boxes and answers; and a failure shown through the suite's message box.
#include "common/CStringTable.h"
#include "common/Languages.h"
#include "common/widgets/CMessageBox.h"
#include "spreadpane/widgets/CCloseChoiceDlg.h"
#include "spreadpane/widgets/CExitNoticeDlg.h"
#include "spreadpane/widgets/CSpreadpanePrompts.h"

#include "tests/support/TestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace Twinora;
using namespace Twinora::Spreadpane;

namespace {

// Added to a base id to reach the French text, so id 2001 is looked up as 5001.
constexpr int kFrench = 3000;

// Runs fn on the prompt once it is shown; a check that failed there leaves the prompt open,
// so it is closed after fn, the failure already recorded.
void WhenShown(QDialog& dlg, std::function<void()> fn)
{
    // Queue this before exec(), which blocks: the zero timer fires inside the event loop that
    // exec() runs. With dlg as context the call is dropped if the dialog is destroyed first, and
    // what fn captured by reference stays valid while the caller waits in exec().
    QTimer::singleShot(0, &dlg, [&dlg, fn = std::move(fn)] {
        // On failure QTRY_VERIFY returns from the function around it. The inner lambda takes that
        // return, so fn and the closing step below still run.
        [&] { QTRY_VERIFY(dlg.isVisible()); }();
        fn();
        // A failed check leaves fn early, before its click or key press. Without this close,
        // exec() would wait for an answer that never comes.
        if (dlg.isVisible())
            dlg.done(-1);
    });
}

} // namespace

class TestSpreadpanePrompts final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void closeChoiceInFrench_data();
    void closeChoiceInFrench();
    void exitNoticeInFrench();
    void everyLanguageHasItsButtons();
    void failureInAMessageBox();

private:
    // Loaded once in initTestCase() and shared by all cases.
    CStringTable m_texts;
};

// When this fails, Qt Test runs none of the other cases, so they can rely on a loaded table.
void TestSpreadpanePrompts::initTestCase()
{
    QVERIFY2(m_texts.Load(CStringTable::ResourceFolder(EProgram::Spreadpane), EProgram::Spreadpane),
             qPrintable(m_texts.errorString()));
    // The other cases pass kFrench straight to the prompts; this ties the constant to the offset
    // the program computes.
    QCOMPARE(LanguageOffset(EProgram::Spreadpane, 1036), kFrench);
}

void TestSpreadpanePrompts::closeChoiceInFrench_data()
{
    QTest::addColumn<QString>("strButton"); // empty: closed with Escape
    QTest::addColumn<bool>("bTick");
    // What exec() must return.
    QTest::addColumn<int>("nResult");
    // The value expected in m_bDontShowAgain after closing, which may differ from the tick itself.
    QTest::addColumn<bool>("bChecked");

    QTest::newRow("close one") << QStringLiteral("closeOne") << false << CCloseChoiceDlg::kCloseOne << false;
    QTest::newRow("close one, ticked")
        << QStringLiteral("closeOne") << true << CCloseChoiceDlg::kCloseOne << true;
    QTest::newRow("close all, ticked")
        << QStringLiteral("closeAll") << true << CCloseChoiceDlg::kCloseAll << true;
    // Closed otherwise, the check box is not read.
    QTest::newRow("escape, ticked") << QString() << true << int(QDialog::Rejected) << false;
}

void TestSpreadpanePrompts::closeChoiceInFrench()
{
    QFETCH(QString, strButton);
    QFETCH(bool, bTick);
    QFETCH(int, nResult);
    QFETCH(bool, bChecked);

    const QPoint ptCentre(700, 450);
    CCloseChoiceDlg dlg(ptCentre, m_texts, kFrench);
    WhenShown(dlg, [&] {
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Quenrow Spreadpane"));
        QCOMPARE(
            dlg.findChild<QLabel*>(QStringLiteral("question"))->text(),
            QStringLiteral("Fermer toutes les fenêtres de navigateur de Spreadpane et quitter Spreadpane ?"));
        auto* pCloseAll = dlg.findChild<QPushButton*>(QStringLiteral("closeAll"));
        QCOMPARE(pCloseAll->text(), QStringLiteral("Tout fermer"));
        QVERIFY(pCloseAll->isDefault());
        QCOMPARE(dlg.findChild<QPushButton*>(QStringLiteral("closeOne"))->text(),
                 QStringLiteral("Fermer celle-ci"));
        auto* pCheck = dlg.findChild<QCheckBox*>(QStringLiteral("dontShowAgain"));
        QCOMPARE(pCheck->text(), QStringLiteral("Ne plus afficher ce message"));
        // Centred on the prompt point.
        const QRect frame = dlg.frameGeometry();
        // Integer halves are taken off the point: a frame of 401 by 200 around (700, 450) starts
        // at (500, 350).
        QCOMPARE(frame.topLeft(),
                 QPoint(ptCentre.x() - frame.width() / 2, ptCentre.y() - frame.height() / 2));
        // Ticked before the answer, so the Escape row shows that a tick is dropped when no button
        // was pressed.
        pCheck->setChecked(bTick);
        if (strButton.isEmpty())
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            QTest::mouseClick(dlg.findChild<QPushButton*>(strButton), Qt::LeftButton);
    });
    // A failed check inside the lambda leaves only the lambda, so this line is still reached, with
    // -1 as the result.
    QCOMPARE(dlg.exec(), nResult);
    QCOMPARE(dlg.m_bDontShowAgain, bChecked);
}

void TestSpreadpanePrompts::exitNoticeInFrench()
{
    const QPoint ptCentre(500, 400);
    CExitNoticeDlg dlg(ptCentre, m_texts, kFrench);
    WhenShown(dlg, [&] {
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Quenrow Spreadpane"));
        QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("notice"))->text(),
                 QStringLiteral("Quenrow Spreadpane se ferme."));
        QCOMPARE(dlg.findChild<QPushButton*>(QStringLiteral("ok"))->text(), QStringLiteral("OK"));
        const QRect frame = dlg.frameGeometry();
        QCOMPARE(frame.topLeft(),
                 QPoint(ptCentre.x() - frame.width() / 2, ptCentre.y() - frame.height() / 2));
        dlg.findChild<QCheckBox*>(QStringLiteral("dontShowAgain"))->setChecked(true);
        // Return is sent to the dialog and not to the button, so this also checks that the key
        // alone accepts the notice.
        QTest::keyClick(&dlg, Qt::Key_Return);
    });
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    QVERIFY(dlg.DontShowAgain());
}

void TestSpreadpanePrompts::everyLanguageHasItsButtons()
{
    for (const CLanguageInfo& language : AllLanguages()) {
        const int nOffset = LanguageOffset(EProgram::Spreadpane, language);
        // Seven base ids are tried in each language. The failure message names the base id without
        // the offset, next to the language code.
        for (int nId = 2001; nId <= 2007; ++nId)
            QVERIFY2(
                !m_texts.LoadString(nId + nOffset).isEmpty(),
                qPrintable(QStringLiteral("%1 in %2").arg(nId).arg(QLatin1StringView(language.m_szCode))));
    }
}

void TestSpreadpanePrompts::failureInAMessageBox()
{
    CMessageBox::SMessage shown;
    // The answerer takes the place of the box, so nobody has to click. It writes to a local
    // variable by reference.
    CMessageBox::SetAnswerer([&shown](const CMessageBox::SMessage& message) {
        shown = message;
        return CMessageBox::SAnswer{QMessageBox::Ok, false};
    });
    CSpreadpanePrompts prompts(m_texts, kFrench);
    prompts.ShowError(QStringLiteral("net::ERR_CONNECTION_REFUSED"));
    // The answerer is static state and refers to this function's local, so it must be removed
    // before returning. ShowError() has to have reported by now.
    CMessageBox::SetAnswerer({});
    QCOMPARE(shown.m_strTitle, QStringLiteral("Quenrow Spreadpane"));
    QCOMPARE(shown.m_strText, QStringLiteral("net::ERR_CONNECTION_REFUSED"));
}

TWINORA_TEST_WIDGETS_MAIN(TestSpreadpanePrompts)
#include "tst_spreadpane_prompts.moc"
