/*
 * Measures every translation in a folder against the English texts and returns the mismatches as
 * readable lines; an empty list means the folder passed. English is read first because all else is
 * compared with it, and the check ends there if it cannot be read. Each other language is then
 * compared by id in both directions, and an unreadable file costs only its own comparison. The
 * helpers append to the same list of problems, and a trial load runs only if that list is still
 * empty.
 */
#include "tests/common/LanguageFileCheck.h"

#include "common/CStringTable.h"
#include "common/Languages.h"

#include <QFile>

namespace Twinora::Test {

namespace {

// "&&" is a literal ampersand, not a mnemonic.
int MnemonicCount(const QString& strText)
{
    int nCount = 0;
    for (qsizetype i = 0; i < strText.size(); ++i) {
        if (strText[i] != u'&')
            continue;
        // The bound is tested first, so a trailing "&" reads nothing past the end and counts as a
        // mnemonic. In "A && &B" the pair is skipped whole and the count is 1.
        if (i + 1 < strText.size() && strText[i + 1] == u'&')
            ++i;
        else
            ++nCount;
    }
    return nCount;
}

// The part after the first tab: "&Open\tCtrl+O" gives "Ctrl+O". Without a tab the result is null,
// which compares equal to empty.
QString KeyName(const QString& strText)
{
    const qsizetype nTab = strText.indexOf(u'\t');
    return nTab < 0 ? QString() : strText.mid(nTab + 1);
}

// On failure it has already added the problem line, so callers only have to stop or skip.
bool ReadFile(const QString& strPath, CStringTable::CEntries& entries, QStringList& problems)
{
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly)) {
        problems << QStringLiteral("%1: missing").arg(strPath);
        return false;
    }
    QString strError;
    if (!CStringTable::ParseFile(file.readAll(), entries, strError)) {
        problems << QStringLiteral("%1: %2").arg(strPath, strError);
        return false;
    }
    return true;
}

} // namespace

QStringList CheckLanguageFolder(const QString& strFolder, EProgram program)
{
    QStringList problems;
    CStringTable::CEntries english;
    if (!ReadFile(strFolder + QStringLiteral("/en.txt"), english, problems))
        return problems;

    CStringTable::CEntries untranslated;
    const QString strUntranslated = strFolder + QStringLiteral("/untranslated.txt");
    // This file is optional, so its existence is tested first; ReadFile would report it as
    // missing.
    if (QFile::exists(strUntranslated) && ReadFile(strUntranslated, untranslated, problems)) {
        for (auto it = untranslated.cbegin(); it != untranslated.cend(); ++it) {
            if (english.contains(it.key()))
                problems << QStringLiteral("%1: id %2 is also in en.txt").arg(strUntranslated).arg(it.key());
        }
    }

    for (const CLanguageInfo& language : AllLanguages()) {
        if (language.m_nId == kEnglish)
            continue;
        const QString strPath =
            strFolder + u'/' + QLatin1StringView(language.m_szCode) + QStringLiteral(".txt");
        CStringTable::CEntries texts;
        if (!ReadFile(strPath, texts, problems))
            continue;
        for (auto it = english.cbegin(); it != english.cend(); ++it) {
            const int nId = it.key();
            const QString& strEnglish = it.value();
            if (!texts.contains(nId)) {
                problems << QStringLiteral("%1: id %2 is missing").arg(strPath).arg(nId);
                continue;
            }
            // operator[] on a non-const container would insert an absent id; the contains() check
            // above rules that out.
            const QString& strText = texts[nId];
            if (strText.isEmpty() && !strEnglish.isEmpty())
                problems << QStringLiteral("%1: id %2 is empty").arg(strPath).arg(nId);
            // An empty translation of "&Open" is reported here as well, as 0 against 1.
            if (MnemonicCount(strText) != MnemonicCount(strEnglish))
                problems << QStringLiteral("%1: id %2 has %3 \"&\" mnemonics, the English text %4")
                                .arg(strPath)
                                .arg(nId)
                                .arg(MnemonicCount(strText))
                                .arg(MnemonicCount(strEnglish));
            // Key names must match exactly, so a translated "Strg+O" against "Ctrl+O" is a
            // problem.
            if (strEnglish.contains(u'\t') && KeyName(strText) != KeyName(strEnglish))
                problems << QStringLiteral("%1: id %2 has the key name \"%3\", the English text \"%4\"")
                                .arg(strPath)
                                .arg(nId)
                                .arg(KeyName(strText), KeyName(strEnglish));
        }
        // The opposite direction: ids that the loop over the English texts cannot notice.
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            if (!english.contains(it.key()))
                problems << QStringLiteral("%1: id %2 is not in en.txt").arg(strPath).arg(it.key());
        }
    }

    CStringTable table;
    // The short circuit keeps Load() from running on a folder already known to be faulty.
    if (problems.isEmpty() && !table.Load(strFolder, program))
        problems << table.errorString();
    return problems;
}

} // namespace Twinora::Test
