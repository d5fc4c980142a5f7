#include "tracelist/core/history/CHistoryWriter.h"

#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/HistoryFormat.h"

#include "common/PrivateFiles.h"

#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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

// Fills the buffer and hands it to the device whenever the next record does not fit. With
// spare buffers, a thread of its own writes the full ones while the next is filled, so that a
// save costs about the larger of turning the links into bytes and writing them rather than both.
// Two full buffers may wait for the thread, so that it goes from one write to the next without
// waiting to be woken.
class CHistoryWriterStream final
{
public:
    // nFile, when not -1, is the descriptor the device writes to, for early writeback.
    // pSpares, when not null, are SpareCount more buffers for writing from a thread.
    static constexpr std::size_t SpareCount = 2;
    CHistoryWriterStream(QIODevice& device, char* pBuffer, int nFile, char* const* pSpares = nullptr)
        : m_device(device), m_pBuffer(pBuffer), m_nFile(nFile)
    {
        if (pSpares != nullptr) {
            try {
                m_thread = std::thread([this] { WriteBehind(); });
                m_free.assign(pSpares, pSpares + SpareCount);
            } catch (const std::system_error&) {
                // Written on this thread, one buffer at a time.
            }
        }
    }
    ~CHistoryWriterStream() { Finish(); }
    CHistoryWriterStream(const CHistoryWriterStream&) = delete;
    CHistoryWriterStream& operator=(const CHistoryWriterStream&) = delete;

    bool Header(const CLinkTree& tree, int nLinks);
    bool Record(const CLinkNode& link);
    bool Flush();
    // Waits for everything handed to the thread to be written; false if any of it failed.
    bool Finish();
    QString m_strError;

private:
    bool Reserve(std::size_t nBytes);
    static Format::SRecordNumbers Numbers(const CLinkNode& link);
    static bool ShortTexts(const char* pRecord, std::size_t& nLeading, std::size_t& nTrailing);
    bool CopyRecord(const CLinkNode& link, std::size_t nLeading, std::size_t nTrailing);
    bool WriteDirect(const char* pData, std::size_t nSize);
    bool WriteNow(const char* pData, std::size_t nSize, QString& strError);
    // Waits until the thread has nothing in hand; false if what it wrote failed.
    bool WaitIdle(std::unique_lock<std::mutex>& lock);
    void WriteBehind();
    bool Text(const Format::SText& text);
    void Advance(char* pEnd) { m_nUsed = static_cast<std::size_t>(pEnd - m_pBuffer); }
    char* Free() const { return m_pBuffer + m_nUsed; }

    void StartWriteback(qint64 nWritten);

    QIODevice& m_device;
    char* m_pBuffer;
    std::size_t m_nUsed = 0;
    int m_nFile;
    qint64 m_nWritten = 0;
    qint64 m_nWrittenBack = 0;

    // The write-behind thread and what it is handed; m_device, m_nWritten and m_nWrittenBack
    // belong to whoever writes, the thread while it holds a buffer.
    struct SFull
    {
        char* pData;
        std::size_t nSize;
    };
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<char*> m_free; // buffers to fill next
    std::deque<SFull> m_full;  // in the file's order; the first is being written
    bool m_bQuit = false;
    QString m_strThreadError;
};

Format::SRecordNumbers CHistoryWriterStream::Numbers(const CLinkNode& link)
{
    return {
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
}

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
    std::size_t nLeading = 0;
    std::size_t nTrailing = 0;
    if (link.m_pRecord != nullptr && ShortTexts(link.m_pRecord, nLeading, nTrailing))
        return CopyRecord(link, nLeading, nTrailing);
    Format::SRecord record;
    QByteArrayView texts[Format::TextCount];
    link.GetAllTextBytes(texts);
    for (std::size_t i = 0; i < Format::TextCount; ++i)
        record.texts[i] = {texts[i], Format::ShortestForm(static_cast<std::uint64_t>(texts[i].size()))};
    record.numbers = Numbers(link);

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

// Whether every text of the loaded record at pRecord has a one-byte length, the form this writer
// stores texts that short in (nearly every link); the lengths of the two runs of texts.
bool CHistoryWriterStream::ShortTexts(const char* pRecord, std::size_t& nLeading, std::size_t& nTrailing)
{
    const char* p = pRecord;
    for (std::size_t i = 0; i < Format::TextCount; ++i) {
        if (i == Format::LeadingTextCount) {
            nLeading = static_cast<std::size_t>(p - pRecord);
            p += Format::TimesSize;
        }
        const auto nSize = static_cast<unsigned char>(*p);
        if (nSize >= Format::ShortLengthLimit)
            return false;
        p += 1 + nSize;
    }
    nTrailing = static_cast<std::size_t>(p - pRecord) - nLeading - Format::TimesSize;
    return true;
}

// Such a record's texts are copied as they stand, two runs of bytes, around its numbers.
bool CHistoryWriterStream::CopyRecord(const CLinkNode& link, std::size_t nLeading, std::size_t nTrailing)
{
    if (!Reserve(nLeading + nTrailing + Format::FixedFieldsSize))
        return false;
    char* p = Free();
    std::memcpy(p, link.m_pRecord, nLeading);
    const Format::SRecordNumbers numbers = Numbers(link);
    p = Format::EncodeTimes(p + nLeading, numbers);
    std::memcpy(p, link.m_pRecord + nLeading + Format::TimesSize, nTrailing);
    Advance(Format::EncodeTail(p + nTrailing, numbers));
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
    if (!m_thread.joinable()) {
        const bool bOk = WriteDirect(m_pBuffer, m_nUsed);
        m_nUsed = 0;
        return bOk;
    }
    if (m_nUsed == 0)
        return true;
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_free.empty() || !m_strThreadError.isEmpty(); });
    if (!m_strThreadError.isEmpty()) {
        m_strError = m_strThreadError;
        return false;
    }
    m_full.push_back({m_pBuffer, m_nUsed});
    m_pBuffer = m_free.back();
    m_free.pop_back();
    m_nUsed = 0;
    m_changed.notify_all();
    return true;
}

bool CHistoryWriterStream::Finish()
{
    if (!m_thread.joinable())
        return m_strError.isEmpty();
    bool bOk = true;
    {
        std::unique_lock lock(m_mutex);
        bOk = WaitIdle(lock);
        m_bQuit = true;
        m_changed.notify_all();
    }
    m_thread.join();
    return bOk;
}

bool CHistoryWriterStream::WaitIdle(std::unique_lock<std::mutex>& lock)
{
    m_changed.wait(lock, [this] { return m_full.empty(); });
    if (m_strThreadError.isEmpty())
        return true;
    m_strError = m_strThreadError;
    return false;
}

void CHistoryWriterStream::WriteBehind()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_full.empty() || m_bQuit; });
        if (m_full.empty())
            return;
        const SFull full = m_full.front();
        lock.unlock();
        QString strError;
        // After a failure the rest is dropped: the save has failed.
        const bool bOk = !m_strThreadError.isEmpty() || WriteNow(full.pData, full.nSize, strError);
        lock.lock();
        if (!bOk && m_strThreadError.isEmpty())
            m_strThreadError = strError;
        m_full.pop_front();
        m_free.push_back(full.pData);
        m_changed.notify_all();
    }
}

bool CHistoryWriterStream::WriteDirect(const char* pData, std::size_t nSize)
{
    if (m_thread.joinable()) {
        // Behind whatever the thread still has, in the file's order.
        std::unique_lock lock(m_mutex);
        if (!WaitIdle(lock))
            return false;
    }
    return WriteNow(pData, nSize, m_strError);
}

bool CHistoryWriterStream::WriteNow(const char* pData, std::size_t nSize, QString& strError)
{
    while (nSize != 0) {
        const qint64 nWritten = m_device.write(pData, static_cast<qint64>(nSize));
        if (nWritten <= 0) {
            const int nErrno = errno;
            strError = m_device.errorString();
            if ((strError.isEmpty() || strError == u"Unknown error") && nErrno != 0)
                strError = SystemErrorText(nErrno);
            if (strError.isEmpty())
                strError = QStringLiteral("the device took no more data");
            return false;
        }
        pData += nWritten;
        nSize -= static_cast<std::size_t>(nWritten);
        m_nWritten += nWritten;
    }
    StartWriteback(m_nWritten);
    return true;
}

// Has the system start writing what is in its cache while the next megabytes are prepared, so
// that the flush at the end of a save finds little left to do. Durability still comes from that
// flush alone.
void CHistoryWriterStream::StartWriteback(qint64 nWritten)
{
#ifdef Q_OS_LINUX
    constexpr qint64 Step = qint64{8} << 20;
    if (m_nFile < 0 || nWritten - m_nWrittenBack < Step)
        return;
    ::sync_file_range(m_nFile, m_nWrittenBack, nWritten - m_nWrittenBack, SYNC_FILE_RANGE_WRITE);
    m_nWrittenBack = nWritten;
#else
    Q_UNUSED(nWritten);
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
    // A file of our own is written from a second thread; a device given to us only from this
    // one (an autosave's child, which runs no threads, writes to a device).
    if (nFile >= 0 && m_pSpares[0] == nullptr) {
        for (std::unique_ptr<char[]>& pSpare : m_pSpares)
            pSpare = std::make_unique_for_overwrite<char[]>(BufferSize);
    }
    char* const pSpares[] = {m_pSpares[0].get(), m_pSpares[1].get()};
    static_assert(std::size(pSpares) == CHistoryWriterStream::SpareCount);
    const int nLinks = tree.AssignIndex();
    CHistoryWriterStream stream(device, m_pBuffer.get(), nFile, nFile >= 0 ? pSpares : nullptr);
    bool bOk = stream.Header(tree, nLinks);
    // Pre-order, the order of the numbers just given: each record's position is its index.
    // Links made one by one keep their texts in memory of their own, scattered over the heap:
    // a walker ahead of the writing one has them fetched in time.
    constexpr int Ahead = 16;
    const CLinkNode* pLink = tree.GetFirstRoot();
    const CLinkNode* pAhead = pLink;
    for (int i = 0; i < Ahead && pAhead != nullptr; ++i) {
        pAhead->PrefetchTexts();
        pAhead = CLinkTree::NextInPreOrder(pAhead);
    }
    while (bOk && pLink != nullptr) {
        if (pAhead != nullptr) {
            pAhead->PrefetchTexts();
            pAhead = CLinkTree::NextInPreOrder(pAhead);
        }
        bOk = stream.Record(*pLink);
        pLink = CLinkTree::NextInPreOrder(pLink);
    }
    bOk = bOk && stream.Flush();
    bOk = stream.Finish() && bOk;
    if (!bOk)
        m_strError = stream.m_strError;
    return bOk;
}

} // namespace Twinora::Tracelist
