/*
 * Tests storing a link forest in its binary history form and loading it again, in memory and on
 * disk. The form is a twelve-byte header followed by one record per link in pre-order, whose index
 * fields repeat the shape of the tree. Many cases go from a tree through the writer to bytes, then
 * through the reader to a second tree, and compare the bytes or a printed description of the
 * links. Damaged inputs are made by patching or cutting good files and must leave the target tree
 * as it was. The last cases check file modes, special files and a save broken off midway.
 */
#include "common/PrivateFiles.h"
#include "tests/support/CHistoryBytes.h"
#include "tests/support/TestMain.h"
#include "tests/tracelist/CTestWindow.h"
#include "tests/tracelist/ForestCheck.h"
#include "tracelist/core/document/CTracelistDoc.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CHistoryReader.h"
#include "tracelist/core/history/CHistoryWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace Twinora;
using namespace Twinora::Tracelist;
using namespace Twinora::Test;

using namespace Qt::StringLiterals;

namespace {

// Roots R0 (children 1 (child 2), 3), R4 and R5 (child 6): every kind of list and link. All
// records are 50 bytes long, so record k's index fields start at byte 12 + 50 k + 26.
QByteArray StandardFile()
{
    // The header holds the root count, the first root's index and the record count. Each Record
    // call gives the URL, then the previous, next, parent and first-child indexes, with -1 for
    // none: link 1 has next link 3, parent 0 and first child 2. The whole file is 12 + 7 * 50 =
    // 362 bytes.
    return Test::CHistoryBytes()
        .U32(3)
        .U32(0)
        .U32(7)
        .Record("u0", -1, 4, -1, 1)
        .Record("u1", -1, 3, 0, 2)
        .Record("u2", -1, -1, 1, -1)
        .Record("u3", 1, -1, 0, -1)
        .Record("u4", 0, 5, -1, -1)
        .Record("u5", 4, -1, -1, 6)
        .Record("u6", -1, -1, 5, -1)
        .Get();
}

// Byte offsets of the index fields the tests patch, counted from the first of them. The gap at 8
// is the count field, which is not an index.
enum EIndexField
{
    Prev = 0,
    Next = 4,
    Parent = 12,
    FirstChild = 16,
};

// Gives the position of a field in StandardFile, and only there, since it relies on records of
// equal length. The parent field of link 2, for example, is at 12 + 100 + 26 + 12 = 150.
qint64 IndexFieldOffset(int nRecord, EIndexField eField)
{
    return 12 + 50 * nRecord + 26 + eField;
}

// Writes the tree to memory. A failed write gives an empty array, which cannot be mistaken for a
// saved forest, since even an empty one takes four bytes.
QByteArray Save(CLinkTree& tree)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CHistoryWriter writer;
    return writer.Write(buffer, tree) ? buffer.data() : QByteArray();
}

// A device that takes a given number of bytes and then fails, like a disk that fills up.
class CFailingDevice final : public QIODevice
{
public:
    explicit CFailingDevice(qint64 nCapacity) : m_nCapacity(nCapacity) { open(QIODevice::WriteOnly); }
    QByteArray m_written;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Takes as much as still fits and returns a short count; the call after that fails. With room
    // for 1000 bytes, a first write of 4096 returns 1000 and the next returns -1.
    qint64 writeData(const char* pData, qint64 nSize) override
    {
        const qint64 nTaken = std::min(nSize, m_nCapacity - m_written.size());
        if (nTaken <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        m_written.append(pData, nTaken);
        return nTaken;
    }

private:
    qint64 m_nCapacity;
};

// Every field of every link, in pre-order, one line per link: two forests that print the same
// are the same history.
QString Describe(const CLinkTree& tree)
{
    QString strOut;
    // Walks the forest without recursion: down to the first child if there is one, otherwise up
    // until a link has a next one. Climbing from the last root gives null, which ends the loop.
    for (const CLinkNode* pLink = tree.GetFirstRoot(); pLink != nullptr;) {
        int nDepth = 0;
        // The depth is counted afresh for each link by climbing to its root, so the cost grows
        // with links times depth. A chain of 200000 links would take some twenty billion steps.
        for (const CLinkNode* p = pLink->GetParent(); p != nullptr; p = p->GetParent())
            ++nDepth;
        strOut += QString(nDepth, QLatin1Char(' '));
        // Hex keeps different broken bytes apart, which decoding would merge into the same
        // replacement character, and no text can then contain the separator.
        for (int nText = 0; nText < CLinkInfo::TextCount; ++nText)
            strOut += QString::fromLatin1(
                          pLink->GetTextBytes(static_cast<CLinkInfo::EText>(nText)).toByteArray().toHex()) +
                      QLatin1Char('|');
        strOut += QStringLiteral("%1|%2|%3|%4|")
                      .arg(pLink->GetCreated())
                      .arg(pLink->GetLastVisit())
                      .arg(pLink->GetVisits())
                      .arg(pLink->GetUserDescription());
        strOut += QStringLiteral("%1|%2|%3\n")
                      .arg(pLink->GetAttachCount())
                      .arg(pLink->IsExpanded() ? 1 : 0)
                      .arg(pLink->GetBrowser().IsEmpty() ? QStringLiteral("-") : QStringLiteral("browser"));
        if (pLink->GetFirstChild() != nullptr) {
            pLink = pLink->GetFirstChild();
            continue;
        }
        while (pLink != nullptr && pLink->GetNext() == nullptr)
            pLink = pLink->GetParent();
        if (pLink != nullptr)
            pLink = pLink->GetNext();
    }
    // The tree's own root count goes last, as it may differ from the number of roots actually
    // present.
    return strOut + QStringLiteral("roots attached: %1").arg(tree.GetRootCount());
}

using CWindow = CTestWindow;

} // namespace

class CHistoryFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyForest()
    {
        CLinkTree tree;
        // An empty forest is stored as four zero bytes: a root count of zero and nothing after it.
        QCOMPARE(Save(tree), QByteArray(4, '\0'));
        Add(tree, nullptr, QStringLiteral("a"));
        Add(tree, nullptr, QStringLiteral("b"));
        tree.DestroyNode(tree.GetFirstRoot());
        tree.DestroyNode(tree.GetFirstRoot());
        // The stale root count (2) is not written: only the short form means "empty".
        QCOMPARE(Save(tree), QByteArray(4, '\0'));

        // The tree gets a link first, so that an empty result shows the load has cleared it. Bytes
        // after the four zeros do not matter.
        Add(tree, nullptr, QStringLiteral("c"));
        CHistoryReader reader;
        QVERIFY(reader.Read(QByteArrayView(QByteArray(4, '\0') + "ignored"), tree));
        QVERIFY(tree.IsEmpty());
        QCOMPARE(tree.GetRootCount(), 0u);
        QCOMPARE(reader.ErrorString(), QString());
    }

    // The smallest non-empty history: one root "ab" titled and described "c", as captured.
    void smallestFileByteForByte()
    {
        CLinkTree tree;
        auto pLink = std::make_unique<CLinkNode>(1700000000);
        pLink->SetURL(QStringLiteral("ab"));
        pLink->SetTitle(QStringLiteral("c"));
        pLink->SetDescription(QStringLiteral("c"));
        pLink->SetExpanded(false);
        pLink->TouchLastVisit(1700000123);
        tree.AddNode(std::move(pLink), nullptr);

        // Spelled out in hex, so that a mistake shared by reader and writer would still be
        // noticed. Numbers are little-endian: 1700000000 is 0x6553F100 and is stored as 00 f1 53
        // 65. The last three groups are the parent, the first child and the expanded flag.
        const QByteArray expected = QByteArray::fromHex("01000000"
                                                        "00000000"
                                                        "01000000" // header
                                                        "026162"
                                                        "0163"
                                                        "0163" // texts
                                                        "00f15365"
                                                        "7bf15365" // times
                                                        "01000000"
                                                        "000000"
                                                        "00000000" // visits .. flag
                                                        "ffffffff"
                                                        "ffffffff"
                                                        "00000000" // prev, next, count
                                                        "ffffffff"
                                                        "ffffffff"
                                                        "00000000");
        QCOMPARE(expected.size(), 62);
        const QByteArray saved = Save(tree);
        QCOMPARE(saved.toHex(), expected.toHex());

        CLinkTree loaded;
        CHistoryReader reader;
        QVERIFY2(reader.Read(QByteArrayView(saved), loaded), qPrintable(reader.ErrorString()));
        const CLinkNode* pRoot = loaded.GetFirstRoot();
        QVERIFY(pRoot != nullptr);
        QCOMPARE(pRoot->GetURL(), QStringLiteral("ab"));
        QCOMPARE(pRoot->GetTitle(), QStringLiteral("c"));
        QCOMPARE(pRoot->GetCreated(), 1700000000);
        QCOMPARE(pRoot->GetLastVisit(), 1700000123);
        QVERIFY(!pRoot->IsExpanded());
        QCOMPARE(loaded.GetRootCount(), 1u);
        QCOMPARE(Save(loaded), expected);
    }

    void textLengthForms_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("prefix");
        // Lengths up to 254 take one byte. From 255 on, ff leads to a 16-bit length, and from
        // 65534 on, ff ffff leads to a 32-bit one: 70000 is 0x11170 and becomes ff ffff 70110100.
        // The rows stand on both sides of each switch.
        QTest::newRow("empty") << 0 << QByteArray::fromHex("00");
        QTest::newRow("254: one byte") << 254 << QByteArray::fromHex("fe");
        QTest::newRow("255: two bytes") << 255 << QByteArray::fromHex("ffff00");
        QTest::newRow("300") << 300 << QByteArray::fromHex("ff2c01");
        QTest::newRow("65533: two bytes") << 65533 << QByteArray::fromHex("fffdff");
        QTest::newRow("65534: four bytes") << 65534 << QByteArray::fromHex("fffffffeff0000");
        QTest::newRow("70000") << 70000 << QByteArray::fromHex("ffffff70110100");
    }
    void textLengthForms()
    {
        QFETCH(int, length);
        QFETCH(QByteArray, prefix);
        // The last argument lets leftJustified cut as well as pad; without it, length 0 would keep
        // all 19 characters.
        const QString strURL =
            QStringLiteral("http://example.org/").leftJustified(length, QLatin1Char('x'), true);
        CLinkTree tree;
        Add(tree, nullptr, strURL);
        const QByteArray saved = Save(tree);
        // The URL is the first text of the first record, so its length prefix directly follows the
        // header.
        QCOMPARE(saved.mid(12, prefix.size()).toHex(), prefix.toHex());
        QCOMPARE(saved.mid(12 + prefix.size(), length), strURL.toUtf8());

        CLinkTree loaded;
        CHistoryReader reader;
        QVERIFY2(reader.Read(QByteArrayView(saved), loaded), qPrintable(reader.ErrorString()));
        QCOMPARE(loaded.GetFirstRoot()->GetURL(), strURL);
        QCOMPARE(Save(loaded), saved);
    }

    // Another program may write a short text in a longer form; its length is what counts.
    void longerFormsOfShortTexts()
    {
        for (QByteArray prefix : {QByteArray::fromHex("ff0200"), QByteArray::fromHex("ffffff02000000")}) {
            // The second builder makes a record with an empty URL, whose first byte is the zero
            // length. mid(1) takes that byte off, and the hand-made prefix with "ab" stands in its
            // place.
            const QByteArray bytes = Test::CHistoryBytes().U32(1).U32(0).U32(1).Raw(prefix).Raw("ab").Get() +
                                     Test::CHistoryBytes().Record("", -1, -1, -1, -1).Get().mid(1);
            CLinkTree tree;
            CHistoryReader reader;
            QVERIFY2(reader.Read(QByteArrayView(bytes), tree), qPrintable(reader.ErrorString()));
            QCOMPARE(tree.GetFirstRoot()->GetURL(), QStringLiteral("ab"));
        }
    }

    void saveLoadSaveKeepsEverything()
    {
        CLinkTree tree;
        CLinkNode* pA = Add(tree, nullptr, QStringLiteral("http://a.example/"), -5);
        CLinkNode* pA1 = Add(tree, pA, QStringLiteral("http://a.example/\u00fcber"), 1000);
        CLinkNode* pGone = Add(tree, pA1, QStringLiteral("http://gone/"));
        Add(tree, pGone, QStringLiteral("http://moved-up/"));
        Add(tree, pA, QStringLiteral("http://a.example/2"))->SetExpanded(false);
        CLinkNode* pB = Add(tree, nullptr, QStringLiteral("http://b.example/"), 2147483647);
        pB->SetTitle(QStringLiteral("\u65e5\u672c"));
        pB->SetDescription(QString(300, QLatin1Char('d')));
        pB->SetExtra3(QStringLiteral("three"));
        pB->SetUserDescription(1);
        pB->AddVisit();
        // The smallest 32-bit time, written as a subtraction because the literal 2147483648 does
        // not fit an int. With -5 and 2147483647 above, negative times and both ends of the range
        // are covered.
        pB->TouchLastVisit(-2147483647 - 1);
        pB->SetBrowser(CWindowHandle(std::make_shared<CWindow>()));
        tree.DestroyNode(pGone); // pA1's count now exceeds its children
        // Destroying a root leaves the root count at 3 with two roots present. The load has to
        // bring back that 3 and not count afresh.
        tree.DestroyNode(Add(tree, nullptr, QStringLiteral("http://c.example/")));

        const QByteArray first = Save(tree);
        QVERIFY(!first.isEmpty());
        CLinkTree loaded;
        Add(loaded, nullptr, QStringLiteral("replaced by the load"));
        CHistoryReader reader;
        QVERIFY2(reader.Read(QByteArrayView(first), loaded), qPrintable(reader.ErrorString()));
        QCOMPARE(CheckForest(loaded), QString());
        QCOMPARE(loaded.GetCurrent(), nullptr);
        // Everything but the browser, which is never stored.
        QCOMPARE(Describe(loaded), Describe(tree).replace(QStringLiteral("|browser"), QStringLiteral("|-")));
        QCOMPARE(Save(loaded), first);
    }

    void deepChainRoundTrip()
    {
        CLinkTree tree;
        CLinkNode* pLink = nullptr;
        // One link per level, 200000 levels deep: code that recursed once per level while saving,
        // loading or freeing could exhaust the stack here.
        for (int i = 0; i < 200000; ++i)
            pLink = Add(tree, pLink, QString::number(i));
        const QByteArray saved = Save(tree);
        CLinkTree loaded;
        CHistoryReader reader;
        QVERIFY2(reader.Read(QByteArrayView(saved), loaded), qPrintable(reader.ErrorString()));
        QCOMPARE(CheckForest(loaded), QString());
        // Climbs from the deepest link to the top, which shows the parent links unbroken over the
        // whole depth.
        QCOMPARE(CLinkTree::GetRoot(CLinkTree::FindInBranch(QStringLiteral("199999"), loaded.GetFirstRoot())),
                 loaded.GetFirstRoot());
        QCOMPARE(Save(loaded), saved);
    }

    // Loaded links borrow the file's bytes; they must stay usable through every change.
    void editingLoadedLinks()
    {
        CLinkTree tree;
        CHistoryReader reader;
        // The array made by StandardFile is gone when this statement ends, so the tree has to hold
        // on to the bytes its links use.
        QVERIFY(reader.Read(QByteArrayView(StandardFile()), tree));
        CLinkNode* pR0 = tree.GetFirstRoot();
        pR0->GetFirstChild()->SetURL(QStringLiteral("changed"));
        // Links 1 and 3 go to the end of the root list, which becomes u4, u5, changed, u3. The
        // move below then takes u3 from the end and puts it under u4.
        tree.DestroyNode(pR0); // children become roots
        Add(tree, tree.GetFirstRoot(), QStringLiteral("new"));
        QVERIFY(tree.MoveNode(tree.GetLastRoot(), tree.GetFirstRoot()));
        QCOMPARE(CheckForest(tree), QString());
        QCOMPARE(Urls(tree, nullptr),
                 QStringList({QStringLiteral("u4"), QStringLiteral("u5"), QStringLiteral("changed")}));
        CLinkTree again;
        QVERIFY(reader.Read(QByteArrayView(Save(tree)), again));
        QCOMPARE(Describe(again), Describe(tree));
        // A second load replaces the first one's links, which free their storage.
        QVERIFY(reader.Read(QByteArrayView(StandardFile()), tree));
        QCOMPARE(tree.GetLinkCount(), std::size_t{7});
    }

    // Bytes that are not UTF-8 come from other programs' files: shown with replacement
    // characters, compared and saved as they are.
    void textsThatAreNotUtf8()
    {
        // \xff cannot occur in UTF-8, and \xc3 needs a continuation byte, which the bracket is
        // not. The last argument, 7, is the expanded flag.
        const QByteArray bytes =
            Test::CHistoryBytes().U32(1).U32(0).U32(1).Record("http://x/\xff\xc3(", -1, -1, -1, -1, 7).Get();
        CLinkTree tree;
        CHistoryReader reader;
        QVERIFY(reader.Read(QByteArrayView(bytes), tree));
        CLinkNode* pLink = tree.GetFirstRoot();
        QVERIFY(pLink->GetURL().startsWith(QStringLiteral("http://x/\ufffd")));
        // The search compares stored bytes, so the broken text is found although its decoded form
        // holds replacement characters.
        QCOMPARE(CLinkTree::FindInBranch(QByteArrayView("http://x/\xff\xc3("), pLink), pLink);
        QVERIFY(pLink->IsExpanded()); // 7 reads as expanded ...
        QByteArray expected = bytes;
        // The flag is the record's last field, four bytes in little-endian order, so its low byte
        // is the fourth from the end.
        expected[expected.size() - 4] = 1; // ... and is written as 1
        QCOMPARE(Save(tree).toHex(), expected.toHex());
    }

    void everyTruncationIsRefused()
    {
        // Short and medium texts, and a long-form text at the end where cutting it is cheap.
        CLinkTree source;
        CHistoryReader reader;
        QVERIFY(reader.Read(QByteArrayView(StandardFile()), source));
        // 300 characters need the three-byte length prefix and 65534 the seven-byte one, so cuts
        // fall inside both longer forms too.
        source.GetLastRoot()->SetDescription(QString(300, QLatin1Char('m')));
        Add(source, nullptr, QString(65534, QLatin1Char('l')));
        const QByteArray file = Save(source);
        const qsizetype nLongText = file.size() - 65534 - 56;

        CLinkTree tree;
        Add(tree, nullptr, QStringLiteral("kept"));
        for (qsizetype nSize = 0; nSize < file.size(); ++nSize) {
            // Inside the long text only multiples of 997 are tried, about 65 cuts instead of some
            // 65500. The margins of 16 and 64 bytes keep the text's length prefix and the last
            // fields of the file in the full run.
            if (nSize > nLongText + 16 && nSize < file.size() - 64 && nSize % 997 != 0)
                continue; // inside the long text, a sample will do
            QVERIFY2(!reader.Read(QByteArrayView(file.constData(), nSize), tree),
                     qPrintable(QString::number(nSize)));
            QVERIFY2(reader.ErrorOffset() >= 0 && reader.ErrorOffset() <= nSize,
                     qPrintable(reader.ErrorString()));
            QVERIFY(reader.ErrorString().contains(QStringLiteral("at byte %1:").arg(reader.ErrorOffset())));
        }
        // The same tree went through all the refusals, so even one partial load would show here.
        QCOMPARE(Urls(tree, nullptr), QStringList{QStringLiteral("kept")});
        QCOMPARE(CheckForest(tree), QString());
        QVERIFY(reader.Read(QByteArrayView(file), tree));
        QCOMPARE(tree.GetLinkCount(), std::size_t{8});
    }

    void badIndexFieldsAreRefused_data()
    {
        QTest::addColumn<qint64>("patchAt");
        QTest::addColumn<int>("value");
        QTest::addColumn<qint64>("errorAt");
        QTest::addColumn<QString>("message");
        // Each row patches one 32-bit value into the standard file and names the byte the reader
        // must blame. That is the patched field itself in all rows but one. The message need only
        // be a part of the reader's text.
        auto row = [](const char* szName, qint64 nAt, int nValue, qint64 nErrorAt, const char* szMessage) {
            QTest::newRow(szName) << nAt << nValue << nErrorAt << QString::fromUtf8(szMessage);
        };
        auto at = IndexFieldOffset;
        row("first root not 0", 4, 1, 4, "the first root is link 1 instead of link 0");
        row("first root none", 4, -1, 4, "the first root is none instead of link 0");
        // Seven records allow indexes from 0 to 6, with -1 for none. This row and the next three
        // break that range.
        row("previous link past the end", at(3, Prev), 7, at(3, Prev),
            "the previous-link index of link 3 is 7, outside -1 to 6");
        row("next link below -1", at(0, Next), -2, at(0, Next),
            "the next-link index of link 0 is -2, outside");
        row("parent far out", at(1, Parent), 0x7fffffff, at(1, Parent),
            "the parent index of link 1 is 2147483647");
        row("first child past the end", at(6, FirstChild), 9, at(6, FirstChild),
            "the first-child index of link 6");
        // The values from here on are in range but contradict the order of the records. In
        // pre-order a link's parent can only be the link just before it, one above that link, or
        // none.
        row("first record not a root", at(0, Parent), 4, at(0, Parent),
            "link 0 names link 4 as its parent, but in pre-order its parent can only be none");
        row("its own parent", at(2, Parent), 2, at(2, Parent), "link 2 names link 2 as its parent");
        row("a later parent", at(1, Parent), 4, at(1, Parent), "link 1 names link 4 as its parent");
        // Just before link 4 comes link 3, with link 0 above it. Link 1 was finished when link 3
        // followed it, so it can take no more children.
        row("a finished parent", at(4, Parent), 1, at(4, Parent),
            "link 4 names link 1 as its parent, but in pre-order its parent can only be link 3 or a link "
            "above it");
        row("list head with a previous link", at(1, Prev), 0, at(1, Prev),
            "link 1 names link 0 as its previous link, but the link before it in its list is none");
        row("wrong previous link", at(3, Prev), -1, at(3, Prev),
            "link 3 names none as its previous link, but the link before it in its list is link 1");
        // Link 4 already follows link 0, so a second link claiming 0 as its previous one would
        // fork the root list.
        row("two links after one", at(5, Prev), 0, at(5, Prev), "link 5 names link 0 as its previous link");
        row("next link skips one", at(1, Next), 4, at(1, Next),
            "link 1 names link 4 as its next link, but the link after it in its list is link 3");
        // Followed blindly, this would go round between roots 0 and 4 for ever.
        row("next link loops back", at(4, Next), 0, at(4, Next), "link 4 names link 0 as its next link");
        row("last child with a next link", at(3, Next), 2, at(3, Next),
            "link 3 names link 2 as its next link, but it is the last child of link 0");
        row("last root with a next link", at(5, Next), 4, at(5, Next),
            "link 5 names link 4 as its next link, but it is the last root");
        row("wrong first child", at(0, FirstChild), 3, at(0, FirstChild),
            "link 0 names link 3 as its first child, but its first child is link 1");
        row("missing first child", at(1, FirstChild), -1, at(1, FirstChild),
            "link 1 names none as its first child, but its first child is link 2");
        // Link 5 does come right after link 4, but its own parent is none, so it is a sibling and
        // not a child.
        row("first child of a leaf", at(4, FirstChild), 5, at(4, FirstChild),
            "link 4 names link 5 as its first child, but it has no children");
        row("first child of the last link", at(6, FirstChild), 6, at(6, FirstChild),
            "link 6 names link 6 as its first child, but it has no children");
        // The one row whose error lies away from the patch: link 5 names link 6, and with six
        // records the highest index is 5.
        row("fewer records than links", 8, 6, at(5, FirstChild),
            "the first-child index of link 5 is 6, outside -1 to 5");
        // A record takes at least 46 bytes, so eight need 8 * 46 = 368, while the seven present
        // give 7 * 50 = 350. The fault is put at the count itself.
        row("one record more than fits", 8, 8, 8,
            "the record count 8 needs at least 368 bytes, but only 350 follow");
    }
    void badIndexFieldsAreRefused()
    {
        QFETCH(qint64, patchAt);
        QFETCH(int, value);
        QFETCH(qint64, errorAt);
        QFETCH(QString, message);
        QByteArray file = StandardFile();
        // Overwrites four bytes in place, so the file keeps its length and the other offsets stay
        // right.
        qToLittleEndian<qint32>(value, file.data() + patchAt);
        CLinkTree tree;
        Add(tree, nullptr, QStringLiteral("kept"));
        CHistoryReader reader;
        QVERIFY(!reader.Read(QByteArrayView(file), tree));
        QVERIFY2(reader.ErrorString().contains(message), qPrintable(reader.ErrorString()));
        QCOMPARE(reader.ErrorOffset(), errorAt);
        QCOMPARE(Urls(tree, nullptr), QStringList{QStringLiteral("kept")});
    }

    void hugeRecordCountIsRefusedAtOnce()
    {
        // At 46 bytes a record this count needs 23 * 2^32 bytes. Worked out in 32 bits, that
        // product would wrap to 0 and seem to fit, and a signed 32-bit count would be negative.
        const QByteArray file = Test::CHistoryBytes().U32(1).U32(0).U32(0x80000000u).Get();
        CLinkTree tree;
        CHistoryReader reader;
        QVERIFY(!reader.Read(QByteArrayView(file), tree));
        QCOMPARE(reader.ErrorOffset(), 8);
        QVERIFY2(reader.ErrorString().contains(QStringLiteral("the record count 2147483648 needs at least")),
                 qPrintable(reader.ErrorString()));
    }

    // Another kind of file opened by mistake is named as such; a history's own header, even cut
    // or with a wrong field, still gets the byte where it goes wrong. Read from memory and from
    // disk, where the reader sees the file a chunk at a time.
    void otherFilesAreNoHistory_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("message");
        const QString strForeign = QStringLiteral("The file is not a Tracelist history file.");
        QTest::newRow("text") << QByteArray("Visited pages:\nhttp://example.org/\n") << strForeign;
        // Six bytes end inside the first-root index, just like the row below with a count of 3 and
        // two zero bytes, but this one is named foreign and that one damaged.
        QTest::newRow("short text") << QByteArray("hello\n") << strForeign;
        QTest::newRow("PNG") << QByteArray::fromHex("89504e470d0a1a0a0000000d494844520000001000000010")
                             << strForeign;
        QTest::newRow("JPEG") << QByteArray::fromHex("ffd8ffe000104a46494600010100") << strForeign;
        // Three bytes do not even fill the root count, and the file is reported as damaged, not as
        // foreign.
        QTest::newRow("cut inside the root count")
            << QByteArray("hi\n") << "damaged at byte 0: the file ends inside the root count";
        QTest::newRow("cut inside the first-root index")
            << Test::CHistoryBytes().U32(3).Get().append("\0\0", 2)
            << "damaged at byte 4: the file ends inside the first-root index";
        // Cutting at 100 leaves 88 bytes after the header, and seven records need at least 7 * 46
        // = 322.
        QTest::newRow("cut inside the records")
            << StandardFile().left(100)
            << "damaged at byte 8: the record count 7 needs at least 322 bytes, but only 88 follow";
        // With no records the first root has to be none, that is -1. The value 0x41414141 is
        // 1094795585.
        QTest::newRow("first root wrong, records that fit")
            << Test::CHistoryBytes().U32(1).U32(0x41414141u).U32(0).Get()
            << "damaged at byte 4: the first root is link 1094795585 instead of none";
    }
    void otherFilesAreNoHistory()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString strPath = dir.filePath(QStringLiteral("picked.tlg"));
        {
            // The block closes the file, so its bytes are written out before the reader opens it.
            QFile file(strPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(contents), contents.size());
        }
        for (const bool bFromDisk : {false, true}) {
            CLinkTree tree;
            Add(tree, nullptr, QStringLiteral("kept"));
            CHistoryReader reader;
            QVERIFY(
                !(bFromDisk ? reader.ReadFile(strPath, tree) : reader.Read(QByteArrayView(contents), tree)));
            QVERIFY2(reader.ErrorString().contains(message), qPrintable(reader.ErrorString()));
            // Even a foreign file gets an offset, unlike a file that could not be opened, which
            // gives -1.
            QVERIFY(reader.ErrorOffset() >= 0);
            QCOMPARE(Urls(tree, nullptr), QStringList{QStringLiteral("kept")});
        }
    }

    // A root count with no records says nothing is there, whatever the count.
    void rootCountWithoutRecords()
    {
        CLinkTree tree;
        CHistoryReader reader;
        // Five roots, no first root and no records load as an empty forest that keeps the count of
        // 5, yet saving it gives the four-byte form.
        QVERIFY(reader.Read(QByteArrayView(Test::CHistoryBytes().U32(5).I32(-1).U32(0).Get()), tree));
        QVERIFY(tree.IsEmpty());
        QCOMPARE(tree.GetRootCount(), 5u);
        QCOMPARE(Save(tree), QByteArray(4, '\0'));
    }

    void filesOnDisk()
    {
        QTemporaryDir dir;
        const QString strPath = dir.filePath(QStringLiteral("Tracelist.tlg"));
        CLinkTree tree;
        CHistoryReader reader;
        QVERIFY(!reader.ReadFile(strPath, tree));
        // The offset -1 says that the fault does not lie at a byte of the contents; the message
        // names the path.
        QCOMPARE(reader.ErrorOffset(), -1);
        QVERIFY2(reader.ErrorString().contains(strPath), qPrintable(reader.ErrorString()));

        QVERIFY(reader.Read(QByteArrayView(StandardFile()), tree));
        CHistoryWriter writer;
        QVERIFY2(writer.WriteFile(strPath, tree), qPrintable(writer.ErrorString()));
        QFile file(strPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Loaded and saved again, the hand-made file comes back byte for byte.
        QCOMPARE(file.readAll(), StandardFile());
        CLinkTree loaded;
        QVERIFY2(reader.ReadFile(strPath, loaded), qPrintable(reader.ErrorString()));
        QCOMPARE(Describe(loaded), Describe(tree));

        QVERIFY(!writer.WriteFile(dir.filePath(QStringLiteral("no/such/folder.tlg")), tree));
        QVERIFY2(writer.ErrorString().contains(QStringLiteral("no/such/folder.tlg")),
                 qPrintable(writer.ErrorString()));
    }

    // Large files are read a chunk at a time; records and texts cross the chunks' ends. From
    // CHistoryReader::ThreadedReadSize on, the chunks are read by a thread of their own while
    // the parser waits for them, and the memory is filled ahead by another.
    void largeFilesOnDisk_data()
    {
        QTest::addColumn<qsizetype>("nLongText");
        // The extra 17 bytes keep the text's length off a multiple of a megabyte. In the second
        // row the text alone exceeds the threshold for reading by a thread.
        QTest::newRow("read here") << qsizetype{3 * 1024 * 1024 + 17};
        QTest::newRow("read by a thread")
            << static_cast<qsizetype>(CHistoryReader::ThreadedReadSize + 3 * 1024 * 1024 + 17);
    }

    void largeFilesOnDisk()
    {
        QFETCH(qsizetype, nLongText);
        CLinkTree tree;
        CLinkNode* pLink = nullptr;
        // Every seventh link starts a new root and the others hang below the one before, which
        // gives chains of up to seven. The long text goes below the last of these links.
        for (int i = 0; i < 30000; ++i)
            pLink =
                Add(tree, i % 7 == 0 ? nullptr : pLink, QStringLiteral("http://example.org/page/%1").arg(i));
        Add(tree, pLink, QString(nLongText, QLatin1Char('x')));
        Add(tree, nullptr, QStringLiteral("after the long text"));
        QTemporaryDir dir;
        const QString strPath = dir.filePath(QStringLiteral("large.tlg"));
        CHistoryWriter writer;
        QVERIFY(writer.WriteFile(strPath, tree));
        CLinkTree loaded;
        CHistoryReader reader;
        QVERIFY2(reader.ReadFile(strPath, loaded), qPrintable(reader.ErrorString()));
        QCOMPARE(Describe(loaded), Describe(tree));

        QFile file(strPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        // Saved back byte for byte, from the loaded links and from the file's bytes alike.
        const QString strAgain = dir.filePath(QStringLiteral("again.tlg"));
        QVERIFY(writer.WriteFile(strAgain, loaded));
        QFile again(strAgain);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QVERIFY(again.readAll() == bytes);
        // The cuts fall right after the header, among the short records, inside the long text and
        // one byte before the end.
        for (qsizetype nCut :
             {qsizetype{12}, qsizetype{1} << 20, bytes.size() - 2 * 1024 * 1024, bytes.size() - 1}) {
            const QString strCut = dir.filePath(QStringLiteral("cut.tlg"));
            QFile cut(strCut);
            QVERIFY(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
            cut.write(bytes.left(nCut));
            cut.close();
            QVERIFY(!reader.ReadFile(strCut, loaded));
            // Kept in a string of its own, since the same reader goes on to read the cut bytes
            // from memory and then reports that error.
            const QString strFromDisk = reader.ErrorString();
            QVERIFY(!reader.Read(QByteArrayView(bytes.left(nCut)), loaded));
            QCOMPARE(strFromDisk, reader.ErrorString());
        }
        // Eight reads were refused in the loop, and none of them may have changed the tree.
        QCOMPARE(Describe(loaded), Describe(tree));
    }

    void writeErrorsAreReported()
    {
        CLinkTree tree;
        // Three megabytes meet a device that takes 1000 bytes, so the write has to fail, and the
        // device's own error text must reach the writer's.
        Add(tree, nullptr, QString(3 * 1024 * 1024, QLatin1Char('x')));
        CFailingDevice device(1000);
        CHistoryWriter writer;
        QVERIFY(!writer.Write(device, tree));
        QVERIFY2(writer.ErrorString().contains(QStringLiteral("No space left on device")),
                 qPrintable(writer.ErrorString()));
    }

    // A history is private: every writer makes a new file 0600 and leaves the mode of an
    // existing one as its owner set it.
    void writersKeepTheMode_data()
    {
        QTest::addColumn<bool>("background");
        QTest::addColumn<int>("existing"); // its mode; -1: there is no file yet
        QTest::addColumn<int>("expected");
        for (const bool bBackground : {false, true}) {
            const char* szWriter = bBackground ? "autosave" : "save";
            QTest::addRow("%s: new file", szWriter) << bBackground << -1 << 0600;
            QTest::addRow("%s: 0640 kept", szWriter) << bBackground << 0640 << 0640;
            QTest::addRow("%s: 0644 kept", szWriter) << bBackground << 0644 << 0644;
        }
    }
    void writersKeepTheMode()
    {
        QFETCH(bool, background);
        QFETCH(int, existing);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString strPath = dir.filePath(QStringLiteral("mode.tlg"));
        const QByteArray path8 = QFile::encodeName(strPath);
        if (existing >= 0) {
            QFile old(strPath);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // The mode is set after creation because the mode of a newly made file also depends on
            // the process's umask. The file stays empty.
            QCOMPARE(::chmod(path8.constData(), static_cast<mode_t>(existing)), 0);
        }
        CTracelistDoc doc;
        Add(*doc.GetTree(), nullptr, QStringLiteral("http://a/"));
        if (background) {
            // The save may still be running when this call returns, so the file is looked at only
            // after FinishBackgroundSave.
            QVERIFY2(doc.StartBackgroundSave(strPath, {}), qPrintable(doc.ErrorString()));
            QVERIFY(doc.FinishBackgroundSave());
        } else {
            QVERIFY2(doc.OnSaveDocument(strPath), qPrintable(doc.ErrorString()));
        }
        struct stat info = {};
        QCOMPARE(::stat(path8.constData(), &info), 0);
        // The mask drops the file type and keeps the permission bits together with set-uid,
        // set-gid and sticky.
        QCOMPARE(int(info.st_mode & 07777), expected);
        // An existing file was empty before, so a size above zero shows that the save really
        // wrote.
        QVERIFY(info.st_size > 0);
    }

    // What is not a regular file is neither read (a FIFO would block, a device never end) nor
    // replaced by a save (as root a save would otherwise put a plain file in place of a device).
    void specialFilesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fault");
        QTest::newRow("FIFO") << "fifo"
                              << "it is a FIFO, not a regular file";
        QTest::newRow("device node") << "device"
                                     << "it is a character device, not a regular file";
    }
    void specialFilesAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, fault);
        QTemporaryDir dir;
        const QString strPath = dir.filePath(QStringLiteral("special.tlg"));
        const QByteArray path8 = QFile::encodeName(strPath);
        // A device node needs rights that an ordinary user lacks, so that row is skipped when
        // mknod fails.
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(path8.constData(), 0600), 0);
        else if (::mknod(path8.constData(), S_IFCHR | 0666, makedev(1, 5)) != 0)
            QSKIP("cannot make a device node here");
        struct stat before = {};
        // lstat does not follow symbolic links, so a link put in place of the special file would
        // show in the comparison below.
        QCOMPARE(::lstat(path8.constData(), &before), 0);

        CLinkTree tree;
        CHistoryReader reader;
        QVERIFY(!reader.ReadFile(strPath, tree));
        QVERIFY2(reader.ErrorString().contains(strPath) && reader.ErrorString().contains(fault),
                 qPrintable(reader.ErrorString()));
        CTracelistDoc doc;
        Add(*doc.GetTree(), nullptr, QStringLiteral("http://a/"));
        QVERIFY(!doc.OnSaveDocument(strPath));
        QVERIFY2(doc.ErrorString().contains(fault), qPrintable(doc.ErrorString()));
        // The start itself is refused, so there is no background save to finish.
        QVERIFY(!doc.StartBackgroundSave(strPath, {}));
        QVERIFY2(doc.ErrorString().contains(fault), qPrintable(doc.ErrorString()));

        struct stat after = {};
        QCOMPARE(::lstat(path8.constData(), &after), 0);
        // st_mode holds the file type as well as the permissions, and st_rdev tells which device a
        // node stands for.
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_rdev, before.st_rdev);
        // QDir lists FIFOs and device nodes only with QDir::System, and Hidden adds dot files, so
        // a temporary file left behind would be seen too.
        QCOMPARE(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{u"special.tlg"_s});
    }

    // The disk fills up half-way through a save (here: the process may not write more than a
    // few kilobytes into any file). The previous history must survive whole.
    void interruptedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("nLinks");
        QTest::addColumn<int>("nLimit");
        // 2000 links take more than 130000 bytes, far above the 16384 allowed.
        QTest::newRow("in the last chunk") << 2000 << 16 * 1024;
        // The write fails in a thread of its own while the next chunks are being made.
        QTest::newRow("among many chunks") << 200000 << 3 * 1024 * 1024 + 5000;
    }

    void interruptedSaveKeepsTheOldFile()
    {
        QFETCH(int, nLinks);
        QFETCH(int, nLimit);
        QTemporaryDir dir;
        const QString strPath = dir.filePath(QStringLiteral("Tracelist.tlg"));
        QFile old(strPath);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(StandardFile());
        old.close();

        CLinkTree tree;
        for (int i = 0; i < nLinks; ++i)
            Add(tree, nullptr, QStringLiteral("http://example.org/%1").arg(i));
        rlimit previous{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        rlimit small = previous;
        // Only the soft limit is lowered. The hard one stays, so even an ordinary process may
        // raise the soft limit again afterwards.
        small.rlim_cur = static_cast<rlim_t>(nLimit);
        // Beyond the limit a write fails with EFBIG instead of killing the process.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        CHistoryWriter writer;
        const bool bSaved = writer.WriteFile(strPath, tree);
        // Limit and handler go back before the checks, because a failing QVERIFY returns at once
        // and would leave the whole process limited for later tests.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(!bSaved);
        QVERIFY2(writer.ErrorString().contains(strPath), qPrintable(writer.ErrorString()));
        QVERIFY2(writer.ReasonString() == SystemErrorText(EFBIG), qPrintable(writer.ReasonString()));
        // Opening by path reaches whatever now bears the name, so a half-written replacement would
        // be noticed.
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), StandardFile());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Tracelist.tlg")});
        // With the limit lifted the same writer succeeds, so its earlier failure must not carry
        // over.
        QVERIFY2(writer.WriteFile(strPath, tree), qPrintable(writer.ErrorString()));
    }
};

TWINORA_TEST_GUILESS_MAIN(CHistoryFileTest)
#include "tst_history_file.moc"
