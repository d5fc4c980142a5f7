#include "tracelist/core/history/CHistoryReader.h"

#include "common/PrivateFiles.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/HistoryFormat.h"

#include <QIODevice>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <new>
#include <system_error>
#include <thread>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(Q_OS_LINUX) && !defined(MADV_POPULATE_WRITE)
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it with EINVAL
#endif

namespace Twinora::Tracelist {

namespace Format = HistoryFormat;

namespace {

enum class EField
{
    URL,
    Title,
    Description,
    Created,
    LastVisit,
    Visits,
    Extra1,
    Extra2,
    Extra3,
    UserDescription,
    Prev,
    Next,
    ChildCount,
    Parent,
    FirstChild,
    Expanded,
};

QString FieldName(EField eField)
{
    switch (eField) {
    case EField::URL:
        return QStringLiteral("URL");
    case EField::Title:
        return QStringLiteral("title");
    case EField::Description:
        return QStringLiteral("description");
    case EField::Created:
        return QStringLiteral("creation time");
    case EField::LastVisit:
        return QStringLiteral("last-visit time");
    case EField::Visits:
        return QStringLiteral("visit count");
    case EField::Extra1:
        return QStringLiteral("first spare text");
    case EField::Extra2:
        return QStringLiteral("second spare text");
    case EField::Extra3:
        return QStringLiteral("third spare text");
    case EField::UserDescription:
        return QStringLiteral("user-description flag");
    case EField::Prev:
        return QStringLiteral("previous-link index");
    case EField::Next:
        return QStringLiteral("next-link index");
    case EField::ChildCount:
        return QStringLiteral("child count");
    case EField::Parent:
        return QStringLiteral("parent index");
    case EField::FirstChild:
        return QStringLiteral("first-child index");
    case EField::Expanded:
        return QStringLiteral("expanded flag");
    }
    return QString();
}

QString LinkName(std::size_t nIndex)
{
    return QStringLiteral("link %1").arg(nIndex);
}

QString LinkOrNone(std::ptrdiff_t nIndex)
{
    return nIndex < 0 ? QStringLiteral("none") : LinkName(static_cast<std::size_t>(nIndex));
}

} // namespace

// Where the parser's bytes come from: a buffer as large as the file, filled all at once or a
// chunk at a time. Reading a chunk and checking it right away, while it is still in the cache,
// saves reading a large file's bytes from memory a second time.
//
// A large file is read by a thread of its own while this one parses what has arrived, and a
// second thread has the kernel fill the fresh pages of the buffer and of the link array before
// they are used (MADV_POPULATE_WRITE, which asks for the pages without writing into them), from
// their ends towards the reader and the parser: most of a plain read() of a large file into
// new memory is the kernel filling pages one fault at a time. The file is read, never mapped,
// so a file cut short meanwhile only ends the read early.
class CHistorySource final
{
public:
    static constexpr std::size_t ChunkSize = std::size_t{1} << 20;

    // Everything is there already.
    CHistorySource(std::unique_ptr<char[]> pBuffer, std::size_t nSize)
        : m_pBuffer(std::move(pBuffer)), m_nSize(nSize), m_nCapacity(nSize), m_nAvailable(nSize)
    {}
    // Read from nFile (which stays the caller's) as needed, at most nSize bytes.
    CHistorySource(std::unique_ptr<char[]> pBuffer, std::size_t nSize, int nFile)
        : m_pBuffer(std::move(pBuffer)), m_nSize(nSize), m_nCapacity(nSize), m_nFile(nFile)
    {
        if (nSize >= CHistoryReader::ThreadedReadSize)
            StartHelpers();
    }
    ~CHistorySource() { StopHelpers(); }
    CHistorySource(const CHistorySource&) = delete;
    CHistorySource& operator=(const CHistorySource&) = delete;

    const char* Begin() const { return m_pBuffer.get(); }
    std::size_t Size() const { return m_nSize; }
    std::size_t Available() const { return m_nAvailable; }
    bool AtEnd() const { return m_nAvailable == m_nSize; }
    QString ErrorString() const { return m_strError; }
    // Only once the helpers have stopped: they write into the buffer.
    std::unique_ptr<char[]> Release()
    {
        StopHelpers();
        return std::move(m_pBuffer);
    }

    // Reads the next chunk (or waits for the reading thread to have one); false on a read error.
    bool Refill()
    {
        if (AtEnd())
            return true;
        if (m_readThread.joinable())
            return Arrived();
        std::size_t nGot = 0;
        int nErrno = 0;
        if (!ReadChunk(m_nAvailable, nGot, nErrno)) {
            m_strError = SystemErrorText(nErrno);
            return false;
        }
        if (nGot == 0)
            m_nSize = m_nAvailable; // shorter than it was a moment ago: judged as what it is now
        m_nAvailable += nGot;
        return true;
    }

    // The link array the parser fills, and how far it has come: the prefaulting thread fills its
    // pages from the end until it meets the parser.
    void SetNodes(void* pNodes, std::size_t nBytes)
    {
        m_pNodes = static_cast<char*>(pNodes);
        m_nNodeBytes = nBytes;
        m_nNodeState.store(NodesGiven, std::memory_order_release);
        m_nNodeState.notify_all();
    }
    void SetNodesUsed(std::size_t nBytes) { m_nNodesUsed.store(nBytes, std::memory_order_relaxed); }

    // Ends the helper threads (the reader at its next chunk) and waits for them.
    void StopHelpers()
    {
        if (!m_readThread.joinable() && !m_prefaultThread.joinable())
            return;
        m_bStop.store(true, std::memory_order_relaxed);
        m_nNodeState.store(NodesNone, std::memory_order_release);
        m_nNodeState.notify_all();
        if (m_readThread.joinable())
            m_readThread.join();
        if (m_prefaultThread.joinable())
            m_prefaultThread.join();
    }

private:
    // Set in m_nRead once the reading thread is done; the rest is the bytes it read.
    static constexpr std::uint64_t ReadDone = std::uint64_t{1} << 63;
    // The prefaulting thread's steps: large enough to cost little in calls, small enough to stop
    // soon after meeting the reader.
    static constexpr std::size_t PrefaultStep = std::size_t{2} << 20;
    enum ENodeState : int
    {
        NodesUnknown,
        NodesGiven,
        NodesNone,
    };

    // At its offset, so that this thread can go on where a reading thread that could not be
    // joined by a second one stopped.
    bool ReadChunk(std::size_t nAt, std::size_t& nGot, int& nErrno)
    {
        for (;;) {
            const ssize_t n = ::pread(m_nFile, m_pBuffer.get() + nAt, std::min(ChunkSize, m_nCapacity - nAt),
                                      static_cast<off_t>(nAt));
            if (n >= 0) {
                nGot = static_cast<std::size_t>(n);
                return true;
            }
            if (errno != EINTR) {
                nErrno = errno;
                return false;
            }
        }
    }

    void StartHelpers()
    {
        try {
            m_readThread = std::thread([this] { ReadAll(); });
            m_prefaultThread = std::thread([this] { Prefault(); });
        } catch (const std::system_error&) {
            // Without threads the file is read here, as a small one is.
            StopHelpers();
        }
    }

    // The reading thread.
    void ReadAll()
    {
        std::size_t nDone = 0;
        int nErrno = 0;
        while (nDone < m_nCapacity && !m_bStop.load(std::memory_order_relaxed)) {
            std::size_t nGot = 0;
            if (!ReadChunk(nDone, nGot, nErrno) || nGot == 0)
                break;
            nDone += nGot;
            m_nRead.store(nDone, std::memory_order_release);
            m_nRead.notify_all();
        }
        m_nReadErrno = nErrno;
        m_nRead.store(nDone | ReadDone, std::memory_order_release);
        m_nRead.notify_all();
    }

    // The parser's side of Refill with a reading thread: waits for more bytes or the end.
    bool Arrived()
    {
        std::uint64_t nRead = m_nRead.load(std::memory_order_acquire);
        while ((nRead & ~ReadDone) == m_nAvailable && (nRead & ReadDone) == 0) {
            m_nRead.wait(nRead, std::memory_order_acquire);
            nRead = m_nRead.load(std::memory_order_acquire);
        }
        m_nAvailable = static_cast<std::size_t>(nRead & ~ReadDone);
        if ((nRead & ReadDone) != 0 && m_nAvailable < m_nSize) {
            if (m_nReadErrno != 0) {
                m_strError = SystemErrorText(m_nReadErrno);
                return false;
            }
            m_nSize = m_nAvailable; // shorter than it was a moment ago: judged as what it is now
        }
        return true;
    }

    // The prefaulting thread: the buffer's pages from its end down to where the reader is about
    // to be, interleaved with the link array's from its end down to the parser. A kernel that
    // does not know the request (before Linux 5.14) or refuses it ends the thread: the pages are
    // then filled as they are used.
    void Prefault()
    {
        char* const pBuffer = m_pBuffer.get();
        char* pBufferLow = pBuffer;
        char* pBufferHigh = pBuffer + m_nCapacity;
        std::size_t nNodesHigh = 0; // an offset into the link array
        bool bNodesKnown = false;
        while (!m_bStop.load(std::memory_order_relaxed)) {
            bool bLeft = false;
            if (pBufferHigh > pBufferLow) {
                const std::size_t nRead =
                    static_cast<std::size_t>(m_nRead.load(std::memory_order_relaxed) & ~ReadDone);
                const char* pFront = pBuffer + std::min(m_nCapacity, nRead + ChunkSize);
                if (pBufferHigh - pFront <= static_cast<std::ptrdiff_t>(PrefaultStep)) {
                    pBufferHigh = pBufferLow;
                } else {
                    pBufferHigh -= PrefaultStep;
                    if (!Populate(pBufferHigh, PrefaultStep))
                        return;
                    bLeft = true;
                }
            }
            if (!bNodesKnown) {
                int nState = m_nNodeState.load(std::memory_order_acquire);
                if (nState == NodesUnknown && !bLeft) {
                    m_nNodeState.wait(NodesUnknown, std::memory_order_acquire);
                    nState = m_nNodeState.load(std::memory_order_acquire);
                }
                if (nState == NodesNone)
                    return;
                if (nState == NodesGiven) {
                    bNodesKnown = true;
                    nNodesHigh = m_nNodeBytes;
                }
            }
            if (bNodesKnown && nNodesHigh != 0) {
                // The link array is about half the size of the file: half a step keeps pace.
                constexpr std::size_t Step = PrefaultStep / 2;
                const std::size_t nFront = m_nNodesUsed.load(std::memory_order_relaxed) + Step;
                if (nNodesHigh <= nFront + Step) {
                    nNodesHigh = 0;
                } else {
                    nNodesHigh -= Step;
                    if (!Populate(m_pNodes + nNodesHigh, Step))
                        return;
                    bLeft = true;
                }
            }
            if (!bLeft && bNodesKnown)
                return;
        }
    }

    // The whole pages within [p, p + nSize).
    static bool Populate(char* p, std::size_t nSize)
    {
#ifdef Q_OS_LINUX
        static const auto nPage = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const std::uintptr_t nBegin = (reinterpret_cast<std::uintptr_t>(p) + nPage - 1) & ~(nPage - 1);
        const std::uintptr_t nEnd = (reinterpret_cast<std::uintptr_t>(p) + nSize) & ~(nPage - 1);
        if (nEnd <= nBegin)
            return true;
        int nResult = 0;
        do {
            nResult = ::madvise(reinterpret_cast<void*>(nBegin), nEnd - nBegin, MADV_POPULATE_WRITE);
        } while (nResult != 0 && (errno == EINTR || errno == EAGAIN));
        return nResult == 0;
#else
        Q_UNUSED(p);
        Q_UNUSED(nSize);
        return false;
#endif
    }

    std::unique_ptr<char[]> m_pBuffer;
    std::size_t m_nSize;               // what the parser judges: less than the buffer once the file was cut
    const std::size_t m_nCapacity = 0; // the buffer's size, all the helpers know
    std::size_t m_nAvailable = 0;
    int m_nFile = -1;
    QString m_strError;

    std::thread m_readThread;
    std::thread m_prefaultThread;
    std::atomic<bool> m_bStop{false};
    std::atomic<std::uint64_t> m_nRead{0};
    int m_nReadErrno = 0; // published by the ReadDone store
    std::atomic<int> m_nNodeState{NodesUnknown};
    char* m_pNodes = nullptr; // published by the NodesGiven store
    std::size_t m_nNodeBytes = 0;
    std::atomic<std::size_t> m_nNodesUsed{0};
};

// One pass over the records: each is read into its place in the block and checked against the
// records before it, so that the file is judged completely before the tree sees any of it.
class CHistoryParser final
{
public:
    explicit CHistoryParser(CHistorySource& source)
        : m_source(source), m_pBegin(source.Begin()), m_pEnd(source.Begin() + source.Available()),
          m_p(m_pBegin)
    {}

    bool Run(CLinkTree& tree);

    QString m_strFault;
    qint64 m_nOffset = -1;
    bool m_bReadError = false;
    bool m_bForeign = false; // not a history file at all

private:
    bool Have(std::size_t nBytes) const { return static_cast<std::size_t>(m_pEnd - m_p) >= nBytes; }
    // Makes nBytes available if the file has them; false on a read error.
    bool Need(std::size_t nBytes)
    {
        while (!Have(nBytes) && !m_source.AtEnd()) {
            if (!Refill())
                return false;
        }
        return true;
    }
    bool Refill()
    {
        if (!m_source.Refill()) {
            m_bReadError = true;
            return Fail(-1, m_source.ErrorString());
        }
        m_pEnd = m_source.Begin() + m_source.Available();
        return true;
    }
    // A record that runs past the bytes read so far is tried again once there are more.
    bool MoreToCome()
    {
        if (m_source.AtEnd())
            return false;
        m_bNeedMore = true;
        return true;
    }
    std::uint32_t TakeU32()
    {
        const std::uint32_t n = Format::U32At(m_p);
        m_p += 4;
        return n;
    }
    bool IsForeign() const;
    // The common cases inline; everything else, errors included, out of line.
    bool SkipText(std::size_t nRecord, EField eField)
    {
        if (m_p != m_pEnd) [[likely]] {
            const std::size_t nSize = static_cast<unsigned char>(*m_p);
            if (nSize<Format::ShortLengthLimit&& static_cast<std::size_t>(m_pEnd - m_p)> nSize) [[likely]] {
                m_p += 1 + nSize;
                return true;
            }
        }
        return SkipLongText(nRecord, eField);
    }
    bool SkipLongText(std::size_t nRecord, EField eField);
    // pField is where the index is stored, for the message.
    bool TakeIndex(CLinkNode*& pLink, std::int32_t nIndex, const char* pField, std::size_t nRecord,
                   EField eField)
    {
        // -1 becomes 0 here, and every valid index one more: one comparison checks the range.
        const std::uint32_t nPlusOne = static_cast<std::uint32_t>(nIndex) + 1u;
        if (nPlusOne > m_nRecords) [[unlikely]]
            return BadIndex(pField, nRecord, eField);
        pLink = nPlusOne == 0 ? nullptr : m_pNodes + (nPlusOne - 1);
        return true;
    }
    Q_DECL_COLD_FUNCTION bool BadIndex(const char* pField, std::size_t nRecord, EField eField);
    bool ReadRecord(CLinkNode& link, std::size_t nRecord);
    bool TruncatedFixed(std::size_t nRecord, std::initializer_list<EField> fields);
    bool Place(CLinkNode& link, std::size_t nRecord, CLinkTree& tree);
    bool Close(CLinkNode& link);

    std::size_t Index(const CLinkNode* pLink) const { return static_cast<std::size_t>(pLink - m_pNodes); }
    std::ptrdiff_t IndexOrNone(const CLinkNode* pLink) const
    {
        return pLink == nullptr ? -1 : static_cast<std::ptrdiff_t>(pLink - m_pNodes);
    }
    qint64 OffsetOf(const char* p) const { return static_cast<qint64>(p - m_pBegin); }
    qint64 FieldOffset(std::size_t nRecord, std::size_t nFieldOffset) const;

    bool Fail(qint64 nOffset, const QString& strFault)
    {
        m_nOffset = nOffset;
        m_strFault = strFault;
        return false;
    }
    Q_DECL_COLD_FUNCTION bool Truncated(const char* pField, std::size_t nRecord, EField eField)
    {
        if (MoreToCome())
            return false;
        return Fail(
            OffsetOf(pField),
            QStringLiteral("the file ends inside the %1 of %2").arg(FieldName(eField), LinkName(nRecord)));
    }

    CHistorySource& m_source;
    const char* m_pBegin;
    const char* m_pEnd;
    const char* m_p;
    bool m_bNeedMore = false;
    CLinkNode* m_pNodes = nullptr;
    std::size_t m_nRecords = 0;
    CLinkNode* m_pLastRoot = nullptr;
};

bool CHistoryParser::Run(CLinkTree& tree)
{
    if (!Need(Format::HeaderSize))
        return false;
    if (!Have(4))
        return Fail(0, QStringLiteral("the file ends inside the root count"));
    const std::uint32_t nRootCount = TakeU32();
    if (nRootCount == 0) {
        tree.Adopt(nullptr, nullptr, nullptr, 0, 0);
        return true;
    }
    if (IsForeign()) {
        m_bForeign = true;
        return Fail(0, QString());
    }
    if (!Have(4))
        return Fail(4, QStringLiteral("the file ends inside the first-root index"));
    const auto nFirstRoot = static_cast<std::int32_t>(TakeU32());
    if (!Have(4))
        return Fail(8, QStringLiteral("the file ends inside the record count"));
    m_nRecords = TakeU32();

    // Checked before anything is allocated for the records: a few bytes must not make us
    // reserve memory for billions of links.
    const std::size_t nLeft = m_source.Size() - Format::HeaderSize;
    if (m_nRecords > nLeft / Format::MinRecordSize) {
        return Fail(8, QStringLiteral("the record count %1 needs at least %2 bytes, but only %3 follow")
                           .arg(m_nRecords)
                           .arg(static_cast<qulonglong>(m_nRecords) * Format::MinRecordSize)
                           .arg(nLeft));
    }
    const std::int32_t nExpectedFirst = m_nRecords == 0 ? -1 : 0;
    if (nFirstRoot != nExpectedFirst) {
        return Fail(4, QStringLiteral("the first root is %1 instead of %2")
                           .arg(LinkOrNone(nFirstRoot), LinkOrNone(nExpectedFirst)));
    }
    if (m_nRecords == 0) {
        tree.Adopt(nullptr, nullptr, nullptr, nRootCount, 0);
        return true;
    }

    auto pBlock = std::make_unique<CLinkTree::SBlock>();
    pBlock->pNodes = static_cast<CLinkNode*>(::operator new(m_nRecords * sizeof(CLinkNode), std::nothrow));
    if (pBlock->pNodes == nullptr)
        return Fail(8, QStringLiteral("there is not enough memory for %1 links").arg(m_nRecords));
    pBlock->nCapacity = m_nRecords;
    m_pNodes = pBlock->pNodes;
    m_source.SetNodes(m_pNodes, m_nRecords * sizeof(CLinkNode));

    bool bOk = true;
    for (std::size_t i = 0; bOk && i < m_nRecords; ++i) {
        CLinkNode* pLink = new (m_pNodes + i) CLinkNode(CLinkNode::SUnset{});
        ++pBlock->nLive;
        pLink->m_bInBlock = true;
        const char* pRecord = m_p;
        while (!ReadRecord(*pLink, i)) {
            if (!m_bNeedMore) {
                bOk = false;
                break;
            }
            m_bNeedMore = false;
            m_p = pRecord;
            if (!Refill()) {
                bOk = false;
                break;
            }
        }
        bOk = bOk && Place(*pLink, i, tree);
        if (i % 1024 == 0)
            m_source.SetNodesUsed(i * sizeof(CLinkNode));
    }
    // Whatever is still open closes at the end of the file; the last root must end the roots.
    for (CLinkNode* pLink = bOk ? m_pNodes + m_nRecords - 1 : nullptr; bOk && pLink != nullptr;
         pLink = pLink->m_pParent)
        bOk = Close(*pLink);
    if (bOk && m_pLastRoot->GetNext() != nullptr) {
        bOk = Fail(FieldOffset(Index(m_pLastRoot), Format::NextOffset),
                   QStringLiteral("%1 names %2 as its next link, but it is the last root")
                       .arg(LinkName(Index(m_pLastRoot)), LinkName(Index(m_pLastRoot->GetNext()))));
    }
    // No helper may still be at the buffer or the link array when either is handed on or freed.
    m_source.StopHelpers();
    if (!bOk) {
        for (std::size_t i = 0; i < pBlock->nLive; ++i)
            m_pNodes[i].~CLinkNode();
        pBlock->nLive = 0;
        return false;
    }
    pBlock->pBytes = m_source.Release();
    tree.Adopt(std::move(pBlock), m_pNodes, m_pLastRoot, nRootCount, m_nRecords);
    return true;
}

// A history's header can be cut short or damaged, but every writer gives a non-empty history a
// first-root index of 0 (or -1 with no records) and a record count that fits the file. A file
// with neither (text, an image: anything else the user may open by mistake) is some other kind
// of file, and naming a byte where it is "damaged" would only mislead. m_p is at the index.
bool CHistoryParser::IsForeign() const
{
    const std::size_t nHave = std::min<std::size_t>(static_cast<std::size_t>(m_pEnd - m_p), 4);
    if (nHave == 0)
        return false; // as much a cut history as anything else
    const auto cFirst = static_cast<unsigned char>(m_p[0]);
    if ((cFirst == 0x00 || cFirst == 0xFF) &&
        std::all_of(m_p, m_p + nHave, [cFirst](char c) { return static_cast<unsigned char>(c) == cFirst; }))
        return false;
    return !Have(8) ||
           Format::U32At(m_p + 4) > (m_source.Size() - Format::HeaderSize) / Format::MinRecordSize;
}

bool CHistoryParser::SkipLongText(std::size_t nRecord, EField eField)
{
    const char* pField = m_p;
    std::uint32_t nSize = 0;
    if (!Format::TakeLength(m_p, m_pEnd, nSize))
        return Truncated(pField, nRecord, eField);
    if (!Have(nSize)) [[unlikely]] {
        if (MoreToCome())
            return false;
        return Fail(OffsetOf(pField),
                    QStringLiteral("the %1 of %2 is %3 bytes long, but only %4 bytes follow")
                        .arg(FieldName(eField), LinkName(nRecord))
                        .arg(nSize)
                        .arg(m_pEnd - m_p));
    }
    m_p += nSize;
    return true;
}

bool CHistoryParser::BadIndex(const char* pField, std::size_t nRecord, EField eField)
{
    return Fail(OffsetOf(pField), QStringLiteral("the %1 of %2 is %3, outside -1 to %4")
                                      .arg(FieldName(eField), LinkName(nRecord))
                                      .arg(Format::I32At(pField))
                                      .arg(m_nRecords - 1));
}

bool CHistoryParser::ReadRecord(CLinkNode& link, std::size_t nRecord)
{
    // The texts stay in the file's bytes; the link reads them from its record when asked.
    link.m_pRecord = m_p;
    if (!SkipText(nRecord, EField::URL) || !SkipText(nRecord, EField::Title) ||
        !SkipText(nRecord, EField::Description))
        return false;
    if (!Have(Format::TimesSize)) [[unlikely]]
        return TruncatedFixed(nRecord, {EField::Created, EField::LastVisit, EField::Visits});
    Format::SRecordNumbers numbers;
    Format::DecodeTimes(m_p, numbers);
    m_p += Format::TimesSize;
    if (!SkipText(nRecord, EField::Extra1) || !SkipText(nRecord, EField::Extra2) ||
        !SkipText(nRecord, EField::Extra3))
        return false;
    if (!Have(Format::TailSize)) [[unlikely]] {
        return TruncatedFixed(nRecord,
                              {EField::UserDescription, EField::Prev, EField::Next, EField::ChildCount,
                               EField::Parent, EField::FirstChild, EField::Expanded});
    }
    const char* const pTail = m_p;
    Format::DecodeTail(pTail, numbers);
    m_p += Format::TailSize;
    link.m_timeCreated = numbers.nCreated;
    link.m_timeLastVisit = numbers.nLastVisit;
    link.m_nVisits = numbers.nVisits;
    link.m_bUserDescription = numbers.nUserDescription;
    link.m_nChildCount = numbers.nChildCount;
    link.m_bExpanded = numbers.nExpanded != 0;
    CLinkNode* pPrev = nullptr;
    CLinkNode* pNext = nullptr;
    if (!TakeIndex(pPrev, numbers.nPrev, pTail + Format::PrevOffset, nRecord, EField::Prev) ||
        !TakeIndex(pNext, numbers.nNext, pTail + Format::NextOffset, nRecord, EField::Next) ||
        !TakeIndex(link.m_pParent, numbers.nParent, pTail + Format::ParentOffset, nRecord, EField::Parent) ||
        !TakeIndex(link.m_pFirstChild, numbers.nFirstChild, pTail + Format::FirstChildOffset, nRecord,
                   EField::FirstChild))
        return false;
    link.SetPrev(pPrev);
    link.SetNext(pNext);
    return true;
}

// The file ends within a run of fixed fields: names the one it cuts.
bool CHistoryParser::TruncatedFixed(std::size_t nRecord, std::initializer_list<EField> fields)
{
    const auto nLeft = static_cast<std::size_t>(m_pEnd - m_p);
    const EField eField = fields.begin()[nLeft / 4];
    return Truncated(m_p + nLeft / 4 * 4, nRecord, eField);
}

// Checks that the record's parent and previous link are where pre-order puts them, and the
// earlier fields that point at it, and enters it into its list.
bool CHistoryParser::Place(CLinkNode& link, std::size_t nRecord, CLinkTree& tree)
{
    // The links open now are the chain from the previous record up to its root; the parent must
    // be one of them (or none, for a root). Those below it are complete and close.
    CLinkNode* pParent = link.m_pParent;
    CLinkNode* const pPrevRecord = nRecord == 0 ? nullptr : &link - 1;
    CLinkNode* pOpen = pPrevRecord;
    while (pOpen != pParent && pOpen != nullptr)
        pOpen = pOpen->m_pParent;
    if (pOpen != pParent) {
        return Fail(FieldOffset(nRecord, Format::ParentOffset),
                    QStringLiteral("%1 names %2 as its parent, but in pre-order its parent can only be "
                                   "%3 or a link above it")
                        .arg(LinkName(nRecord), LinkName(Index(pParent)),
                             LinkOrNone(static_cast<std::ptrdiff_t>(nRecord) - 1)));
    }
    for (pOpen = pPrevRecord; pOpen != pParent; pOpen = pOpen->m_pParent) {
        if (!Close(*pOpen))
            return false;
    }

    CLinkNode*& pLast = pParent != nullptr ? pParent->m_pLastChild : m_pLastRoot;
    if (link.GetPrev() != pLast) {
        return Fail(
            FieldOffset(nRecord, Format::PrevOffset),
            QStringLiteral("%1 names %2 as its previous link, but the link before it in its list is %3")
                .arg(LinkName(nRecord), LinkOrNone(IndexOrNone(link.GetPrev())),
                     LinkOrNone(IndexOrNone(pLast))));
    }
    if (pLast != nullptr) {
        if (pLast->GetNext() != &link) {
            return Fail(
                FieldOffset(Index(pLast), Format::NextOffset),
                QStringLiteral("%1 names %2 as its next link, but the link after it in its list is %3")
                    .arg(LinkName(Index(pLast)), LinkOrNone(IndexOrNone(pLast->GetNext())),
                         LinkName(nRecord)));
        }
        link.m_nRow = pLast->m_nRow + 1;
    } else {
        if (pParent != nullptr && pParent->m_pFirstChild != &link) {
            return Fail(FieldOffset(Index(pParent), Format::FirstChildOffset),
                        QStringLiteral("%1 names %2 as its first child, but its first child is %3")
                            .arg(LinkName(Index(pParent)), LinkOrNone(IndexOrNone(pParent->m_pFirstChild)),
                                 LinkName(nRecord)));
        }
        link.m_nRow = 0;
    }
    pLast = &link;
    link.m_pLastChild = nullptr;
    link.m_bChildRowsValid = true;
    link.m_pTree = &tree;
    return true;
}

// A link whose branch is complete: its fields must agree that its child list ends here.
bool CHistoryParser::Close(CLinkNode& link)
{
    const std::size_t nIndex = Index(&link);
    if (link.m_pLastChild == nullptr) {
        if (link.m_pFirstChild != nullptr) {
            return Fail(FieldOffset(nIndex, Format::FirstChildOffset),
                        QStringLiteral("%1 names %2 as its first child, but it has no children")
                            .arg(LinkName(nIndex), LinkName(Index(link.m_pFirstChild))));
        }
    } else if (link.m_pLastChild->GetNext() != nullptr) {
        const std::size_t nLast = Index(link.m_pLastChild);
        return Fail(
            FieldOffset(nLast, Format::NextOffset),
            QStringLiteral("%1 names %2 as its next link, but it is the last child of %3")
                .arg(LinkName(nLast), LinkName(Index(link.m_pLastChild->GetNext())), LinkName(nIndex)));
    }
    return true;
}

// Only for messages: walks the (already checked) records up to the one asked for.
qint64 CHistoryParser::FieldOffset(std::size_t nRecord, std::size_t nFieldOffset) const
{
    const char* p = m_pBegin + Format::HeaderSize;
    for (std::size_t i = 0;; ++i) {
        const char* pTail = Format::RecordTail(p);
        if (i == nRecord)
            return OffsetOf(pTail) + static_cast<qint64>(nFieldOffset);
        p = pTail + Format::TailSize;
    }
}

bool CHistoryReader::ReadFile(const QString& strPath, CLinkTree& tree)
{
    Reset();
    // Only a regular file that fits in memory: a FIFO would block the program, a device or a
    // sparse file larger than memory would end it in an allocation failure.
    QString strWhy;
    const int nFile = OpenRegularFile(strPath, strWhy);
    if (nFile < 0)
        return FailIo(QStringLiteral("Cannot open the history file %1: %2").arg(strPath, strWhy));
    struct SClose
    {
        int nFile;
        ~SClose() { ::close(nFile); }
    } closeFile{nFile};
    struct stat info = {};
    if (::fstat(nFile, &info) != 0) {
        return FailIo(
            QStringLiteral("Cannot open the history file %1: %2").arg(strPath, SystemErrorText(errno)));
    }
    const auto nSize = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
    std::unique_ptr<char[]> pBytes(new (std::nothrow) char[nSize > 0 ? nSize : 1]);
    if (pBytes == nullptr)
        return FailIo(QStringLiteral("Not enough memory to read the history file %1").arg(strPath));
    // The source, and with it any thread still reading, ends before the file is closed.
    bool bOk = false;
    {
        CHistorySource source(std::move(pBytes), nSize, nFile);
        bOk = Parse(source, tree);
    }
    if (bOk)
        return true;
    if (m_nErrorOffset < 0)
        m_strError = QStringLiteral("Cannot read the history file %1: %2").arg(strPath, m_strError);
    return false;
}

bool CHistoryReader::Read(QIODevice& device, CLinkTree& tree)
{
    Reset();
    const QByteArray bytes = device.readAll();
    if (bytes.isEmpty() && !device.errorString().isEmpty() && !device.atEnd())
        return FailIo(QStringLiteral("Cannot read the history: %1").arg(device.errorString()));
    return Read(QByteArrayView(bytes), tree);
}

bool CHistoryReader::Read(QByteArrayView bytes, CLinkTree& tree)
{
    Reset();
    const auto nSize = static_cast<std::size_t>(bytes.size());
    std::unique_ptr<char[]> pBytes(new (std::nothrow) char[nSize > 0 ? nSize : 1]);
    if (pBytes == nullptr)
        return FailIo(QStringLiteral("Not enough memory to read the history"));
    if (nSize != 0)
        std::memcpy(pBytes.get(), bytes.data(), nSize);
    CHistorySource source(std::move(pBytes), nSize);
    return Parse(source, tree);
}

bool CHistoryReader::Read(std::unique_ptr<char[]> pBytes, std::size_t nSize, CLinkTree& tree)
{
    Reset();
    CHistorySource source(std::move(pBytes), nSize);
    return Parse(source, tree);
}

bool CHistoryReader::Parse(CHistorySource& source, CLinkTree& tree)
{
    CHistoryParser parser(source);
    if (parser.Run(tree))
        return true;
    if (parser.m_bReadError)
        return FailIo(parser.m_strFault);
    m_nErrorOffset = parser.m_nOffset;
    if (parser.m_bForeign) {
        m_strError = QStringLiteral("The file is not a Tracelist history file.");
        return false;
    }
    m_strError = QStringLiteral("The history file is damaged at byte %1: %2.")
                     .arg(parser.m_nOffset)
                     .arg(parser.m_strFault);
    return false;
}

bool CHistoryReader::FailIo(const QString& strError)
{
    m_nErrorOffset = -1;
    m_strError = strError;
    return false;
}

void CHistoryReader::Reset()
{
    m_strError.clear();
    m_nErrorOffset = -1;
}

} // namespace Twinora::Tracelist
