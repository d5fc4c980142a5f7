#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

#include <cstdint>

namespace Twinora::Test {

// Builds history files by hand, little-endian, so that tests state the bytes rather than trust
// the writer under test. A text has a length prefix of one byte below 255, 0xFF and two bytes
// below 65534, else 0xFF 0xFFFF and four bytes; then its bytes.
class CHistoryBytes final
{
public:
    CHistoryBytes& U32(std::uint32_t nValue)
    {
        char raw[4];
        qToLittleEndian<quint32>(nValue, raw);
        m_bytes.append(raw, 4);
        return *this;
    }
    CHistoryBytes& I32(std::int32_t nValue) { return U32(static_cast<std::uint32_t>(nValue)); }
    CHistoryBytes& Raw(QByteArrayView bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }

    // A text with the shortest length prefix, as the writer makes it.
    CHistoryBytes& Text(QByteArrayView text)
    {
        if (text.size() < 255)
            return Short(text);
        if (text.size() < 65534)
            return Medium(text);
        return Long(text);
    }
    // A text with a given form of length prefix, whatever its length.
    CHistoryBytes& Short(QByteArrayView text)
    {
        m_bytes.append(static_cast<char>(text.size()));
        return Raw(text);
    }
    CHistoryBytes& Medium(QByteArrayView text)
    {
        m_bytes.append('\xff');
        m_bytes.append(static_cast<char>(text.size() & 0xFF))
            .append(static_cast<char>((text.size() >> 8) & 0xFF));
        return Raw(text);
    }
    CHistoryBytes& Long(QByteArrayView text)
    {
        m_bytes.append("\xff\xff\xff", 3);
        return U32(static_cast<std::uint32_t>(text.size())).Raw(text);
    }

    // One record with the given URL and index fields; title "t", description "d", created 1000,
    // last visit 2000, one visit, no spare texts, no user description.
    CHistoryBytes& Record(QByteArrayView url, std::int32_t nPrev, std::int32_t nNext, std::int32_t nParent,
                          std::int32_t nFirstChild, std::uint32_t nExpanded = 0)
    {
        Text(url).Text("t").Text("d").I32(1000).I32(2000).U32(1).Text("").Text("").Text("").U32(0);
        return I32(nPrev).I32(nNext).U32(0).I32(nParent).I32(nFirstChild).U32(nExpanded);
    }

    // The rest of a lone root's record after its URL: title "t", description "d", created 10,
    // last visit 20, one visit, no relatives.
    CHistoryBytes& RootRest(std::uint32_t nExpanded = 0)
    {
        Short("t").Short("d").U32(10).U32(20).U32(1).Short("").Short("").Short("").U32(0);
        return U32(0xFFFFFFFF).U32(0xFFFFFFFF).U32(0).U32(0xFFFFFFFF).U32(0xFFFFFFFF).U32(nExpanded);
    }

    QByteArray Get() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace Twinora::Test
