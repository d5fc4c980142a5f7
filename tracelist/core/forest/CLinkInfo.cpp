#include "tracelist/core/forest/CLinkInfo.h"

#include "tracelist/core/history/HistoryFormat.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>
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
    if (m_pRecord != nullptr)
        return HistoryFormat::RecordText(m_pRecord, static_cast<int>(eText));
    return QByteArrayView();
}

void CLinkInfo::GetAllTextBytes(QByteArrayView (&texts)[TextCount]) const
{
    if (m_pRecord != nullptr) {
        HistoryFormat::RecordTexts(m_pRecord, texts);
        return;
    }
    for (QByteArrayView& text : texts)
        text = QByteArrayView();
}

void CLinkInfo::SetText(EText eText, QByteArray bytes)
{
    namespace Format = HistoryFormat;
    if (static_cast<std::uint64_t>(bytes.size()) > Format::MaxTextSize)
        bytes.truncate(static_cast<qsizetype>(Format::MaxTextSize));
    QByteArrayView views[TextCount];
    GetAllTextBytes(views);
    views[static_cast<int>(eText)] = QByteArrayView(bytes);
    Format::SText texts[TextCount];
    std::size_t nSize = Format::TimesSize;
    for (int nText = 0; nText < TextCount; ++nText) {
        texts[nText] = {views[nText], Format::ShortestForm(static_cast<std::uint64_t>(views[nText].size()))};
        nSize += Format::EncodedSize(texts[nText]);
    }
    // Made whole before the old texts, which the views may point into, are let go.
    QByteArray record(static_cast<qsizetype>(nSize), Qt::Uninitialized);
    char* p = record.data();
    for (int nText = 0; nText < TextCount; ++nText) {
        if (nText == static_cast<int>(Format::LeadingTextCount)) {
            std::memset(p, 0, Format::TimesSize);
            p += Format::TimesSize;
        }
        p = Format::EncodeText(p, texts[nText]);
    }
    SOwned& owned = Owned();
    owned.record = std::move(record);
    m_pRecord = owned.record.constData();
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
