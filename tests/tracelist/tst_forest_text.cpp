/*
 * Checks the text export of a link forest. A stored text has to print on one line, with control
 * characters as spaces and direction marks spelled out, and a tree has to print one line per link.
 * The printing under test works on raw bytes, so a reference version decodes the same bytes to a
 * QString and applies the rules to that. Fixed rows and random byte strings go through both, and
 * the results must agree with and without trimming.
 */
#include "tests/support/TestMain.h"
#include "tests/tracelist/ForestCheck.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CForestText.h"

#include <QBuffer>

#include <random>

using namespace Twinora::Tracelist;
using namespace Twinora::Test;

namespace {

// Picks out the characters that steer text direction. Left in the output, one of them can make a
// file name read backwards, so they are spelled out and not just blanked.
bool IsDirection(char16_t u)
{
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F ||
           u == 0x061C;
}

// The printed form of a text worked out on a QString, character by character, as the window's
// texts are decoded: what the byte-wise printing must match.
QByteArray OneLineOfString(QByteArrayView bytes, bool bTrim)
{
    // fromUtf8 drops a byte-order mark at the very start but keeps a later one, and puts U+FFFD
    // for broken sequences. The byte-wise printing has to agree on both.
    QString strText = QString::fromUtf8(bytes);
    QString strShown;
    // The loop sees UTF-16 units. Both halves of a surrogate pair reach the last branch, so an
    // emoji comes out whole.
    for (const QChar c : std::as_const(strText)) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029)
            strShown += u' ';
        else if (IsDirection(u))
            strShown +=
                QStringLiteral("<U+%1>").arg(QString::number(u, 16).toUpper().rightJustified(4, u'0'));
        else
            strShown += c;
    }
    // Trimming comes after the replacement: a tab at the end has become a space and goes, while a
    // direction mark has become visible text and stays.
    return (bTrim ? strShown.trimmed() : strShown).toUtf8();
}

QByteArray OneLine(QByteArrayView bytes, bool bTrim)
{
    // The line already holds text ending in a space, and trimming must touch only what is
    // appended. For a text of blanks the line has to stay "> ", or sliced(2) would be out of
    // range.
    QByteArray line("> ");
    CForestText::AppendOneLine(bytes, bTrim, line);
    return line.sliced(2);
}

} // namespace

class CForestTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneLine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("trimmed");

        QTest::newRow("plain") << QByteArray("Example Domain") << QByteArray("Example Domain");
        QTest::newRow("controls") << QByteArray(" a\tb\nc\rd\x7f\x01 ") << QByteArray("a b c d");
        // The literal is split because a hex escape takes in every hex digit after it, here the f
        // and d of the file name.
        QTest::newRow("override") << QByteArray("evil \xe2\x80\xae"
                                                "fdp.exe")
                                  << QByteArray("evil <U+202E>fdp.exe");
        QTest::newRow("isolates and marks")
            << QByteArray("\xe2\x81\xa6x\xe2\x81\xa9\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c")
            << QByteArray("<U+2066>x<U+2069><U+200E><U+200F><U+061C>");
        QTest::newRow("C1 and separators") << QByteArray("a\xc2\x85"
                                                         "b\xe2\x80\xa8"
                                                         "c\xe2\x80\xa9")
                                           << QByteArray("a b c");
        QTest::newRow("wide spaces trimmed")
            << QByteArray("\xc2\xa0\xe3\x80\x80\xe1\x9a\x80 x \xe2\x80\x8a\xe2\x80\xaf\xe2\x81\x9f")
            << QByteArray("x");
        QTest::newRow("zero width space kept")
            << QByteArray("\xe2\x80\x8bx\xe2\x80\x8b") << QByteArray("\xe2\x80\x8bx\xe2\x80\x8b");
        QTest::newRow("byte-order mark")
            << QByteArray("\xef\xbb\xbfx\xef\xbb\xbf") << QByteArray("x\xef\xbb\xbf");
        // The lone \xe9 gives one replacement character, the cut-off \xe2\x82 gives two, one per
        // byte.
        QTest::newRow("not UTF-8") << QByteArray("caf\xe9 \xe2\x82")
                                   << QByteArray("caf\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd");
        QTest::newRow("emoji") << QByteArray("\xf0\x9f\x98\x80") << QByteArray("\xf0\x9f\x98\x80");
    }
    void oneLine()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, trimmed);
        QCOMPARE(OneLine(text, true), trimmed);
        QCOMPARE(OneLine(text, true), OneLineOfString(text, true));
        QCOMPARE(OneLine(text, false), OneLineOfString(text, false));
    }

    // Random texts of the bytes that matter: each prints as its decoded string would.
    void oneLineMatchesTheDecodedString()
    {
        // Joined pieces can form new sequences: \xe2\x82 is broken alone but valid when \x80
        // follows. The NUL needs its explicit length, as a plain literal would give an empty
        // piece.
        static const QByteArray kPieces[] = {"a",
                                             " ",
                                             "\t",
                                             "\x7f",
                                             "\xc2\xa0",
                                             "\xc2\x85",
                                             "\xe2\x80\xae",
                                             "\xe2\x80\x8a",
                                             "\xe2\x80\xaf",
                                             "\xe2\x81\x9f",
                                             "\xe3\x80\x80",
                                             "\xe1\x9a\x80",
                                             "\xe2\x80\xa8",
                                             "\xd8\x9c",
                                             "\xef\xbb\xbf",
                                             "\xf0\x9f\x98\x80",
                                             "\xe2\x82",
                                             "\xff",
                                             "\xc0\xaf",
                                             "\xed\xa0\x80",
                                             "\x80",
                                             "<",
                                             QByteArray("\0", 1)};
        // The fixed seed makes a failing case come back on the next run.
        std::mt19937 random(11);
        for (int nCase = 0; nCase < 20000; ++nCase) {
            QByteArray text;
            const int nPieces = static_cast<int>(random() % 8);
            for (int i = 0; i < nPieces; ++i)
                text += kPieces[random() % std::size(kPieces)];
            for (const bool bTrim : {true, false}) {
                const QByteArray line = OneLine(text, bTrim);
                if (line != OneLineOfString(text, bTrim))
                    QFAIL(qPrintable(
                        QStringLiteral("%1 printed as %2")
                            .arg(QString::fromLatin1(text.toHex()), QString::fromLatin1(line.toHex()))));
            }
        }
    }

    void tree()
    {
        CLinkTree tree;
        CLinkNode* pRoot = Add(tree, nullptr, QStringLiteral("http://a/"));
        pRoot->SetText(CLinkInfo::EText::Title, QByteArray(" Root \xe2\x80\xae"));
        // The links form one chain below the root: link i sits at level i + 1 and prints on line i
        // + 1.
        CLinkNode* pLink = pRoot;
        for (int i = 0; i < 42; ++i)
            pLink = Add(tree, pLink, QStringLiteral("http://a/%1").arg(i));
        Add(tree, nullptr, QStringLiteral("http://b/\n"));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QString strError;
        QVERIFY(CForestText::Write(tree, buffer, strError));
        const QList<QByteArray> lines = buffer.data().split('\n');
        // One root, 42 chained links, a second root and the empty piece after the last newline
        // make 45.
        QCOMPARE(lines.size(), 45);
        QCOMPARE(lines[0], QByteArray("Root <U+202E> <http://a/>"));
        QCOMPARE(lines[1], QByteArray("  <http://a/0>"));
        // Level 1 is indented by two spaces, but level 41 gets 80 instead of 82 and names its
        // level.
        QCOMPARE(lines[41], QByteArray(80, ' ') + "[level 41] <http://a/40>");
        QCOMPARE(lines[43], QByteArray("<http://b/ >"));
        QCOMPARE(lines[44], QByteArray());
    }
};

TWINORA_TEST_GUILESS_MAIN(CForestTextTest)
#include "tst_forest_text.moc"
