/*
 * Turns an amount and a unit into minutes and stores both forms: the pair, which ReadLinkExpiry
 * reads back, and the product as ExpireTime. ExpiryMinutes is the gate, so SaveLinkExpiry calls it
 * before its first write.
 */
#include "options/core/LinkExpiry.h"

#include "common/CSettingsStore.h"
#include "common/SettingsKeys.h"

#include <limits>

namespace Twinora::Options {

std::optional<int> ExpiryMinutes(qint64 nAmount, int nUnit)
{
    if (nUnit < 0 || nUnit >= kExpiryUnits || nAmount < 0)
        return std::nullopt;
    const qint64 nCount = nAmount == 0 ? 1 : nAmount;
    const qint64 nPerUnit = kMinutesPerUnit[nUnit];
    // Dividing the limit avoids overflow in the product: for weeks 2147483647 / 10080 is 213044,
    // so 213044 weeks pass and 213045 are refused.
    if (nCount > std::numeric_limits<int>::max() / nPerUnit)
        return std::nullopt;
    return static_cast<int>(nCount * nPerUnit);
}

SLinkExpiry ReadLinkExpiry(const CSettingsStore& store)
{
    SLinkExpiry expiry;
    expiry.m_nAmount = store.GetProfileInt(Keys::Tracelist::iLinkAmout);
    expiry.m_nUnit = store.GetProfileInt(Keys::Tracelist::iComboUnitPos);
    // Keeps the unit usable as an index into kMinutesPerUnit. The amount is returned as stored,
    // even a negative one, which SaveLinkExpiry refuses.
    if (expiry.m_nUnit < 0 || expiry.m_nUnit >= kExpiryUnits)
        expiry.m_nUnit = kDefaultExpiryUnit;
    expiry.m_nExpiredOption = store.GetProfileInt(Keys::Tracelist::ExpiredOption);
    return expiry;
}

bool SaveLinkExpiry(CSettingsStore& store, const SLinkExpiry& expiry)
{
    const std::optional<int> nMinutes = ExpiryMinutes(expiry.m_nAmount, expiry.m_nUnit);
    if (!nMinutes)
        return false;
    store.WriteProfileInt(Keys::Tracelist::iComboUnitPos, expiry.m_nUnit);
    store.WriteProfileInt(Keys::Tracelist::ExpiredOption, expiry.m_nExpiredOption);
    store.WriteProfileInt(Keys::Tracelist::ExpireTime, *nMinutes);
    store.WriteProfileInt(Keys::Tracelist::OptionsChanged, 1);
    store.WriteProfileInt(Keys::Tracelist::iLinkAmout, expiry.m_nAmount == 0 ? 1 : expiry.m_nAmount);
    return true;
}

} // namespace Twinora::Options
