#include "tracelist/core/history/CHistoryWriter.h"

#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/HistoryFormat.h"

#include "common/PrivateFiles.h"

#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace Twinora::Tracelist {

namespace Format = HistoryFormat;

namespace {

std::int32_t IndexOf(const CLinkNode* pLink)
{
    return pLink != nullptr ? pLink->GetIndex() : -1;
}

// Qt leaves some write faults without a text of their own ("Unknown error"); the system's
// reason is then still in errno.
QString WriteFault(const QFileDevice& file)
{
    const int nErrno = errno;
    QString strError = file.errorString();
    if ((strError.isEmpty() || strError == u"Unknown error") && nErrno != 0)
        strError = SystemErrorText(nErrno);
    return strError.isEmpty() ? QStringLiteral("the device took no more data") : strError;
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
    bool Text(const Format::SText& text);
    void Advance(char* pEnd) { m_nUsed = static_cast<std::size_t>(pEnd - m_pBuffer); }
    char* Free() const { return m_pBuffer + m_nUsed; }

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
    Format::SHeader header;
    // Also when roots were attached once: only the empty form says "empty".
    if (!tree.IsEmpty())
        header = {tree.GetRootCount(), IndexOf(tree.GetFirstRoot()), static_cast<std::uint32_t>(nLinks)};
    if (!Reserve(Format::HeaderSizeOf(header)))
        return false;
    Advance(Format::EncodeHeader(Free(), header));
    return true;
}

bool CHistoryWriterStream::Record(const CLinkNode& link)
{
    Format::SRecord record;
    QByteArrayView texts[Format::TextCount];
    link.GetAllTextBytes(texts);
    for (std::size_t i = 0; i < Format::TextCount; ++i)
        record.texts[i] = {texts[i], Format::ShortestForm(static_cast<std::uint64_t>(texts[i].size()))};
    record.numbers = {
        .nCreated = link.m_timeCreated,
        .nLastVisit = link.m_timeLastVisit,
        .nVisits = link.m_nVisits,
        .nUserDescription = link.m_bUserDescription,
        .nPrev = IndexOf(link.GetPrev()),
        .nNext = IndexOf(link.GetNext()),
        .nChildCount = link.m_nChildCount,
        .nParent = IndexOf(link.m_pParent),
        .nFirstChild = IndexOf(link.m_pFirstChild),
        .nExpanded = link.m_bExpanded ? 1u : 0u,
    };

    const std::size_t nSize = Format::EncodedSize(record);
    if (nSize <= CHistoryWriter::BufferSize) {
        // The common case: the whole record goes into the buffer at once.
        if (!Reserve(nSize))
            return false;
        Advance(Format::EncodeRecord(Free(), record));
        return true;
    }
    for (std::size_t i = 0; i < Format::LeadingTextCount; ++i) {
        if (!Text(record.texts[i]))
            return false;
    }
    if (!Reserve(Format::TimesSize))
        return false;
    Advance(Format::EncodeTimes(Free(), record.numbers));
    for (std::size_t i = Format::LeadingTextCount; i < Format::TextCount; ++i) {
        if (!Text(record.texts[i]))
            return false;
    }
    if (!Reserve(Format::TailSize))
        return false;
    Advance(Format::EncodeTail(Free(), record.numbers));
    return true;
}

// A text that may be larger than the buffer: what does not fit goes to the device directly.
bool CHistoryWriterStream::Text(const Format::SText& text)
{
    if (!Reserve(Format::MaxPrefixSize))
        return false;
    const auto nSize = static_cast<std::size_t>(text.bytes.size());
    if (nSize <= CHistoryWriter::BufferSize - m_nUsed - Format::PrefixSize(text.eForm)) {
        Advance(Format::EncodeText(Free(), text));
        return true;
    }
    Advance(Format::EncodePrefix(Free(), static_cast<std::uint32_t>(nSize), text.eForm));
    return Flush() && WriteDirect(text.bytes.data(), nSize);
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
            const int nErrno = errno;
            m_strError = m_device.errorString();
            if ((m_strError.isEmpty() || m_strError == u"Unknown error") && nErrno != 0)
                m_strError = SystemErrorText(nErrno);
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
    return Replace(strPath, [this, &tree](QSaveFile& file) { return Write(file, tree, file.handle()); });
}

bool CHistoryWriter::WriteFile(const QString& strPath, QByteArrayView bytes)
{
    return Replace(strPath, [this, bytes](QSaveFile& file) {
        m_strError.clear();
        if (file.write(bytes.data(), bytes.size()) == bytes.size())
            return true;
        m_strError = WriteFault(file);
        return false;
    });
}

bool CHistoryWriter::Replace(const QString& strPath, const std::function<bool(QSaveFile&)>& write)
{
    m_strError.clear();
    m_strReason.clear();
    const auto fail = [this, &strPath](const QString& strWhy) {
        m_strReason = strWhy;
        m_strError = QStringLiteral("Cannot save the history to %1: %2").arg(strPath, strWhy);
        return false;
    };
    // A device or a FIFO of that name would be replaced by a plain file (even /dev/null, as root).
    QString strWhy;
    if (!IsReplaceableOutput(strPath, strWhy))
        return fail(strWhy);
    const bool bNew = !QFileInfo::exists(strPath);
    QSaveFile file(strPath);
    // Never fall back to overwriting the old file in place: that is what loses histories.
    file.setDirectWriteFallback(false);
    // Unbuffered: every write reaches the system at once, so a full disk is reported with the
    // system's own reason rather than lost in a flush at the end.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    // A history is private; the mode of an existing file is the user's and QSaveFile keeps it.
    if (bNew && ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        const int nErrno = errno;
        file.cancelWriting();
        return fail(SystemErrorText(nErrno));
    }
    if (!write(file)) {
        file.cancelWriting();
        return fail(m_strError);
    }
    errno = 0;
    if (!file.commit())
        return fail(WriteFault(file));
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
