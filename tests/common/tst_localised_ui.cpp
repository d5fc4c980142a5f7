/*
 * Checks that menus, dialogs, prompts, message boxes and Qt's own texts change to the chosen
 * language. The widgets are built with English texts, then relabelled from a small French string
 * table, whose ids are the English ids plus the language's offset. The relabelling finds its texts
 * by position or by id, so the tests also pin down what happens when a text, a rule or a command
 * id is missing. The message box and Qt translation tests change state that is shared by the whole
 * process, and put back what would disturb later tests.
 */
#include "common/CSettingsStore.h"
#include "common/CStringTable.h"
#include "common/Languages.h"
#include "common/widgets/CMessageBox.h"
#include "common/widgets/LocalisedUi.h"
#include "common/widgets/QtTranslations.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

using namespace Twinora;
using namespace Qt::StringLiterals;

namespace {

// The offset added to an English id to reach the French text: 5030 becomes 5130.
constexpr int kFrench = 100;

// A File popup as the programs build it: command items, separators and a submenu.
struct CFileMenu
{
    QMenu* m_pMenu;
    // A submenu's own entry counts as an item here, since it uses up a text id like a command
    // does.
    QList<QAction*> m_items; // the items that are not separators, in order
};

CFileMenu AddFileMenu(QMenuBar& bar)
{
    CFileMenu file{bar.addMenu(QStringLiteral("&File")), {}};
    const auto add = [&](const char* szText, int nCommandId) {
        QAction* pAction = file.m_pMenu->addAction(QString::fromLatin1(szText));
        SetCommandId(*pAction, nCommandId);
        file.m_items << pAction;
    };
    add("&New", 57600);
    add("&Open...", 57601);
    file.m_pMenu->addSeparator();
    add("&Save", 57603);
    file.m_pMenu->addSeparator();
    QMenu* pRecent = file.m_pMenu->addMenu(QStringLiteral("Recent File"));
    // This entry gets no command id, unlike the others, but it still takes the fourth place in the
    // numbering.
    file.m_items << pRecent->menuAction();
    file.m_pMenu->addSeparator();
    add("E&xit", 57665);
    return file;
}

CStringTable FrenchTable()
{
    CStringTable texts;
    // The title is 5030 + 100. The items follow from 5021 + 100 in menu order with separators left
    // out: New 5121, Open 5122, Save 5123, the submenu 5124, Exit 5125.
    texts.SetString(5130, QStringLiteral("&Fichier"));
    texts.SetString(5121, QStringLiteral("&Nouveau\tCtrl+N"));
    texts.SetString(5122, QStringLiteral("&Ouvrir...\tCtrl+O"));
    texts.SetString(5123, QStringLiteral("&Enregistrer\tCtrl+S"));
    // 5124, the recent-file item, is missing on purpose.
    texts.SetString(5125, QStringLiteral("&Quitter"));
    texts.SetString(5113, QStringLiteral("&Lien"));
    texts.SetString(55100, QStringLiteral("&Ouvrir l'emplacement"));
    texts.SetString(55101, QStringLiteral("&Supprimer le lien"));
    // Key names have ids of their own and begin with the tab, so they can be appended to an item's
    // text as they are.
    texts.SetString(5158, QStringLiteral("\tEntrée"));
    texts.SetString(5159, QStringLiteral("\tSuppr"));
    // Prompts lie 1100 above the command id in French: 57600 finds 58700 and 57601 finds 58701.
    texts.SetString(58700, QStringLiteral("Crée une nouvelle liste\nNouveau"));
    texts.SetString(58701, QStringLiteral("Ouvre une liste existante"));
    texts.SetString(57602, QStringLiteral("Propriétés du lien"));
    texts.SetString(57603, QStringLiteral("&Description :"));
    texts.SetString(57604, QStringLiteral("&Ne plus demander"));
    texts.SetString(57605, QStringLiteral("Lien"));
    texts.SetString(63202, QStringLiteral("OK"));
    texts.SetString(63203, QStringLiteral("Annuler"));
    return texts;
}

} // namespace

class CLocalisedUiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menuBar()
    {
        QMenuBar bar;
        const CFileMenu file = AddFileMenu(bar);
        QMenu* pLink = bar.addMenu(QStringLiteral("&Link"));
        QAction* pOpen = pLink->addAction(QStringLiteral("&Open Location\tEnter"));
        pLink->addSeparator();
        QAction* pDelete = pLink->addAction(QStringLiteral("&Delete Link\tShift+Delete"));
        SetCommandId(*pOpen, 32771);
        SetCommandId(*pDelete, 32772);

        // One rule per popup, in menu bar order: the title's id, the first item's id and, where
        // the items' texts carry no key names, the first key name's id. For Link that gives 5113
        // for the title, 55100 and 55101 for the items, and 5158 and 5159 for the keys.
        const CPopupTexts popups[] = {{5030, 5021}, {5013, 55000, 5058}};
        RelabelMenuBar(bar, FrenchTable(), popups, kFrench);

        QCOMPARE(file.m_pMenu->title(), QStringLiteral("&Fichier"));
        // The missing 5124 leaves the submenu's entry empty instead of English, and does not shift
        // Exit, which still gets 5125.
        const QStringList expected = {
            QStringLiteral("&Nouveau\tCtrl+N"), QStringLiteral("&Ouvrir...\tCtrl+O"),
            QStringLiteral("&Enregistrer\tCtrl+S"), QString(), QStringLiteral("&Quitter")};
        QStringList actual;
        for (QAction* pAction : file.m_items)
            actual << pAction->text();
        QCOMPARE(actual, expected);
        // Relabelling changes texts only. The command ids must survive it, as they identify the
        // item whatever the language.
        QCOMPARE(CommandId(*file.m_items.first()), 57600);
        QCOMPARE(CommandId(*file.m_items.last()), 57665);
        for (QAction* pAction : file.m_pMenu->actions()) {
            if (pAction->isSeparator())
                QVERIFY(pAction->text().isEmpty());
        }

        // The Link popup takes its texts from another range and appends the key names.
        QCOMPARE(pLink->title(), QStringLiteral("&Lien"));
        // The English text had its key name after a tab. The whole text is replaced, so the French
        // key name has to come from the table.
        QCOMPARE(pOpen->text(), QStringLiteral("&Ouvrir l'emplacement\tEntrée"));
        QCOMPARE(pDelete->text(), QStringLiteral("&Supprimer le lien\tSuppr"));
        QCOMPARE(CommandId(*pOpen), 32771);
        QCOMPARE(CommandId(*pDelete), 32772);
    }

    // Rules are matched to popups by position, so a popup beyond the last rule keeps the text it
    // was built with.
    void morePopupsThanRules()
    {
        QMenuBar bar;
        AddFileMenu(bar);
        QMenu* pHelp = bar.addMenu(QStringLiteral("&Help"));
        const CPopupTexts popups[] = {{5030, 5021}};
        RelabelMenuBar(bar, FrenchTable(), popups, kFrench);
        QCOMPARE(pHelp->title(), QStringLiteral("&Help"));
    }

    void dialog()
    {
        QDialog dialog;
        auto* pLabel = new QLabel(QStringLiteral("&Description:"), &dialog);
        auto* pCheck = new QCheckBox(QStringLiteral("&Don't ask again"), &dialog);
        auto* pGroup = new QGroupBox(QStringLiteral("Link"), &dialog);
        auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        const CStringTable texts = FrenchTable();
        // The controls are paired with their English ids explicitly, not by position. The window
        // title is no control and goes in separately as 57502, which finds 57602.
        const CControlText controls[] = {{pLabel, 57503}, {pCheck, 57504}, {pGroup, 57505}};
        RelabelDialog(dialog, texts, 57502, controls, kFrench);
        // The standard buttons are found by their role in the button box, so they need no entry
        // among the controls.
        RelabelOkCancel(*pButtons, texts, 63102, 63103, kFrench);

        QCOMPARE(dialog.windowTitle(), QStringLiteral("Propriétés du lien"));
        QCOMPARE(pLabel->text(), QStringLiteral("&Description :"));
        QCOMPARE(pCheck->text(), QStringLiteral("&Ne plus demander"));
        QCOMPARE(pGroup->title(), QStringLiteral("Lien"));
        QCOMPARE(pButtons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        QCOMPARE(pButtons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annuler"));
    }

    // A highlighted item shows its prompt, the text before the first new line, in the status bar.
    void prompts()
    {
        const CStringTable texts = FrenchTable();
        QCOMPARE(CommandPrompt(texts, 57600, kFrench), QStringLiteral("Crée une nouvelle liste"));
        QCOMPARE(CommandPrompt(texts, 57601, kFrench), QStringLiteral("Ouvre une liste existante"));
        // 57603 would need 58703, which the table lacks: no text means an empty prompt, not an
        // error.
        QCOMPARE(CommandPrompt(texts, 57603, kFrench), QString());

        QMainWindow window;
        QStatusBar* pStatusBar = window.statusBar();
        const CFileMenu file = AddFileMenu(*window.menuBar());
        // An action without a command id has no prompt to look up, so the status tip it already
        // has must stay.
        QAction* pUnnumbered = file.m_pMenu->addAction(QStringLiteral("No command"));
        pUnnumbered->setStatusTip(QStringLiteral("kept"));
        ApplyCommandPrompts(*file.m_pMenu, texts, kFrench);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // This sends the status tip event that hovering over the item would send, and the main
        // window passes it on to its status bar.
        QVERIFY(file.m_items.first()->showStatusText(&window));
        QCOMPARE(pStatusBar->currentMessage(), QStringLiteral("Crée une nouvelle liste"));
        // The third item is Save, whose prompt is missing from the table.
        QCOMPARE(file.m_items.at(2)->statusTip(), QString());
        QCOMPARE(pUnnumbered->statusTip(), QStringLiteral("kept"));
    }

    // The message boxes of the programs: the standard buttons in the program's language, the
    // check box's state with the answer, and a box closed from outside (a logout) answered as
    // escaped. A scripted answer replaces the box altogether.
    void messageBox_data()
    {
        QTest::addColumn<bool>("closeFromOutside");
        QTest::addColumn<int>("expected");
        QTest::newRow("No pressed, box ticked") << false << int(QMessageBox::No);
        QTest::newRow("closed from outside") << true << int(QMessageBox::Cancel);
    }
    void messageBox()
    {
        QFETCH(bool, closeFromOutside);
        QFETCH(int, expected);
        CStringTable texts;
        texts.SetString(63202, QStringLiteral("OK"));
        texts.SetString(63203, QStringLiteral("Annuler"));
        texts.SetString(7115, QStringLiteral("&Oui"));
        texts.SetString(7116, QStringLiteral("&Non"));
        // Show() takes no texts, so they have to be set before it. The ids are the English ones
        // for OK, Cancel, Yes and No: 7015 + 100 finds "&Oui".
        CMessageBox::SetButtonTexts(texts, kFrench, 63102, 63103, 7015, 7016);
        QStringList shown;
        // Show() does not return until the box is closed, so the answer is arranged beforehand.
        // The timer fires inside the box's own event loop, where the box is the active modal
        // widget.
        QTimer::singleShot(100, [&] {
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!pBox)
                return;
            for (QAbstractButton* pButton : pBox->buttons())
                shown << pButton->text();
            // The order of the buttons depends on the platform's style, so the texts are compared
            // sorted.
            shown.sort();
            if (closeFromOutside) {
                pBox->close();
                return;
            }
            // The box is ticked first, because the click on No closes the message box and ends
            // Show().
            pBox->checkBox()->setChecked(true);
            pBox->button(QMessageBox::No)->click();
        });
        const CMessageBox::SAnswer answer = CMessageBox::Show(
            nullptr, {QMessageBox::Question, QStringLiteral("Tracelist"), QStringLiteral("Enregistrer ?"),
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
                      QStringLiteral("Ne plus afficher ce message")});
        // OK is not among the buttons asked for, so its text must not turn up. "&" sorts before
        // letters, which puts "Annuler" last.
        QCOMPARE(shown, (QStringList{u"&Non"_qs, u"&Oui"_qs, u"Annuler"_qs}));
        QCOMPARE(int(answer.m_eButton), expected);
        // The box starts unticked, and closing it from outside leaves it so.
        QCOMPARE(answer.m_bChecked, !closeFromOutside);

        QList<CMessageBox::SMessage> asked;
        // With an answerer set, Warning() returns without an event loop, so no timer is needed to
        // close anything.
        CMessageBox::SetAnswerer([&](const CMessageBox::SMessage& message) {
            asked << message;
            return CMessageBox::SAnswer{QMessageBox::Ok, false};
        });
        CMessageBox::Warning(nullptr, QStringLiteral("Tracelist"), QStringLiteral("Attention"));
        // The answerer refers to a local list and would also answer the next data row, which needs
        // a real box, so it is taken away again.
        CMessageBox::SetAnswerer({});
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().m_eIcon, QMessageBox::Warning);
        QCOMPARE(asked.first().m_strText, QStringLiteral("Attention"));
    }

    // Qt's own texts follow the suite's language: a text field's standard context menu, with
    // Language=1036, is French. The second call replaces the first's texts.
    void qtTexts_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("qm"); // Qt's translation file the language needs; empty: none
        QTest::addColumn<QString>("copy");
        QTest::newRow("French") << 1036 << "qtbase_fr.qm"
                                << "Copier";
        QTest::newRow("German") << 1031 << "qtbase_de.qm"
                                << "Kopieren";
        QTest::newRow("Chinese (traditional)") << 1028 << "qtbase_zh_TW.qm"
                                               << "複製(C)";
        QTest::newRow("English") << 1033 << ""
                                 << "Copy";
    }

    void qtTexts()
    {
        QFETCH(int, language);
        QFETCH(QString, qm);
        QFETCH(QString, copy);
        const QString strFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        // English names no file and so is never skipped.
        if (!qm.isEmpty() && !QFile::exists(QDir(strFolder).filePath(qm)))
            QSKIP(qPrintable(QStringLiteral("Qt's translations are not installed (%1 is missing; Debian: "
                                            "qt6-translations-l10n)")
                                 .arg(QDir(strFolder).filePath(qm))));
        // The language goes through the settings file, as it does for a program, so ReadLanguage()
        // is tested along with the translation.
        const QString strConf =
            Test::CTestHome::Instance().SystemConfig() + QStringLiteral("/Quenrow/Twinora.conf");
        QVERIFY(QDir().mkpath(QFileInfo(strConf).path()));
        QVERIFY(Test::WriteFileWithNewTime(strConf, QByteArrayLiteral("[General]\nLanguage=") +
                                                        QByteArray::number(language) + '\n'));
        // Another language first, so that the one asked for has to replace it.
        InstallQtTranslations(1041);
        // The result tells whether a translation was installed. It is false for English, as Qt's
        // built-in texts are English already, yet the earlier language must still be gone.
        QCOMPARE(InstallQtTranslations(CSettingsStore::ReadLanguage()), !qm.isEmpty());
        QLineEdit field;
        const std::unique_ptr<QMenu> pMenu(field.createStandardContextMenu());
        QStringList texts;
        // Takes off the mnemonic sign and the shortcut after the tab: "&Copy\tCtrl+C" becomes
        // "Copy", and "複製(&C)" becomes "複製(C)".
        for (const QAction* pAction : pMenu->actions())
            texts << pAction->text().remove(u'&').section(u'\t', 0, 0);
        QVERIFY2(texts.contains(copy), qPrintable(texts.join(u", ")));
        // The translation applies to the whole application, so English is put back for the tests
        // that follow.
        InstallQtTranslations(kEnglish);
    }
};

TWINORA_TEST_WIDGETS_MAIN(CLocalisedUiTest)
#include "tst_localised_ui.moc"
