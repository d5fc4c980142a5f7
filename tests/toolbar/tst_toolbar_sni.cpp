// The toolbar with a StatusNotifierItem tray: this test is the desktop's watcher on the private
// X desktop's session bus, the real program registers its item with it, and the test uses the
// item as a panel would: the menu it exports (in French), and Activate, which shows the window
// put away in the tray; and the panel going away, which brings that window back.

#include "common/CSettingsStore.h"
#include "common/SettingsKeys.h"
#include "tests/support/TestMain.h"
#include "tests/support/XWindowTools.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>

using namespace Twinora;
using namespace Twinora::Test;

namespace {

// What a panel registers on the session bus: the watcher that items register with, saying that
// a host shows them.
class CWatcher final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)

public:
    bool IsStatusNotifierHostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }
    QStringList RegisteredStatusNotifierItems() const { return m_items; }
    void Clear() { m_items.clear(); }

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& strService) { m_items.append(strService); }
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString&);
    Q_SCRIPTABLE void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};

// The labels of a menu layout (id, properties, children), depth first; "-" for a separator.
void ReadLayout(const QDBusArgument& argument, QStringList& labels, bool bRoot)
{
    argument.beginStructure();
    int nId = 0;
    QVariantMap properties;
    argument >> nId >> properties;
    if (!bRoot)
        labels.append(properties.value(QStringLiteral("type")).toString() == u"separator"
                          ? QStringLiteral("-")
                          : properties.value(QStringLiteral("label")).toString());
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        ReadLayout(child.variant().value<QDBusArgument>(), labels, false);
    }
    argument.endArray();
    argument.endStructure();
}

quintptr FindXWindow(const QString& strPattern)
{
    const QString strIds =
        RunTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), strPattern});
    return strIds.split(u'\n', Qt::SkipEmptyParts).value(0).toULongLong();
}

} // namespace

class CToolbarSniTest : public QObject
{
    Q_OBJECT

private:
    CWatcher m_watcher;

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb" ||
            qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("runs on the private X desktop (tests/desktop/twinora-desktop)");
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &m_watcher,
                                   QDBusConnection::ExportAllProperties |
                                       QDBusConnection::ExportScriptableSlots |
                                       QDBusConnection::ExportScriptableSignals));
        QVERIFY(bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        QVERIFY(WriteFileWithNewTime(CSettingsStore::SystemFileName(), "[General]\nLanguage=1036\n"));
    }

    void init()
    {
        m_watcher.Clear();
        QFile::remove(CSettingsStore::FileName());
    }

    void itemMenuAndActivate()
    {
        // Last closed into the tray: the start option starts it there.
        CSettingsStore().WriteProfileInt(Keys::Toolbar::minimize, 1);
        QProcess toolbar;
        toolbar.setProcessChannelMode(QProcess::ForwardedChannels);
        toolbar.start(QStringLiteral(TOOLBAR_EXECUTABLE), {QStringLiteral("-useLastState")});
        QVERIFY(toolbar.waitForStarted());
        const auto stop = qScopeGuard([&toolbar] {
            if (toolbar.state() != QProcess::NotRunning) {
                toolbar.kill();
                toolbar.waitForFinished();
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(!m_watcher.RegisteredStatusNotifierItems().isEmpty(), 15000);
        const QString strItem = m_watcher.RegisteredStatusNotifierItems().constFirst();
        QDBusConnection bus = QDBusConnection::sessionBus();

        // Started in the tray: its window exists but is not shown.
        QTest::qWait(500);
        const quintptr nWindow = FindXWindow(QStringLiteral("^Barre d.outils Twinora$"));
        QVERIFY(nWindow == 0 || XClientArea(nWindow).isNull());

        // The menu the item exports: French where the language changes it, by position.
        QDBusMessage get = QDBusMessage::createMethodCall(strItem, QStringLiteral("/StatusNotifierItem"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
        const QDBusMessage menuReply = bus.call(get);
        QCOMPARE(menuReply.type(), QDBusMessage::ReplyMessage);
        const QString strMenuPath =
            menuReply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
        QVERIFY(!strMenuPath.isEmpty());
        QDBusMessage layout = QDBusMessage::createMethodCall(
            strItem, strMenuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
        layout << 0 << -1 << QStringList{};
        const QDBusMessage layoutReply = bus.call(layout);
        QCOMPARE(layoutReply.type(), QDBusMessage::ReplyMessage);
        QStringList labels;
        ReadLayout(layoutReply.arguments().value(1).value<QDBusArgument>(), labels, true);
        QCOMPARE(labels,
                 (QStringList{QStringLiteral("_Barre d'outils"), QStringLiteral("Leap_frame"),
                              QStringLiteral("Trace_list"), QStringLiteral("Spread_pane"),
                              QStringLiteral("-"), QStringLiteral("_Options ..."), QStringLiteral("_Aide"),
                              QStringLiteral("-"), QStringLiteral("_Quitter")}));

        // Activate, as a click on the icon: the window is shown.
        QDBusMessage activate = QDBusMessage::createMethodCall(strItem, QStringLiteral("/StatusNotifierItem"),
                                                               QStringLiteral("org.kde.StatusNotifierItem"),
                                                               QStringLiteral("Activate"));
        activate << 10 << 10;
        QCOMPARE(bus.call(activate).type(), QDBusMessage::ReplyMessage);
        quintptr nShown = 0;
        QTRY_VERIFY_WITH_TIMEOUT((nShown = FindXWindow(QStringLiteral("^Barre d.outils Twinora$"))) != 0 &&
                                     !XClientArea(nShown).isNull(),
                                 10000);
        QTRY_COMPARE(CSettingsStore().GetProfileInt(Keys::Toolbar::minimize), 0);
        // The window looks at the tray every second; that leaves no connection behind on the bus.
        // Counted after a first wait, so that a connection made once after showing (Qt's own,
        // for the window) does not count, and then over three more looks.
        QTest::qWait(2000);
        const qsizetype nBefore = bus.interface()->registeredServiceNames().value().size();
        QTest::qWait(3500);
        QCOMPARE(bus.interface()->registeredServiceNames().value().size(), nBefore);
    }

    // Started in the tray, which then goes from the bus (its panel ended): the window comes
    // back on the screen.
    void hostGoneBringsTheWindowBack()
    {
        CSettingsStore().WriteProfileInt(Keys::Toolbar::minimize, 1);
        QProcess toolbar;
        toolbar.setProcessChannelMode(QProcess::ForwardedChannels);
        toolbar.start(QStringLiteral(TOOLBAR_EXECUTABLE), {QStringLiteral("-useLastState")});
        QVERIFY(toolbar.waitForStarted());
        const auto stop = qScopeGuard([&toolbar] {
            if (toolbar.state() != QProcess::NotRunning) {
                toolbar.kill();
                toolbar.waitForFinished();
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(!m_watcher.RegisteredStatusNotifierItems().isEmpty(), 15000);
        QTest::qWait(500);
        const quintptr nHidden = FindXWindow(QStringLiteral("^Barre d.outils Twinora$"));
        QVERIFY(nHidden == 0 || XClientArea(nHidden).isNull());

        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        const auto reregister =
            qScopeGuard([&bus] { bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")); });
        quintptr nShown = 0;
        QTRY_VERIFY_WITH_TIMEOUT((nShown = FindXWindow(QStringLiteral("^Barre d.outils Twinora$"))) != 0 &&
                                     !XClientArea(nShown).isNull(),
                                 10000);
        // The user's last choice stays for the next start.
        QCOMPARE(CSettingsStore().GetProfileInt(Keys::Toolbar::minimize), 1);
    }
};

TWINORA_TEST_WIDGETS_MAIN(CToolbarSniTest)
#include "tst_toolbar_sni.moc"
