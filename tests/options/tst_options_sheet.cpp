// The sheet of Twinora Options and its two dialogs, as real widgets on the offscreen platform,
// against the real settings file.

#include "common/CSettingsStore.h"
#include "common/SettingsKeys.h"
#include "common/widgets/CMessageBox.h"
#include "options/widgets/CFilterDlg.h"
#include "options/widgets/CLinkExpiryDlg.h"
#include "options/widgets/COptionsApp.h"
#include "options/widgets/Controls.h"
#include "options/widgets/CppLeapframe.h"
#include "options/widgets/CppSpreadpane.h"
#include "options/widgets/CppTracelist.h"
#include "options/widgets/CpsOptions.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace Twinora;
using namespace Twinora::Options;

namespace {

// Writes the system-wide configuration with the given language number. It must run before the
// SOptions whose texts are to be in that language. The return type is void because a failing
// QVERIFY leaves its function with a plain return.
void SetLanguage(int nLanguage)
{
    QVERIFY(Test::WriteFileWithNewTime(
        Test::CTestHome::Instance().SystemConfig() + u"/Quenrow/Twinora.conf"_s,
        QByteArrayLiteral("[General]\nLanguage=") + QByteArray::number(nLanguage) + '\n'));
}

// Reads the settings file raw, so that a test sees the key names and number format as stored and
// not through CSettingsStore, which supplies defaults for missing keys. A file that cannot be
// opened gives empty bytes.
QByteArray SettingsBytes()
{
    QFile file(CSettingsStore::FileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every message box shown from now on is answered with eButton and kept.
struct SMessages
{
    // In the order shown. The tests compare its size after each step, so a message too many is
    // noticed as well as a missing one.
    QList<CMessageBox::SMessage> m_shown;
    explicit SMessages(QMessageBox::StandardButton eButton = QMessageBox::Ok)
    {
        // The answerer keeps a pointer to this object, so it must not be left installed once the
        // object is gone.
        CMessageBox::SetAnswerer([this, eButton](const CMessageBox::SMessage& message) {
            m_shown << message;
            return CMessageBox::SAnswer{eButton, false};
        });
    }
    // Clears the answerer and does not put back an earlier one, so two of these objects cannot be
    // nested: the end of the inner one would also silence the outer one.
    ~SMessages() { CMessageBox::SetAnswerer({}); }
};

// A running Twinora Options with its sheet on screen.
struct SOptions
{
    COptionsApp app;
    // Counts the calls of the saver, which lets a test tell one save from two even when the file
    // ends up the same.
    int nSaves = 0;
    SOptions()
    {
        // InitInstance comes first, since the lines after it already use the sheet.
        app.InitInstance();
        // The saver counts and then really saves, so a test can check both the number of saves and
        // the file. It captures this object's address, so an SOptions must stay where it was
        // built.
        app.Sheet()->SetSaver([this] {
            ++nSaves;
            app.SaveAllOptions();
        });
        app.Sheet()->show();
    }
    CpsOptions& Sheet() const { return *app.Sheet(); }
    template <typename T> T* Find(const QString& strName) const { return Sheet().findChild<T*>(strName); }
    // Searches below one page only, so a control is found by its name on that page whatever the
    // other pages contain. The result is null if there is no such child, and the callers use it
    // unchecked.
    template <typename T> T* OnPage(QWidget& page, const QString& strName) const
    {
        return page.findChild<T*>(strName);
    }
    // Goes through the tab widget as a user's switch would, so the page being left can refuse.
    // After a refused switch the old page is still the current one, which numberOutOfRange relies
    // on.
    void Show(QWidget& page) { Sheet().Tabs()->setCurrentWidget(&page); }
};

// A modal dialog of class T that opens while pAction runs is handled by pHandle.
template <typename T> void WhenModal(std::function<void(T&)> handle)
{
    // The timer fires in the next event loop to run, which is the one the modal dialog starts.
    // WhenModal must therefore be called before the click that opens the dialog. The handler is
    // captured by value because it runs after WhenModal has returned.
    QTimer::singleShot(0, [handle] {
        // Gives null both when no modal widget is open and when the open one is of another class.
        auto* pDialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!pDialog) {
            qWarning("no modal dialog of the expected class");
            // Closing the unexpected dialog ends its event loop; otherwise the click that opened
            // it would not return and the test would hang.
            if (QApplication::activeModalWidget())
                QApplication::activeModalWidget()->close();
            return;
        }
        handle(*pDialog);
    });
}

} // namespace

// Every test drives the real sheet or its dialogs and then compares the stored settings. Because
// init removes the settings file before each one, a test starts from defaults, writes any other
// starting values itself before building SOptions, and does not depend on the tests before it.
class COptionsSheetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and also before every data row, so each row of
    // everyControlEnablesApply starts from defaults too.
    void init()
    {
        // The result is not checked, since a missing file is just the state wanted here.
        QFile::remove(CSettingsStore::FileName());
        // 1033 gives the English texts that most comparisons below expect; frenchTexts writes 1036
        // over it.
        SetLanguage(1033);
    }
    // Also runs after a test that a failed check ended early.
    void cleanup() { CMessageBox::SetAnswerer({}); }

    // Checks what the pages show with nothing stored, then that OK writes those same defaults out.
    // Each control is looked up on its own page.
    void pagesAndDefaults()
    {
        SOptions o;
        QCOMPARE(o.Sheet().windowTitle(), u"Twinora Options"_s);
        QTabWidget& tabs = *o.Sheet().Tabs();
        QCOMPARE(tabs.count(), 3);
        QCOMPARE(tabs.currentIndex(), 0);
        QCOMPARE(tabs.tabText(0), u"Leapframe"_s);
        QCOMPARE(tabs.tabText(1), u"Spreadpane"_s);
        QCOMPARE(tabs.tabText(2), u"Tracelist"_s);
        QVERIFY(!o.Sheet().ApplyButton()->isEnabled());
        // Spreadpane with nothing stored waits for the first window and brings its windows
        // forth when pages finish: the page shows what Spreadpane does.
        CppSpreadpane& spreadpane = o.Sheet().SpreadpanePage();
        QVERIFY(!o.OnPage<QCheckBox>(spreadpane, u"loadSimultaneously"_s)->isChecked());
        QVERIFY(o.OnPage<QCheckBox>(spreadpane, u"bringForthOnComplete"_s)->isChecked());
        QCOMPARE(o.OnPage<QRadioButton>(spreadpane, u"closePrompt"_s)->isChecked(), true);
        QCOMPARE(spreadpane.BrowsersEdit()->text(), u"2"_s);
        // Leapframe brings its windows forth in both cases unless told otherwise.
        CppLeapframe& leapframe = o.Sheet().LeapframePage();
        QVERIFY(o.OnPage<QCheckBox>(leapframe, u"navigationStarts"_s)->isChecked());
        QVERIFY(o.OnPage<QCheckBox>(leapframe, u"finishedLoad"_s)->isChecked());
        CppTracelist& tracelist = o.Sheet().TracelistPage();
        QCOMPARE(tracelist.TimeList()->currentText(), u"1 hour"_s);
        QCOMPARE(tracelist.StepsList()->currentText(), u"Maximum"_s);
        QVERIFY(tracelist.ExpirySettingsButton()->isEnabled());

        // OK without a change saves once, every value.
        o.Sheet().OkButton()->click();
        QCOMPARE(o.nSaves, 1);
        QVERIFY(!o.Sheet().isVisible());
        const CSettingsStore store;
        // The flag tells a running recorder to reload; the recorder sets it back to 0 when it has
        // done so.
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::OptionsChanged), 1);
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::FastTracking), 1);
        // Looks at the raw file, because reading through the store could not tell a written value
        // from the default for a missing key.
        QVERIFY(SettingsBytes().contains("CacheSlaves=1"));
        QVERIFY(SettingsBytes().contains("BringForthOnDocComplete=1"));
    }

    // init has removed the file, so if it exists at the end, then building the sheet, changing a
    // box or rejecting has written it.
    void cancelWritesNothing()
    {
        SOptions o;
        o.OnPage<QCheckBox>(o.Sheet().LeapframePage(), u"closeWarning"_s)->click();
        QVERIFY(o.Sheet().ApplyButton()->isEnabled());
        o.Sheet().reject();
        QCOMPARE(o.nSaves, 0);
        QVERIFY(!QFile::exists(CSettingsStore::FileName()));
    }

    // Each kind of control marks its page modified, which enables Apply; Apply saves once and
    // is disabled again.
    void everyControlEnablesApply_data()
    {
        // The single column repeats the row's name, so the test function picks its branch by the
        // same text that names the row in the results. A new row needs a branch of its own below.
        QTest::addColumn<QString>("control");
        for (const char* sz :
             {"check box", "radio button", "scroll-style list", "typed number", "spin buttons", "time list",
              "steps list", "Tracelist radio", "link-expiry box", "colour button"})
            QTest::newRow(sz) << QString::fromLatin1(sz);
    }
    // Each branch changes one control with a click or keys, as a user would, and sets the line the
    // file must then contain. The shared checks at the end require that the change alone saves
    // nothing and that Apply saves once.
    void everyControlEnablesApply()
    {
        QFETCH(QString, control);
        SOptions o;
        CpsOptions& sheet = o.Sheet();
        CppSpreadpane& spreadpane = sheet.SpreadpanePage();
        CppTracelist& tracelist = sheet.TracelistPage();
        // Down selects the next entry of a list, and in a number field takes one step down.
        const auto keyDown = [](QWidget* pWidget) {
            pWidget->setFocus();
            QTest::keyClick(pWidget, Qt::Key_Down);
        };
        QString strExpected;
        if (control == u"check box") {
            // Needs no Show, since Leapframe is the page in front when the sheet opens. The box
            // starts ticked, so one click stores 0.
            o.OnPage<QCheckBox>(sheet.LeapframePage(), u"placeWindows"_s)->click();
            strExpected = u"PlaceWindows=0"_s;
        } else if (control == u"radio button") {
            o.Show(spreadpane);
            o.OnPage<QRadioButton>(spreadpane, u"closeAll"_s)->click();
            strExpected = u"CloseOption=1"_s;
        } else if (control == u"scroll-style list") {
            o.Show(spreadpane);
            keyDown(o.OnPage<QComboBox>(spreadpane, u"scrollStyle"_s));
            strExpected = u"ScrollStyle=1"_s;
        } else if (control == u"typed number") {
            o.Show(spreadpane);
            spreadpane.BrowsersEdit()->setFocus();
            // Without the selection the typed digits would join the 2 already in the field instead
            // of replacing it.
            spreadpane.BrowsersEdit()->selectAll();
            QTest::keyClicks(spreadpane.BrowsersEdit(), u"20"_s);
            strExpected = u"InitialNumBrowsers=20"_s;
        } else if (control == u"spin buttons") {
            o.Show(spreadpane);
            keyDown(spreadpane.OverlapEdit());
            strExpected = u"Overlap=29"_s;
        } else if (control == u"time list") {
            o.Show(tracelist);
            // The list starts at "1 hour", so Down selects "2 hours", stored in seconds: 2 * 3600
            // = 7200.
            keyDown(tracelist.TimeList());
            strExpected = u"DecayTime=7200"_s;
        } else if (control == u"steps list") {
            o.Show(tracelist);
            tracelist.StepsList()->setFocus();
            // Up and not Down, because the list starts at "Maximum", its last entry, and Down
            // would change nothing. The entry before it stores 20.
            QTest::keyClick(tracelist.StepsList(), Qt::Key_Up);
            strExpected = u"DecaySteps=20"_s;
        } else if (control == u"Tracelist radio") {
            o.Show(tracelist);
            o.OnPage<QRadioButton>(tracelist, u"descUrl"_s)->click();
            strExpected = u"PageDesc=0"_s;
        } else if (control == u"link-expiry box") {
            o.Show(tracelist);
            // Its long text, beside it, clicks it too.
            QLabel* pText = nullptr;
            // A buddy only ties the label to the box for keyboard shortcuts; a QLabel does not
            // pass mouse clicks on to it. The click below therefore tests the page's own handling.
            // The label is found by its buddy, not by its text.
            for (QLabel* pLabel : tracelist.findChildren<QLabel*>())
                if (pLabel->buddy() == tracelist.LinkExpiryBox())
                    pText = pLabel;
            QVERIFY(pText);
            QTest::mouseClick(pText, Qt::LeftButton);
            QVERIFY(!tracelist.LinkExpiryBox()->isChecked());
            // Unticking the box also disables the button for its settings.
            QVERIFY(!tracelist.ExpirySettingsButton()->isEnabled());
            strExpected = u"UseLinkExpire=0"_s;
        } else if (control == u"colour button") {
            o.Show(tracelist);
            // Set up before the click, which has to come back with the colour already chosen for
            // the checks below to hold.
            WhenModal<QColorDialog>([](QColorDialog& dialog) {
                dialog.setCurrentColor(QColor(0x00, 0x80, 0x00));
                dialog.accept();
            });
            tracelist.OldestButton()->click();
            // Green 0x80 is the middle byte, 0x008000 = 32768, and reads the same in either byte
            // order; colourInFileByteOrder is the test that tells the orders apart.
            strExpected = u"OldestColour=32768"_s;
        }
        QVERIFY2(sheet.ApplyButton()->isEnabled(), qPrintable(control));
        // Must come before the click on Apply: it shows that changing a control does not save by
        // itself.
        QCOMPARE(o.nSaves, 0);
        sheet.ApplyButton()->click();
        QCOMPARE(o.nSaves, 1);
        QVERIFY(!sheet.ApplyButton()->isEnabled());
        QVERIFY2(SettingsBytes().contains(strExpected.toLatin1()), SettingsBytes().constData());
    }

    // Typed browsers from 2 to 32 are accepted although the spin buttons stop at 16; a number
    // outside the range keeps the page from being left and the sheet from saving.
    void numberOutOfRange()
    {
        // Declared before the sheet and so destroyed after it: any message the sheet shows while
        // it lives is still answered.
        SMessages messages;
        SOptions o;
        CppSpreadpane& spreadpane = o.Sheet().SpreadpanePage();
        o.Show(spreadpane);
        CNumberEdit* pBrowsers = spreadpane.BrowsersEdit();
        pBrowsers->setFocus();
        pBrowsers->selectAll();
        QTest::keyClicks(pBrowsers, u"40"_s);
        // The switch is refused with a message because 40 is above 32, so Spreadpane stays in
        // front.
        o.Show(o.Sheet().TracelistPage());
        QCOMPARE(o.Sheet().Tabs()->currentWidget(), &spreadpane);
        QCOMPARE(messages.m_shown.size(), 1);
        QCOMPARE(messages.m_shown[0].m_strText, u"Please enter an integer between 2 and 32."_s);
        // OK checks the page in front again, which gives the second message, and neither saves nor
        // closes the sheet.
        o.Sheet().OkButton()->click();
        QCOMPARE(messages.m_shown.size(), 2);
        QCOMPARE(o.nSaves, 0);
        QVERIFY(o.Sheet().isVisible());

        // Letters cannot be typed; an emptied field takes its last number back when left.
        pBrowsers->selectAll();
        // Empties the field first, so that the text stays empty only if both letters were dropped.
        QTest::keyClick(pBrowsers, Qt::Key_Backspace);
        QTest::keyClicks(pBrowsers, u"ab"_s);
        QCOMPARE(pBrowsers->text(), QString());
        // The emptied field takes back 40, which is itself out of range, so this switch is refused
        // as well and brings the third message.
        o.Show(o.Sheet().TracelistPage());
        QCOMPARE(messages.m_shown.size(), 3);
        QCOMPARE(pBrowsers->text(), u"40"_s);
        pBrowsers->setFocus();
        pBrowsers->selectAll();

        QTest::keyClicks(pBrowsers, u"20"_s);
        // The spin buttons stop at 16, also from a typed 20.
        pBrowsers->stepBy(1);
        // A step up from 20 goes down to 16, because the upper limit of the steps applies to the
        // result and not just to steps that start below it.
        QCOMPARE(pBrowsers->value(), 16);
        for (int i = 0; i < 20; ++i)
            pBrowsers->stepBy(1);
        QCOMPARE(pBrowsers->value(), 16);
        pBrowsers->selectAll();
        // 32 is the highest number that may be typed, so now the page can be left.
        QTest::keyClicks(pBrowsers, u"32"_s);
        o.Show(o.Sheet().TracelistPage());
        QCOMPARE(o.Sheet().Tabs()->currentWidget(), &o.Sheet().TracelistPage());
        o.Show(spreadpane);
        CNumberEdit* pOverlap = spreadpane.OverlapEdit();
        pOverlap->setFocus();
        pOverlap->selectAll();
        // One above the limit of 300. OK refuses it and leaves the sheet open on this page, so the
        // field can be corrected below.
        QTest::keyClicks(pOverlap, u"301"_s);
        o.Sheet().OkButton()->click();
        QCOMPARE(messages.m_shown.last().m_strText, u"Please enter an integer between 0 and 300."_s);
        QCOMPARE(o.nSaves, 0);
        pOverlap->selectAll();
        QTest::keyClicks(pOverlap, u"300"_s);
        o.Sheet().OkButton()->click();
        QCOMPARE(o.nSaves, 1);
        const CSettingsStore store;
        QCOMPARE(store.GetProfileInt(Keys::Spreadpane::InitialNumBrowsers), 32);
        QCOMPARE(store.GetProfileInt(Keys::Spreadpane::Overlap), 300);
    }

    // The steps offered depend on the time; a new time keeps "5" and otherwise selects "10".
    void timeChange()
    {
        // This store stays open for the whole test, and its reads must show what the sheets save
        // in the meantime.
        CSettingsStore store;
        store.WriteProfileInt(Keys::Tracelist::DecaySteps, 15);
        store.WriteProfileInt(Keys::Tracelist::DecayTime, 60);
        {
            // 15 steps in a minute is in no list: no selection, and written back as it was.
            SOptions o;
            CppTracelist& tracelist = o.Sheet().TracelistPage();
            QCOMPARE(tracelist.TimeList()->currentIndex(), 0);
            QCOMPARE(tracelist.StepsList()->count(), 2);
            // With no entry selected, the page must keep the loaded 15 and not derive a value from
            // index -1.
            QCOMPARE(tracelist.StepsList()->currentIndex(), -1);
            o.Sheet().OkButton()->click();
            QCOMPARE(store.GetProfileInt(Keys::Tracelist::DecaySteps), 15);
            QCOMPARE(store.GetProfileInt(Keys::Tracelist::DecayTime), 60);
        }
        // 255 is the stored form of "Maximum". Both values are written before the next SOptions is
        // built, so that its page loads them.
        store.WriteProfileInt(Keys::Tracelist::DecaySteps, 255);
        store.WriteProfileInt(Keys::Tracelist::DecayTime, 3600);
        SOptions o;
        CppTracelist& tracelist = o.Sheet().TracelistPage();
        o.Show(tracelist);
        QComboBox* pTime = tracelist.TimeList();
        QComboBox* pSteps = tracelist.StepsList();
        QCOMPARE(pSteps->currentText(), u"Maximum"_s);
        // 1 hour to 2 hours with "Maximum": "10".
        pTime->setFocus();
        QTest::keyClick(pTime, Qt::Key_Down);
        QCOMPARE(pTime->currentText(), u"2 hours"_s);
        QCOMPARE(pSteps->count(), 5);
        QCOMPARE(pSteps->currentText(), u"10"_s);
        // "5" stays "5", also into one minute, which offers two entries.
        pSteps->setFocus();
        // "5" stands directly above "10".
        QTest::keyClick(pSteps, Qt::Key_Up);
        QCOMPARE(pSteps->currentText(), u"5"_s);
        pTime->setFocus();
        // Home selects the first entry, "1 minute". Its steps list is a different one with two
        // entries, so "5" has to be selected anew in it.
        QTest::keyClick(pTime, Qt::Key_Home);
        QCOMPARE(pTime->currentText(), u"1 minute"_s);
        QCOMPARE(pSteps->count(), 2);
        QCOMPARE(pSteps->currentText(), u"5"_s);
        o.Sheet().OkButton()->click();
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::DecaySteps), 5);
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::DecayTime), 60);
    }

    // A chosen colour goes into the file as 0x00BBGGRR, and its swatch shows it.
    void colourInFileByteOrder()
    {
        SOptions o;
        CppTracelist& tracelist = o.Sheet().TracelistPage();
        o.Show(tracelist);
        // Carries the result out of the handler, since a QVERIFY inside the lambda would only
        // leave the lambda. It starts false, so the test also fails if the handler never ran.
        bool bSeen = false;
        WhenModal<QColorDialog>([&bSeen](QColorDialog& dialog) {
            // The current colour is offered: pure red, the default newest.
            bSeen = dialog.currentColor() == QColor(255, 0, 0);
            // Three different bytes, so that any swap of red, green and blue shows up both in the
            // swatch and in the file.
            dialog.setCurrentColor(QColor(0x12, 0x34, 0x56));
            dialog.accept();
        });
        tracelist.NewestButton()->click();
        QVERIFY(bSeen);
        // The centre pixel is read, away from any border the swatch may have.
        const QImage swatch = tracelist.NewestButton()->icon().pixmap(16, 16).toImage();
        QCOMPARE(swatch.pixelColor(8, 8), QColor(0x12, 0x34, 0x56));
        o.Sheet().OkButton()->click();
        // Red 0x12, green 0x34 and blue 0x56 give 0x563412, and the file holds it in decimal as
        // 5649426.
        QVERIFY2(SettingsBytes().contains("NewestColour=" + QByteArray::number(0x563412)),
                 SettingsBytes().constData());
        // Cancelling the chooser changes nothing.
        SOptions again;
        // This second sheet is built after the save and starts unmodified, so Apply would be
        // enabled only by the chooser.
        again.Show(again.Sheet().TracelistPage());
        WhenModal<QColorDialog>([](QColorDialog& dialog) {
            // A colour is picked before the cancel, so the test would notice if the button took
            // over the chooser's current colour regardless of how it was closed.
            dialog.setCurrentColor(Qt::white);
            dialog.reject();
        });
        again.Sheet().TracelistPage().NewestButton()->click();
        QVERIFY(!again.Sheet().ApplyButton()->isEnabled());
    }

    // Values the controls cannot show are written back as they were.
    void valuesTheControlsCannotShow()
    {
        CSettingsStore store;
        // Each of these values lies outside what its control offers. They are written before the
        // sheet is built, because it is the loaded values that have to survive.
        store.WriteProfileInt(Keys::Leapframe::CloseOption, 5);
        store.WriteProfileInt(Keys::Spreadpane::ScrollStyle, 3);
        store.WriteProfileInt(Keys::Tracelist::PageDesc, 2);
        store.WriteProfileInt(Keys::Tracelist::Tooltips, 2);
        store.WriteProfileInt(Keys::Spreadpane::InitialNumBrowsers, 50);
        SOptions o;
        // The stored 2 shows as partially checked, while Qt numbers that state 1 and Checked 2.
        // The stored number therefore cannot be used as a Qt::CheckState directly.
        QCOMPARE(o.OnPage<QCheckBox>(o.Sheet().TracelistPage(), u"tooltips"_s)->checkState(),
                 Qt::PartiallyChecked);
        // Leapframe is still in front. Showing Spreadpane before this click would bring its range
        // check into play, and the 50 would be refused.
        o.Sheet().OkButton()->click();
        QCOMPARE(o.nSaves, 1);
        QCOMPARE(store.GetProfileInt(Keys::Leapframe::CloseOption), 5);
        QCOMPARE(store.GetProfileInt(Keys::Spreadpane::ScrollStyle), 3);
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::PageDesc), 2);
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::Tooltips), 2);
        // A page never shown is not checked: what it holds goes back as it was.
        QCOMPARE(store.GetProfileInt(Keys::Spreadpane::InitialNumBrowsers), 50);
    }

    void frenchTexts()
    {
        // Replaces the language init has written, and must come before SOptions, which loads the
        // texts.
        SetLanguage(1036);
        SMessages messages;
        SOptions o;
        CpsOptions& sheet = o.Sheet();
        QCOMPARE(sheet.windowTitle(), u"Options de Twinora"_s);
        QCOMPARE(sheet.ApplyButton()->text(), u"Appliquer"_s);
        QCOMPARE(sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text(),
                 u"Annuler"_s);
        QCOMPARE(o.OnPage<QRadioButton>(sheet.LeapframePage(), u"closeBoth"_s)->text(),
                 u"Fermer les deux fenêtres (sans confirmation)"_s);
        QCOMPARE(sheet.TracelistPage().TimeList()->itemText(11), u"1 semaine"_s);
        QCOMPARE(sheet.TracelistPage().StepsList()->itemText(4), u"Maximum"_s);
        // The call is given no texts or language, so it must find the language in state shared by
        // the whole program.
        QCOMPARE(CMessageBox::ButtonText(QMessageBox::Yes), u"Oui"_s);
        // The framework's range message, in French.
        CppSpreadpane& spreadpane = sheet.SpreadpanePage();
        o.Show(spreadpane);
        spreadpane.BrowsersEdit()->setFocus();
        spreadpane.BrowsersEdit()->selectAll();
        // 1 is just below the lower limit of 2.
        QTest::keyClicks(spreadpane.BrowsersEdit(), u"1"_s);
        sheet.OkButton()->click();
        QCOMPARE(messages.m_shown.size(), 1);
        QCOMPARE(messages.m_shown[0].m_strText, u"Veuillez entrer un nombre entier compris entre 2 et 32."_s);
        QCOMPARE(messages.m_shown[0].m_strTitle, u"Options de Twinora"_s);

        // The dialogs take their texts and language offset from the running application and need
        // no sheet as parent.
        CFilterDlg filters(o.app.Texts(), o.app.LangOffset());
        QCOMPARE(filters.windowTitle(), u"Filtres d'URL"_s);
        QCOMPARE(filters.DescriptionEdit()->toPlainText(), u"Liens vers des fichiers de cet ordinateur"_s);
        CLinkExpiryDlg expiry(o.app.Texts(), o.app.LangOffset());
        QCOMPARE(expiry.UnitList()->itemText(3), u"Semaines"_s);
    }

    // The filter editor: Tracelist's defaults when nothing is stored, refusals with a message,
    // the row operations, and its own OK.
    void filterEditor()
    {
        SOptions o;
        auto pDialog = std::make_unique<CFilterDlg>(o.app.Texts(), o.app.LangOffset());
        CFilterDlg& dialog = *pDialog;
        dialog.show();
        QListWidget* pList = dialog.List();
        // Writes each row as its prefix followed by + if ticked or - if not, so one comparison
        // covers the order, the prefixes and the ticks.
        const auto rows = [pList] {
            QStringList lines;
            for (int i = 0; i < pList->count(); ++i)
                lines << pList->item(i)->text() +
                             (pList->item(i)->checkState() == Qt::Checked ? u"+"_s : u"-"_s);
            return lines;
        };
        QCOMPARE(rows(), (QStringList{u"file+"_s, u"ftp-"_s, u"mailto+"_s}));
        QCOMPARE(pList->currentRow(), 0);
        QCOMPARE(dialog.PrefixEdit()->text(), u"file"_s);

        {
            SMessages messages;
            // Prefixes are stored as one list joined by commas, so this one would come back as two
            // filters.
            dialog.PrefixEdit()->setText(u"http://a,http://b"_s);
            dialog.OnAdd();
            QCOMPARE(messages.m_shown.size(), 1);
            QCOMPARE(messages.m_shown[0].m_strText,
                     u"A prefix cannot contain a comma. Please add each prefix on its own."_s);
            dialog.PrefixEdit()->setText(u"http://ads."_s);
            // Two semicolons separate the stored descriptions, so a description that contains them
            // would be split when read.
            dialog.DescriptionEdit()->setPlainText(u"one;;two"_s);
            dialog.OnAdd();
            QCOMPARE(messages.m_shown.size(), 2);
            QCOMPARE(rows().size(), 3);
        }
        // A single semicolon is allowed. The prefix is still in its field from the refused
        // attempt, so only the description needs replacing.
        dialog.DescriptionEdit()->setPlainText(u"Adverts; all of them"_s);
        dialog.OnAdd();
        // A new filter goes to the end of the list, already ticked, and becomes the current row.
        QCOMPARE(rows(), (QStringList{u"file+"_s, u"ftp-"_s, u"mailto+"_s, u"http://ads.+"_s}));
        QCOMPARE(pList->currentRow(), 3);

        {
            // Reset answered No changes nothing.
            SMessages messages(QMessageBox::No);
            dialog.OnReset();
            QCOMPARE(messages.m_shown.size(), 1);
            QCOMPARE(messages.m_shown[0].m_strText, u"Reset default settings?"_s);
            QCOMPARE(rows().size(), 4);
        }

        // Selecting a row shows its entry; Update changes it and leaves it unselected.
        pList->setCurrentRow(1);
        QCOMPARE(dialog.PrefixEdit()->text(), u"ftp"_s);
        dialog.PrefixEdit()->setText(u"ftp://"_s);
        dialog.OnUpdate();
        QCOMPARE(pList->item(1)->text(), u"ftp://"_s);
        // Update has cleared the selection, so the OnRemove that follows finds no selected row and
        // must leave all four rows in place.
        QVERIFY(pList->selectedItems().isEmpty());
        // Remove needs a selected row.
        dialog.OnRemove();
        QCOMPARE(rows().size(), 4);
        pList->setCurrentRow(2);
        dialog.OnRemove();
        // Row 2 was mailto. The changed row 1 has kept its missing tick, and the fields now show
        // the first row again.
        QCOMPARE(rows(), (QStringList{u"file+"_s, u"ftp://-"_s, u"http://ads.+"_s}));
        QCOMPARE(dialog.PrefixEdit()->text(), u"file"_s);
        // Unticking row 0 stores "0" as its flag.
        pList->item(0)->setCheckState(Qt::Unchecked);

        // The dialog writes its settings itself on accept, without the sheet's OK or Apply.
        dialog.accept();
        const CSettingsStore store;
        QCOMPARE(store.GetProfileString(Keys::Tracelist::Filters), u"file,ftp://,http://ads."_s);
        QCOMPARE(store.GetProfileString(Keys::Tracelist::FiltersActive), u"0,0,1"_s);
        QCOMPARE(store.GetProfileString(Keys::Tracelist::FiltersDescription),
                 u"Links to files on this computer;;Links to FTP sites;;Adverts; all of them"_s);
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::OptionsChanged), 1);

        // Opened again, it shows what was stored; Reset and Yes gives Tracelist's defaults.
        CFilterDlg again(o.app.Texts(), o.app.LangOffset());
        QCOMPARE(again.List()->count(), 3);
        QCOMPARE(again.List()->item(2)->text(), u"http://ads."_s);
        {
            SMessages messages(QMessageBox::Yes);
            again.OnReset();
        }
        QCOMPARE(again.List()->count(), 3);
        QCOMPARE(again.List()->item(1)->text(), u"ftp"_s);
        QCOMPARE(again.List()->item(1)->checkState(), Qt::Unchecked);
        // Cancel writes nothing.
        again.reject();
        // Reset changes only what the dialog shows; it would take OK to store it.
        QCOMPARE(store.GetProfileString(Keys::Tracelist::Filters), u"file,ftp://,http://ads."_s);
    }

    void linkExpiryDialog()
    {
        SOptions o;
        CSettingsStore store;
        // Neither 9 nor 12 matches a choice in the dialog. They must be stored before the dialog
        // is built.
        store.WriteProfileInt(Keys::Tracelist::ExpiredOption, 9);
        store.WriteProfileInt(Keys::Tracelist::iComboUnitPos, 12);
        CLinkExpiryDlg dialog(o.app.Texts(), o.app.LangOffset());
        dialog.show();
        // A unit is always chosen: weeks for one in no list; no button stands for option 9.
        QCOMPARE(dialog.UnitList()->currentIndex(), 3);
        QVERIFY(!dialog.UnitList()->isEditable());
        QCOMPARE(dialog.ExpiredOption()->checkedId(), -1);
        QCOMPARE(dialog.AmountEdit()->text(), u"3"_s);

        // 999,999,999 months is beyond 32 bits of minutes: refused, nothing written.
        {
            SMessages messages;
            dialog.AmountEdit()->setFocus();
            dialog.AmountEdit()->selectAll();
            // A month counts as 30 days, or 43200 minutes, so the product is about 43 million
            // million, far above the 4294967295 that 32 bits can hold.
            QTest::keyClicks(dialog.AmountEdit(), u"999999999"_s);
            dialog.UnitList()->setCurrentIndex(4);
            dialog.accept();
            QCOMPARE(messages.m_shown.size(), 1);
            QCOMPARE(messages.m_shown[0].m_strText,
                     u"This expiration time is too long. Please choose a shorter one."_s);
            QVERIFY(dialog.isVisible());
            // Nothing has been stored for this key, so this is the default of three weeks in
            // minutes: 3 * 7 * 24 * 60 = 30240.
            QCOMPARE(store.GetProfileInt(Keys::Tracelist::ExpireTime), 30240);
            QCOMPARE(store.GetProfileInt(Keys::Tracelist::OptionsChanged), 0);
        }
        // Two months; the option no button stood for goes back as it was.
        dialog.AmountEdit()->selectAll();
        // The unit is still months from the refused attempt, so the result is 2 * 30 * 24 * 60 =
        // 86400 minutes.
        QTest::keyClicks(dialog.AmountEdit(), u"2"_s);
        dialog.accept();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::ExpireTime), 86400);
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::iLinkAmout), 2);
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::iComboUnitPos), 4);
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::ExpiredOption), 9);
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::OptionsChanged), 1);

        // The page's button opens it; the spin buttons stop at 99.
        o.Show(o.Sheet().TracelistPage());
        WhenModal<CLinkExpiryDlg>([](CLinkExpiryDlg& opened) {
            opened.AmountEdit()->SetNumber(98);
            // Five steps from 98 would reach 103, but they end at 99.
            opened.AmountEdit()->stepBy(5);
            opened.ExpiredOption()->button(0)->click();
            opened.accept();
        });
        // The click returns only after the handler has accepted the dialog, so the stored values
        // can be read on the next line.
        o.Sheet().TracelistPage().ExpirySettingsButton()->click();
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::iLinkAmout), 99);
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::ExpiredOption), 0);
    }
};

TWINORA_TEST_WIDGETS_MAIN(COptionsSheetTest)
#include "tst_options_sheet.moc"
