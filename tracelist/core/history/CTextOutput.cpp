/*
 * Gathers text into large blocks for a device, and checks bytes for ASCII and UTF-8. Callers take
 * room, write there and commit the new end; lack of room triggers a flush. Finish must come last
 * to send the remainder.
 */
#include "tracelist/core/history/CTextOutput.h"

#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace Twinora::Tracelist {

CTextOutput::CTextOutput(QIODevice& out)
    : m_out(out), m_pBuffer(new char[ChunkSize]), m_nCapacity(ChunkSize), m_p(m_pBuffer.get()),
      m_pEnd(m_p + ChunkSize)
{}

void CTextOutput::Number(long long nValue)
{
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits.
    char* p = Room(24);
    Commit(std::to_chars(p, p + 24, nValue).ptr);
}

void CTextOutput::MakeRoom(std::size_t nSize)
{
    Flush();
    // The flush has emptied the old buffer, so replacing it loses no pending text.
    if (nSize > m_nCapacity) {
        m_pBuffer.reset(new char[nSize]);
        m_nCapacity = nSize;
        m_p = m_pBuffer.get();
        m_pEnd = m_p + nSize;
    }
}

void CTextOutput::Flush()
{
    const auto nSize = static_cast<qint64>(m_p - m_pBuffer.get());
    if (m_strError.isEmpty() && nSize != 0 && m_out.write(m_pBuffer.get(), nSize) != nSize) {
        m_strError = m_out.errorString();
        if (m_strError.isEmpty())
            m_strError = QStringLiteral("the output took no more data");
    }
    // Rewound after a failure too, so Room still has space to hand out.
    m_p = m_pBuffer.get();
}

bool CTextOutput::Finish(QString& strError)
{
    Flush();
    if (!m_strError.isEmpty())
        strError = m_strError;
    return m_strError.isEmpty();
}

namespace TextBytes {

bool IsAscii(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const char* const pEnd = p + bytes.size();
    std::uint64_t nAll = 0;
    for (; pEnd - p >= 32; p += 32) {
        std::uint64_t n[4];
        std::memcpy(n, p, sizeof n);
        nAll |= n[0] | n[1] | n[2] | n[3];
    }
    for (; pEnd - p >= 8; p += 8) {
        std::uint64_t n;
        std::memcpy(&n, p, sizeof n);
        nAll |= n;
    }
    // A leftover byte such as 0xC3 sets bit 7 of the lowest byte, which the mask also tests.
    for (; p != pEnd; ++p)
        nAll |= static_cast<unsigned char>(*p);
    return (nAll & 0x8080808080808080u) == 0;
}

QByteArrayView Shown(QByteArrayView bytes, QByteArray& scratch)
{
    // QString::fromUtf8 drops a byte-order mark at the start, and so does the window.
    if (IsUtf8(bytes))
        return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
    // The returned view points into scratch, so it holds only until scratch changes.
    scratch = QString::fromUtf8(bytes).toUtf8();
    return QByteArrayView(scratch);
}

} // namespace TextBytes

} // namespace Twinora::Tracelist
