#pragma once

#include "common/FilterList.h"

#include <QString>

#include <vector>

namespace Twinora {
class CSettingsStore;
}

namespace Twinora::Options {

// The filter editor's table: one entry per row of its list, in the same order, with no limit on
// their number. It reads the stored lists with the parser Tracelist uses, and with nothing stored
// it holds Tracelist's own defaults, so that what the editor shows is what Tracelist filters.
class CFilterTable final
{
public:
    enum class ERefusal
    {
        None,
        PrefixComma,          // a comma would split the prefix in two
        DescriptionSeparator, // ";;" (or a ";" at the end) would split the description
    };

    // strDefaultDescriptions: the descriptions of file, ftp and mailto joined by ";;", in the
    // user's language, for a store that holds no descriptions and the default list.
    void Load(const CSettingsStore& store, const QString& strDefaultDescriptions);
    // Writes Filters, FiltersActive and FiltersDescription, then OptionsChanged 1.
    void Save(CSettingsStore& store) const;

    static ERefusal Check(const QString& strPrefix, const QString& strDescription);

    const std::vector<SFilterEntry>& Entries() const { return m_entries; }
    int Count() const { return static_cast<int>(m_entries.size()); }
    const SFilterEntry& Entry(int nRow) const { return m_entries[static_cast<size_t>(nRow)]; }

    // A new active entry at the end; -1 and nothing added for an empty prefix. The texts are
    // taken as they are (checked by the caller); duplicates are allowed.
    int Add(const QString& strPrefix, const QString& strDescription);
    void Remove(int nRow);
    // New texts for a row, its active flag kept; an empty prefix is accepted (it is dropped when
    // the lists are next read).
    void Update(int nRow, const QString& strPrefix, const QString& strDescription);
    void SetActive(int nRow, bool bActive);
    // Tracelist's defaults: file (on), ftp (off), mailto (on), with these descriptions.
    void Reset(const QString& strFile, const QString& strFtp, const QString& strMailto);

private:
    bool IsRow(int nRow) const { return nRow >= 0 && nRow < Count(); }

    std::vector<SFilterEntry> m_entries;
};

} // namespace Twinora::Options
