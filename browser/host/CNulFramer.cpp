#include "browser/host/CNulFramer.h"

#include <cstring>

namespace Twinora::BrowserHost {

QList<QByteArray> CNulFramer::Append(const char* pData, qsizetype nSize)
{
    QList<QByteArray> messages;
    const char* pEnd = pData + nSize;
    while (pData < pEnd) {
        const auto* pNul =
            static_cast<const char*>(std::memchr(pData, '\0', static_cast<size_t>(pEnd - pData)));
        const char* pStop = pNul ? pNul : pEnd;
        if (!m_bSkipping) {
            if (m_buffer.size() + (pStop - pData) > m_nMaxMessage) {
                m_buffer.clear();
                m_buffer.squeeze();
                m_bSkipping = true;
                ++m_nOversized;
            } else if (pNul && m_buffer.isEmpty()) {
                // The usual case: a whole message inside one read, copied once.
                messages.append(QByteArray(pData, pStop - pData));
            } else {
                m_buffer.append(pData, pStop - pData);
                if (pNul) {
                    messages.append(m_buffer);
                    m_buffer.clear();
                }
            }
        }
        if (!pNul)
            break;
        m_bSkipping = false;
        pData = pNul + 1;
    }
    return messages;
}

int CNulFramer::TakeOversized()
{
    const int nCount = m_nOversized;
    m_nOversized = 0;
    return nCount;
}

} // namespace Twinora::BrowserHost
