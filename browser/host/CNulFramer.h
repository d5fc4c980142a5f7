#pragma once

#include <QByteArray>
#include <QList>

namespace Twinora::BrowserHost {

// Cuts a byte stream into messages, each ended by a NUL byte: the framing of the browser's
// debugging pipe and of the host's local socket alike.
//
// A message that grows past the limit before its NUL arrives is dropped whole: the framer skips
// to the next NUL and counts it, so one oversized message costs at most the limit in memory.
class CNulFramer final
{
public:
    explicit CNulFramer(qsizetype nMaxMessage) : m_nMaxMessage(nMaxMessage) {}

    // Adds bytes and returns the messages they complete, without their NUL.
    QList<QByteArray> Append(const char* pData, qsizetype nSize);

    // Messages dropped for their size since the last call.
    int TakeOversized();

    qsizetype Buffered() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
    qsizetype m_nMaxMessage = 0;
    bool m_bSkipping = false;
    int m_nOversized = 0;
};

} // namespace Twinora::BrowserHost
