#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstring>
#include <memory>

class QIODevice;

namespace Twinora::Tracelist {

// Text written to a device a megabyte at a time through a plain buffer: the exports write tens of
// millions of small pieces, and a QByteArray's append checks and grows on each of them. The
// first failure is kept; later writes are dropped and Finish reports it.
class CTextOutput final
{
public:
    static constexpr std::size_t ChunkSize = std::size_t{1} << 20;

    explicit CTextOutput(QIODevice& out);
    CTextOutput(const CTextOutput&) = delete;
    CTextOutput& operator=(const CTextOutput&) = delete;

    // Room for at least nSize bytes at the returned pointer; Commit says where the writing ended.
    char* Room(std::size_t nSize)
    {
        if (static_cast<std::size_t>(m_pEnd - m_p) < nSize)
            MakeRoom(nSize);
        return m_p;
    }
    void Commit(char* p) { m_p = p; }

    void Append(const char* p, std::size_t nSize)
    {
        if (nSize != 0)
            Commit(static_cast<char*>(std::memcpy(Room(nSize), p, nSize)) + nSize);
    }
    void Append(QByteArrayView bytes) { Append(bytes.data(), static_cast<std::size_t>(bytes.size())); }
    void Append(char c)
    {
        char* p = Room(1);
        *p = c;
        Commit(p + 1);
    }
    void Spaces(std::size_t nCount)
    {
        char* p = Room(nCount);
        std::memset(p, ' ', nCount);
        Commit(p + nCount);
    }
    void Number(long long nValue);

    // Writes what is left; false, with strError, when any write failed.
    bool Finish(QString& strError);

private:
    void MakeRoom(std::size_t nSize);
    void Flush();

    QIODevice& m_out;
    std::unique_ptr<char[]> m_pBuffer;
    std::size_t m_nCapacity = 0;
    char* m_p = nullptr;
    char* m_pEnd = nullptr;
    QString m_strError;
};

namespace TextBytes {

// Whether every byte is below 0x80.
bool IsAscii(QByteArrayView bytes);
// Whether the bytes are UTF-8 as RFC 3629 has it (no overlong forms, no surrogates, nothing past
// U+10FFFF): ASCII is told at memory speed, the rest by Qt's check.
inline bool IsUtf8(QByteArrayView bytes)
{
    return IsAscii(bytes) || bytes.isValidUtf8();
}
// The bytes as the window shows them, which is what QString::fromUtf8 makes of them, in UTF-8:
// themselves when they are UTF-8 (but for a byte-order mark at the start), otherwise with U+FFFD
// for the broken parts, kept in scratch.
QByteArrayView Shown(QByteArrayView bytes, QByteArray& scratch);

} // namespace TextBytes

} // namespace Twinora::Tracelist
