#include "tracelist/core/history/CHistoryJson.h"

#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CChunkedWriter.h"
#include "tracelist/core/history/CHistoryReader.h"
#include "tracelist/core/history/CJsonTokenizer.h"
#include "tracelist/core/history/HistoryFormat.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace Twinora::Tracelist {

namespace Format = HistoryFormat;

namespace {

// The three length prefixes a text can be stored with.
enum class EForm : std::uint8_t
{
    Short,  // one byte
    Medium, // 0xFF and two bytes
    Long,   // 0xFF, 0xFFFF and four bytes
};

EForm ShortestForm(std::uint64_t nSize)
{
    if (nSize < Format::ShortLengthLimit)
        return EForm::Short;
    return nSize < Format::MediumLengthLimit ? EForm::Medium : EForm::Long;
}

// The longest text each form can announce; a two-byte 0xFFFF would announce the long form.
std::uint64_t FormLimit(EForm eForm)
{
    switch (eForm) {
    case EForm::Short:
        return Format::ShortLengthLimit - 1;
    case EForm::Medium:
        return 0xFFFE;
    case EForm::Long:
        return Format::MaxTextSize;
    }
    return 0;
}

QByteArrayView FormName(EForm eForm)
{
    switch (eForm) {
    case EForm::Short:
        return "short";
    case EForm::Medium:
        return "medium";
    case EForm::Long:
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

struct SRawText
{
    QByteArrayView bytes;
    EForm eForm;
};

// One record of a file the history reader has accepted, so every length is known to fit.
struct SRawRecord
{
    SRawText texts[Format::TextCount];
    std::int32_t nCreated;
    std::int32_t nLastVisit;
    std::int32_t nVisits;
    std::int32_t nUserDescription;
    std::int32_t nPrev;
    std::int32_t nNext;
    std::uint32_t nChildCount;
    std::int32_t nParent;
    std::int32_t nFirstChild;
    std::uint32_t nExpanded;
};

std::uint32_t TakeU32(const char*& p)
{
    const auto n = qFromLittleEndian<quint32>(p);
    p += 4;
    return n;
}

std::int32_t TakeI32(const char*& p)
{
    return static_cast<std::int32_t>(TakeU32(p));
}

SRawText TakeText(const char*& p)
{
    EForm eForm = EForm::Short;
    std::uint32_t nSize = static_cast<unsigned char>(*p++);
    if (nSize == 0xFF) {
        eForm = EForm::Medium;
        nSize = qFromLittleEndian<quint16>(p);
        p += 2;
        if (nSize == 0xFFFF) {
            eForm = EForm::Long;
            nSize = TakeU32(p);
        }
    }
    const SRawText text{QByteArrayView(p, static_cast<qsizetype>(nSize)), eForm};
    p += nSize;
    return text;
}

SRawRecord TakeRecord(const char*& p)
{
    SRawRecord record{};
    for (std::size_t i = 0; i < 3; ++i)
        record.texts[i] = TakeText(p);
    record.nCreated = TakeI32(p);
    record.nLastVisit = TakeI32(p);
    record.nVisits = TakeI32(p);
    for (std::size_t i = 3; i < 6; ++i)
        record.texts[i] = TakeText(p);
    record.nUserDescription = TakeI32(p);
    record.nPrev = TakeI32(p);
    record.nNext = TakeI32(p);
    record.nChildCount = TakeU32(p);
    record.nParent = TakeI32(p);
    record.nFirstChild = TakeI32(p);
    record.nExpanded = TakeU32(p);
    return record;
}

// The fields of a link in the order the JSON gives them: a text of the record, or a number.
struct SLinkField
{
    EKey nKey;
    std::size_t nText;
    qint64 (*pNumber)(const SRawRecord&);
};

constexpr SLinkField kLinkFields[] = {
    {KeyURL, 0, nullptr},
    {KeyTitle, 1, nullptr},
    {KeyDescription, 2, nullptr},
    {KeyCreated, 0, [](const SRawRecord& r) -> qint64 { return r.nCreated; }},
    {KeyLastVisit, 0, [](const SRawRecord& r) -> qint64 { return r.nLastVisit; }},
    {KeyVisits, 0, [](const SRawRecord& r) -> qint64 { return r.nVisits; }},
    {KeyExtra1, 3, nullptr},
    {KeyExtra2, 4, nullptr},
    {KeyExtra3, 5, nullptr},
    {KeyUserDescription, 0, [](const SRawRecord& r) -> qint64 { return r.nUserDescription; }},
    {KeyChildCount, 0, [](const SRawRecord& r) -> qint64 { return r.nChildCount; }},
    {KeyExpanded, 0, [](const SRawRecord& r) -> qint64 { return r.nExpanded; }},
};

// Streams the JSON text to the device a megabyte at a time.
class CJsonWriter final : public CChunkedWriter
{
public:
    // Indentation stops growing below this many levels, so that a chain of thousands of links
    // does not make the text grow with the square of its depth.
    static constexpr int MaxIndentLevel = 40;

    explicit CJsonWriter(QIODevice& out) : CChunkedWriter(out) {}

    void Raw(QByteArrayView bytes)
    {
        m_buffer.append(bytes);
        FlushIfFull();
    }
    void NewLine(int nLevel)
    {
        m_buffer.append('\n');
        m_buffer.append(2 * std::min(nLevel, MaxIndentLevel), ' ');
    }
    void Key(int nLevel, QByteArrayView key)
    {
        NewLine(nLevel);
        m_buffer.append('"').append(key).append("\": ");
    }
    void Number(qint64 nValue) { Raw(QByteArray::number(nValue)); }
    void String(QByteArrayView utf8);
    void Text(const SRawText& text);
    void Base64(QByteArrayView bytes)
    {
        m_buffer.append('"');
        Raw(bytes.toByteArray().toBase64());
        m_buffer.append('"');
    }
};

void CJsonWriter::String(QByteArrayView utf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    m_buffer.append('"');
    const char* p = utf8.data();
    const char* const pEnd = p + utf8.size();
    while (p != pEnd) {
        const char* pRun = p;
        while (p != pEnd && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20 && *p != '\xEF')
            ++p;
        m_buffer.append(pRun, p - pRun);
        if (p == pEnd)
            break;
        const auto c = static_cast<unsigned char>(*p++);
        if (c == 0xEF) {
            // U+FEFF as an escape: some readers take it, raw, for a byte-order mark and drop it.
            if (pEnd - p >= 2 && p[0] == '\xBB' && p[1] == '\xBF') {
                m_buffer.append("\\ufeff");
                p += 2;
            } else {
                m_buffer.append(static_cast<char>(c));
            }
            continue;
        }
        switch (c) {
        case '"':
            m_buffer.append("\\\"");
            break;
        case '\\':
            m_buffer.append("\\\\");
            break;
        case '\n':
            m_buffer.append("\\n");
            break;
        case '\r':
            m_buffer.append("\\r");
            break;
        case '\t':
            m_buffer.append("\\t");
            break;
        default:
            m_buffer.append("\\u00").append(kHex[c >> 4]).append(kHex[c & 0xF]);
            break;
        }
        FlushIfFull();
    }
    m_buffer.append('"');
    FlushIfFull();
}

void CJsonWriter::Text(const SRawText& text)
{
    const bool bUtf8 = IsStrictUtf8(text.bytes);
    const bool bShortest = text.eForm == ShortestForm(static_cast<std::uint64_t>(text.bytes.size()));
    if (bUtf8 && bShortest) {
        String(text.bytes);
        return;
    }
    m_buffer.append(bUtf8 ? "{\"text\": " : "{\"base64\": ");
    if (bUtf8)
        String(text.bytes);
    else
        Base64(text.bytes);
    if (!bShortest)
        m_buffer.append(", \"form\": \"").append(FormName(text.eForm)).append('"');
    m_buffer.append('}');
}

// ---- import ----------------------------------------------------------------------------------

struct SText
{
    QByteArray bytes;
    EForm eForm = EForm::Short;
};

struct SRecord
{
    SText texts[Format::TextCount];
    std::int32_t nCreated = 0;
    std::int32_t nLastVisit = 0;
    std::int32_t nVisits = 0;
    std::int32_t nUserDescription = 0;
    std::uint32_t nChildCount = 0;
    std::uint32_t nExpanded = 0;
    std::int32_t nPrev = -1;
    std::int32_t nNext = -1;
    std::int32_t nParent = -1;
    std::int32_t nFirstChild = -1;
};

class CJsonImport final
{
public:
    explicit CJsonImport(QByteArrayView json) : m_tokens(json) {}

    bool Run();
    QByteArray Serialize() const;

    QString m_strError;

private:
    using EToken = CJsonTokenizer::EToken;

    enum class EFrame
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
        std::int32_t nLink = -1;      // List: the parent (-1 for the roots); Link, Text: the link
        std::int32_t nLastChild = -1; // List: the last link begun in it
        unsigned nSeen = 0;           // keys seen so far
        int nText = -1;               // Text: which of the link's texts
        QByteArray textBytes;         // Text: what "text" or "base64" gave
        QByteArray form;              // Text: what "form" gave
    };

    bool TopKey();
    bool LinkKey();
    bool TextKey();
    bool EndLink();
    bool EndText();
    bool BeginLink();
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
    std::vector<SRecord> m_records;
    std::uint32_t m_nRootCount = 0;
    QByteArray m_trailing;
};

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
    if (m_nRootCount == 0 && !m_records.empty())
        return Fail(QStringLiteral("a root count of 0 stands for an empty history, but links follow"));
    return true;
}

bool CJsonImport::TopKey()
{
    static constexpr QByteArrayView kKeys[] = {"rootCount", "links", "trailing"};
    const QByteArray key = m_tokens.Value();
    const auto it = std::find(std::begin(kKeys), std::end(kKeys), QByteArrayView(key));
    if (it == std::end(kKeys))
        return FailHere(QStringLiteral("unknown key %1 in the history").arg(Quoted(key)));
    const unsigned nBit = 1u << (it - std::begin(kKeys));
    if ((m_frames.back().nSeen & nBit) != 0)
        return FailHere(QStringLiteral("the key %1 appears twice").arg(Quoted(key)));
    m_frames.back().nSeen |= nBit;
    switch (it - std::begin(kKeys)) {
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
    if (m_records.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return FailHere(QStringLiteral("a history holds at most 2147483647 links"));
    const auto nIndex = static_cast<std::int32_t>(m_records.size());
    SFrame& list = m_frames.back();
    SRecord& record = m_records.emplace_back();
    record.nParent = list.nLink;
    record.nPrev = list.nLastChild;
    if (list.nLastChild >= 0)
        m_records[static_cast<std::size_t>(list.nLastChild)].nNext = nIndex;
    else if (list.nLink >= 0)
        m_records[static_cast<std::size_t>(list.nLink)].nFirstChild = nIndex;
    list.nLastChild = nIndex;
    m_frames.emplace_back(EFrame::Link, nIndex);
    return true;
}

bool CJsonImport::LinkKey()
{
    const QByteArray key = m_tokens.Value();
    const auto it = std::find(kLinkKeys.begin(), kLinkKeys.end(), QByteArrayView(key));
    if (it == kLinkKeys.end())
        return FailHere(QStringLiteral("unknown key %1 in a link").arg(Quoted(key)));
    const auto nKey = static_cast<unsigned>(it - kLinkKeys.begin());
    SFrame& frame = m_frames.back();
    if ((frame.nSeen & (1u << nKey)) != 0)
        return FailHere(QStringLiteral("the key %1 appears twice in a link").arg(Quoted(key)));
    frame.nSeen |= 1u << nKey;
    const std::int32_t nLink = frame.nLink;
    SRecord& record = m_records[static_cast<std::size_t>(nLink)];

    if (const int nText = TextOfKey(nKey); nText >= 0) {
        const EToken eToken = Next();
        if (eToken == EToken::String) {
            const QByteArray& bytes = m_tokens.Value();
            if (static_cast<std::uint64_t>(bytes.size()) > Format::MaxTextSize)
                return FailHere(QStringLiteral("%1 is longer than a history can store").arg(Quoted(key)));
            record.texts[nText] = {bytes, ShortestForm(static_cast<std::uint64_t>(bytes.size()))};
            return true;
        }
        if (eToken == EToken::BeginObject) {
            SFrame text(EFrame::Text, nLink);
            text.nText = nText;
            m_frames.push_back(std::move(text));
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
    switch (nKey) {
    case KeyCreated:
        record.nCreated = static_cast<std::int32_t>(nValue);
        break;
    case KeyLastVisit:
        record.nLastVisit = static_cast<std::int32_t>(nValue);
        break;
    case KeyVisits:
        record.nVisits = static_cast<std::int32_t>(nValue);
        break;
    case KeyUserDescription:
        record.nUserDescription = static_cast<std::int32_t>(nValue);
        break;
    case KeyChildCount:
        record.nChildCount = static_cast<std::uint32_t>(nValue);
        break;
    default:
        record.nExpanded = static_cast<std::uint32_t>(nValue);
        break;
    }
    return true;
}

bool CJsonImport::EndLink()
{
    const SFrame& frame = m_frames.back();
    if ((frame.nSeen & kRequiredLinkKeys) != kRequiredLinkKeys) {
        for (unsigned nKey = 0; nKey < KeyChildren; ++nKey) {
            if ((frame.nSeen & (1u << nKey)) == 0)
                return FailHere(
                    QStringLiteral("link %1 has no %2").arg(frame.nLink).arg(Quoted(kLinkKeys[nKey])));
        }
    }
    m_frames.pop_back();
    return true;
}

bool CJsonImport::TextKey()
{
    static constexpr QByteArrayView kKeys[] = {"text", "base64", "form"};
    const QByteArray key = m_tokens.Value();
    const auto it = std::find(std::begin(kKeys), std::end(kKeys), QByteArrayView(key));
    if (it == std::end(kKeys))
        return FailHere(QStringLiteral("unknown key %1 in a text").arg(Quoted(key)));
    const unsigned nBit = 1u << (it - std::begin(kKeys));
    SFrame& frame = m_frames.back();
    if ((frame.nSeen & nBit) != 0)
        return FailHere(QStringLiteral("the key %1 appears twice in a text").arg(Quoted(key)));
    if (((frame.nSeen | nBit) & 3u) == 3u)
        return FailHere(QStringLiteral("a text has either \"text\" or \"base64\", not both"));
    frame.nSeen |= nBit;
    if (!Expect(EToken::String, [&key] { return QStringLiteral("%1 must be a string").arg(Quoted(key)); }))
        return false;
    SFrame& current = m_frames.back();
    switch (it - std::begin(kKeys)) {
    case 0:
        current.textBytes = m_tokens.Value();
        return true;
    case 1: {
        auto decoded =
            QByteArray::fromBase64Encoding(m_tokens.Value(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return FailHere(QStringLiteral("\"base64\" is not valid base64"));
        current.textBytes = std::move(*decoded);
        return true;
    }
    default:
        current.form = m_tokens.Value();
        if (current.form != "short" && current.form != "medium" && current.form != "long")
            return FailHere(QStringLiteral("\"form\" must be \"short\", \"medium\" or \"long\""));
        return true;
    }
}

bool CJsonImport::EndText()
{
    SFrame& frame = m_frames.back();
    if ((frame.nSeen & 3u) == 0)
        return FailHere(QStringLiteral("a text needs \"text\" or \"base64\""));
    const auto nSize = static_cast<std::uint64_t>(frame.textBytes.size());
    EForm eForm = ShortestForm(nSize);
    if (frame.form == "short")
        eForm = EForm::Short;
    else if (frame.form == "medium")
        eForm = EForm::Medium;
    else if (frame.form == "long")
        eForm = EForm::Long;
    if (nSize > FormLimit(eForm)) {
        return FailHere(QStringLiteral("a text of %1 bytes does not fit the %2 form")
                            .arg(nSize)
                            .arg(QString::fromLatin1(FormName(eForm))));
    }
    m_records[static_cast<std::size_t>(frame.nLink)].texts[frame.nText] = {std::move(frame.textBytes), eForm};
    m_frames.pop_back();
    return true;
}

QByteArray CJsonImport::Serialize() const
{
    std::size_t nSize = Format::HeaderSize + static_cast<std::size_t>(m_trailing.size());
    for (const SRecord& record : m_records) {
        nSize += Format::FixedFieldsSize;
        for (const SText& text : record.texts)
            nSize += Format::MaxPrefixSize + static_cast<std::size_t>(text.bytes.size());
    }
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(nSize));
    auto putU32 = [&bytes](std::uint32_t nValue) {
        char raw[4];
        qToLittleEndian<quint32>(nValue, raw);
        bytes.append(raw, 4);
    };
    auto putI32 = [&putU32](std::int32_t nValue) { putU32(static_cast<std::uint32_t>(nValue)); };
    auto putText = [&bytes, &putU32](const SText& text) {
        const auto nLength = static_cast<std::uint32_t>(text.bytes.size());
        if (text.eForm == EForm::Short) {
            bytes.append(static_cast<char>(nLength));
        } else {
            bytes.append('\xFF');
            const quint16 nWord =
                text.eForm == EForm::Medium ? static_cast<quint16>(nLength) : quint16{0xFFFF};
            char raw[2];
            qToLittleEndian<quint16>(nWord, raw);
            bytes.append(raw, 2);
            if (text.eForm == EForm::Long)
                putU32(nLength);
        }
        bytes.append(text.bytes);
    };

    putU32(m_nRootCount);
    if (m_nRootCount != 0) {
        putI32(m_records.empty() ? -1 : 0);
        putU32(static_cast<std::uint32_t>(m_records.size()));
        for (const SRecord& record : m_records) {
            putText(record.texts[0]);
            putText(record.texts[1]);
            putText(record.texts[2]);
            putI32(record.nCreated);
            putI32(record.nLastVisit);
            putI32(record.nVisits);
            putText(record.texts[3]);
            putText(record.texts[4]);
            putText(record.texts[5]);
            putI32(record.nUserDescription);
            putI32(record.nPrev);
            putI32(record.nNext);
            putU32(record.nChildCount);
            putI32(record.nParent);
            putI32(record.nFirstChild);
            putU32(record.nExpanded);
        }
    }
    bytes.append(m_trailing);
    return bytes;
}

} // namespace

bool CHistoryJson::Export(QByteArrayView history, QIODevice& out)
{
    m_strError.clear();
    m_bOutputError = false;
    {
        // The reader judges the whole file first: nothing is written for a file it refuses, and
        // what it accepts has every length and index in range for the walk below.
        CLinkTree tree;
        CHistoryReader reader;
        if (!reader.Read(history, tree)) {
            m_strError = reader.ErrorString();
            return false;
        }
    }

    CJsonWriter json(out);
    const char* p = history.data();
    const char* const pEnd = p + history.size();
    const std::uint32_t nRootCount = TakeU32(p);
    json.Raw("{");
    json.Key(1, "rootCount");
    json.Number(nRootCount);
    json.Raw(",");
    json.Key(1, "links");
    json.Raw("[");
    std::uint32_t nRecords = 0;
    if (nRootCount != 0) {
        p += 4; // the first-root index, which the reader has checked
        nRecords = TakeU32(p);
    }

    // The links whose children are being written, innermost last. Pre-order means a record's
    // parent is one of them; those below it are complete.
    std::vector<std::int32_t> open;
    for (std::uint32_t i = 0; i < nRecords; ++i) {
        const SRawRecord record = TakeRecord(p);
        while (!open.empty() && open.back() != record.nParent) {
            open.pop_back();
            const int nLevel = 2 + 2 * static_cast<int>(open.size());
            json.NewLine(nLevel + 1);
            json.Raw("]");
            json.NewLine(nLevel);
            json.Raw("}");
        }
        const int nLevel = 2 + 2 * static_cast<int>(open.size());
        if (record.nPrev >= 0)
            json.Raw(",");
        json.NewLine(nLevel);
        json.Raw("{");
        for (const SLinkField& field : kLinkFields) {
            json.Key(nLevel + 1, kLinkKeys[field.nKey]);
            if (field.pNumber)
                json.Number(field.pNumber(record));
            else
                json.Text(record.texts[field.nText]);
            json.Raw(",");
        }
        json.Key(nLevel + 1, kLinkKeys[KeyChildren]);
        if (record.nFirstChild < 0) {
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
    QByteArray bytes = import.Serialize();
    // Made to be read back; a file the reader would refuse is never handed out.
    CLinkTree tree;
    CHistoryReader reader;
    if (!reader.Read(QByteArrayView(bytes), tree)) {
        m_strError = QStringLiteral("the JSON describes no readable history: %1").arg(reader.ErrorString());
        return false;
    }
    history = std::move(bytes);
    return true;
}

} // namespace Twinora::Tracelist
