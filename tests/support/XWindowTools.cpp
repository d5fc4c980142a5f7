/*
 * Asks the X command line tools about windows and turns their printed text into Qt values. The
 * readers go through RunTool, whose empty text on failure matches no pattern, so a failed tool
 * gives a null rectangle or an empty list. XOuterRect joins two such answers. Each call blocks and
 * shows one moment only, so a caller waiting for a change has to ask again.
 */
#include "tests/support/XWindowTools.h"

#include <QProcess>
#include <QRegularExpression>

namespace Twinora::Test {

namespace {

// The first number after "label:", so "Width: 640" gives 640. A minus sign is accepted, as a
// window may begin left of or above the screen; a missing label gives -1.
int Field(const QString& strText, const QString& strLabel)
{
    const QRegularExpression pattern(QRegularExpression::escape(strLabel) + QStringLiteral(":\\s*(-?\\d+)"));
    const QRegularExpressionMatch match = pattern.match(strText);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

QString RunTool(const QString& strProgram, const QStringList& arguments)
{
    QProcess process;
    process.start(strProgram, arguments);
    // Also false when the program could not be started. After a timeout the QProcess destructor
    // kills the tool.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QRect XClientArea(quintptr nWindow)
{
    const QString strInfo =
        RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(nWindow)});
    // An unmapped window still reports a size, so the geometry alone would not show that it is
    // hidden.
    if (!strInfo.contains(QStringLiteral("Map State: IsViewable")))
        return {};
    return QRect(Field(strInfo, QStringLiteral("Absolute upper-left X")),
                 Field(strInfo, QStringLiteral("Absolute upper-left Y")),
                 Field(strInfo, QStringLiteral("Width")), Field(strInfo, QStringLiteral("Height")));
}

QList<int> XFrameExtents(quintptr nWindow)
{
    const QString strProperty =
        RunTool(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(nWindow), QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(strProperty);
    if (!match.hasMatch())
        return {};
    QList<int> extents;
    // Group 0 is the whole match; the numbers are groups 1 to 4.
    for (int i = 1; i <= 4; ++i)
        extents.append(match.captured(i).toInt());
    return extents;
}

QStringList XWindowStates(quintptr nWindow)
{
    const QString strProperty =
        RunTool(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(nWindow), QStringLiteral("_NET_WM_STATE")});
    const qsizetype nEquals = strProperty.indexOf(u'=');
    if (nEquals < 0)
        return {};
    QStringList states = strProperty.mid(nEquals + 1).split(u',', Qt::SkipEmptyParts);
    // Removes the space after each comma and the final newline, so that callers can look for exact
    // names.
    for (QString& strState : states)
        strState = strState.trimmed();
    return states;
}

QRect XOuterRect(quintptr nWindow)
{
    const QRect client = XClientArea(nWindow);
    const QList<int> extents = XFrameExtents(nWindow);
    if (client.isNull() || extents.size() != 4)
        return client;
    // The extents come as left, right, top, bottom, but adjusted() takes left, top, right, bottom.
    // With extents 4, 4, 24, 4 a 640x480 client at (104,124) becomes 648x508 at (100,100).
    return client.adjusted(-extents[0], -extents[2], extents[1], extents[3]);
}

void SaveDesktopScreenshot(const QString& strName)
{
    const QString strFolder = qEnvironmentVariable("TWINORA_DESKTOP_ARTIFACTS");
    if (!strFolder.isEmpty())
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"), strFolder + u'/' + strName});
}

} // namespace Twinora::Test
