/*
 * Checks that a binary history survives the way to JSON and back byte for byte, and that faulty
 * input is refused with a fitting message. Most tests build a tree, turn it into history bytes
 * with Save, pass these through Export and CHistoryJson::Import and compare the result with the
 * start. Histories that the writer would not produce are put together with CHistoryBytes, and JSON
 * texts that the exporter would not produce are written out by hand or changed from a sound one.
 */
#include "tests/support/CHistoryBytes.h"
#include "tests/support/TestMain.h"
#include "tests/tracelist/ForestCheck.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CHistoryJson.h"
#include "tracelist/core/history/CHistoryReader.h"
#include "tracelist/core/history/CHistoryWriter.h"
#include "tracelist/core/history/CJsonTokenizer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <limits>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Test;

using namespace Qt::StringLiterals;

namespace {

// An empty result can only mean that writing failed: even a history without links takes four
// bytes, as importHandWritten shows.
QByteArray Save(CLinkTree& tree)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CHistoryWriter writer;
    return writer.Write(buffer, tree) ? buffer.data() : QByteArray();
}

// The message is copied out whether or not the export worked, because the converter that holds it
// ends with this function. On failure, output already in the buffer is dropped and the caller gets
// an empty array.
QByteArray Export(QByteArrayView history, QString* pError = nullptr)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CHistoryJson json;
    const bool bOk = json.Export(history, buffer);
    if (pError != nullptr)
        *pError = json.ErrorString();
    return bOk ? buffer.data() : QByteArray();
}

// Export then import: the bytes that came back, or a note of what failed.
QByteArray RoundTrip(QByteArrayView history)
{
    QString strError;
    const QByteArray json = Export(history, &strError);
    // A failure comes back as text in place of the history, so the caller's comparison fails and
    // prints the reason. No separate status is needed.
    if (json.isEmpty())
        return "export failed: " + strError.toUtf8();
    CHistoryJson converter;
    QByteArray back;
    if (!converter.Import(QByteArrayView(json), back))
        return "import failed: " + converter.ErrorString().toUtf8();
    return back;
}

// A literal's bytes, NULs included.
template <std::size_t N> QByteArray Bytes(const char (&sz)[N])
{
    // N counts the literal's closing NUL, so Bytes("caf\xe9") has N = 5 and gives 4 bytes. Passing
    // the length matters for texts with a NUL inside, where a conversion from a plain pointer
    // would stop early.
    return QByteArray(sz, static_cast<qsizetype>(N - 1));
}

// The six texts follow the order of EText, which the JSON shows as url, title, description,
// extra1, extra2 and extra3. The tree takes ownership of the node; the pointer returned is for
// adding children and for destroying it, and must not be used after that.
CLinkNode* AddFull(CLinkTree& tree, CLinkNode* pParent, const QByteArray (&texts)[6], LinkTime tCreated,
                   LinkTime tLastVisit, int nVisits, int nUserDescription, bool bExpanded)
{
    auto pLink = std::make_unique<CLinkNode>(tCreated);
    for (int i = 0; i < 6; ++i)
        pLink->SetText(static_cast<CLinkInfo::EText>(i), texts[i]);
    pLink->TouchLastVisit(tLastVisit);
    // A new link already counts one visit, so the loop starts at 1: nVisits = 3 adds two more. A
    // value below 1 still leaves one visit.
    for (int i = 1; i < nVisits; ++i)
        pLink->AddVisit();
    pLink->SetUserDescription(nUserDescription);
    pLink->SetExpanded(bExpanded);
    return tree.AddNode(std::move(pLink), pParent);
}

// Every field set, texts in all three length forms, texts that are not UTF-8 and texts that
// need escaping; a child count above the number of children; a root count above the roots.
QByteArray EveryFieldHistory()
{
    CLinkTree tree;
    // 300 bytes are too many for the short form and 70001 too many for the medium one, so with the
    // short address all three are used. The e9 at the end of the long text makes all of it invalid
    // as UTF-8 and sends it to base64.
    const QByteArray medium(300, 'm');
    const QByteArray longText = QByteArray(70000, 'l') + "\xe9";
    // The last text holds control characters and a NUL but is valid UTF-8, so it has to stay a
    // JSON string with escapes. The two texts before it are not valid and need base64.
    const QByteArray rootTexts[6] = {"http://a/?q=\"quoted\"&b=\\",
                                     medium,
                                     longText,
                                     Bytes("caf\xe9"),
                                     Bytes("\xff\xfe"),
                                     Bytes("ctrl\x01\t\n\r\x00nul \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80")};
    CLinkNode* pRoot = AddFull(tree, nullptr, rootTexts, std::numeric_limits<LinkTime>::min(),
                               std::numeric_limits<LinkTime>::max(), 123456, 1, true);
    // The three texts after the address look like UTF-8 but break its rules, and a lenient decoder
    // would change them without notice. The byte-order mark stands in a literal of its own because
    // the "b" of "bom" would otherwise be read as a further digit of the hex escape.
    const QByteArray childTexts[6] = {"http://a/child",
                                      Bytes("\xc0\x80"),
                                      Bytes("\xed\xa0\x80"),
                                      Bytes("\xe2\x82"),
                                      "\xef\xbb\xbf"
                                      "bom",
                                      "/slash\x7f"};
    CLinkNode* pChild = AddFull(tree, pRoot, childTexts, 0, -1, 2, -7, false);
    const QByteArray plain[6] = {"http://b/", "B", "B", "", "", ""};
    // Adding the first child and this link brings the root's child count to 2. When this link is
    // destroyed, its own child moves up and makes it 3, with two children really there. A
    // converter that counted the children instead of keeping the stored number would write 2.
    CLinkNode* pGone = AddFull(tree, pRoot, plain, 5, 6, 1, 0, false);
    const QByteArray grand[6] = {"http://b/grand", "G", "", "", "", "x"};
    AddFull(tree, pGone, grand, 7, 8, 1, 0, true);
    AddFull(tree, pChild, plain, 9, 9, 9, 0, false);
    // Its child moves up and the root's child count grows past its children.
    tree.DestroyNode(pGone);
    const QByteArray other[6] = {"mailto:x@example.org", "", "", "", "", ""};
    AddFull(tree, nullptr, other, 1, 2, 3, 0, false);
    // The same for the roots: the third root raises the count to 3 and destroying it does not
    // lower it, so the history says 3 and holds two.
    CLinkNode* pLost = AddFull(tree, nullptr, other, 1, 2, 3, 0, false);
    tree.DestroyNode(pLost);
    return Save(tree);
}

// A complete link without children. The refusal tests replace one piece of it, so that piece is
// the only fault. They search for exact text without blanks, such as "created":1, and a search
// that finds nothing leaves the link valid; a change in spelling here must be carried over to
// those rows.
const char* const kLink =
    R"({"url":"u","title":"t","description":"d","created":1,"lastVisit":2,"visits":1,)"
    R"("extra1":"","extra2":"","extra3":"","userDescription":0,"childCount":0,"expanded":0})";

// Puts the link wherever the template says LINK. The search is case-sensitive, so the "links" key
// is left alone.
QByteArray WithLink(const char* szTemplate, QByteArrayView link = kLink)
{
    return QByteArray(szTemplate).replace("LINK", link.toByteArray());
}

const char* const kHandWritten =
    "\xef\xbb\xbf"
    R"( { "links" : [ { "children": [ {"expanded": 0, "childCount": 0, )"
    R"("userDescription": 0, "extra3": "", "extra2": "", "extra1": "", "visits": 1, )"
    R"("lastVisit": 4, "created": 3, "description": "", "title": "\u00e9\ud83d\ude00\/", )"
    R"("url": "http://a/1"} ], "url": {"text": "http://a/"}, "title": "A", "description": "A",)"
    "\n"
    R"( "created": 1, "lastVisit": 2, "visits": 1, "extra1": "", "extra2": {"base64": "/w=="}, )"
    R"("extra3": "", "userDescription": 1, "childCount": 1, "expanded": 1 } ], "rootCount": 1 } )";

} // namespace

class CHistoryJsonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void seedsRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        const QDir corpus(qEnvironmentVariable("TWINORA_SOURCE_DIR") +
                          QStringLiteral("/fuzz/corpus/history"));
        const QStringList names = corpus.entryList(QDir::Files);
        // A missing directory gives an empty list, not an error. This check makes a wrong or unset
        // TWINORA_SOURCE_DIR fail instead of leaving a test without rows.
        QVERIFY(!names.isEmpty());
        for (const QString& strName : names)
            QTest::newRow(qPrintable(strName)) << strName;
    }
    void seedsRoundTrip()
    {
        QFETCH(QString, name);
        const QByteArray history = Seed(name);
        // Tells a seed that could not be loaded from one that does not convert. Each seed must
        // also be a readable history, since a refused export fails the comparison below.
        QVERIFY(!history.isEmpty());
        QCOMPARE(RoundTrip(QByteArrayView(history)), history);
    }

    void everyFieldRoundTrip()
    {
        const QByteArray history = EveryFieldHistory();
        QVERIFY(!history.isEmpty());
        QCOMPARE(RoundTrip(QByteArrayView(history)), history);
    }

    // What the JSON says, read by an independent reader.
    void everyFieldIsInTheJson()
    {
        const QByteArray json = Export(QByteArrayView(EveryFieldHistory()));
        // On a parse error Qt returns a null document, whose object is empty. The error is
        // therefore checked first, or every later line would only report a missing value.
        QJsonParseError error;
        const QJsonObject top = QJsonDocument::fromJson(json, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(top.value(u"rootCount").toInteger(), 3);
        const QJsonArray roots = top.value(u"links").toArray();
        QCOMPARE(roots.size(), 2);

        const QJsonObject root = roots[0].toObject();
        QCOMPARE(root.value(u"url").toString(), QStringLiteral("http://a/?q=\"quoted\"&b=\\"));
        QCOMPARE(root.value(u"title").toString(), QString(300, u'm'));
        // The long text ends in a byte that is not UTF-8.
        QCOMPARE(QByteArray::fromBase64(root.value(u"description")[u"base64"].toString().toLatin1()),
                 QByteArray(70000, 'l') + "\xe9");
        QCOMPARE(root.value(u"created").toInteger(), std::numeric_limits<LinkTime>::min());
        QCOMPARE(root.value(u"lastVisit").toInteger(), std::numeric_limits<LinkTime>::max());
        QCOMPARE(root.value(u"visits").toInteger(), 123456);
        // The whole object is compared, which also shows that no "form" key is written when the
        // text's length leads to the right form by itself.
        QCOMPARE(root.value(u"extra1").toObject(), (QJsonObject{{u"base64"_s, u"Y2Fm6Q=="_s}}));
        QCOMPARE(root.value(u"extra3").toString(),
                 QStringLiteral("ctrl\x01\t\n\r") + QChar(0) + QStringLiteral("nul é€😀"));
        QCOMPARE(root.value(u"userDescription").toInteger(), 1);
        QCOMPARE(root.value(u"childCount").toInteger(), 3);
        QCOMPARE(root.value(u"expanded").toInteger(), 1);
        const QJsonArray children = root.value(u"children").toArray();
        QCOMPARE(children.size(), 2);
        const QJsonObject child = children[0].toObject();
        QCOMPARE(child.value(u"lastVisit").toInteger(), -1);
        QCOMPARE(child.value(u"userDescription").toInteger(), -7);
        QCOMPARE(child.value(u"expanded").toInteger(), 0);
        QVERIFY(child.value(u"title").isObject());       // an overlong NUL
        QVERIFY(child.value(u"description").isObject()); // an encoded surrogate
        QVERIFY(child.value(u"extra1").isObject());      // a cut sequence
        // A byte-order mark is skipped at the head of a JSON document, but at the start of a text
        // it belongs to the text and has to be kept.
        QCOMPARE(child.value(u"extra2").toString(), QStringLiteral("\ufeffbom"));
        QCOMPARE(child.value(u"children").toArray().size(), 1);
        // The grandchild took the place of its destroyed parent and now stands as the root's
        // second child.
        QCOMPARE(children[1].toObject().value(u"url").toString(), QStringLiteral("http://b/grand"));
        QCOMPARE(children[1].toObject().value(u"extra3").toString(), QStringLiteral("x"));
        QVERIFY(!top.contains(u"trailing"));
    }

    // Files only another program would write, which the reader accepts all the same: they must
    // come back as they were, not as this program would have written them.
    void unusualFilesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("history");
        QTest::addColumn<QByteArray>("inJson");
        // The first number is the root count. Two bytes would go into the short form by default,
        // so the JSON has to name the form or the import would give a shorter file. Since a plain
        // string has no room for that, the text becomes an object, even an empty one as two rows
        // below.
        QTest::newRow("medium form for a short text")
            << Test::CHistoryBytes().U32(1).U32(0).U32(1).Medium("ab").RootRest().Get()
            << QByteArray(R"("form": "medium")");
        QTest::newRow("long form for a short text")
            << Test::CHistoryBytes().U32(1).U32(0).U32(1).Long("ab").RootRest().Get()
            << QByteArray(R"("form": "long")");
        QTest::newRow("long form for an empty text")
            << Test::CHistoryBytes().U32(1).U32(0).U32(1).Long("").RootRest().Get()
            << QByteArray(R"({"text": "", "form": "long"})");
        // The 300-byte title of EveryFieldHistory comes out as a plain string, but at 65534 bytes
        // the form has to be named: this length alone does not lead back to the medium form.
        QTest::newRow("medium form at its largest")
            << Test::CHistoryBytes().U32(1).U32(0).U32(1).Medium(QByteArray(0xFFFE, 'x')).RootRest().Get()
            << QByteArray(R"("form": "medium")");
        QTest::newRow("not UTF-8 in the medium form")
            << Test::CHistoryBytes().U32(1).U32(0).U32(1).Medium("\xe9").RootRest().Get()
            << QByteArray(R"({"base64": "6Q==", "form": "medium"})");
        // The flag is kept as the number it is. Reading it as true or false would bring back 1
        // instead of 7.
        QTest::newRow("expanded flag 7")
            << Test::CHistoryBytes().U32(1).U32(0).U32(1).Short("ab").RootRest(7).Get()
            << QByteArray(R"("expanded": 7)");
        // Bytes past the last record are kept in base64 under "trailing", a key that is absent
        // when there are none.
        QTest::newRow("bytes after the records")
            << Test::CHistoryBytes().U32(1).U32(0).U32(1).Short("ab").RootRest().Raw("junk").Get()
            << QByteArray(R"("trailing": "anVuaw==")");
        // The root count is written as stored and not taken from the list, which is empty here.
        QTest::newRow("roots counted, no records")
            << Test::CHistoryBytes().U32(3).U32(0xFFFFFFFF).U32(0).Get() << QByteArray(R"("rootCount": 3)");
        // A root count of 0 ends the history after its four bytes, so whatever follows counts as
        // trailing: 01 02 becomes "AQI=".
        QTest::newRow("empty, then bytes")
            << Test::CHistoryBytes().U32(0).Raw("\x01\x02").Get() << QByteArray(R"("trailing": "AQI=")");
    }
    void unusualFilesRoundTrip()
    {
        QFETCH(QByteArray, history);
        QFETCH(QByteArray, inJson);
        CLinkTree tree;
        QVERIFY(CHistoryReader().Read(QByteArrayView(history), tree)); // really a readable file
        const QByteArray json = Export(QByteArrayView(history));
        // Only the first 600 bytes go into the message, because one row carries a text of 65534
        // bytes.
        QVERIFY2(json.contains(inJson), json.left(600).constData());
        QCOMPARE(RoundTrip(QByteArrayView(history)), history);
    }

    // One window never closed: a chain far deeper than any recursive reader or writer survives,
    // and indentation that stops growing keeps the text linear in size.
    void deepChain()
    {
        CLinkTree tree;
        CLinkNode* pLink = nullptr;
        constexpr int kDepth = 50000;
        for (int i = 0; i < kDepth; ++i)
            pLink = Add(tree, pLink, QStringLiteral("http://x/%1").arg(i));
        const QByteArray history = Save(tree);
        const QByteArray json = Export(QByteArrayView(history));
        // This allows 150,000,000 bytes. One more blank per level without a limit, on just one
        // line per link, would add 50000 * 50000 / 2 = 1,250,000,000.
        QVERIFY(json.size() < qsizetype{kDepth} * 3000);
        CHistoryJson converter;
        QByteArray back;
        QVERIFY2(converter.Import(QByteArrayView(json), back), qPrintable(converter.ErrorString()));
        QCOMPARE(back, history);
    }

    // Qt writes an object's keys in alphabetical order, which puts "children" before most of a
    // link's fields at every level: each such link's branch is written after its record.
    void importChildrenFirst()
    {
        CLinkTree tree;
        CLinkNode* pChain = nullptr;
        // Every third link gets a side branch with a leaf, ten in all, so branches that have to
        // wait for their parent's record also have siblings at many depths. The chain has to be
        // short: Qt's parser limits nesting, and each link takes two levels of it, one for the
        // object and one for the list.
        for (int i = 0; i < 30; ++i) {
            pChain = Add(tree, pChain, QStringLiteral("http://chain/%1").arg(i));
            if (i % 3 == 0) {
                CLinkNode* pSide = Add(tree, pChain, QStringLiteral("http://side/%1").arg(i));
                Add(tree, pSide, QStringLiteral("http://side/%1/leaf").arg(i));
            }
        }
        Add(tree, nullptr, QStringLiteral("http://second-root/"));
        const QByteArray history = Save(tree);
        const QByteArray json = Export(QByteArrayView(history));
        const QByteArray sorted = QJsonDocument::fromJson(json).toJson(QJsonDocument::Compact);
        // Makes sure the text has the order this test is about. "links" also comes before
        // "rootCount" here, so the import learns the root count, which opens the history, only
        // after it has read all links.
        QVERIFY(sorted.startsWith(R"({"links":[{"childCount":)"));
        CHistoryJson converter;
        QByteArray back;
        QVERIFY2(converter.Import(QByteArrayView(sorted), back), qPrintable(converter.ErrorString()));
        QCOMPARE(back, history);
    }

    // Read from a device a megabyte at a time, with tokens and lines across the chunks' ends:
    // the same history, and for a damaged text the same refusal, as from the whole text.
    void importFromADevice()
    {
        CLinkTree tree;
        CLinkNode* pLink = nullptr;
        // Three chains of 500 links, starting at 0, 500 and 1000. The titles alone come to about
        // 3.1 million bytes: 38 of 70000 and 1462 of 300. Each ends in a character of two bytes,
        // which a chunk's end may split.
        for (int i = 0; i < 1500; ++i) {
            pLink = Add(tree, i % 500 == 0 ? nullptr : pLink, QStringLiteral("http://x/%1/").arg(i));
            pLink->SetText(CLinkInfo::EText::Title,
                           QByteArray(i % 40 == 0 ? 70000 : 300, 'a' + i % 26) + "\xc3\xa9");
        }
        // A token longer than a chunk.
        pLink->SetText(CLinkInfo::EText::Description, QByteArray(CJsonTokenizer::ChunkSize + 1000, 'z'));
        const QByteArray history = Save(tree);
        const QByteArray json = Export(QByteArrayView(history));
        QVERIFY(json.size() > 3 * CJsonTokenizer::ChunkSize);
        // Strings hold their line breaks escaped, so the replaced ones stand between tokens and
        // the meaning stays the same. With all text on one line, the column in an error message
        // has to be counted across chunks. The length does not change either, so an offset points
        // to the same place in both texts.
        const QByteArray oneLine = QByteArray(json).replace('\n', ' ');

        // Gives an empty string on success and the error message otherwise, so one comparison
        // covers both the outcome and the wording.
        const auto fromDevice = [](const QByteArray& text, QByteArray& back) {
            QBuffer buffer;
            buffer.setData(text);
            buffer.open(QIODevice::ReadOnly);
            CHistoryJson converter;
            return converter.Import(buffer, back) ? QString() : converter.ErrorString();
        };
        for (const QByteArray* pText : {&json, &oneLine}) {
            QByteArray back;
            QCOMPARE(fromDevice(*pText, back), QString());
            QCOMPARE(back, history);
        }
        // Cut and damaged at and around the chunks' ends, and in long strings.
        QList<QByteArray> damaged;
        // Six places: the last byte of the first chunk, the first two of the second, one early in
        // the third, one inside a run of z and one just before the end. Each gives two cut texts
        // and three with a changed byte, 30 in all.
        for (const qsizetype nAt :
             {CJsonTokenizer::ChunkSize - 1, CJsonTokenizer::ChunkSize, CJsonTokenizer::ChunkSize + 1,
              2 * CJsonTokenizer::ChunkSize + 5, json.indexOf(QByteArray(100, 'z')) + 50, json.size() - 3}) {
            damaged << json.left(nAt) << oneLine.left(nAt);
            // A quote starts or ends a string too early, and ff cannot occur in UTF-8. A closing
            // brace breaks the structure between tokens but is an ordinary character inside a
            // string, so some of these texts may still import.
            for (const char c : {'"', '\xff', '}'}) {
                QByteArray text = oneLine;
                text[nAt] = c;
                damaged << text;
            }
        }
        for (const QByteArray& text : std::as_const(damaged)) {
            CHistoryJson converter;
            QByteArray whole;
            const bool bWhole = converter.Import(QByteArrayView(text), whole);
            const QString strWhole = converter.ErrorString();
            QByteArray streamed;
            // Messages can name a line and a column, so equal messages also mean that both ways
            // find the fault at the same place. After a refusal the output has to be as empty as
            // it was passed in.
            QCOMPARE(fromDevice(text, streamed), strWhole);
            QCOMPARE(streamed, bWhole ? whole : QByteArray());
        }
    }

    // JSON written by hand: keys in any order, escapes, a byte-order mark, no children key.
    void importHandWritten()
    {
        const QByteArray json = kHandWritten;
        CHistoryJson converter;
        QByteArray history;
        QVERIFY2(converter.Import(QByteArrayView(json), history), qPrintable(converter.ErrorString()));

        // The same history built as a tree. The counts of 1 in the JSON match those the tree
        // arrives at by adding one root and one child.
        CLinkTree expected;
        const QByteArray rootTexts[6] = {"http://a/", "A", "A", "", "\xff", ""};
        CLinkNode* pRoot = AddFull(expected, nullptr, rootTexts, 1, 2, 1, 1, true);
        const QByteArray childTexts[6] = {"http://a/1", "\xc3\xa9\xf0\x9f\x98\x80/", "", "", "", ""};
        AddFull(expected, pRoot, childTexts, 3, 4, 1, 0, false);
        QCOMPARE(history, Save(expected));

        // The converter and the output are used a second time, so an import must replace the
        // earlier result and not append to it. An empty history is just its root count, four zero
        // bytes.
        const QByteArray empty = R"({"rootCount": 0, "links": []})";
        QVERIFY(converter.Import(QByteArrayView(empty), history));
        QCOMPARE(history, QByteArray(4, '\0'));
    }

    // The second column is a part of the expected message, not all of it. Each text should hold
    // one fault only, or the row may pass for another reason. A root count of 1 over an empty list
    // is no fault, since the count is independent of the links.
    void importRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("fault");

        QTest::newRow("nothing") << QByteArray() << "the text ends where a value should be";
        QTest::newRow("not an object") << QByteArray("[]") << "a history must be a JSON object";
        QTest::newRow("no root count")
            << QByteArray(R"({"links": []})") << R"(needs "rootCount" and "links")";
        QTest::newRow("unknown key") << QByteArray(R"({"rootCount": 1, "links": [], "roots": 1})")
                                     << R"(unknown key "roots")";
        QTest::newRow("repeated key") << QByteArray(R"({"rootCount": 1, "rootCount": 1, "links": []})")
                                      << R"("rootCount" appears twice)";
        QTest::newRow("negative count")
            << QByteArray(R"({"rootCount": -1, "links": []})") << "from 0 to 4294967295";
        // The value is whole, but the spelling decides: a fraction or an exponent is refused even
        // where it changes nothing.
        QTest::newRow("fraction") << QByteArray(R"({"rootCount": 1.0, "links": []})") << "whole number";
        QTest::newRow("exponent") << QByteArray(R"({"rootCount": 1e2, "links": []})") << "whole number";
        QTest::newRow("number as text") << QByteArray(R"({"rootCount": "1", "links": []})") << "whole number";
        // Thirty digits do not fit into 64 bits, so the number is refused while it is read, before
        // its range is looked at.
        QTest::newRow("huge number") << QByteArray(
                                            R"({"rootCount": 123456789012345678901234567890, "links": []})")
                                     << "whole number";
        QTest::newRow("links not a list")
            << QByteArray(R"({"rootCount": 1, "links": {}})") << R"("links" must be a list)";
        QTest::newRow("not a link") << QByteArray(R"({"rootCount": 1, "links": [1]})") << "only link objects";
        QTest::newRow("missing field") << WithLink(R"({"rootCount": 1, "links": [LINK]})",
                                                   QByteArray(kLink).replace(R"("title":"t",)", ""))
                                       << R"(link 0 has no "title")";
        // Keys are case-sensitive. The stray "URL" is reported, not the "url" that is missing
        // because of it.
        QTest::newRow("unknown link key") << WithLink(R"({"rootCount": 1, "links": [LINK]})",
                                                      QByteArray(kLink).replace("\"url\"", "\"URL\""))
                                          << R"(unknown key "URL" in a link)";
        // One above the largest 32-bit value with a sign, so the time must be refused and not wrap
        // round to a negative one.
        QTest::newRow("time out of range")
            << WithLink(R"({"rootCount": 1, "links": [LINK]})",
                        QByteArray(kLink).replace(R"("created":1)", R"("created":2147483648)"))
            << "from -2147483648 to 2147483647";
        QTest::newRow("text as number") << WithLink(R"({"rootCount": 1, "links": [LINK]})",
                                                    QByteArray(kLink).replace(R"("url":"u")", R"("url":5)"))
                                        << R"("url" must be a string or an object)";
        QTest::newRow("text and base64")
            << WithLink(R"({"rootCount": 1, "links": [LINK]})",
                        QByteArray(kLink).replace(R"("url":"u")", R"("url":{"text":"a","base64":"YQ=="})"))
            << "not both";
        QTest::newRow("bad base64") << WithLink(R"({"rootCount": 1, "links": [LINK]})",
                                                QByteArray(kLink).replace(R"("url":"u")",
                                                                          R"("url":{"base64":"!!"})"))
                                    << "not valid base64";
        QTest::newRow("unknown form")
            << WithLink(R"({"rootCount": 1, "links": [LINK]})",
                        QByteArray(kLink).replace(R"("url":"u")", R"("url":{"text":"a","form":"tiny"})"))
            << R"("form" must be)";
        // "form" stands before "text" here, so whether the text fits can only be judged once both
        // are known.
        QTest::newRow("form too small")
            << WithLink(R"({"rootCount": 1, "links": [LINK]})",
                        QByteArray(kLink).replace(R"("url":"u")", "\"url\":{\"form\":\"short\",\"text\":\"" +
                                                                      QByteArray(255, 'x') + "\"}"))
            << "a text of 255 bytes does not fit the short form";
        QTest::newRow("empty text object")
            << WithLink(R"({"rootCount": 1, "links": [LINK]})",
                        QByteArray(kLink).replace(R"("url":"u")", R"("url":{})"))
            << R"(needs "text" or "base64")";
        // In a raw literal the backslash reaches the reader, which has to decode the escape itself
        // and find that no second half follows.
        QTest::newRow("lone surrogate")
            << WithLink(R"({"rootCount": 1, "links": [LINK]})",
                        QByteArray(kLink).replace(R"("url":"u")", R"("url":"\ud800x")"))
            << "lone surrogate";
        QTest::newRow("raw line break in a string")
            << WithLink(R"({"rootCount": 1, "links": [LINK]})",
                        QByteArray(kLink).replace(R"("url":"u")", "\"url\":\"a\nb\""))
            << "control character";
        QTest::newRow("not UTF-8") << WithLink(
                                          R"({"rootCount": 1, "links": [LINK]})",
                                          QByteArray(kLink).replace(R"("url":"u")", "\"url\":\"caf\xe9\""))
                                   << "not UTF-8";
        QTest::newRow("children not a list")
            << WithLink(R"({"rootCount": 1, "links": [LINK]})",
                        QByteArray(kLink).replace(R"("expanded":0)", R"("expanded":0,"children":{})"))
            << R"("children" must be a list)";
        // With a root count of 0 the history ends after four bytes and has no room for records.
        // The link is refused because it would otherwise be lost without notice.
        QTest::newRow("links under root count 0") << WithLink(R"({"rootCount": 0, "links": [LINK]})")
                                                  << "a root count of 0 stands for an empty history";
        QTest::newRow("text after the end")
            << QByteArray(R"({"rootCount": 0, "links": []} x)") << "unexpected text after the end";
        QTest::newRow("cut short") << QByteArray(R"({"rootCount": 0, "links": [)")
                                   << "the text ends where a value should be";
        QTest::newRow("missing comma")
            << QByteArray("{\"rootCount\": 0\n  \"links\": []}") << "line 2, column 3: expected ',' or '}'";
        QTest::newRow("single quotes") << QByteArray("{'rootCount': 0}") << "expected a key in double quotes";
        QTest::newRow("trailing comma")
            << QByteArray(R"({"rootCount": 0, "links": [],})") << "expected a key in double quotes";
    }
    void importRefused()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, fault);
        CHistoryJson converter;
        // The content given beforehand shows that a refused import leaves the caller's bytes
        // alone, also where the fault comes late in the text.
        QByteArray history("untouched");
        QVERIFY(!converter.Import(QByteArrayView(json), history));
        QVERIFY2(converter.ErrorString().contains(fault), qPrintable(converter.ErrorString()));
        QCOMPARE(history, QByteArray("untouched"));
    }

    void exportRefusesADamagedFile()
    {
        QByteArray history = EveryFieldHistory();
        // Only the last byte is missing, so all but the end of the last record can still be read.
        history.chop(1);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        CHistoryJson json;
        QVERIFY(!json.Export(QByteArrayView(history), buffer));
        QVERIFY2(json.ErrorString().contains(QStringLiteral("damaged at byte")),
                 qPrintable(json.ErrorString()));
        // Tells a damaged history from a device that could not be written to. The buffer must also
        // be empty although the damage is at the very end, so the exporter may not send anything
        // out before it has gone through the whole history.
        QVERIFY(!json.IsOutputError());
        QCOMPARE(buffer.data(), QByteArray());
    }
};

TWINORA_TEST_GUILESS_MAIN(CHistoryJsonTest)
#include "tst_history_json.moc"
