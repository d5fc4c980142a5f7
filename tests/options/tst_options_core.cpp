// The rules of Twinora Options without widgets: the list indices of the Tracelist page, the
// saving of the three pages, the filter lists and the filter editor's table, the link expiry.

#include "common/CSettingsStore.h"
#include "common/FilterList.h"
#include "common/SettingsKeys.h"
#include "options/core/CFilterTable.h"
#include "options/core/COptionsValues.h"
#include "options/core/LinkExpiry.h"
#include "options/core/OptionsIndex.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QSettings>

#include <climits>

using namespace Qt::StringLiterals;
using namespace Twinora;
using namespace Twinora::Options;

namespace {

// What the store holds under a section and name, as the file has it; "-" when missing.
QString Stored(const char* szSection, const char* szName)
{
    QSettings settings(CSettingsStore::FileName(), QSettings::IniFormat);
    const QString strKey = QLatin1StringView(szSection) + u'/' + QLatin1StringView(szName);
    // Asking contains() first keeps a stored empty text apart from a missing key, which
    // editorOperations relies on once all rows are removed.
    return settings.contains(strKey) ? settings.value(strKey).toString() : u"-"_s;
}

QStringList Describe(const std::vector<SFilterEntry>& entries)
{
    // One line per entry, such as "ftp=0 [FTP]", so that a failed comparison shows prefix, flag
    // and description at once.
    QStringList lines;
    for (const SFilterEntry& entry : entries)
        lines << u"%1=%2 [%3]"_s.arg(entry.m_strPrefix).arg(entry.m_bActive).arg(entry.m_strDescription);
    return lines;
}

} // namespace

// Checks the option rules against a real settings file, without a window. The list tests map
// stored numbers to list positions and back, the save tests write through COptionsValues and read
// the file again, and the filter tests take the same list through parsing, joining and the
// editor's table. The settings file is removed before each test and data row, so a test that
// stores nothing sees the defaults.
class COptionsCoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QFile::remove(CSettingsStore::FileName()); }

    // Both ends of each list, the values between its entries and beyond it.
    void steps_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("index");
        QTest::newRow("5") << 5 << 0;
        QTest::newRow("10") << 10 << 1;
        QTest::newRow("15") << 15 << 2;
        QTest::newRow("20") << 20 << 3;
        QTest::newRow("maximum") << 255 << 4;
        // Only an exact value has an index; nothing is rounded to the nearest entry. 254 and 256
        // give -1 although 255 has index 4.
        for (int n : {0, 1, 4, 6, 7, 9, 25, 100, 254, 256, -5})
            QTest::addRow("%d, no entry", n) << n << -1;
    }
    void steps()
    {
        QFETCH(int, steps);
        QFETCH(int, index);
        QCOMPARE(StepsToIndex(steps), index);
        // The way back is defined only for an entry: 15 gives index 2, and index 2 gives 15 again.
        if (index >= 0)
            QCOMPARE(IndexToSteps(index), steps);
    }
    void stepsOutsideTheList()
    {
        // 5 is the first index past the five entries. The result 0 is no step count in the list,
        // so it cannot be taken for an entry.
        for (int i : {-1, 5, 6, INT_MIN, INT_MAX})
            QCOMPARE(IndexToSteps(i), 0);
    }

    void time_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("index");
        // From one minute to one week (7 * 86400 = 604800), in the order of the list: the place in
        // this array is the expected index, so 3600 has index 3.
        const int kSeconds[] = {60, 300, 900, 3600, 7200, 14400, 21600, 28800, 43200, 86400, 172800, 604800};
        for (int i = 0; i < 12; ++i)
            QTest::addRow("%d s", kSeconds[i]) << kSeconds[i] << i;
        // One second to either side of an entry is already outside the list, as 59 and 61 are
        // around 60.
        for (int n : {0, 59, 61, 1000, 3599, 3601, 604799, 604801, -60})
            QTest::addRow("%d s, no entry", n) << n << -1;
    }
    void time()
    {
        QFETCH(int, seconds);
        QFETCH(int, index);
        QCOMPARE(TimeToIndex(seconds), index);
        if (index >= 0)
            QCOMPARE(IndexToTime(index), seconds);
    }
    void timeOutsideTheList()
    {
        // 12 is the first index past the twelve times.
        for (int i : {-1, 12, 13, INT_MIN, INT_MAX})
            QCOMPARE(IndexToTime(i), 0);
    }

    // One minute offers "5" and "10" only; another time keeps "5" and otherwise selects "10"
    // ("Maximum" with 1 hour changed to 2 hours gives "10").
    void timeChange()
    {
        QCOMPARE(StepsEntryCount(0), 2);
        for (int i = 1; i < kTimeEntries; ++i)
            QCOMPARE(StepsEntryCount(i), kStepsEntries);
        // A stored time in no list has index -1 and offers the full list of steps.
        QCOMPARE(StepsEntryCount(-1), kStepsEntries);
        QCOMPARE(StepsIndexAfterTimeChange(0), 0);
        // The argument is the index of the steps chosen before the change. Index 4 (255 steps)
        // becomes 1 (10 steps), and so does -1, a step count in no list.
        for (int i : {-1, 1, 2, 3, 4})
            QCOMPARE(StepsIndexAfterTimeChange(i), 1);
    }

    // OK without a change on an empty store writes every value as the program that acts on it
    // would take it, plus FastTracking 1 and OptionsChanged 1.
    void saveOnEmptyStore()
    {
        CSettingsStore store;
        // Reading the empty store yields the defaults, and saving has to write them out even
        // though nothing was changed.
        SaveAllOptions(store, ReadAllOptions(store));
        // Values are given as the text in the file. Colours are decimal there: 16711680 is
        // 0xFF0000. CacheSlaves is the reverse of the page's m_bLoadSimultaneously, so its 1
        // stands for an unticked box.
        const struct
        {
            const char* m_szSection;
            const char* m_szName;
            const char* m_szValue;
        } kWritten[] = {
            {"Tracelist", "AutoLoad", "1"},
            {"Tracelist", "Tooltips", "1"},
            {"Tracelist", "PageDesc", "1"},
            {"Tracelist", "NewestColour", "255"},
            {"Tracelist", "OldestColour", "16711680"},
            {"Tracelist", "DecaySteps", "255"},
            {"Tracelist", "DecayTime", "3600"},
            {"Tracelist", "FastTracking", "1"},
            {"Tracelist", "UseLinkExpire", "1"},
            {"Tracelist", "OptionsChanged", "1"},
            {"Leapframe", "PlaceWindows", "1"},
            {"Leapframe", "ShowCloseWarning", "1"},
            {"Leapframe", "CloseOption", "2"},
            {"Leapframe", "BringForthOnNavigate", "1"},
            {"Leapframe", "BringForthOnDocComplete", "1"},
            {"Leapframe", "LpFrNavigationStarts", "1"},
            {"Leapframe", "LpFrFshLoad", "1"},
            {"Spreadpane", "PlaceWindows", "1"},
            {"Spreadpane", "ShowCloseWarning", "1"},
            {"Spreadpane", "CloseOption", "2"},
            {"Spreadpane", "InitialNumBrowsers", "2"},
            {"Spreadpane", "Overlap", "30"},
            {"Spreadpane", "ScrollStyle", "0"},
            {"Spreadpane", "CacheSlaves", "1"},
            {"Spreadpane", "BringForthOnNavigate", "0"},
            {"Spreadpane", "BringForthOnDocComplete", "1"},
        };
        // A missing key reads as "-" and so fails here too.
        for (const auto& w : kWritten)
            QCOMPARE(Stored(w.m_szSection, w.m_szName), QLatin1StringView(w.m_szValue));
        // The dialogs' values are theirs to write.
        for (const char* szName : {"Filters", "ExpireTime", "ExpiredOption", "iLinkAmout"})
            QCOMPARE(Stored("Tracelist", szName), u"-"_s);
        QSettings settings(CSettingsStore::FileName(), QSettings::IniFormat);
        // The count catches a key that is written but not listed above. Whoever adds an option to
        // the pages has to add it to kWritten.
        QCOMPARE(settings.allKeys().size(), int(std::size(kWritten)));
    }

    // Stored values in no list are written back as they were unless the user picks an entry.
    void saveValuesInNoList_data()
    {
        // The first two columns are stored values, the picks are list indices, and the last two
        // are the stored values expected after saving.
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("pickSteps"); // -1: untouched
        QTest::addColumn<int>("pickTime");
        QTest::addColumn<int>("savedSteps");
        QTest::addColumn<int>("savedTime");
        // 15 steps is an entry of the full list, but one minute offers only the first two; the
        // value is kept all the same.
        QTest::newRow("15 steps in 1 minute, untouched") << 15 << 60 << -1 << -1 << 15 << 60;
        QTest::newRow("time in no list, untouched") << 20 << 1000 << -1 << -1 << 20 << 1000;
        QTest::newRow("3 steps, untouched") << 3 << 3600 << -1 << -1 << 3 << 3600;
        QTest::newRow("7 steps, untouched") << 7 << 3600 << -1 << -1 << 7 << 3600;
        // Index 1 stands for 10 steps. The time of 1000 seconds, in no list, is still written back
        // untouched.
        QTest::newRow("steps picked") << 3 << 1000 << 1 << -1 << 10 << 1000;
        // Index 4 stands for 7200 seconds. Picking a time in these values does not change the
        // steps: 3 stays 3, and the rule of StepsIndexAfterTimeChange is not applied by Pick.
        QTest::newRow("time picked") << 3 << 1000 << -1 << 4 << 3 << 7200;
    }
    void saveValuesInNoList()
    {
        QFETCH(int, steps);
        QFETCH(int, time);
        QFETCH(int, pickSteps);
        QFETCH(int, pickTime);
        CSettingsStore store;
        store.WriteProfileInt(Keys::Tracelist::DecaySteps, steps);
        store.WriteProfileInt(Keys::Tracelist::DecayTime, time);
        // A value that is neither 0 nor 1, to show below that this one, unlike the steps and the
        // time, is not kept as it was.
        store.WriteProfileInt(Keys::Spreadpane::CacheSlaves, 5);
        SOptionsValues values = ReadAllOptions(store);
        // Pick is called only for a real choice; without it the value read from the store is what
        // gets saved.
        if (pickSteps >= 0)
            values.m_steps.Pick(pickSteps);
        if (pickTime >= 0)
            values.m_time.Pick(pickTime);
        SaveAllOptions(store, values);
        QTEST(store.GetProfileInt(Keys::Tracelist::DecaySteps), "savedSteps");
        QTEST(store.GetProfileInt(Keys::Tracelist::DecayTime), "savedTime");
        // Anything but 0 means the windows wait for the first one; the page shows it unticked.
        QCOMPARE(values.m_bLoadSimultaneously, 0);
        // The stored 5 went through the tick box as 0 and comes back as 1.
        QCOMPARE(store.GetProfileInt(Keys::Spreadpane::CacheSlaves), 1);
    }

    void readsEveryValue()
    {
        CSettingsStore store;
        store.WriteProfileInt(Keys::Spreadpane::CacheSlaves, 0);
        // The two Leapframe values are set to differ, so that reading the wrong one of them would
        // give 1 below instead of 0.
        store.WriteProfileInt(Keys::Leapframe::BringForthOnNavigate, 0);
        store.WriteProfileInt(Keys::Leapframe::LpFrNavigationStarts, 1);
        // Three different bytes, so that swapped or lost colour parts would show.
        store.WriteProfileInt(Keys::Tracelist::NewestColour, 0x123456);
        const SOptionsValues values = ReadAllOptions(store);
        QCOMPARE(values.m_bLoadSimultaneously, 1);
        // Leapframe's own value, not the old name.
        QCOMPARE(values.m_bLfNavigationStarts, 0);
        QCOMPARE(values.m_crNewest, COLORREF(0x123456));
    }

    void parseFilterList_data()
    {
        QTest::addColumn<QString>("filters");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("descriptions");
        QTest::addColumn<QStringList>("expected");
        // The three texts are matched by position: prefixes and flags are split at commas,
        // descriptions at double semicolons.
        QTest::newRow("Tracelist's defaults")
            << "file,ftp,mailto"
            << "1,0,1"
            << "Local;;FTP;;Mail" << QStringList{u"file=1 [Local]"_s, u"ftp=0 [FTP]"_s, u"mailto=1 [Mail]"_s};
        // Blanks are trimmed from prefixes and flags but kept in descriptions. The third prefix
        // has no description and gets an empty one.
        QTest::newRow("blanks around prefixes and flags")
            << " file , mailto,ftp "
            << " 1 ,0, 1"
            << " a ;;b" << QStringList{u"file=1 [ a ]"_s, u"mailto=0 [b]"_s, u"ftp=1 []"_s};
        QTest::newRow("missing flags are off") << "a,b,c"
                                               << "1"
                                               << "" << QStringList{u"a=1 []"_s, u"b=0 []"_s, u"c=0 []"_s};
        // The flag is compared as text, not as a number: "01" is off although it would read as 1.
        QTest::newRow("only exactly 1 is on")
            << "a,b,c,d"
            << "true,2,01,1"
            << "" << QStringList{u"a=0 []"_s, u"b=0 []"_s, u"c=0 []"_s, u"d=1 []"_s};
        QTest::newRow("blank flag") << "a,b"
                                    << " ,1"
                                    << "" << QStringList{u"a=0 []"_s, u"b=1 []"_s};
        // Places are counted before empty elements are dropped. b stands third, so it takes the
        // third flag and "z"; dropping first would give it "y".
        QTest::newRow("two commas: the empty element goes with its flag and description")
            << "a,,b"
            << "0,1,1"
            << "x;;y;;z" << QStringList{u"a=0 [x]"_s, u"b=1 [z]"_s};
        QTest::newRow("one prefix, no comma") << "http://ads."
                                              << "1"
                                              << "Ads" << QStringList{u"http://ads.=1 [Ads]"_s};
        // The empty element after the comma makes no entry, and its flag is dropped with it.
        QTest::newRow("trailing comma") << "a,"
                                        << "1,1"
                                        << "" << QStringList{u"a=1 []"_s};
        // Empty texts give no entry at all, rather than one with an empty prefix.
        QTest::newRow("empty") << ""
                               << ""
                               << "" << QStringList{};
        QTest::newRow("single semicolons stay in a description")
            << "a,b"
            << "1,1"
            << "x;y;;z" << QStringList{u"a=1 [x;y]"_s, u"b=1 [z]"_s};
    }
    void parseFilterList()
    {
        QFETCH(QString, filters);
        QFETCH(QString, flags);
        QFETCH(QString, descriptions);
        QFETCH(QStringList, expected);
        QCOMPARE(Describe(ParseFilterList(filters, flags, descriptions)), expected);
    }

    // 5,000 entries (the old table stopped at 1,000) go round the three texts unchanged.
    void manyFiltersRoundTrip()
    {
        std::vector<SFilterEntry> entries;
        // Each description has a single semicolon, which has to survive the joining, and every
        // third entry is active: 0 and 3 are on, 1 and 2 are off.
        for (int i = 0; i < 5000; ++i)
            entries.push_back(
                {u"http://host%1.example/"_s.arg(i), u"Host; number %1"_s.arg(i), i % 3 == 0 ? 1 : 0});
        // First trip: joined and parsed in memory only.
        const SFilterTexts texts = JoinFilterList(entries);
        QCOMPARE(ParseFilterList(texts.m_strFilters, texts.m_strFlags, texts.m_strDescriptions), entries);

        // Second trip: through the editor's table and the settings store, which adds the writing
        // and reading of the long texts.
        CFilterTable table;
        for (const SFilterEntry& entry : entries) {
            const int nRow = table.Add(entry.m_strPrefix, entry.m_strDescription);
            // A row is active when added, so the flag has to be set for the entries that are off.
            table.SetActive(nRow, entry.m_bActive != 0);
        }
        CSettingsStore store;
        table.Save(store);
        CFilterTable reread;
        reread.Load(store, QString());
        QCOMPARE(reread.Entries(), entries);
    }

    void refusals()
    {
        using R = CFilterTable::ERefusal;
        QCOMPARE(CFilterTable::Check(u"http://a,b"_s, QString()), R::PrefixComma);
        // Both texts are bad here; the prefix is checked first and decides the answer.
        QCOMPARE(CFilterTable::Check(u","_s, u"x;;y"_s), R::PrefixComma);
        QCOMPARE(CFilterTable::Check(u"http://a"_s, u"x;;y"_s), R::DescriptionSeparator);
        QCOMPARE(CFilterTable::Check(u"http://a"_s, u"ends with;"_s), R::DescriptionSeparator);
        // Single semicolons inside a description are allowed, since only a double one separates.
        QCOMPARE(CFilterTable::Check(u"http://a"_s, u"a; b;c"_s), R::None);
        // Check does not refuse an empty prefix; Add turns it down on its own by returning -1.
        QCOMPARE(CFilterTable::Check(QString(), QString()), R::None);
        // Why: a trailing ";" joined to the next description splits one character early.
        const SFilterTexts texts = JoinFilterList({{u"a"_s, u"x;"_s, 1}, {u"b"_s, u"y"_s, 1}});
        // "x;" and "y" are joined to "x;;;y". The split takes the first two semicolons, which
        // leaves "x" and ";y".
        QCOMPARE(ParseFilterList(texts.m_strFilters, texts.m_strFlags, texts.m_strDescriptions)[1]
                     .m_strDescription,
                 u";y"_s);
    }

    // With nothing stored the editor holds what Tracelist filters: file and mailto on, ftp off.
    void editorDefaults()
    {
        CSettingsStore store;
        CFilterTable table;
        table.Load(store, u"Files;;FTP;;Mail"_s);
        QCOMPARE(Describe(table.Entries()),
                 (QStringList{u"file=1 [Files]"_s, u"ftp=0 [FTP]"_s, u"mailto=1 [Mail]"_s}));
        // Parsed from the store's own defaults, without descriptions, for comparison with the
        // editor's rows.
        const std::vector<SFilterEntry> tracelist =
            ParseFilterList(store.GetProfileString(Keys::Tracelist::Filters),
                            store.GetProfileString(Keys::Tracelist::FiltersActive));
        QCOMPARE(tracelist.size(), table.Entries().size());
        // Prefixes and flags have to agree, or the editor would show a filter as on that is really
        // off. Descriptions are left out because none were passed above.
        for (size_t i = 0; i < tracelist.size(); ++i) {
            QCOMPARE(tracelist[i].m_strPrefix, table.Entries()[i].m_strPrefix);
            QCOMPARE(tracelist[i].m_bActive, table.Entries()[i].m_bActive);
        }
        // An OK without a change stores the same list.
        table.Save(store);
        QCOMPARE(Stored("Tracelist", "Filters"), u"file,ftp,mailto"_s);
        QCOMPARE(Stored("Tracelist", "FiltersActive"), u"1,0,1"_s);
        QCOMPARE(Stored("Tracelist", "FiltersDescription"), u"Files;;FTP;;Mail"_s);
        // Saving the table also sets OptionsChanged, as saving the pages does.
        QCOMPARE(Stored("Tracelist", "OptionsChanged"), u"1"_s);
    }

    void editorOperations()
    {
        CSettingsStore store;
        store.WriteProfileString(Keys::Tracelist::Filters, u"http://ads."_s);
        store.WriteProfileString(Keys::Tracelist::FiltersActive, u"1"_s);
        store.WriteProfileString(Keys::Tracelist::FiltersDescription, u"Ads"_s);
        CFilterTable table;
        table.Load(store, u"unused"_s);
        QCOMPARE(table.Count(), 1);
        // The default descriptions belong to the default list only.
        {
            // Works on the same settings file as store. The outer table has already loaded its row
            // and is not touched by what this block writes.
            CSettingsStore bare;
            // The temporary QSettings writes its change out when it is destroyed at the end of
            // this statement, before the next load.
            QSettings(CSettingsStore::FileName(), QSettings::IniFormat)
                .remove(u"Tracelist/FiltersDescription"_s);
            bare.WriteProfileString(Keys::Tracelist::Filters, u"http://ads.,news:"_s);
            CFilterTable other;
            other.Load(bare, u"Files;;FTP"_s);
            // The stored flags are still "1" from above, so the second prefix has no flag and is
            // off.
            QCOMPARE(Describe(other.Entries()), (QStringList{u"http://ads.=1 []"_s, u"news:=0 []"_s}));
            // This is the default list, though now stored: its text decides whether the default
            // descriptions apply, not whether the key is missing.
            bare.WriteProfileString(Keys::Tracelist::Filters, u"file,ftp,mailto"_s);
            other.Load(bare, u"Files;;FTP"_s);
            QCOMPARE(other.Entry(1).m_strDescription, u"FTP"_s);
        }
        // One prefix without a comma is written back unchanged.
        table.Save(store);
        QCOMPARE(Stored("Tracelist", "Filters"), u"http://ads."_s);
        QCOMPARE(Stored("Tracelist", "FiltersActive"), u"1"_s);

        // An empty prefix adds no row, so the next one still gets index 1.
        QCOMPARE(table.Add(QString(), u"nothing"_s), -1);
        QCOMPARE(table.Add(u"news:"_s, u"News"_s), 1);
        // Duplicates are accepted: the same prefix gets a row of its own.
        QCOMPARE(table.Add(u"news:"_s, u"again"_s), 2);
        table.SetActive(0, false);
        // Removes the first "news:"; the second one, described as "again", moves up to row 1 and
        // is changed by the next call.
        table.Remove(1);
        // Update accepts the empty prefix that Add turns down, and leaves the active flag as it
        // was.
        table.Update(1, QString(), u"kept"_s);
        QCOMPARE(Describe(table.Entries()), (QStringList{u"http://ads.=0 [Ads]"_s, u"=1 [kept]"_s}));
        table.Save(store);
        // The empty second prefix is joined like any other and leaves the comma at the end.
        QCOMPARE(Stored("Tracelist", "Filters"), u"http://ads.,"_s);
        QCOMPARE(Stored("Tracelist", "FiltersActive"), u"0,1"_s);
        // The empty prefix is dropped when read again, with its flag and description.
        table.Load(store, QString());
        QCOMPARE(Describe(table.Entries()), QStringList{u"http://ads.=0 [Ads]"_s});

        // Fills in the default prefixes and flags with the three given descriptions. Only the
        // table changes; the store still holds the old list until the next Save.
        table.Reset(u"F"_s, u"T"_s, u"M"_s);
        QCOMPARE(Describe(table.Entries()),
                 (QStringList{u"file=1 [F]"_s, u"ftp=0 [T]"_s, u"mailto=1 [M]"_s}));

        // Every row removed: three empty texts.
        for (int i = table.Count() - 1; i >= 0; --i)
            table.Remove(i);
        // Removing from an empty table does nothing.
        table.Remove(0);
        table.Save(store);
        // The keys are there and empty, not missing ("-").
        for (const char* szName : {"Filters", "FiltersActive", "FiltersDescription"})
            QCOMPARE(Stored("Tracelist", szName), QString());
        table.Load(store, u"unused"_s);
        // A stored empty list counts as the user's choice: the default filters do not come back.
        QCOMPARE(table.Count(), 0);
    }

    void expiryMinutes_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("minutes"); // -1: refused
        // A week is 10080 minutes, and 3 * 10080 = 30240.
        QTest::newRow("3 weeks") << qint64(3) << 3 << 30240;
        // A month counts as 30 days, 43200 minutes.
        QTest::newRow("2 months") << qint64(2) << 4 << 86400;
        QTest::newRow("0 hours counts as 1") << qint64(0) << 1 << 60;
        QTest::newRow("99 minutes") << qint64(99) << 0 << 99;
        // INT_MAX / 43200 is 49710, which gives 2147472000 minutes and still fits an int. One
        // month more would be 2147515200, above 2147483647, and is refused in the next row.
        QTest::newRow("largest number of months")
            << qint64(INT_MAX / 43200) << 4 << (INT_MAX / 43200) * 43200;
        QTest::newRow("one month more overflows") << qint64(INT_MAX / 43200 + 1) << 4 << -1;
        QTest::newRow("INT_MAX minutes") << qint64(INT_MAX) << 0 << INT_MAX;
        QTest::newRow("INT_MAX hours") << qint64(INT_MAX) << 1 << -1;
        // The amount has to be checked at 64 bits: cut to 32 bits, 2^40 would become 0 and pass as
        // 1 minute.
        QTest::newRow("a huge amount") << (qint64(1) << 40) << 0 << -1;
        // Only 0 is raised to 1; a negative amount is refused.
        QTest::newRow("negative amount") << qint64(-1) << 0 << -1;
        QTest::newRow("no unit") << qint64(3) << -1 << -1;
        QTest::newRow("unit beyond the list") << qint64(3) << 5 << -1;
    }
    void expiryMinutes()
    {
        QFETCH(qint64, amount);
        QFETCH(int, unit);
        QFETCH(int, minutes);
        // A refusal is an empty optional; no accepted amount gives a negative result, so -1 can
        // stand for it here.
        QCOMPARE(ExpiryMinutes(amount, unit).value_or(-1), minutes);
    }

    void saveLinkExpiry()
    {
        CSettingsStore store;
        // Nothing is stored yet, so these are the defaults: 3 weeks.
        SLinkExpiry expiry = ReadLinkExpiry(store);
        QCOMPARE(expiry.m_nAmount, 3);
        QCOMPARE(expiry.m_nUnit, 3);
        QCOMPARE(expiry.m_nExpiredOption, 2);
        // Amount 0, unit 1 (hours) and an option that is in no list.
        expiry = {0, 1, 7};
        QVERIFY(SaveLinkExpiry(store, expiry));
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::ExpireTime), 60);
        // The amount is stored as it was counted, 1 rather than the 0 given, so that it agrees
        // with the 60 minutes.
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::iLinkAmout), 1);
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::iComboUnitPos), 1);
        // Written back as it was, never as -1.
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::ExpiredOption), 7);
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::OptionsChanged), 1);

        // Cleared so that a write by the refused save below would show.
        store.WriteProfileInt(Keys::Tracelist::OptionsChanged, 0);
        // INT_MAX months do not fit an int of minutes. The save returns false before it writes
        // anything, so the values of the earlier save stay and no change is announced.
        QVERIFY(!SaveLinkExpiry(store, {INT_MAX, 4, 0}));
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::ExpireTime), 60);
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::ExpiredOption), 7);
        QCOMPARE(store.GetProfileInt(Keys::Tracelist::OptionsChanged), 0);

        // A stored unit outside the list shows weeks.
        store.WriteProfileInt(Keys::Tracelist::iComboUnitPos, 9);
        QCOMPARE(ReadLinkExpiry(store).m_nUnit, 3);
    }
};

TWINORA_TEST_GUILESS_MAIN(COptionsCoreTest)
#include "tst_options_core.moc"
