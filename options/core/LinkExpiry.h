#pragma once

#include <QtGlobal>

#include <optional>

namespace Twinora {
class CSettingsStore;
}

namespace Twinora::Options {

// The link-expiry dialog's values: an amount of a unit (0 minutes, 1 hours, 2 days, 3 weeks,
// 4 months of 30 days), and what Tracelist does with expired links when it closes
// (ExpiredOption: 0 delete, 1 keep, 2 ask).
inline constexpr int kExpiryUnits = 5;
inline constexpr int kMinutesPerUnit[kExpiryUnits] = {1, 60, 1440, 10080, 43200};
inline constexpr int kDefaultExpiryUnit = 3;

struct SLinkExpiry
{
    int m_nAmount = 3;
    int m_nUnit = kDefaultExpiryUnit;
    int m_nExpiredOption = 2;
};

// The expiry time in minutes. An amount of 0 counts as 1. None for a unit outside the list, a
// negative amount, or a total beyond 32 bits: any of those would store an expiry of 0 or less,
// which expires every link (and, with ExpiredOption 0, deletes the whole history at close).
std::optional<int> ExpiryMinutes(qint64 nAmount, int nUnit);

// The stored values; a stored unit outside the list reads as weeks, since a unit is always
// chosen.
SLinkExpiry ReadLinkExpiry(const CSettingsStore& store);

// Writes iComboUnitPos, ExpiredOption, ExpireTime, OptionsChanged 1 and iLinkAmout (an amount
// of 0 as 1). False, and nothing written, when ExpiryMinutes refuses the values.
bool SaveLinkExpiry(CSettingsStore& store, const SLinkExpiry& expiry);

} // namespace Twinora::Options
