#include "tracelist/core/history/CHistoryJson.h"

#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CHistoryReader.h"
#include "tracelist/core/history/CJsonTokenizer.h"
#include "tracelist/core/history/CTextOutput.h"
#include "tracelist/core/history/HistoryFormat.h"

#include "common/PrivateFiles.h"

#include <QIODevice>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

namespace Twinora::Tracelist {

namespace Format = HistoryFormat;

namespace {

using ETextForm = Format::ETextForm;

QByteArrayView FormName(ETextForm eForm)
{
    switch (eForm) {
    case ETextForm::Short:
        return "short";
    case ETextForm::Medium:
        return "medium";
    case ETextForm::Long:
        return "long";
    }
    return {};
}

// The keys of a link, in the order of its record (children last), as bits for "seen" sets.
enum EKey : unsigned
{
    KeyURL,
    KeyTitle,
    KeyDescription,
    KeyCreated,
    KeyLastVisit,
    KeyVisits,
    KeyExtra1,
    KeyExtra2,
    KeyExtra3,
    KeyUserDescription,
    KeyChildCount,
    KeyExpanded,
    KeyChildren,
    KeyCount,
};

constexpr std::array<QByteArrayView, KeyCount> kLinkKeys = {
    "url",    "title",  "description",     "created",    "lastVisit", "visits",   "extra1",
    "extra2", "extra3", "userDescription", "childCount", "expanded",  "children",
};

// The record's text number for a text key, or -1.
int TextOfKey(unsigned nKey)
{
    switch (nKey) {
    case KeyURL:
        return 0;
    case KeyTitle:
        return 1;
    case KeyDescription:
        return 2;
    case KeyExtra1:
        return 3;
    case KeyExtra2:
        return 4;
    case KeyExtra3:
        return 5;
    default:
        return -1;
    }
}

constexpr unsigned kRequiredLinkKeys = (1u << KeyChildren) - 1;

// ---- export ----------------------------------------------------------------------------------

// The fields of a link in the order the JSON gives them: a text of the record, or a number.
struct SLinkField
{
    EKey nKey;
    std::size_t nText;
    qint64 (*pNumber)(const Format::SRecordNumbers&);
};

constexpr SLinkField kLinkFields[] = {
    {KeyURL, 0, nullptr},
    {KeyTitle, 1, nullptr},
    {KeyDescription, 2, nullptr},
    {KeyCreated, 0, [](const Format::SRecordNumbers& r) -> qint64 { return r.nCreated; }},
    {KeyLastVisit, 0, [](const Format::SRecordNumbers& r) -> qint64 { return r.nLastVisit; }},
    {KeyVisits, 0, [](const Format::SRecordNumbers& r) -> qint64 { return r.nVisits; }},
    {KeyExtra1, 3, nullptr},
    {KeyExtra2, 4, nullptr},
    {KeyExtra3, 5, nullptr},
    {KeyUserDescription, 0, [](const Format::SRecordNumbers& r) -> qint64 { return r.nUserDescription; }},
    {KeyChildCount, 0, [](const Format::SRecordNumbers& r) -> qint64 { return r.nChildCount; }},
    {KeyExpanded, 0, [](const Format::SRecordNumbers& r) -> qint64 { return r.nExpanded; }},
};

// Streams the JSON text to the device a megabyte at a time.
class CJsonWriter final
{
public:
    // Indentation stops growing below this many levels, so that a chain of thousands of links
    // does not make the text grow with the square of its depth.
    static constexpr int MaxIndentLevel = 40;

    explicit CJsonWriter(QIODevice& out) : m_out(out) {}

    void Raw(QByteArrayView bytes) { m_out.Append(bytes); }
    void NewLine(int nLevel)
    {
        const auto nSpaces = static_cast<std::size_t>(2 * std::min(nLevel, MaxIndentLevel));
        char* p = m_out.Room(1 + nSpaces);
        *p++ = '\n';
        std::memset(p, ' ', nSpaces);
        m_out.Commit(p + nSpaces);
    }
    void Key(int nLevel, QByteArrayView key)
    {
        NewLine(nLevel);
        const auto nSize = static_cast<std::size_t>(key.size());
        char* p = m_out.Room(nSize + 4);
        *p++ = '"';
        std::memcpy(p, key.data(), nSize);
        p += nSize;
        std::memcpy(p, "\": ", 3);
        m_out.Commit(p + 3);
    }
    void Number(qint64 nValue) { m_out.Number(nValue); }
    bool StringIfUtf8(QByteArrayView utf8);
    void Text(const Format::SText& text);
    void Base64(QByteArrayView bytes)
    {
        m_out.Append('"');
        Raw(bytes.toByteArray().toBase64());
        m_out.Append('"');
    }
    bool Finish(QString& strError) { return m_out.Finish(strError); }

private:
    CTextOutput m_out;
};

// The bytes a string copies as they are; the others are escaped (0xEF only when it starts
// U+FEFF).
constexpr std::array<bool, 256> kPlainInString = [] {
    std::array<bool, 256> plain{};
    for (unsigned c = 0x20; c < 256; ++c)
        plain[c] = c != '"' && c != '\\' && c != 0xEF;
    return plain;
}();

// Escapes the bytes from p up to pStop (or, for U+FEFF, two bytes past it, but never past pEnd)
// into q, which has six bytes of room for each; returns the end of what it wrote, with the bytes
// ORed into nAll.
char* Escape(const char*& p, const char* pStop, const char* pEnd, char* q, unsigned& nAll)
{
    static constexpr char kHex[] = "0123456789abcdef";
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const auto hasZeroByte = [](std::uint64_t n) { return (n - kOnes) & ~n & kHighs; };
    while (p < pStop) {
        // Eight plain ASCII bytes at a time: none past ASCII, below a blank, '"' or '\\'.
        while (pStop - p >= 8) {
            std::uint64_t n;
            std::memcpy(&n, p, 8);
            if (((n & kHighs) | ((n - kOnes * 0x20) & ~n & kHighs) | hasZeroByte(n ^ (kOnes * '"')) |
                 hasZeroByte(n ^ (kOnes * '\\'))) != 0)
                break;
            std::memcpy(q, &n, 8);
            q += 8;
            p += 8;
        }
        if (p == pStop)
            break;
        const auto c = static_cast<unsigned char>(*p++);
        nAll |= c;
        if (kPlainInString[c]) {
            *q++ = static_cast<char>(c);
            continue;
        }
        if (c == 0xEF) {
            // U+FEFF as an escape: some readers take it, raw, for a byte-order mark and drop it.
            if (pEnd - p >= 2 && p[0] == '\xBB' && p[1] == '\xBF') {
                std::memcpy(q, "\\ufeff", 6);
                q += 6;
                p += 2;
            } else {
                *q++ = static_cast<char>(c);
            }
            continue;
        }
        *q++ = '\\';
        switch (c) {
        case '"':
            *q++ = '"';
            break;
        case '\\':
            *q++ = '\\';
            break;
        case '\n':
            *q++ = 'n';
            break;
        case '\r':
            *q++ = 'r';
            break;
        case '\t':
            *q++ = 't';
            break;
        default:
            *q++ = 'u';
            *q++ = '0';
            *q++ = '0';
            *q++ = kHex[c >> 4];
            *q++ = kHex[c & 0xF];
            break;
        }
    }
    return q;
}

// Writes the string and returns true; or, when its bytes are not UTF-8 (RFC 3629's: no
// overlong forms, no surrogates, nothing past U+10FFFF; such bytes survive any JSON reader
// unchanged), writes nothing and returns false. A text of usual length is escaped first and
// checked only when it has bytes past ASCII, so that it is read once.
bool CJsonWriter::StringIfUtf8(QByteArrayView utf8)
{
    constexpr qsizetype kPiece = 1 << 16;
    const char* p = utf8.data();
    const char* const pEnd = p + utf8.size();
    unsigned nAll = 0;
    if (utf8.size() <= kPiece) {
        char* q = m_out.Room(static_cast<std::size_t>(6 * utf8.size() + 2));
        *q++ = '"';
        q = Escape(p, pEnd, pEnd, q, nAll);
        if ((nAll & 0x80) != 0 && !utf8.isValidUtf8())
            return false;
        *q++ = '"';
        m_out.Commit(q);
        return true;
    }
    if (!TextBytes::IsUtf8(utf8))
        return false;
    m_out.Append('"');
    while (p < pEnd) {
        const char* const pStop = pEnd - p > kPiece ? p + kPiece : pEnd;
        char* q = m_out.Room(static_cast<std::size_t>(6 * kPiece));
        m_out.Commit(Escape(p, pStop, pEnd, q, nAll));
    }
    m_out.Append('"');
    return true;
}

void CJsonWriter::Text(const Format::SText& text)
{
    const bool bShortest = text.eForm == Format::ShortestForm(static_cast<std::uint64_t>(text.bytes.size()));
    if (bShortest && StringIfUtf8(text.bytes))
        return;
    const bool bUtf8 = !bShortest && TextBytes::IsUtf8(text.bytes);
    Raw(bUtf8 ? "{\"text\": " : "{\"base64\": ");
    if (bUtf8)
        StringIfUtf8(text.bytes);
    else
        Base64(text.bytes);
    if (!bShortest) {
        Raw(", \"form\": \"");
        Raw(FormName(text.eForm));
        Raw("\"");
    }
    Raw("}");
}

// ---- import ----------------------------------------------------------------------------------

struct SOwnedText
{
    QByteArray bytes;
    ETextForm eForm = ETextForm::Short;
};

// A link whose record is not written yet: while its keys come in, and, when its children come
// before some of its other keys, until it ends.
struct SPendingLink
{
    SOwnedText texts[Format::TextCount];
    Format::SRecordNumbers numbers;

    Format::SRecord View() const
    {
        Format::SRecord record;
        for (std::size_t i = 0; i < Format::TextCount; ++i)
            record.texts[i] = {QByteArrayView(texts[i].bytes), texts[i].eForm};
        record.numbers = numbers;
        return record;
    }
};

// Writes each record into the history's bytes as soon as its fields are known (for the
// exporter's order, at its "children"), so that what is held besides the result is the links
// still open; the next-link and first-child indices are filled in when those links begin. A
// link whose children come before its other fields has its branch written aside, and put after
// its record when it ends.
class CJsonImport final
{
public:
    CJsonImport(QByteArrayView json) : m_tokens(json) { Begin(json.size()); }
    CJsonImport(QIODevice& in, qint64 nSizeHint) : m_tokens(in) { Begin(nSizeHint); }

    bool Run();
    QByteArray TakeHistory();

    QString m_strError;

private:
    using EToken = CJsonTokenizer::EToken;

    enum class EFrame : std::uint8_t
    {
        Top,
        List,
        Link,
        Text,
    };
    struct SFrame
    {
        explicit SFrame(EFrame eKindIn, std::int32_t nLinkIn = -1) : eKind(eKindIn), nLink(nLinkIn) {}

        EFrame eKind;
        bool bWritten = false;        // Link: its record is in its sink
        bool bAside = false;          // Link: its branch goes to a sink of its own
        std::int8_t nText = -1;       // Text: which of the link's texts
        unsigned nSeen = 0;           // keys seen so far
        std::int32_t nLink = -1;      // List: the parent (-1 for the roots); Link, Text: the link
        std::int32_t nLastChild = -1; // List: the last link begun in it
        std::uint32_t nSink = 0;      // Link: where its record goes; List: where its last child's is
        qsizetype nTail = -1;         // Link: where its record's tail is; List: its last child's
    };

    void Begin(qint64 nSizeHint);
    // The index in keys of the key just read, marked as seen in the current object; -1 (and
    // the fault) when it is no key of that object, or when the object had it already.
    int TakeKey(std::span<const QByteArrayView> keys, const QByteArray& key, const QString& strIn,
                const QString& strTwiceIn);
    bool TopKey();
    bool LinkKey();
    bool TextKey();
    bool EndLink();
    bool EndText();
    bool BeginLink();
    // Writes the pending link of the Link frame nFrame into its sink.
    void WriteLink(std::size_t nFrame);
    void PutIndex(std::uint32_t nSink, qsizetype nAt, std::int32_t nIndex)
    {
        Format::PutI32(m_sinks[nSink].data() + nAt, nIndex);
    }
    bool TakeNumber(QByteArrayView key, qint64 nMin, qint64 nMax, qint64& nValue);
    // The next token must be eWanted; what() says what was wanted, only when it is not there.
    template <typename FWhat> bool Expect(EToken eWanted, FWhat&& what)
    {
        const EToken eToken = Next();
        if (eToken == EToken::Error)
            return false;
        return eToken == eWanted || FailHere(what());
    }
    bool Fail(const QString& strFault);
    bool FailHere(const QString& strFault)
    {
        return Fail(QStringLiteral("%1: %2").arg(m_tokens.Where(), strFault));
    }
    EToken Next()
    {
        const EToken eToken = m_tokens.Next();
        if (eToken == EToken::Error)
            Fail(m_tokens.ErrorString());
        return eToken;
    }
    static QString Quoted(QByteArrayView key) { return QStringLiteral("\"%1\"").arg(QString::fromUtf8(key)); }

    CJsonTokenizer m_tokens;
    std::vector<SFrame> m_frames;
    std::vector<SPendingLink> m_pending;
    // The history's bytes (the header's room first), then the branches written aside.
    std::vector<QByteArray> m_sinks;
    std::uint32_t m_nSink = 0; // where a link that begins now is written
    std::size_t m_nRecords = 0;
    std::uint32_t m_nRootCount = 0;
    QByteArray m_trailing;
    QByteArray m_textBytes; // Text: what "text" or "base64" gave
    QByteArray m_form;      // Text: what "form" gave
};

void CJsonImport::Begin(qint64 nSizeHint)
{
    // A history is smaller than its JSON, which spells out every key and writes every number in
    // decimal; the room is reserved, and only the part written is ever touched.
    m_sinks.emplace_back();
    m_sinks[0].reserve(std::max<qint64>(nSizeHint, 0) + static_cast<qint64>(Format::HeaderSize));
    m_sinks[0].resize(Format::HeaderSize);
}

bool CJsonImport::Fail(const QString& strFault)
{
    if (m_strError.isEmpty())
        m_strError = strFault;
    return false;
}

bool CJsonImport::TakeNumber(QByteArrayView key, qint64 nMin, qint64 nMax, qint64& nValue)
{
    const auto what = [&] {
        return QStringLiteral("%1 must be a whole number from %2 to %3").arg(Quoted(key)).arg(nMin).arg(nMax);
    };
    if (!Expect(EToken::Number, what))
        return false;
    const QByteArray& text = m_tokens.Value();
    bool bOk = !text.contains('.') && !text.contains('e') && !text.contains('E');
    nValue = bOk ? text.toLongLong(&bOk) : 0;
    if (!bOk || nValue < nMin || nValue > nMax)
        return FailHere(what());
    return true;
}

bool CJsonImport::Run()
{
    if (!Expect(EToken::BeginObject, [] { return QStringLiteral("a history must be a JSON object"); }))
        return false;
    m_frames.emplace_back(EFrame::Top);
    while (!m_frames.empty()) {
        const EToken eToken = Next();
        if (eToken == EToken::Error)
            return false;
        const EFrame eKind = m_frames.back().eKind;
        bool bOk = true;
        if (eKind == EFrame::List) {
            if (eToken == EToken::EndArray)
                m_frames.pop_back();
            else if (eToken == EToken::BeginObject)
                bOk = BeginLink();
            else
                bOk = FailHere(QStringLiteral("a list of links may hold only link objects"));
        } else if (eToken == EToken::EndObject) {
            switch (eKind) {
            case EFrame::Top:
                if ((m_frames.back().nSeen & 3u) != 3u)
                    bOk = FailHere(QStringLiteral("the history needs \"rootCount\" and \"links\""));
                m_frames.pop_back();
                break;
            case EFrame::Link:
                bOk = EndLink();
                break;
            case EFrame::Text:
                bOk = EndText();
                break;
            case EFrame::List:
                break;
            }
        } else {
            // Inside an object the tokenizer gives a key or the end.
            switch (eKind) {
            case EFrame::Top:
                bOk = TopKey();
                break;
            case EFrame::Link:
                bOk = LinkKey();
                break;
            case EFrame::Text:
                bOk = TextKey();
                break;
            case EFrame::List:
                break;
            }
        }
        if (!bOk)
            return false;
    }
    if (Next() != EToken::End)
        return Fail(m_strError);
    if (m_nRootCount == 0 && m_nRecords != 0)
        return Fail(QStringLiteral("a root count of 0 stands for an empty history, but links follow"));
    return true;
}

int CJsonImport::TakeKey(std::span<const QByteArrayView> keys, const QByteArray& key, const QString& strIn,
                         const QString& strTwiceIn)
{
    const auto it = std::find(keys.begin(), keys.end(), QByteArrayView(key));
    if (it == keys.end()) {
        FailHere(QStringLiteral("unknown key %1 %2").arg(Quoted(key), strIn));
        return -1;
    }
    const auto nKey = static_cast<int>(it - keys.begin());
    SFrame& frame = m_frames.back();
    if ((frame.nSeen & (1u << nKey)) != 0) {
        FailHere(QStringLiteral("the key %1 appears twice%2").arg(Quoted(key), strTwiceIn));
        return -1;
    }
    frame.nSeen |= 1u << nKey;
    return nKey;
}

bool CJsonImport::TopKey()
{
    static constexpr QByteArrayView kKeys[] = {"rootCount", "links", "trailing"};
    const QByteArray key = m_tokens.Value();
    const int nKey = TakeKey(kKeys, key, QStringLiteral("in the history"), QString());
    if (nKey < 0)
        return false;
    switch (nKey) {
    case 0: {
        qint64 nValue = 0;
        if (!TakeNumber(key, 0, std::numeric_limits<std::uint32_t>::max(), nValue))
            return false;
        m_nRootCount = static_cast<std::uint32_t>(nValue);
        return true;
    }
    case 1:
        if (!Expect(EToken::BeginArray, [] { return QStringLiteral("\"links\" must be a list"); }))
            return false;
        m_frames.emplace_back(EFrame::List, -1);
        return true;
    default: {
        if (!Expect(EToken::String, [] { return QStringLiteral("\"trailing\" must be a base64 string"); }))
            return false;
        auto decoded =
            QByteArray::fromBase64Encoding(m_tokens.Value(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return FailHere(QStringLiteral("\"trailing\" is not valid base64"));
        m_trailing = std::move(*decoded);
        return true;
    }
    }
}

bool CJsonImport::BeginLink()
{
    if (m_nRecords >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return FailHere(QStringLiteral("a history holds at most 2147483647 links"));
    const auto nIndex = static_cast<std::int32_t>(m_nRecords++);
    SFrame& list = m_frames.back();
    SPendingLink& link = m_pending.emplace_back();
    link.numbers.nParent = list.nLink;
    link.numbers.nPrev = list.nLastChild;
    if (list.nLastChild >= 0) {
        // Its previous link has ended, so its record is written.
        PutIndex(list.nSink, list.nTail + static_cast<qsizetype>(Format::NextOffset), nIndex);
    } else if (list.nLink >= 0) {
        SFrame& parent = m_frames[m_frames.size() - 2];
        if (parent.bWritten)
            PutIndex(parent.nSink, parent.nTail + static_cast<qsizetype>(Format::FirstChildOffset), nIndex);
        else
            m_pending[m_pending.size() - 2].numbers.nFirstChild = nIndex;
    }
    list.nLastChild = nIndex;
    SFrame& frame = m_frames.emplace_back(EFrame::Link, nIndex);
    frame.nSink = m_nSink;
    return true;
}

void CJsonImport::WriteLink(std::size_t nFrame)
{
    SFrame& frame = m_frames[nFrame];
    const Format::SRecord record = m_pending.back().View();
    QByteArray& sink = m_sinks[frame.nSink];
    const qsizetype nAt = sink.size();
    sink.resize(nAt + static_cast<qsizetype>(Format::EncodedSize(record)));
    Format::EncodeRecord(sink.data() + nAt, record);
    frame.bWritten = true;
    frame.nTail = sink.size() - static_cast<qsizetype>(Format::TailSize);
    m_pending.pop_back();
}

bool CJsonImport::LinkKey()
{
    const QByteArray key = m_tokens.Value();
    const int nTaken = TakeKey(kLinkKeys, key, QStringLiteral("in a link"), QStringLiteral(" in a link"));
    if (nTaken < 0)
        return false;
    const auto nKey = static_cast<unsigned>(nTaken);
    const std::int32_t nLink = m_frames.back().nLink;

    if (const int nText = TextOfKey(nKey); nText >= 0) {
        const EToken eToken = Next();
        if (eToken == EToken::String) {
            const QByteArray& bytes = m_tokens.Value();
            if (static_cast<std::uint64_t>(bytes.size()) > Format::MaxTextSize)
                return FailHere(QStringLiteral("%1 is longer than a history can store").arg(Quoted(key)));
            m_pending.back().texts[nText] = {bytes,
                                             Format::ShortestForm(static_cast<std::uint64_t>(bytes.size()))};
            return true;
        }
        if (eToken == EToken::BeginObject) {
            SFrame& text = m_frames.emplace_back(EFrame::Text, nLink);
            text.nText = static_cast<std::int8_t>(nText);
            m_textBytes.clear();
            m_form.clear();
            return true;
        }
        if (eToken == EToken::Error)
            return false;
        return FailHere(
            QStringLiteral("%1 must be a string or an object with \"text\" or \"base64\"").arg(Quoted(key)));
    }
    if (nKey == KeyChildren) {
        if (!Expect(EToken::BeginArray, [] { return QStringLiteral("\"children\" must be a list"); }))
            return false;
        const std::size_t nFrame = m_frames.size() - 1;
        SFrame& frame = m_frames[nFrame];
        if ((frame.nSeen & kRequiredLinkKeys) == kRequiredLinkKeys) {
            WriteLink(nFrame);
        } else {
            frame.bAside = true;
            m_nSink = static_cast<std::uint32_t>(m_sinks.size());
            m_sinks.emplace_back();
        }
        m_frames.emplace_back(EFrame::List, nLink);
        return true;
    }

    constexpr qint64 kI32Min = std::numeric_limits<std::int32_t>::min();
    constexpr qint64 kI32Max = std::numeric_limits<std::int32_t>::max();
    constexpr qint64 kU32Max = std::numeric_limits<std::uint32_t>::max();
    const bool bUnsigned = nKey == KeyChildCount || nKey == KeyExpanded;
    qint64 nValue = 0;
    if (!TakeNumber(key, bUnsigned ? 0 : kI32Min, bUnsigned ? kU32Max : kI32Max, nValue))
        return false;
    Format::SRecordNumbers& numbers = m_pending.back().numbers;
    switch (nKey) {
    case KeyCreated:
        numbers.nCreated = static_cast<std::int32_t>(nValue);
        break;
    case KeyLastVisit:
        numbers.nLastVisit = static_cast<std::int32_t>(nValue);
        break;
    case KeyVisits:
        numbers.nVisits = static_cast<std::int32_t>(nValue);
        break;
    case KeyUserDescription:
        numbers.nUserDescription = static_cast<std::int32_t>(nValue);
        break;
    case KeyChildCount:
        numbers.nChildCount = static_cast<std::uint32_t>(nValue);
        break;
    default:
        numbers.nExpanded = static_cast<std::uint32_t>(nValue);
        break;
    }
    return true;
}

bool CJsonImport::EndLink()
{
    const std::size_t nFrame = m_frames.size() - 1;
    SFrame& frame = m_frames[nFrame];
    if ((frame.nSeen & kRequiredLinkKeys) != kRequiredLinkKeys) {
        for (unsigned nKey = 0; nKey < KeyChildren; ++nKey) {
            if ((frame.nSeen & (1u << nKey)) == 0)
                return FailHere(
                    QStringLiteral("link %1 has no %2").arg(frame.nLink).arg(Quoted(kLinkKeys[nKey])));
        }
    }
    if (!frame.bWritten)
        WriteLink(nFrame);
    if (frame.bAside) {
        // Its branch, written aside, follows its record; nothing in it is filled in later.
        QByteArray branch = std::move(m_sinks.back());
        m_sinks.pop_back();
        m_nSink = frame.nSink;
        m_sinks[frame.nSink].append(branch);
    }
    SFrame& list = m_frames[nFrame - 1];
    list.nSink = frame.nSink;
    list.nTail = frame.nTail;
    m_frames.pop_back();
    return true;
}

bool CJsonImport::TextKey()
{
    static constexpr QByteArrayView kKeys[] = {"text", "base64", "form"};
    const QByteArray key = m_tokens.Value();
    const int nKey = TakeKey(kKeys, key, QStringLiteral("in a text"), QStringLiteral(" in a text"));
    if (nKey < 0)
        return false;
    if ((m_frames.back().nSeen & 3u) == 3u)
        return FailHere(QStringLiteral("a text has either \"text\" or \"base64\", not both"));
    if (!Expect(EToken::String, [&key] { return QStringLiteral("%1 must be a string").arg(Quoted(key)); }))
        return false;
    switch (nKey) {
    case 0:
        m_textBytes = m_tokens.Value();
        return true;
    case 1: {
        auto decoded =
            QByteArray::fromBase64Encoding(m_tokens.Value(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return FailHere(QStringLiteral("\"base64\" is not valid base64"));
        m_textBytes = std::move(*decoded);
        return true;
    }
    default:
        m_form = m_tokens.Value();
        if (m_form != "short" && m_form != "medium" && m_form != "long")
            return FailHere(QStringLiteral("\"form\" must be \"short\", \"medium\" or \"long\""));
        return true;
    }
}

bool CJsonImport::EndText()
{
    SFrame& frame = m_frames.back();
    if ((frame.nSeen & 3u) == 0)
        return FailHere(QStringLiteral("a text needs \"text\" or \"base64\""));
    const auto nSize = static_cast<std::uint64_t>(m_textBytes.size());
    ETextForm eForm = Format::ShortestForm(nSize);
    if (m_form == "short")
        eForm = ETextForm::Short;
    else if (m_form == "medium")
        eForm = ETextForm::Medium;
    else if (m_form == "long")
        eForm = ETextForm::Long;
    if (nSize > Format::FormLimit(eForm)) {
        return FailHere(QStringLiteral("a text of %1 bytes does not fit the %2 form")
                            .arg(nSize)
                            .arg(QString::fromLatin1(FormName(eForm))));
    }
    // A text object belongs to the innermost link, whose record is not written yet.
    m_pending.back().texts[frame.nText] = {std::move(m_textBytes), eForm};
    m_textBytes.clear();
    m_frames.pop_back();
    return true;
}

QByteArray CJsonImport::TakeHistory()
{
    QByteArray bytes = std::move(m_sinks[0]);
    m_sinks.clear();
    if (m_nRootCount == 0) {
        // The empty form: the root count alone.
        bytes.resize(4);
        Format::PutU32(bytes.data(), 0);
    } else {
        const Format::SHeader header = {m_nRootCount, m_nRecords == 0 ? -1 : 0,
                                        static_cast<std::uint32_t>(m_nRecords)};
        Format::EncodeHeader(bytes.data(), header);
    }
    bytes.append(m_trailing);
    return bytes;
}

} // namespace

bool CHistoryJson::Export(QByteArrayView history, QIODevice& out)
{
    m_strError.clear();
    m_bOutputError = false;
    // The reader judges the whole file first: nothing is written for a file it refuses, and
    // what it accepts has every length and index in range for the walk below.
    CLinkTree tree;
    CHistoryReader reader;
    if (!reader.Read(history, tree)) {
        m_strError = reader.ErrorString();
        return false;
    }
    return Write(history, out);
}

bool CHistoryJson::ExportFile(const QString& strPath, QIODevice& out)
{
    m_strError.clear();
    m_bOutputError = false;
    QString strWhy;
    const int nFile = OpenRegularFile(strPath, strWhy);
    if (nFile < 0) {
        m_strError = QStringLiteral("cannot open it: %1").arg(strWhy);
        return false;
    }
    struct stat info = {};
    ::fstat(nFile, &info);
    const auto nSize = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
    std::unique_ptr<char[]> pBytes(new (std::nothrow) char[nSize > 0 ? nSize : 1]);
    std::size_t nRead = 0;
    while (pBytes != nullptr && nRead < nSize) {
        const ssize_t nGot = ::read(nFile, pBytes.get() + nRead, nSize - nRead);
        if (nGot < 0 && errno == EINTR)
            continue;
        if (nGot < 0) {
            m_strError = QStringLiteral("cannot open it: %1").arg(SystemErrorText(errno));
            ::close(nFile);
            return false;
        }
        if (nGot == 0)
            break;
        nRead += static_cast<std::size_t>(nGot);
    }
    ::close(nFile);
    if (pBytes == nullptr) {
        m_strError = QStringLiteral("cannot open it: there is not enough memory to read it");
        return false;
    }
    // Checked as Export checks, on these very bytes, which the links then keep; a history
    // without links keeps none, and its bytes are checked as a copy.
    const QByteArrayView history(pBytes.get(), static_cast<qsizetype>(nRead));
    if (nRead < Format::HeaderSize || Format::U32At(history.data()) == 0 ||
        Format::U32At(history.data() + 8) == 0)
        return Export(history, out);
    CLinkTree tree;
    CHistoryReader reader;
    if (!reader.Read(std::move(pBytes), nRead, tree)) {
        m_strError = reader.ErrorString();
        return false;
    }
    return Write(history, out);
}

bool CHistoryJson::Write(QByteArrayView history, QIODevice& out)
{
    CJsonWriter json(out);
    const char* p = history.data();
    const char* const pEnd = p + history.size();
    const std::uint32_t nRootCount = Format::U32At(p);
    p += 4;
    json.Raw("{");
    json.Key(1, "rootCount");
    json.Number(nRootCount);
    json.Raw(",");
    json.Key(1, "links");
    json.Raw("[");
    std::uint32_t nRecords = 0;
    if (nRootCount != 0) {
        nRecords = Format::U32At(p + 4); // after the first-root index, which the reader has checked
        p += 8;
    }

    // The links whose children are being written, innermost last. Pre-order means a record's
    // parent is one of them; those below it are complete.
    std::vector<std::int32_t> open;
    // What comes before each field at each level, the comma after the previous value included:
    // a link writes its keys by copying these.
    struct SLevelText
    {
        QByteArray open;                                         // a new line, the indent and "{"
        std::array<QByteArray, std::size(kLinkFields) + 1> keys; // then each key, children last
    };
    std::vector<SLevelText> levels;
    const auto levelText = [&levels](int nLevel) -> const SLevelText& {
        const auto nAt = static_cast<std::size_t>(std::min(nLevel, CJsonWriter::MaxIndentLevel));
        while (levels.size() <= nAt) {
            const auto nIndent = static_cast<int>(levels.size());
            SLevelText& text = levels.emplace_back();
            text.open = '\n' + QByteArray(2 * nIndent, ' ') + '{';
            const QByteArray keyIndent =
                '\n' + QByteArray(2 * std::min(nIndent + 1, CJsonWriter::MaxIndentLevel), ' ');
            for (std::size_t nField = 0; nField < text.keys.size(); ++nField) {
                const EKey nKey = nField < std::size(kLinkFields) ? kLinkFields[nField].nKey : KeyChildren;
                text.keys[nField] = (nField == 0 ? QByteArray() : QByteArray(",")) + keyIndent + '"' +
                                    kLinkKeys[nKey].toByteArray() + "\": ";
            }
        }
        return levels[nAt];
    };
    for (std::uint32_t i = 0; i < nRecords; ++i) {
        Format::SRecord record;
        Format::DecodeRecord(p, record);
        while (!open.empty() && open.back() != record.numbers.nParent) {
            open.pop_back();
            const int nLevel = 2 + 2 * static_cast<int>(open.size());
            json.NewLine(nLevel + 1);
            json.Raw("]");
            json.NewLine(nLevel);
            json.Raw("}");
        }
        const int nLevel = 2 + 2 * static_cast<int>(open.size());
        if (record.numbers.nPrev >= 0)
            json.Raw(",");
        const SLevelText& text = levelText(nLevel);
        json.Raw(text.open);
        for (std::size_t nField = 0; nField < std::size(kLinkFields); ++nField) {
            const SLinkField& field = kLinkFields[nField];
            json.Raw(text.keys[nField]);
            if (field.pNumber)
                json.Number(field.pNumber(record.numbers));
            else
                json.Text(record.texts[field.nText]);
        }
        json.Raw(text.keys.back());
        if (record.numbers.nFirstChild < 0) {
            json.Raw("[]");
            json.NewLine(nLevel);
            json.Raw("}");
        } else {
            json.Raw("[");
            open.push_back(static_cast<std::int32_t>(i));
        }
    }
    while (!open.empty()) {
        open.pop_back();
        const int nLevel = 2 + 2 * static_cast<int>(open.size());
        json.NewLine(nLevel + 1);
        json.Raw("]");
        json.NewLine(nLevel);
        json.Raw("}");
    }
    if (nRecords != 0)
        json.NewLine(1);
    json.Raw("]");
    if (p != pEnd) {
        json.Raw(",");
        json.Key(1, "trailing");
        json.Base64(QByteArrayView(p, pEnd - p));
    }
    json.Raw("\n}\n");
    m_bOutputError = !json.Finish(m_strError);
    return !m_bOutputError;
}

bool CHistoryJson::Import(QByteArrayView json, QByteArray& history)
{
    m_strError.clear();
    m_bOutputError = false;
    CJsonImport import(json);
    if (!import.Run()) {
        m_strError = import.m_strError;
        return false;
    }
    history = import.TakeHistory();
    return true;
}

bool CHistoryJson::Import(QIODevice& json, QByteArray& history)
{
    m_strError.clear();
    m_bOutputError = false;
    CJsonImport import(json, json.isSequential() ? 0 : json.size() - json.pos());
    if (!import.Run()) {
        m_strError = import.m_strError;
        return false;
    }
    history = import.TakeHistory();
    return true;
}

} // namespace Twinora::Tracelist
