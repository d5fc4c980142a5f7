/*
 * Holds the filter list in memory between Load and Save, as a vector whose index is the row number
 * the methods take. Three stored texts become entries on Load and are joined again on Save; edits
 * in between touch the vector alone, so dropping the object discards them. The editing methods
 * ignore a row outside the table but do not test the texts: Check is a separate step for the
 * caller.
 */
#include "options/core/CFilterTable.h"

#include "common/CSettingsStore.h"
#include "common/SettingsKeys.h"

namespace Twinora::Options {

void CFilterTable::Load(const CSettingsStore& store, const QString& strDefaultDescriptions)
{
    const QString strFilters = store.GetProfileString(Keys::Tracelist::Filters);
    // The default descriptions describe the default list; a list stored without descriptions
    // (by hand, say) has none rather than those of other prefixes.
    const bool bDefaultList = strFilters == QLatin1StringView(Keys::Tracelist::Filters.m_szDefault);
    m_entries = ParseFilterList(strFilters, store.GetProfileString(Keys::Tracelist::FiltersActive),
                                store.GetProfileString(Keys::Tracelist::FiltersDescription,
                                                       bDefaultList ? strDefaultDescriptions : QString()));
}

void CFilterTable::Save(CSettingsStore& store) const
{
    const SFilterTexts texts = JoinFilterList(m_entries);
    store.WriteProfileString(Keys::Tracelist::Filters, texts.m_strFilters);
    store.WriteProfileString(Keys::Tracelist::FiltersActive, texts.m_strFlags);
    store.WriteProfileString(Keys::Tracelist::FiltersDescription, texts.m_strDescriptions);
    // Raised after the three lists, so that a reader reacting to the flag finds them written.
    store.WriteProfileInt(Keys::Tracelist::OptionsChanged, 1);
}

CFilterTable::ERefusal CFilterTable::Check(const QString& strPrefix, const QString& strDescription)
{
    if (!IsStorablePrefix(strPrefix))
        return ERefusal::PrefixComma;
    if (!IsStorableDescription(strDescription))
        return ERefusal::DescriptionSeparator;
    return ERefusal::None;
}

int CFilterTable::Add(const QString& strPrefix, const QString& strDescription)
{
    if (strPrefix.isEmpty())
        return -1;
    m_entries.push_back({strPrefix, strDescription, 1});
    // The new row's index: with three rows before the call, 3.
    return Count() - 1;
}

void CFilterTable::Remove(int nRow)
{
    // The rows behind it move up by one, so row numbers the caller still holds for them are stale.
    if (IsRow(nRow))
        m_entries.erase(m_entries.begin() + nRow);
}

void CFilterTable::Update(int nRow, const QString& strPrefix, const QString& strDescription)
{
    if (!IsRow(nRow))
        return;
    SFilterEntry& entry = m_entries[static_cast<size_t>(nRow)];
    entry.m_strPrefix = strPrefix;
    entry.m_strDescription = strDescription;
}

void CFilterTable::SetActive(int nRow, bool bActive)
{
    if (IsRow(nRow))
        m_entries[static_cast<size_t>(nRow)].m_bActive = bActive ? 1 : 0;
}

void CFilterTable::Reset(const QString& strFile, const QString& strFtp, const QString& strMailto)
{
    // Replaces the whole table, entries the user added included; the store keeps its lists until
    // Save.
    m_entries = {{QStringLiteral("file"), strFile, 1},
                 {QStringLiteral("ftp"), strFtp, 0},
                 {QStringLiteral("mailto"), strMailto, 1}};
}

} // namespace Twinora::Options
