// The toolbar on the private X desktop with a real XEmbed tray (trayer, started and ended here),
// in French: its icon in the tray, the menu the right button opens there, a click that shows the
// window, a tray that goes away while the window is hidden in it; and the real program, copied
// into a folder of its own, starting the programs beside it and on PATH from its buttons, and
// saving its place when SIGTERM ends it.

#include "common/CSettingsStore.h"
#include "common/CStringTable.h"
#include "common/CWindowPlacement.h"
#include "common/Languages.h"
#include "common/SettingsKeys.h"
#include "tests/support/TestMain.h"
#include "tests/support/XWindowTools.h"
#include "tests/toolbar/ToolbarFixture.h"
#include "toolbar/core/ToolbarIds.h"
#include "toolbar/widgets/CToolbarDlg.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolBar>

#include <csignal>

using namespace Twinora;
using namespace Twinora::Test;
using namespace Twinora::Toolbar;

namespace {

const QString kFrenchTitle = QString::fromUtf8("Barre d'outils Twinora");

// The window Qt embeds in the tray for the icon.
QWidget* TrayIconWindow()
{
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
        if (qstrcmp(pWidget->metaObject()->className(), "QSystemTrayIconSys") == 0 && pWidget->isVisible())
            return pWidget;
    }
    return nullptr;
}

// The parent of an X window, 0 when it cannot be read.
quintptr XParent(quintptr nWindow)
{
    const QString strTree =
        RunTool(QStringLiteral("xwininfo"),
                {QStringLiteral("-tree"), QStringLiteral("-id"), QString::number(nWindow)});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Parent window id: (0x[0-9a-f]+)")).match(strTree);
    return match.hasMatch() ? match.captured(1).toULongLong(nullptr, 16) : 0;
}

quintptr XRoot()
{
    const QString strInfo = RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Window id: (0x[0-9a-f]+)")).match(strInfo);
    return match.hasMatch() ? match.captured(1).toULongLong(nullptr, 16) : 0;
}

void Click(const QPoint& point, int nButton)
{
    RunTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
             QStringLiteral("click"), QString::number(nButton)});
}

// The first window of that name, 0 while there is none. The name is a pattern of xdotool's own,
// where a backslash before a quote means the end of the text: strPattern has neither.
quintptr FindXWindow(const QString& strPattern)
{
    const QString strIds =
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), strPattern});
    return strIds.split(u'\n', Qt::SkipEmptyParts).value(0).toULongLong();
}

} // namespace

class CToolbarE2ETest : public QObject
{
    Q_OBJECT

private:
    CStringTable m_texts;
    QProcess m_tray;

    bool StartTray()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        m_tray.setProcessEnvironment(environment);
        m_tray.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_tray.setStandardOutputFile(QProcess::nullDevice());
        m_tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"),
                                                QStringLiteral("bottom"),
                                                QStringLiteral("--align"),
                                                QStringLiteral("right"),
                                                QStringLiteral("--widthtype"),
                                                QStringLiteral("pixel"),
                                                QStringLiteral("--width"),
                                                QStringLiteral("120"),
                                                QStringLiteral("--heighttype"),
                                                QStringLiteral("pixel"),
                                                QStringLiteral("--height"),
                                                QStringLiteral("28"),
                                                QStringLiteral("--SetDockType"),
                                                QStringLiteral("true"),
                                                QStringLiteral("--SetPartialStrut"),
                                                QStringLiteral("false"),
                                                QStringLiteral("--expand"),
                                                QStringLiteral("false"),
                                                QStringLiteral("--monitor"),
                                                QStringLiteral("0")});
        if (!m_tray.waitForStarted())
            return false;
        return QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000);
    }

    void StopTray()
    {
        if (m_tray.state() == QProcess::NotRunning)
            return;
        m_tray.terminate();
        if (!m_tray.waitForFinished(5000)) {
            m_tray.kill();
            m_tray.waitForFinished();
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("runs on the private X desktop (tests/desktop/twinora-desktop)");
        for (const char* szTool : {"trayer", "xdotool", "xwininfo"}) {
            if (QStandardPaths::findExecutable(QLatin1StringView(szTool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1StringView(szTool))));
        }
        // The whole desktop in French.
        QVERIFY(WriteFileWithNewTime(CSettingsStore::SystemFileName(), "[General]\nLanguage=1036\n"));
        QCOMPARE(CSettingsStore::ReadLanguage(), 1036);
        QVERIFY(m_texts.Load(CStringTable::ResourceFolder(EProgram::Toolbar), EProgram::Toolbar));
        QVERIFY2(StartTray(), "trayer did not take the tray");
    }

    void cleanupTestCase() { StopTray(); }

    void init() { QFile::remove(CSettingsStore::FileName()); }

    // The real program, copied with a stand-in for Leapframe beside it and one for Tracelist
    // on PATH: its buttons start them; SIGTERM ends it as Exit does, its place saved.
    void programStartsFromItsButtons()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString strBin = dir.filePath(QStringLiteral("bin"));
        const QString strOnPath = dir.filePath(QStringLiteral("path"));
        const QString strMarkers = dir.filePath(QStringLiteral("markers"));
        QVERIFY(QDir().mkpath(strBin) && QDir().mkpath(strMarkers));
        const QString strCopy = strBin + QStringLiteral("/twinora-toolbar");
        QVERIFY(QFile::copy(QStringLiteral(TOOLBAR_EXECUTABLE), strCopy));
        QVERIFY(QFile::setPermissions(strCopy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(WriteStubProgram(strBin + QStringLiteral("/leapframe"), strMarkers));
        QVERIFY(WriteStubProgram(strOnPath + QStringLiteral("/tracelist"), strMarkers));
        QVERIFY(WriteStubProgram(strOnPath + QStringLiteral("/leapframe"), strMarkers));

        // Where the buttons are in the window: the same program, laid out here.
        CToolbarDlg layout(m_texts, LanguageOffset(EProgram::Toolbar, 1036), false);
        layout.OnInitDialog();
        QVERIFY(QTest::qWaitForWindowExposed(&layout));
        const auto buttonCentre = [&layout](int nId) {
            const QWidget* pButton = layout.ToolBar()->widgetForAction(layout.Action(nId));
            return pButton->mapTo(&layout, pButton->rect().center());
        };
        const QPoint leapframe = buttonCentre(kIdLeapframe);
        const QPoint tracelist = buttonCentre(kIdTracelist);
        layout.Exit();
        QFile::remove(CSettingsStore::FileName());

        QProcess toolbar;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"),
                           strOnPath + u':' + environment.value(QStringLiteral("PATH")));
        toolbar.setProcessEnvironment(environment);
        toolbar.setProcessChannelMode(QProcess::ForwardedChannels);
        toolbar.start(strCopy, {});
        QVERIFY(toolbar.waitForStarted());
        const auto stop = qScopeGuard([&toolbar] {
            if (toolbar.state() != QProcess::NotRunning) {
                toolbar.kill();
                toolbar.waitForFinished();
            }
        });
        quintptr nWindow = 0;
        QTRY_VERIFY_WITH_TIMEOUT((nWindow = FindXWindow(QStringLiteral("^Barre d.outils Twinora$"))) != 0 &&
                                     !XClientArea(nWindow).isNull(),
                                 15000);
        const QRect area = XClientArea(nWindow);

        Click(area.topLeft() + leapframe, 1);
        QTRY_COMPARE_WITH_TIMEOUT(StubStartedAs(strMarkers, QStringLiteral("leapframe")),
                                  strBin + QStringLiteral("/leapframe"), 10000);
        Click(area.topLeft() + tracelist, 1);
        QTRY_COMPARE_WITH_TIMEOUT(StubStartedAs(strMarkers, QStringLiteral("tracelist")),
                                  strOnPath + QStringLiteral("/tracelist"), 10000);

        // A logout: the place is saved and the program ends.
        QVERIFY(::kill(static_cast<pid_t>(toolbar.processId()), SIGTERM) == 0);
        QVERIFY(toolbar.waitForFinished(15000));
        QCOMPARE(toolbar.exitStatus(), QProcess::NormalExit);
        QCOMPARE(toolbar.exitCode(), 0);
        const std::optional<CWindowPlacement> placement =
            CWindowPlacement::Parse(CSettingsStore().GetProfileString(Keys::Toolbar::ToolbarPos));
        QVERIFY(placement);
        QCOMPARE(placement->m_nRight - placement->m_nLeft, area.width());
    }

    // The icon is in the tray; its right-button menu is the French one; a click shows the
    // window put away in the tray; a tray that goes away while the window is hidden brings it
    // back on the screen.
    void trayIcon()
    {
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        CToolbarDlg dlg(m_texts, LanguageOffset(EProgram::Toolbar, 1036), false);
        dlg.OnInitDialog();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.windowTitle(), kFrenchTitle);

        // In the tray: embedded in the tray's window, on the screen.
        QWidget* pIcon = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((pIcon = TrayIconWindow()) != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!XClientArea(pIcon->winId()).isNull(), 10000);
        QTRY_VERIFY(XParent(pIcon->winId()) != XRoot());
        const QPoint iconCentre = XClientArea(pIcon->winId()).center();

        Click(iconCentre, 3);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() != nullptr, 10000);
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QCOMPARE(pMenu, dlg.TrayMenu());
        QTRY_VERIFY(!XClientArea(pMenu->winId()).isNull());
        const QList<QAction*> actions = pMenu->actions();
        QCOMPARE(actions.size(), 9);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("&Barre d'outils"));
        QCOMPARE(actions.at(1)->text(), QStringLiteral("Leap&frame"));
        QCOMPARE(actions.at(3)->text(), QStringLiteral("Spread&pane"));
        QCOMPARE(actions.at(5)->text(), QStringLiteral("&Options ..."));
        QCOMPARE(actions.at(6)->text(), QStringLiteral("&Aide"));
        QCOMPARE(actions.at(8)->text(), QStringLiteral("&Quitter"));
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);

        // Put away, and shown again by a click on the icon.
        dlg.close();
        QTRY_VERIFY(XClientArea(dlg.winId()).isNull());
        QVERIFY(!dlg.isMinimized());
        QCOMPARE(CSettingsStore().GetProfileInt(Keys::Toolbar::minimize), 1);
        Click(iconCentre, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!XClientArea(dlg.winId()).isNull(), 10000);
        QCOMPARE(CSettingsStore().GetProfileInt(Keys::Toolbar::minimize), 0);

        // The tray ends while the window is in it: the window comes back.
        dlg.close();
        QTRY_VERIFY(XClientArea(dlg.winId()).isNull());
        StopTray();
        QTRY_VERIFY_WITH_TIMEOUT(!XClientArea(dlg.winId()).isNull(), 10000);
        QVERIFY(!XWindowStates(dlg.winId()).contains(QStringLiteral("_NET_WM_STATE_HIDDEN")));
        // And closing it now minimises it, since nothing could hold it.
        dlg.close();
        QTRY_VERIFY_WITH_TIMEOUT(XWindowStates(dlg.winId()).contains(QStringLiteral("_NET_WM_STATE_HIDDEN")),
                                 10000);
        dlg.Exit();
    }
};

TWINORA_TEST_WIDGETS_MAIN(CToolbarE2ETest)
#include "tst_toolbar_e2e.moc"
