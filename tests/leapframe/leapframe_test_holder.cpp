// A client of Leapframe's hold on the session bus, in a process of its own, for the tests.
//   leapframe_test_holder              takes a hold, prints its cookie, then takes commands on
//                                      standard input: "release COOKIE" (prints "ok" or the
//                                      error's name), "quit" (leaves the bus and ends)
//   leapframe_test_holder COOKIE       gives back a hold it does not have; prints as release

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTextStream>

#include <cstdio>

namespace {

QDBusMessage Call(const QString& strMethod, const QVariantList& arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("Volleo.Application"), QStringLiteral("/Application"),
                                       QStringLiteral("Volleo.Application"), strMethod);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
}

void Release(uint nCookie, QTextStream& out)
{
    const QDBusMessage reply = Call(QStringLiteral("Release"), {QVariant::fromValue(nCookie)});
    out << (reply.type() == QDBusMessage::ReplyMessage ? QStringLiteral("ok") : reply.errorName())
        << Qt::endl;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc > 1) {
        Release(QString::fromLatin1(argv[1]).toUInt(), out);
        return 0;
    }
    const QDBusMessage reply = Call(QStringLiteral("Hold"), {});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        out << "error " << reply.errorName() << Qt::endl;
        return 1;
    }
    out << reply.arguments().constFirst().toUInt() << Qt::endl;
    QTextStream in(stdin);
    QString strLine;
    while (in.readLineInto(&strLine)) {
        if (strLine.startsWith(QStringLiteral("release ")))
            Release(strLine.mid(8).toUInt(), out);
        else if (strLine == QStringLiteral("quit"))
            break;
    }
    return 0;
}
