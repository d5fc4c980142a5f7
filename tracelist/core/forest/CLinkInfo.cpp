#include "tracelist/core/forest/CLinkInfo.h"

#include "tracelist/core/history/HistoryFormat.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace Twinora::Tracelist {

LinkTime CurrentLinkTime()
{
    const qint64 nNow = QDateTime::currentSecsSinceEpoch();
    return static_cast<LinkTime>(
        std::clamp<qint64>(nNow, std::numeric_limits<LinkTime>::min(), std::numeric_limits<LinkTime>::max()));
}

CLinkInfo::~CLinkInfo() = default;

QByteArrayView CLinkInfo::GetTextBytes(EText eText) const
{
    const auto nText = static_cast<int>(eText);
    if (m_pRecord != nullptr)
        return HistoryFormat::RecordText(m_pRecord, nText);
    if (m_pOwned != nullptr)
        return QByteArrayView(m_pOwned->texts[nText]);
    return QByteArrayView();
}

void CLinkInfo::GetAllTextBytes(QByteArrayView (&texts)[TextCount]) const
{
    if (m_pRecord != nullptr) {
        HistoryFormat::RecordTexts(m_pRecord, texts);
        return;
    }
    for (int nText = 0; nText < TextCount; ++nText)
        texts[nText] = m_pOwned != nullptr ? QByteArrayView(m_pOwned->texts[nText]) : QByteArrayView();
}

void CLinkInfo::SetText(EText eText, QByteArray bytes)
{
    if (static_cast<std::uint64_t>(bytes.size()) > HistoryFormat::MaxTextSize)
        bytes.truncate(static_cast<qsizetype>(HistoryFormat::MaxTextSize));
    SOwned& owned = Owned();
    if (m_pRecord != nullptr) {
        // From now on the link keeps its texts itself.
        for (int nText = 0; nText < TextCount; ++nText)
            owned.texts[nText] = HistoryFormat::RecordText(m_pRecord, nText).toByteArray();
        m_pRecord = nullptr;
    }
    owned.texts[static_cast<int>(eText)] = std::move(bytes);
}

CLinkInfo::SOwned& CLinkInfo::Owned()
{
    if (m_pOwned == nullptr)
        m_pOwned = std::make_unique<SOwned>();
    return *m_pOwned;
}

void CLinkInfo::AddVisit()
{
    if (m_nVisits != std::numeric_limits<int>::max())
        ++m_nVisits;
}

} // namespace Twinora::Tracelist
