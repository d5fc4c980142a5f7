#include "tracelist/core/history/CHistoryWriter.h"

#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/HistoryFormat.h"

#include <QIODevice>
#include <QSaveFile>
#include <QtEndian>

#include <cstring>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace Twinora::Tracelist {

namespace Format = HistoryFormat;

namespace {

std::size_t PrefixSize(std::uint32_t nSize)
{
    if (nSize < Format::ShortLengthLimit)
        return 1;
    return nSize < Format::MediumLengthLimit ? 3 : 7;
}

std::uint32_t IndexOf(const CLinkNode* pLink)
{
    return pLink != nullptr ? static_cast<std::uint32_t>(pLink->GetIndex()) : 0xFFFFFFFFu;
}

} // namespace

// Fills the buffer and hands it to the device whenever the next record does not fit.
class CHistoryWriterStream final
{
public:
    // nFile, when not -1, is the descriptor the device writes to, for early writeback.
    CHistoryWriterStream(QIODevice& device, char* pBuffer, int nFile)
        : m_device(device), m_pBuffer(pBuffer), m_nFile(nFile)
    {}

    bool Header(const CLinkTree& tree, int nLinks);
    bool Record(const CLinkNode& link);
    bool Flush();
    QString m_strError;

private:
    bool Reserve(std::size_t nBytes);
    bool WriteDirect(const char* pData, std::size_t nSize);
    void PutU32(std::uint32_t nValue)
    {
        qToLittleEndian<quint32>(nValue, m_pBuffer + m_nUsed);
        m_nUsed += 4;
    }
    void PutPrefix(std::uint32_t nSize);
    void PutText(QByteArrayView text)
    {
        const auto nSize = static_cast<std::uint32_t>(text.size());
        PutPrefix(nSize);
        if (nSize != 0) // an empty text has no bytes to point at
            std::memcpy(m_pBuffer + m_nUsed, text.data(), nSize);
        m_nUsed += nSize;
    }
    bool Text(QByteArrayView text);
    bool U32(std::uint32_t nValue)
    {
        if (!Reserve(4))
            return false;
        PutU32(nValue);
        return true;
    }

    void StartWriteback();

    QIODevice& m_device;
    char* m_pBuffer;
    std::size_t m_nUsed = 0;
    int m_nFile;
    qint64 m_nWritten = 0;
    qint64 m_nWrittenBack = 0;
};

bool CHistoryWriterStream::Header(const CLinkTree& tree, int nLinks)
{
    if (tree.IsEmpty())
        return U32(0); // also when roots were attached once: only the empty form says "empty"
    return U32(tree.GetRootCount()) && U32(IndexOf(tree.GetFirstRoot())) &&
           U32(static_cast<std::uint32_t>(nLinks));
}

bool CHistoryWriterStream::Record(const CLinkNode& link)
{
    QByteArrayView texts[Format::TextCount];
    link.GetAllTextBytes(texts);
    std::size_t nSize = Format::FixedFieldsSize;
    for (QByteArrayView text : texts)
        nSize += PrefixSize(static_cast<std::uint32_t>(text.size())) + static_cast<std::size_t>(text.size());

    if (nSize <= CHistoryWriter::BufferSize) {
        // The common case: the whole record goes into the buffer without further checks.
        if (!Reserve(nSize))
            return false;
        PutText(texts[0]);
        PutText(texts[1]);
        PutText(texts[2]);
        PutU32(static_cast<std::uint32_t>(link.m_timeCreated));
        PutU32(static_cast<std::uint32_t>(link.m_timeLastVisit));
        PutU32(static_cast<std::uint32_t>(link.m_nVisits));
        PutText(texts[3]);
        PutText(texts[4]);
        PutText(texts[5]);
        PutU32(static_cast<std::uint32_t>(link.m_bUserDescription));
    } else {
        if (!Text(texts[0]) || !Text(texts[1]) || !Text(texts[2]) ||
            !U32(static_cast<std::uint32_t>(link.m_timeCreated)) ||
            !U32(static_cast<std::uint32_t>(link.m_timeLastVisit)) ||
            !U32(static_cast<std::uint32_t>(link.m_nVisits)) || !Text(texts[3]) || !Text(texts[4]) ||
            !Text(texts[5]) || !U32(static_cast<std::uint32_t>(link.m_bUserDescription)) || !Reserve(24))
            return false;
    }
    PutU32(IndexOf(link.GetPrev()));
    PutU32(IndexOf(link.GetNext()));
    PutU32(link.m_nChildCount);
    PutU32(IndexOf(link.m_pParent));
    PutU32(IndexOf(link.m_pFirstChild));
    PutU32(link.m_bExpanded ? 1 : 0);
    return true;
}

bool CHistoryWriterStream::Text(QByteArrayView text)
{
    if (!Reserve(Format::MaxPrefixSize))
        return false;
    const auto nSize = static_cast<std::size_t>(text.size());
    PutPrefix(static_cast<std::uint32_t>(nSize));
    if (nSize <= CHistoryWriter::BufferSize - m_nUsed) {
        if (nSize != 0)
            std::memcpy(m_pBuffer + m_nUsed, text.data(), nSize);
        m_nUsed += nSize;
        return true;
    }
    return Flush() && WriteDirect(text.data(), nSize);
}

void CHistoryWriterStream::PutPrefix(std::uint32_t nSize)
{
    if (nSize < Format::ShortLengthLimit) {
        m_pBuffer[m_nUsed++] = static_cast<char>(nSize);
        return;
    }
    m_pBuffer[m_nUsed++] = static_cast<char>(0xFF);
    if (nSize < Format::MediumLengthLimit) {
        qToLittleEndian<quint16>(static_cast<quint16>(nSize), m_pBuffer + m_nUsed);
        m_nUsed += 2;
        return;
    }
    qToLittleEndian<quint16>(0xFFFF, m_pBuffer + m_nUsed);
    m_nUsed += 2;
    PutU32(nSize);
}

bool CHistoryWriterStream::Reserve(std::size_t nBytes)
{
    return CHistoryWriter::BufferSize - m_nUsed >= nBytes || Flush();
}

bool CHistoryWriterStream::Flush()
{
    const bool bOk = WriteDirect(m_pBuffer, m_nUsed);
    m_nUsed = 0;
    return bOk;
}

bool CHistoryWriterStream::WriteDirect(const char* pData, std::size_t nSize)
{
    while (nSize != 0) {
        const qint64 nWritten = m_device.write(pData, static_cast<qint64>(nSize));
        if (nWritten <= 0) {
            m_strError = m_device.errorString();
            if (m_strError.isEmpty())
                m_strError = QStringLiteral("the device took no more data");
            return false;
        }
        pData += nWritten;
        nSize -= static_cast<std::size_t>(nWritten);
        m_nWritten += nWritten;
    }
    StartWriteback();
    return true;
}

// Has the system start writing what is in its cache while the next megabytes are prepared, so
// that the flush at the end of a save finds little left to do. Durability still comes from that
// flush alone.
void CHistoryWriterStream::StartWriteback()
{
#ifdef Q_OS_LINUX
    constexpr qint64 Step = qint64{8} << 20;
    if (m_nFile < 0 || m_nWritten - m_nWrittenBack < Step)
        return;
    ::sync_file_range(m_nFile, m_nWrittenBack, m_nWritten - m_nWrittenBack, SYNC_FILE_RANGE_WRITE);
    m_nWrittenBack = m_nWritten;
#endif
}

bool CHistoryWriter::WriteFile(const QString& strPath, CLinkTree& tree)
{
    m_strError.clear();
    QSaveFile file(strPath);
    // Never fall back to overwriting the old file in place: that is what loses histories.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_strError = QStringLiteral("Cannot save the history to %1: %2").arg(strPath, file.errorString());
        return false;
    }
    if (!Write(file, tree, file.handle())) {
        file.cancelWriting();
        m_strError = QStringLiteral("Cannot save the history to %1: %2").arg(strPath, m_strError);
        return false;
    }
    if (!file.commit()) {
        m_strError = QStringLiteral("Cannot save the history to %1: %2").arg(strPath, file.errorString());
        return false;
    }
    return true;
}

bool CHistoryWriter::Write(QIODevice& device, CLinkTree& tree)
{
    return Write(device, tree, -1);
}

bool CHistoryWriter::Write(QIODevice& device, CLinkTree& tree, int nFile)
{
    m_strError.clear();
    if (m_pBuffer == nullptr)
        m_pBuffer = std::make_unique_for_overwrite<char[]>(BufferSize);
    const int nLinks = tree.AssignIndex();
    CHistoryWriterStream stream(device, m_pBuffer.get(), nFile);
    bool bOk = stream.Header(tree, nLinks);
    // Pre-order, the order of the numbers just given: each record's position is its index.
    const CLinkNode* pLink = tree.GetFirstRoot();
    while (bOk && pLink != nullptr) {
        bOk = stream.Record(*pLink);
        if (pLink->GetFirstChild() != nullptr) {
            pLink = pLink->GetFirstChild();
            continue;
        }
        while (pLink != nullptr && pLink->GetNext() == nullptr)
            pLink = pLink->GetParent();
        if (pLink != nullptr)
            pLink = pLink->GetNext();
    }
    bOk = bOk && stream.Flush();
    if (!bOk)
        m_strError = stream.m_strError;
    return bOk;
}

} // namespace Twinora::Tracelist
