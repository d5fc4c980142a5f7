/*
 * Converts between the three stored filter texts and a vector of entries. Parsing and joining use
 * the same separators and match the lists by position; joining checks nothing, so a new prefix or
 * description has to pass the IsStorable tests first.
 */
#include "common/FilterList.h"

#include <QStringList>

namespace Twinora {

std::vector<SFilterEntry> ParseFilterList(const QString& strFilters, const QString& strFlags,
                                          const QString& strDescriptions)
{
    // The splits keep empty parts, which holds the positions together: "a,,b" with flags "1,1,0"
    // gives a switched on and b switched off.
    const QStringList prefixes = strFilters.split(kFilterSeparator);
    const QStringList flags = strFlags.split(kFilterSeparator);
    const QStringList descriptions = strDescriptions.split(kDescriptionSeparator);
    std::vector<SFilterEntry> entries;
    entries.reserve(static_cast<size_t>(prefixes.size()));
    for (qsizetype i = 0; i < prefixes.size(); ++i) {
        QString strPrefix = prefixes[i].trimmed();
        if (strPrefix.isEmpty())
            continue;
        const bool bActive = i < flags.size() && flags[i].trimmed() == u"1";
        entries.push_back(
            {std::move(strPrefix), i < descriptions.size() ? descriptions[i] : QString(), bActive ? 1 : 0});
    }
    return entries;
}

SFilterTexts JoinFilterList(const std::vector<SFilterEntry>& entries)
{
    SFilterTexts texts;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) {
            texts.m_strFilters += kFilterSeparator;
            texts.m_strFlags += kFilterSeparator;
            texts.m_strDescriptions += kDescriptionSeparator;
        }
        texts.m_strFilters += entries[i].m_strPrefix;
        // The number is written as it stands, and only 1 is read back as active.
        texts.m_strFlags += QString::number(entries[i].m_bActive);
        texts.m_strDescriptions += entries[i].m_strDescription;
    }
    return texts;
}

bool IsStorablePrefix(const QString& strPrefix)
{
    return !strPrefix.contains(kFilterSeparator);
}

bool IsStorableDescription(const QString& strDescription)
{
    // "a;" followed by "b" would be stored as "a;;;b" and read back as "a" and ";b".
    return !strDescription.contains(kDescriptionSeparator) && !strDescription.endsWith(u';');
}

} // namespace Twinora
