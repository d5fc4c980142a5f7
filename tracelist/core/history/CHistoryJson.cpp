#include "tracelist/core/history/CHistoryJson.h"

#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CChunkedWriter.h"
#include "tracelist/core/history/CHistoryReader.h"
#include "tracelist/core/history/CJsonTokenizer.h"
#include "tracelist/core/history/HistoryFormat.h"

#include <QIODevice>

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
    void Text(const Format::SText& text);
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

void CJsonWriter::Text(const Format::SText& text)
{
    // Qt's check is RFC 3629's (no overlong forms, no surrogates, nothing past U+10FFFF): such
    // bytes survive any JSON reader unchanged.
    const bool bUtf8 = text.bytes.isValidUtf8();
    const bool bShortest = text.eForm == Format::ShortestForm(static_cast<std::uint64_t>(text.bytes.size()));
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

struct SOwnedText
{
    QByteArray bytes;
    ETextForm eForm = ETextForm::Short;
};

struct SImportedRecord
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
    std::vector<SImportedRecord> m_records;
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
    if (m_records.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return FailHere(QStringLiteral("a history holds at most 2147483647 links"));
    const auto nIndex = static_cast<std::int32_t>(m_records.size());
    SFrame& list = m_frames.back();
    SImportedRecord& record = m_records.emplace_back();
    record.numbers.nParent = list.nLink;
    record.numbers.nPrev = list.nLastChild;
    if (list.nLastChild >= 0)
        m_records[static_cast<std::size_t>(list.nLastChild)].numbers.nNext = nIndex;
    else if (list.nLink >= 0)
        m_records[static_cast<std::size_t>(list.nLink)].numbers.nFirstChild = nIndex;
    list.nLastChild = nIndex;
    m_frames.emplace_back(EFrame::Link, nIndex);
    return true;
}

bool CJsonImport::LinkKey()
{
    const QByteArray key = m_tokens.Value();
    const int nTaken = TakeKey(kLinkKeys, key, QStringLiteral("in a link"), QStringLiteral(" in a link"));
    if (nTaken < 0)
        return false;
    const auto nKey = static_cast<unsigned>(nTaken);
    SFrame& frame = m_frames.back();
    const std::int32_t nLink = frame.nLink;
    SImportedRecord& record = m_records[static_cast<std::size_t>(nLink)];

    if (const int nText = TextOfKey(nKey); nText >= 0) {
        const EToken eToken = Next();
        if (eToken == EToken::String) {
            const QByteArray& bytes = m_tokens.Value();
            if (static_cast<std::uint64_t>(bytes.size()) > Format::MaxTextSize)
                return FailHere(QStringLiteral("%1 is longer than a history can store").arg(Quoted(key)));
            record.texts[nText] = {bytes, Format::ShortestForm(static_cast<std::uint64_t>(bytes.size()))};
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
        record.numbers.nCreated = static_cast<std::int32_t>(nValue);
        break;
    case KeyLastVisit:
        record.numbers.nLastVisit = static_cast<std::int32_t>(nValue);
        break;
    case KeyVisits:
        record.numbers.nVisits = static_cast<std::int32_t>(nValue);
        break;
    case KeyUserDescription:
        record.numbers.nUserDescription = static_cast<std::int32_t>(nValue);
        break;
    case KeyChildCount:
        record.numbers.nChildCount = static_cast<std::uint32_t>(nValue);
        break;
    default:
        record.numbers.nExpanded = static_cast<std::uint32_t>(nValue);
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
    const int nKey = TakeKey(kKeys, key, QStringLiteral("in a text"), QStringLiteral(" in a text"));
    if (nKey < 0)
        return false;
    if ((m_frames.back().nSeen & 3u) == 3u)
        return FailHere(QStringLiteral("a text has either \"text\" or \"base64\", not both"));
    if (!Expect(EToken::String, [&key] { return QStringLiteral("%1 must be a string").arg(Quoted(key)); }))
        return false;
    SFrame& current = m_frames.back();
    switch (nKey) {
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
    ETextForm eForm = Format::ShortestForm(nSize);
    if (frame.form == "short")
        eForm = ETextForm::Short;
    else if (frame.form == "medium")
        eForm = ETextForm::Medium;
    else if (frame.form == "long")
        eForm = ETextForm::Long;
    if (nSize > Format::FormLimit(eForm)) {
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
    Format::SHeader header;
    if (m_nRootCount != 0)
        header = {m_nRootCount, m_records.empty() ? -1 : 0, static_cast<std::uint32_t>(m_records.size())};
    std::size_t nSize = Format::HeaderSizeOf(header) + static_cast<std::size_t>(m_trailing.size());
    if (m_nRootCount != 0) {
        for (const SImportedRecord& record : m_records)
            nSize += Format::EncodedSize(record.View());
    }
    QByteArray bytes(static_cast<qsizetype>(nSize), Qt::Uninitialized);
    char* p = Format::EncodeHeader(bytes.data(), header);
    if (m_nRootCount != 0) {
        for (const SImportedRecord& record : m_records)
            p = Format::EncodeRecord(p, record.View());
    }
    if (!m_trailing.isEmpty())
        std::memcpy(p, m_trailing.constData(), static_cast<std::size_t>(m_trailing.size()));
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
        json.NewLine(nLevel);
        json.Raw("{");
        for (const SLinkField& field : kLinkFields) {
            json.Key(nLevel + 1, kLinkKeys[field.nKey]);
            if (field.pNumber)
                json.Number(field.pNumber(record.numbers));
            else
                json.Text(record.texts[field.nText]);
            json.Raw(",");
        }
        json.Key(nLevel + 1, kLinkKeys[KeyChildren]);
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
