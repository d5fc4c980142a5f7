/*
 * Builds small link trees in memory, exports them as a bookmark page and compares the text that
 * comes out. AddPage fills a tree link by link, Html runs CHistoryHtml over it into a buffer and
 * hands the page back as a string, and the slots then check that string whole, by fragments or by
 * size. The slots for linkable addresses and for escaping need no tree and call the static helpers
 * directly. The slots share no state, so each can run alone.
 */
#include "tests/support/TestMain.h"
#include "tests/tracelist/ForestCheck.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CHistoryHtml.h"

#include <QBuffer>
#include <QRegularExpression>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Test;

using namespace Qt::StringLiterals;

namespace {

// An empty description falls back to the title. In the expected page of structure() only the link
// whose description differs from its title gets a DD line, so this default keeps that line out.
// The time 100 comes back as both ADD_DATE and LAST_VISIT.
CLinkNode* AddPage(CLinkTree& tree, CLinkNode* pParent, const QString& strURL, const QString& strTitle,
                   const QString& strDescription = QString())
{
    CLinkNode* pLink = Add(tree, pParent, strURL, 100);
    pLink->SetTitle(strTitle);
    pLink->SetDescription(strDescription.isEmpty() ? strTitle : strDescription);
    return pLink;
}

// A refused export gives "(failed)", which no expected page contains, so the comparison in the
// calling test fails and shows why.
QString Html(const CLinkTree& tree, const QString& strTitle = QStringLiteral("history.tlg"))
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CHistoryHtml html;
    return html.Export(tree, strTitle, buffer) ? QString::fromUtf8(buffer.data())
                                               : QStringLiteral("(failed)");
}

} // namespace

class CHistoryHtmlTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only the scheme decides, in upper or lower case, and it has to be one of the four accepted
    // here. Everything else is refused, an address without a scheme included.
    void linkable_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("linkable");
        QTest::newRow("http") << "http://example.org/" << true;
        QTest::newRow("https in capitals") << "HTTPS://example.org/" << true;
        QTest::newRow("ftp") << "ftp://example.org/" << true;
        QTest::newRow("file") << "file:///home/u/a.html" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("JavaScript") << "JavaScript:alert(1)" << false;
        QTest::newRow("leading blank") << " javascript:alert(1)" << false;
        // Browsers drop tabs inside an address, so this one would run as javascript. The next row
        // shows that a tab is not removed to make a scheme fit either: "ht, tab, tp" is refused,
        // not read as http.
        QTest::newRow("tab inside the scheme") << "java\tscript:alert(1)" << false;
        QTest::newRow("tab inside http") << "ht\ttp://example.org/" << false;
        QTest::newRow("data") << "data:text/html,<script>alert(1)</script>" << false;
        QTest::newRow("vbscript") << "vbscript:msgbox" << false;
        QTest::newRow("mailto") << "mailto:x@example.org" << false;
        QTest::newRow("no scheme") << "example.org/page" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("colon first") << ":http://x" << false;
    }
    void linkable()
    {
        QFETCH(QString, url);
        QFETCH(bool, linkable);
        QCOMPARE(CHistoryHtml::IsLinkable(url), linkable);
    }

    void escaping()
    {
        // The line break and the tab each turn into one blank, hence two blanks before "end", and
        // the 7f byte turns into the last one. The single quote is escaped too, so the result also
        // fits an attribute in single quotes.
        QCOMPARE(CHistoryHtml::EscapeText(QStringLiteral("<b>\"Tom\" & 'Jerry'</b>\n\tend\x7f")),
                 QStringLiteral("&lt;b&gt;&quot;Tom&quot; &amp; &#39;Jerry&#39;&lt;/b&gt;  end "));
        // In an address a line break becomes %0A instead of a blank, which keeps the character in
        // the link, while quotes, ampersands and angle brackets become entities as in a text.
        QCOMPARE(CHistoryHtml::EscapeAddress(QStringLiteral("http://a/?x=\"1\"&y=<2>\n")),
                 QStringLiteral("http://a/?x=&quot;1&quot;&amp;y=&lt;2&gt;%0A"));
    }

    // The nesting and what each entry shows.
    void structure()
    {
        CLinkTree tree;
        CLinkNode* pA = AddPage(tree, nullptr, QStringLiteral("http://a/"), QStringLiteral("A"));
        CLinkNode* pB = AddPage(tree, pA, QStringLiteral("http://b/"), QString());
        AddPage(tree, pB, QStringLiteral("http://c/"), QStringLiteral("C"), QStringLiteral("my note"));
        AddPage(tree, pA, QStringLiteral("mailto:x@example.org"), QStringLiteral("Mail"));
        AddPage(tree, nullptr, QStringLiteral("http://d/"), QStringLiteral("D"));
        const QString strHtml = Html(tree);
        // A link with children is written twice: as an H3 heading for the folder and again as the
        // first entry inside it, since a heading carries no address. B has no title and shows its
        // address in both places. The mailto link is not linkable, so its title stands after DT
        // without an anchor. Each level indents by four blanks.
        const QString strExpected = QStringLiteral(
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
            "<TITLE>history.tlg</TITLE>\n"
            "<H1>history.tlg</H1>\n"
            "<DL><p>\n"
            "    <DT><H3 ADD_DATE=\"100\">A</H3>\n"
            "    <DL><p>\n"
            "        <DT><A HREF=\"http://a/\" ADD_DATE=\"100\" LAST_VISIT=\"100\">A</A>\n"
            "        <DT><H3 ADD_DATE=\"100\">http://b/</H3>\n"
            "        <DL><p>\n"
            "            <DT><A HREF=\"http://b/\" ADD_DATE=\"100\" LAST_VISIT=\"100\">http://b/</A>\n"
            "            <DT><A HREF=\"http://c/\" ADD_DATE=\"100\" LAST_VISIT=\"100\">C</A>\n"
            "            <DD>my note\n"
            "        </DL><p>\n"
            "        <DT>Mail\n"
            "    </DL><p>\n"
            "    <DT><A HREF=\"http://d/\" ADD_DATE=\"100\" LAST_VISIT=\"100\">D</A>\n"
            "</DL>\n");
        QCOMPARE(strHtml, strExpected);

        // An empty tree still gives a whole page, with the outer list opened and closed around
        // nothing.
        CLinkTree empty;
        QVERIFY(Html(empty).endsWith(QStringLiteral("<DL><p>\n</DL>\n")));
    }

    // Whatever a history holds, the page has no markup of its own making and no link that runs
    // script; a "%1" in a text stays as it is.
    void hostileTexts()
    {
        CLinkTree tree;
        // This address passes the scheme check and becomes a link, so only escaping keeps its
        // quote and bracket from ending the HREF attribute early.
        CLinkNode* pA = AddPage(tree, nullptr, QStringLiteral("http://a/\"><script>alert(1)</script>"),
                                QStringLiteral("<script>alert(2)</script> %1 %2"),
                                QStringLiteral("<img src=x onerror=alert(3)>"));
        AddPage(tree, pA, QStringLiteral("javascript:alert(4)"),
                QStringLiteral("</A><A HREF=\"javascript:alert(5)\">"));
        AddPage(tree, nullptr, QStringLiteral("data:text/html,<b>x</b>"), QString());
        CLinkNode* pBroken = Add(tree, nullptr, QStringLiteral("http://e/"), 100);
        // Raw bytes go in here because a QString could not carry the lone e9. It must come out as
        // U+FFFD and the line break as a blank, giving "caf", the replacement character, then "
        // line".
        pBroken->SetText(CLinkInfo::EText::Title, QByteArray("caf\xe9\nline", 9));
        const QString strHtml = Html(tree, QStringLiteral("<evil>.tlg"));

        // These absence checks would also pass on "(failed)"; the checks for escaped text further
        // down prove that a page was made.
        QVERIFY(!strHtml.contains(u"<script", Qt::CaseInsensitive));
        QVERIFY(!strHtml.contains(u"<img", Qt::CaseInsensitive));
        QVERIFY(!strHtml.contains(u"<evil>"));
        QVERIFY(!strHtml.contains(u"HREF=\"javascript", Qt::CaseInsensitive));
        QVERIFY(!strHtml.contains(u"HREF=\"data", Qt::CaseInsensitive));
        QVERIFY(strHtml.contains(u"&lt;script&gt;alert(2)&lt;/script&gt; %1 %2"));
        QVERIFY(strHtml.contains(u"<DT>&lt;/A&gt;&lt;A HREF=&quot;javascript:alert(5)&quot;&gt;"));
        QVERIFY(strHtml.contains(u"<DT>data:text/html,&lt;b&gt;x&lt;/b&gt;"));
        QVERIFY(strHtml.contains(u"caf\ufffd line</A>"));
        // Every tag the page has is one of the few it makes, and every entry is one line.
        const QRegularExpression tag(QStringLiteral("<(/?[A-Za-z!][^ >]*)"));
        // The pattern captures up to the first blank or closing bracket, so an anchor with
        // attributes yields just "A". The lookup is case-sensitive: a tag in lower case other than
        // "p" fails as well.
        const QStringList allowed{u"!DOCTYPE"_s, u"META"_s, u"TITLE"_s, u"/TITLE"_s, u"H1"_s,
                                  u"/H1"_s,      u"DL"_s,   u"/DL"_s,   u"p"_s,      u"DT"_s,
                                  u"DD"_s,       u"A"_s,    u"/A"_s,    u"H3"_s,     u"/H3"_s};
        for (auto it = tag.globalMatch(strHtml); it.hasNext();) {
            const QString strTag = it.next().captured(1);
            QVERIFY2(allowed.contains(strTag), qPrintable(strTag));
        }
        for (const QString& strLine : strHtml.split(u'\n', Qt::SkipEmptyParts))
            QVERIFY2(strLine.trimmed().startsWith(u'<'), qPrintable(strLine));
    }

    void deepChainStaysLinear()
    {
        CLinkTree tree;
        CLinkNode* pLink = nullptr;
        constexpr int kDepth = 20000;
        for (int i = 0; i < kDepth; ++i)
            pLink = AddPage(tree, pLink, QStringLiteral("http://x/%1").arg(i), QStringLiteral("t"));
        const QString strHtml = Html(tree);
        // This allows 30,000,000 characters. Four more blanks per level without a limit would add
        // 4 * 20000 * 20000 / 2 = 800,000,000 for just one line per link, so the indentation has
        // to stop growing at some depth.
        QVERIFY(strHtml.size() < qsizetype{kDepth} * 1500);
        QCOMPARE(strHtml.count(u"<DL><p>"), kDepth); // the page's own list and one per parent
        QCOMPARE(strHtml.count(u"</DL>"), kDepth);
    }
};

// The .moc file is included below because the Q_OBJECT class is defined in this source file, and
// its generated code needs that definition.
TWINORA_TEST_GUILESS_MAIN(CHistoryHtmlTest)
#include "tst_history_html.moc"
