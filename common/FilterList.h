#pragma once

#include <QString>

#include <vector>

namespace Twinora {

// Tracelist's URL filters as the store keeps them: three lists, element i of each belonging
// together. Filters holds the prefixes joined by ",", FiltersActive a "1" or "0" for each joined by
// ",", FiltersDescription a free text for each joined by ";;". Tracelist and the filter editor of
// Twinora Options both read them through ParseFilterList, so the two never disagree on what a
// stored list means.
struct SFilterEntry
{
    QString m_strPrefix;
    QString m_strDescription;
    int m_bActive = 0;

    bool operator==(const SFilterEntry&) const = default;
};

inline constexpr QLatin1StringView kFilterSeparator{","};
inline constexpr QLatin1StringView kDescriptionSeparator{";;"};

// Pairs the three lists by position. Prefixes and flags are trimmed of blanks; an empty prefix
// (two commas in a row, an empty text) is dropped together with its flag and description, since
// it would begin every address. A filter is active only when its flag is exactly "1"; a missing
// flag is off and a missing description empty. Descriptions are kept as they are.
std::vector<SFilterEntry> ParseFilterList(const QString& strFilters, const QString& strFlags,
                                          const QString& strDescriptions = QString());

// The three texts of a list, with no blanks around the separators; an empty list gives three
// empty texts.
struct SFilterTexts
{
    QString m_strFilters;
    QString m_strFlags;
    QString m_strDescriptions;
};
SFilterTexts JoinFilterList(const std::vector<SFilterEntry>& entries);

// Whether a text can be stored without changing what the list means when it is read back. A
// prefix cannot hold a comma. A description cannot hold ";;", nor end with ";" (followed by the
// separator it would make ";;;", which splits one character early).
bool IsStorablePrefix(const QString& strPrefix);
bool IsStorableDescription(const QString& strDescription);

} // namespace Twinora
