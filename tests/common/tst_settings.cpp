/*
 * Checks the settings store against a hand-written table of keys and against real files on disk.
 * The table is compared with AllUserSettings() in both directions, so a missing key and an
 * undocumented one both fail. The other tests write a file, through the store, as raw bytes or
 * from a second process, and then read it back through the store or directly. They all use the
 * same per-user path, and the language tests also use a machine-wide one, so init() has to clear
 * both before each test.
 */
#include "common/CSettingsStore.h"
#include "common/SettingsKeys.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <climits>

using namespace Twinora;

namespace {

// The store's keys as the suite's programs document them, written out independently of
// SettingsKeys.h so that a wrong name, type or default there shows up here.
struct CExpected
{
    const char* m_szSection;
    const char* m_szName;
    unsigned m_nReader; // one reader whose default this is (kNoReader for a value nobody reads)
    bool m_bInt;
    int m_nDefault;
    // Null in the int rows, where defaults() does not look at it.
    const char* m_szDefault;
    // Compared with the key's own text id. It is 0 in the rows whose default does not come with a
    // text id.
    int m_nDefaultTextId;
};

// A key with several readers can have a row for each, such as Filters for kTracelist and for
// kOptions. The same name in another section is another key: CloseOption stands under both
// Spreadpane and Leapframe.
constexpr CExpected kExpected[] = {
    {"Tracelist", "AutoLoad", kTracelist, true, 1, nullptr, 0},
    {"Tracelist", "AutoLoad", kOptions, true, 1, nullptr, 0},
    {"Tracelist", "Tooltips", kTracelist, true, 1, nullptr, 0},
    {"Tracelist", "PageDesc", kTracelist, true, 1, nullptr, 0},
    {"Tracelist", "NewestColour", kTracelist, true, 255, nullptr, 0},
    {"Tracelist", "OldestColour", kTracelist, true, 0xFF0000, nullptr, 0},
    {"Tracelist", "DecaySteps", kOptions, true, 255, nullptr, 0},
    {"Tracelist", "DecayTime", kTracelist, true, 3600, nullptr, 0},
    {"Tracelist", "FastTracking", kTracelist, true, 1, nullptr, 0},
    {"Tracelist", "CheckDuplicates", kTracelist, true, 1, nullptr, 0},
    {"Tracelist", "Filters", kTracelist, false, 0, "file,ftp,mailto", 0},
    {"Tracelist", "Filters", kOptions, false, 0, "file,ftp,mailto", 0},
    {"Tracelist", "FiltersActive", kTracelist, false, 0, "1,0,1", 0},
    {"Tracelist", "FiltersActive", kOptions, false, 0, "1,0,1", 0},
    {"Tracelist", "FiltersDescription", kOptions, false, 0, "", 5103},
    {"Tracelist", "UseLinkExpire", kTracelist, true, 1, nullptr, 0},
    {"Tracelist", "ExpireTime", kTracelist, true, 30240, nullptr, 0},
    {"Tracelist", "ExpiredOption", kTracelist, true, 2, nullptr, 0},
    {"Tracelist", "ExpiredOption", kOptions, true, 2, nullptr, 0},
    {"Tracelist", "iLinkAmout", kOptions, true, 3, nullptr, 0},
    {"Tracelist", "iComboUnitPos", kOptions, true, 3, nullptr, 0},
    {"Tracelist", "OptionsChanged", kTracelist, true, 0, nullptr, 0},
    {"Tracelist", "WindowPos", kTracelist, false, 0, "0,1,-1,-1,-1,-1,200,154,840,634", 0},
    {"Tracelist", "DefaultFile", kNoReader, false, 0, "", 0},
    {"Spreadpane", "InitialNumBrowsers", kSpreadpane, true, 2, nullptr, 0},
    {"Spreadpane", "Overlap", kOptions, true, 30, nullptr, 0},
    {"Spreadpane", "CloseOption", kSpreadpane, true, 2, nullptr, 0},
    {"Spreadpane", "ScrollStyle", kSpreadpane, true, 0, nullptr, 0},
    {"Spreadpane", "ShowCloseWarning", kSpreadpane, true, 1, nullptr, 0},
    {"Spreadpane", "PlaceWindows", kSpreadpane, true, 1, nullptr, 0},
    {"Spreadpane", "CacheSlaves", kSpreadpane, true, 1, nullptr, 0},
    {"Spreadpane", "CacheSlaves", kOptions, true, 1, nullptr, 0},
    {"Spreadpane", "BringForthOnNavigate", kSpreadpane, true, 0, nullptr, 0},
    {"Spreadpane", "BringForthOnDocComplete", kSpreadpane, true, 1, nullptr, 0},
    {"Spreadpane", "BringForthOnDocComplete", kOptions, true, 1, nullptr, 0},
    {"Spreadpane", "LockResize", kSpreadpane, true, 1, nullptr, 0},
    {"Spreadpane", "FDCDelay", kSpreadpane, true, 2000, nullptr, 0},
    {"Leapframe", "PlaceWindows", kLeapframe, true, 1, nullptr, 0},
    {"Leapframe", "CloseOption", kOptions, true, 2, nullptr, 0},
    {"Leapframe", "ShowCloseWarning", kLeapframe, true, 1, nullptr, 0},
    {"Leapframe", "BringForthOnNavigate", kLeapframe, true, 1, nullptr, 0},
    {"Leapframe", "BringForthOnDocComplete", kLeapframe, true, 1, nullptr, 0},
    {"Leapframe", "BringForthOnNavigate", kOptions, true, 1, nullptr, 0},
    {"Leapframe", "BringForthOnDocComplete", kOptions, true, 1, nullptr, 0},
    {"Leapframe", "LpFrNavigationStarts", kNoReader, true, 0, nullptr, 0},
    {"Leapframe", "LpFrFshLoad", kNoReader, true, 0, nullptr, 0},
    {"Toolbar", "minimize", kToolbar, true, 0, nullptr, 0},
    {"Toolbar", "ToolbarPos", kToolbar, false, 0, "", 0},
    {"Recent File List", "File1", kTracelist, false, 0, "", 0},
    {"Recent File List", "File2", kToolbar, false, 0, "", 0},
    {"Recent File List", "File3", kTracelist, false, 0, "", 0},
    {"Recent File List", "File4", kToolbar, false, 0, "", 0},
    {"Browser", "Executable", kTracelist, false, 0, "", 0},
    {"Browser", "HomePage", kSpreadpane, false, 0, "", 0},
    {"Browser", "RemoteDebugging", kLeapframe, false, 0, "", 0},
};

// A key's readers are a bit mask, and a row names one of them, so one shared bit is enough. A
// kNoReader row instead needs the whole mask to be equal, so a key that has gained a reader no
// longer matches it. As a template it takes int and string keys alike.
template <typename TKey> bool Matches(const TKey& key, const CExpected& expected)
{
    return qstrcmp(key.m_szSection, expected.m_szSection) == 0 &&
           qstrcmp(key.m_szName, expected.m_szName) == 0 &&
           (expected.m_nReader == kNoReader ? key.m_nReaders == kNoReader
                                            : (key.m_nReaders & expected.m_nReader));
}

// Visits each variant so that both key types go through Matches(). Returns null when no key fits,
// which defaults() reports as a missing key.
const CSettingRef* FindKey(const CExpected& expected)
{
    for (const CSettingRef& ref : AllUserSettings()) {
        const bool bMatch = std::visit([&](const auto* pKey) { return Matches(*pKey, expected); }, ref);
        if (bMatch)
            return &ref;
    }
    return nullptr;
}

// QVERIFY in a helper returns from the helper only: after a failed write the test is marked as
// failed, but its remaining lines still run.
void WriteFile(const QString& strPath, const QByteArray& data)
{
    QVERIFY(Test::WriteFileWithNewTime(strPath, data));
}

// A file that cannot be opened gives the same empty result as an empty file, so callers compare
// with contents that are not empty.
QByteArray ReadFile(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failure comes back as text instead of being asserted here, so the caller's QCOMPARE shows the
// peer's error output. A peer that does not start, runs beyond 30 seconds or exits with a code
// other than 0 counts as failed. Trimming removes the line end, so a successful command that
// prints nothing gives an empty string.
QString RunPeer(const QStringList& args)
{
    QProcess peer;
    peer.start(QStringLiteral(TWINORA_PEER), args);
    if (!peer.waitForFinished(30000) || peer.exitCode() != 0)
        return QStringLiteral("peer failed: ") + QString::fromLocal8Bit(peer.readAllStandardError());
    return QString::fromLocal8Bit(peer.readAllStandardOutput()).trimmed();
}

} // namespace

class CSettingsStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // unreadableFile() leaves a folder at the store's path and other tests leave a file. Each
        // of these two calls removes one kind and does nothing for the other.
        QDir(CSettingsStore::FileName()).removeRecursively();
        QFile::remove(CSettingsStore::FileName());
        // A machine-wide file left by language() would change the 1033 that readsWriteNothing()
        // expects.
        QDir(Test::CTestHome::Instance().SystemConfig()).removeRecursively();
    }

    void storeLocation()
    {
        QCOMPARE(CSettingsStore::FileName(),
                 Test::CTestHome::Instance().ConfigHome() + QStringLiteral("/Quenrow/Twinora.conf"));
    }

    void defaults_data()
    {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < std::size(kExpected); ++i) {
            const CExpected& e = kExpected[i];
            // The reader is part of the row name because rows such as the two for Filters differ
            // in nothing else. The row carries an index into kExpected, which needs no registered
            // meta type.
            QTest::addRow("%s/%s for reader %u", e.m_szSection, e.m_szName, e.m_nReader) << int(i);
        }
    }

    // Each key has the documented type and default, and an empty store gives that default.
    void defaults()
    {
        QFETCH(int, row);
        const CExpected& expected = kExpected[row];
        const CSettingRef* pRef = FindKey(expected);
        QVERIFY2(pRef, "no such key in the table");
        // init() has removed the file, so whatever this store returns is a default.
        CSettingsStore store;
        if (expected.m_bInt) {
            // std::get_if gives null for the other key type, so a wrong type fails with a message
            // instead of throwing.
            const auto* ppKey = std::get_if<const CIntKey*>(pRef);
            QVERIFY2(ppKey, "the key is not an int key");
            QCOMPARE((*ppKey)->m_nDefault, expected.m_nDefault);
            // The table's default and the value read through the store are checked separately,
            // since a correct table does not prove that the store applies it.
            QCOMPARE(store.GetProfileInt(**ppKey), expected.m_nDefault);
        } else {
            const auto* ppKey = std::get_if<const CStringKey*>(pRef);
            QVERIFY2(ppKey, "the key is not a string key");
            QCOMPARE((*ppKey)->m_nDefaultTextId, expected.m_nDefaultTextId);
            QCOMPARE(store.GetProfileString(**ppKey), QString::fromLatin1(expected.m_szDefault));
        }
    }

    void tableHoldsNothingElse()
    {
        // The opposite direction to defaults(): each key in the table must match at least one row.
        // One row for one of its readers is enough.
        for (const CSettingRef& ref : AllUserSettings()) {
            const bool bExpected =
                std::any_of(std::begin(kExpected), std::end(kExpected), [&](const CExpected& e) {
                    return std::visit([&](const auto* pKey) { return Matches(*pKey, e); }, ref);
                });
            const QByteArray name = std::visit(
                [](const auto* pKey) { return QByteArray(pKey->m_szSection) + '/' + pKey->m_szName; }, ref);
            QVERIFY2(bExpected, name.constData());
        }
    }

    void readsWriteNothing()
    {
        CSettingsStore store;
        for (const CSettingRef& ref : AllUserSettings()) {
            std::visit(
                [&](const auto* pKey) {
                    // The choice is made at compile time, so each getter is instantiated with its
                    // own key type only.
                    if constexpr (std::is_same_v<decltype(pKey), const CIntKey*>)
                        store.GetProfileInt(*pKey);
                    else
                        store.GetProfileString(*pKey);
                },
                ref);
        }
        // init() removed the file, so its absence shows that reading every key did not even create
        // an empty one.
        QVERIFY(!QFileInfo::exists(CSettingsStore::FileName()));
        QCOMPARE(CSettingsStore::ReadLanguage(), 1033);
    }

    void roundTrip_data()
    {
        // Several rows hold characters with a meaning of their own in Qt's INI format: a comma
        // separates list items, a leading @ marks an encoded variant, and quotes, backslashes and
        // line ends need escaping.
        QTest::addColumn<QString>("text");
        QTest::newRow("commas") << QStringLiteral("file,ftp,mailto");
        QTest::newRow("description separators") << QStringLiteral("Local files;;Mail;;FTP sites");
        QTest::newRow("at sign first") << QStringLiteral("@Variant(x)");
        QTest::newRow("quotes and equals") << QStringLiteral("a \"b\" = c");
        QTest::newRow("blanks around") << QStringLiteral("  spaced  ");
        QTest::newRow("new line and backslash") << QStringLiteral("one\ntwo\\three");
        QTest::newRow("non-Latin") << QStringLiteral("Überblick 中文 한국어");
        // The default of Filters is not empty, so this row also shows that a stored empty text
        // wins over the default.
        QTest::newRow("empty") << QString();
    }

    void roundTrip()
    {
        QFETCH(QString, text);
        CSettingsStore store;
        store.WriteProfileString(Keys::Tracelist::Filters, text);
        QCOMPARE(store.GetProfileString(Keys::Tracelist::Filters), text);
        // A store of its own, as another program reading the value has, sees the same text.
        QCOMPARE(CSettingsStore().GetProfileString(Keys::Tracelist::Filters), text);

        // Covers both ends of the int range. None of the values is 255, the default of
        // NewestColour, so a lost write cannot pass for a successful one.
        for (int n : {0, -1, 1, INT_MAX, INT_MIN, 0xFF0000}) {
            store.WriteProfileInt(Keys::Tracelist::NewestColour, n);
            QCOMPARE(store.GetProfileInt(Keys::Tracelist::NewestColour), n);
        }
    }

    void notANumber_data()
    {
        QTest::addColumn<QByteArray>("stored");
        // 255 is the default of NewestColour, so a row expecting 255 is one whose stored text is
        // rejected.
        QTest::addColumn<int>("expected");
        QTest::newRow("number") << QByteArray("12") << 12;
        QTest::newRow("negative") << QByteArray("-7") << -7;
        QTest::newRow("blanks around") << QByteArray("  7 ") << 7;
        QTest::newRow("word") << QByteArray("abc") << 255;
        QTest::newRow("empty") << QByteArray("") << 255;
        QTest::newRow("fraction") << QByteArray("1.5") << 255;
        QTest::newRow("hexadecimal") << QByteArray("0xFF") << 255;
        // This is 2 to the power of 32, which would become 0 if it were cut down to 32 bits.
        // Getting 255 shows that it is rejected instead.
        QTest::newRow("beyond 32 bits") << QByteArray("4294967296") << 255;
        // The comma makes Qt read a list rather than a text, and no item of it may be taken as the
        // number.
        QTest::newRow("a list") << QByteArray("1, 2") << 255;
    }

    void notANumber()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, expected);
        // Written as raw bytes, since WriteProfileInt() could not put texts such as "abc" into the
        // file.
        WriteFile(CSettingsStore::FileName(), "[Tracelist]\nNewestColour=" + stored + "\n");
        QCOMPARE(CSettingsStore().GetProfileInt(Keys::Tracelist::NewestColour), expected);
    }

    void handEditedList()
    {
        // Without quotes, Qt reads a text with commas as a list.
        WriteFile(CSettingsStore::FileName(), "[Tracelist]\nFilters=file, ftp ,mailto\n");
        // The blanks around ftp are gone: the items come back trimmed and joined by plain commas.
        QCOMPARE(CSettingsStore().GetProfileString(Keys::Tracelist::Filters),
                 QStringLiteral("file,ftp,mailto"));
    }

    // Two programs at the same time: each sees the other's write at its next read, over the same
    // store objects, again and again.
    void otherProcessesWrites()
    {
        // This one object lives through the whole loop, so it must notice changes made to the file
        // behind its back.
        CSettingsStore store;
        const QString strKey = QStringLiteral("Tracelist/OptionsChanged");
        // Reading before the file exists means that the first round also covers a file that
        // appears later.
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::OptionsChanged), 0);
        for (int n = 1; n <= 6; ++n) {
            // An empty result is the peer's success. On failure RunPeer() returns a text, which
            // shows up here.
            QCOMPARE(RunPeer({QStringLiteral("write-int"), strKey, QString::number(n)}), QString());
            QCOMPARE(store.GetProfileInt(Keys::Tracelist::OptionsChanged), n);
            // The peer writes 1 to 6 and the store 11 to 16, so no value comes twice. In round 2
            // the store must see 2, not its own 11 from round 1.
            store.WriteProfileInt(Keys::Tracelist::OptionsChanged, n + 10);
            QCOMPARE(RunPeer({QStringLiteral("read-int"), strKey}), QString::number(n + 10));
        }
    }

    void writeKeepsEverythingElse()
    {
        // The values differ from the defaults (Tooltips 1, Overlap 30), so a lost entry would show
        // as its default.
        const QByteArray before = "[Tracelist]\nTooltips=0\nFilters=\"http://a,b\"\n\n"
                                  "[Spreadpane]\nOverlap=12\n\n[Elsewhere]\nForeign=kept\n";
        WriteFile(CSettingsStore::FileName(), before);
        CSettingsStore store;
        store.WriteProfileInt(Keys::Tracelist::AutoLoad, 0);
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::AutoLoad), 0);
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::Tooltips), 0);
        QCOMPARE(store.GetProfileString(Keys::Tracelist::Filters), QStringLiteral("http://a,b"));
        QCOMPARE(store.GetProfileInt(Keys::Spreadpane::Overlap), 12);
        // The tables have no key for this entry, so the raw file is searched for it.
        QVERIFY(ReadFile(CSettingsStore::FileName()).contains("Foreign=kept"));
    }

    void damagedFile_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("unclosed section") << QByteArray("[Tracelist\nAutoLoad=0\n");
        // The length is given because the text contains zero bytes, at which the constructor would
        // otherwise stop: 2 bytes of byte order mark and 12 characters of 2 bytes each make 26.
        QTest::newRow("UTF-16") << QByteArray("\xff\xfe[\0T\0r\0a\0c\0e\0l\0i\0s\0t\0]\0\n\0", 26);
        QTest::newRow("binary") << QByteArray("\x80\x81\x82\xff[Tracelist]\nAutoLoad=0\n");
    }

    // Defaults and one warning; a write is refused rather than replacing the file with what Qt
    // could read of it; once mended, the file is used again.
    void damagedFile()
    {
        QFETCH(QByteArray, contents);
        WriteFile(CSettingsStore::FileName(), contents);
        CSettingsStore store;
        // The expected message has to be announced before the read that causes it, and the test
        // fails if it does not come.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("cannot be parsed: the defaults are used")));
        // Two of the rows contain AutoLoad=0, so the default 1 shows that nothing was taken from
        // the damaged file.
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::AutoLoad), 1);
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::AutoLoad), 1); // warned once only

        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Tracelist/PageDesc is not written")));
        store.WriteProfileInt(Keys::Tracelist::PageDesc, 0);
        // The file must be the same byte for byte, so that someone can still mend it by hand.
        QCOMPARE(ReadFile(CSettingsStore::FileName()), contents);

        WriteFile(CSettingsStore::FileName(), "[Tracelist]\nAutoLoad=0\n");
        // The same store object recovers without being created again. The 0 must come from the
        // mended file, as the default is 1.
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::AutoLoad), 0);
    }

    void unreadableFile()
    {
        // Root can read any file, so the store's file is a folder here.
        QVERIFY(QDir().mkpath(CSettingsStore::FileName()));
        CSettingsStore store;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("cannot be read: the defaults are used")));
        // A string key this time, where damagedFile() reads an int key.
        QCOMPARE(store.GetProfileString(Keys::Tracelist::WindowPos),
                 QStringLiteral("0,1,-1,-1,-1,-1,200,154,840,634"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is not written")));
        store.WriteProfileInt(Keys::Tracelist::PageDesc, 0);
        // The refused write must not have replaced the folder with a file.
        QVERIFY(QFileInfo(CSettingsStore::FileName()).isDir());
    }

    void language_data()
    {
        QTest::addColumn<bool>("asFolder");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("expected");
        QTest::newRow("no file") << false << QByteArray() << 1033;
        QTest::newRow("French") << false << QByteArray("[General]\nLanguage=1036\n") << 1036;
        // ReadLanguage() does not check whether the language is supported, so the number passes
        // through unchanged.
        QTest::newRow("unknown kept as it is") << false << QByteArray("[General]\nLanguage=1043\n") << 1043;
        QTest::newRow("no value") << false << QByteArray("[General]\nOther=1036\n") << 1033;
        // Only the entry under [General] counts. The same name under another section is a
        // different key.
        QTest::newRow("in a section") << false << QByteArray("[Tracelist]\nLanguage=1036\n") << 1033;
        QTest::newRow("not a number") << false << QByteArray("[General]\nLanguage=French\n") << 1033;
        // A number that does not fit an int gives the default, not a truncated value.
        QTest::newRow("beyond 32 bits") << false << QByteArray("[General]\nLanguage=99999999999\n") << 1033;
        QTest::newRow("damaged") << false << QByteArray("[General\nLanguage=1036\n") << 1033;
        QTest::newRow("unreadable") << true << QByteArray() << 1033;
    }

    void language()
    {
        QFETCH(bool, asFolder);
        QFETCH(QByteArray, contents);
        QFETCH(int, expected);
        const QString strPath = CSettingsStore::SystemFileName();
        QCOMPARE(strPath,
                 Test::CTestHome::Instance().SystemConfig() + QStringLiteral("/Quenrow/Twinora.conf"));
        // With neither a folder nor contents nothing is created, which is the case of the "no
        // file" row.
        if (asFolder)
            QVERIFY(QDir().mkpath(strPath));
        else if (!contents.isEmpty())
            WriteFile(strPath, contents);
        QCOMPARE(CSettingsStore::ReadLanguage(), expected);
        // The per-user store never stands in for the machine-wide value.
        WriteFile(CSettingsStore::FileName(), "[General]\nLanguage=1041\n");
        // No row expects 1041, so a value taken from the per-user file could not go unnoticed.
        QCOMPARE(CSettingsStore::ReadLanguage(), expected);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so moc's output has to be included after it,
// as below.
TWINORA_TEST_GUILESS_MAIN(CSettingsStoreTest)
#include "tst_settings.moc"
