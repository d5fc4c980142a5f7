#pragma once

#include <QByteArrayView>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstring>

// The layout of a history file and the one encoding and decoding of its header and records,
// shared by the reader, the writer, the JSON form and the links that read their texts from the
// file's bytes. Little-endian throughout.
//
//   empty history:  root count 0 (4 bytes), nothing else
//   otherwise:      root count, first-root index (always 0), record count N, N link records in
//                   pre-order; bytes after the last record are ignored
//   link record:    URL, title, description (texts), created, last visit (times), visits,
//                   spare texts 1 to 3, user-description flag, previous, next, child count,
//                   parent, first child, expanded (4 bytes each; indices -1 for none)
//   text:           length below 255: 1 byte; up to 65533: 0xFF + 2 bytes; longer: 0xFF,
//                   0xFFFF + 4 bytes; then that many bytes of UTF-8, no terminator
//
// Decoding here trusts its input: only the reader's checks (or our own encoding) make a record
// safe to decode. The reader does its checking on the same primitives.
namespace Twinora::Tracelist::HistoryFormat {

constexpr std::size_t HeaderSize = 12;
constexpr std::size_t TextCount = 6;
// The texts before the times; the other three follow the visit count.
constexpr std::size_t LeadingTextCount = 3;
constexpr std::size_t TimesSize = 3 * 4; // created, last visit, visits
constexpr std::size_t TailSize = 7 * 4;  // flag, the four indices, child count, expanded
constexpr std::size_t FixedFieldsSize = TimesSize + TailSize;
// Six empty texts and the fixed fields: what a record needs at the least.
constexpr std::size_t MinRecordSize = TextCount + FixedFieldsSize;
// The longest length prefix of a text.
constexpr std::size_t MaxPrefixSize = 7;

constexpr std::uint64_t MaxTextSize = 0xFFFFFFFFu;
constexpr std::uint32_t ShortLengthLimit = 0xFF;    // below: one length byte
constexpr std::uint32_t MediumLengthLimit = 0xFFFE; // below: 0xFF + 2 bytes, else the long form

// Offsets of the fields of a record's tail (what follows the third spare text).
constexpr std::size_t UserDescriptionOffset = 0;
constexpr std::size_t PrevOffset = 4;
constexpr std::size_t NextOffset = 8;
constexpr std::size_t ChildCountOffset = 12;
constexpr std::size_t ParentOffset = 16;
constexpr std::size_t FirstChildOffset = 20;
constexpr std::size_t ExpandedOffset = 24;

// The three length prefixes a text can be stored with. Writers choose the shortest; files from
// elsewhere may use a longer one, which the JSON form keeps.
enum class ETextForm : std::uint8_t
{
    Short,  // one byte
    Medium, // 0xFF and two bytes
    Long,   // 0xFF, 0xFFFF and four bytes
};

constexpr ETextForm ShortestForm(std::uint64_t nSize)
{
    if (nSize < ShortLengthLimit)
        return ETextForm::Short;
    return nSize < MediumLengthLimit ? ETextForm::Medium : ETextForm::Long;
}

// The longest text each form can announce; a two-byte 0xFFFF would announce the long form.
constexpr std::uint64_t FormLimit(ETextForm eForm)
{
    switch (eForm) {
    case ETextForm::Short:
        return ShortLengthLimit - 1;
    case ETextForm::Medium:
        return MediumLengthLimit;
    case ETextForm::Long:
        return MaxTextSize;
    }
    return 0;
}

constexpr std::size_t PrefixSize(ETextForm eForm)
{
    switch (eForm) {
    case ETextForm::Short:
        return 1;
    case ETextForm::Medium:
        return 3;
    case ETextForm::Long:
        return 7;
    }
    return 0;
}

struct SText
{
    QByteArrayView bytes;
    ETextForm eForm = ETextForm::Short;
};

struct SHeader
{
    std::uint32_t nRootCount = 0;
    std::int32_t nFirstRoot = -1;
    std::uint32_t nRecords = 0;
};

// The fixed fields of a record as stored; indices are -1 for none.
struct SRecordNumbers
{
    std::int32_t nCreated = 0;
    std::int32_t nLastVisit = 0;
    std::int32_t nVisits = 0;
    std::int32_t nUserDescription = 0;
    std::int32_t nPrev = -1;
    std::int32_t nNext = -1;
    std::uint32_t nChildCount = 0;
    std::int32_t nParent = -1;
    std::int32_t nFirstChild = -1;
    std::uint32_t nExpanded = 0;
};

// A record whose texts point at bytes kept elsewhere.
struct SRecord
{
    SText texts[TextCount];
    SRecordNumbers numbers;
};

// ---- primitives ----

inline std::uint32_t U32At(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

inline std::int32_t I32At(const char* p)
{
    return static_cast<std::int32_t>(U32At(p));
}

inline char* PutU32(char* p, std::uint32_t nValue)
{
    qToLittleEndian<quint32>(nValue, p);
    return p + 4;
}

inline char* PutI32(char* p, std::int32_t nValue)
{
    return PutU32(p, static_cast<std::uint32_t>(nValue));
}

// ---- decoding ----

// The length of the text at p, moving p past the prefix.
inline std::uint32_t TakeLength(const char*& p, ETextForm* pForm = nullptr)
{
    std::uint32_t nSize = static_cast<unsigned char>(*p++);
    ETextForm eForm = ETextForm::Short;
    if (nSize == 0xFF) {
        eForm = ETextForm::Medium;
        nSize = qFromLittleEndian<quint16>(p);
        p += 2;
        if (nSize == 0xFFFF) {
            eForm = ETextForm::Long;
            nSize = U32At(p);
            p += 4;
        }
    }
    if (pForm != nullptr)
        *pForm = eForm;
    return nSize;
}

// As TakeLength, for bytes not yet checked: false, with p unchanged, when the prefix runs past
// pEnd.
inline bool TakeLength(const char*& p, const char* pEnd, std::uint32_t& nSize)
{
    const auto nLeft = static_cast<std::size_t>(pEnd - p);
    if (nLeft < 1)
        return false;
    if (static_cast<unsigned char>(*p) != 0xFF) {
        nSize = static_cast<unsigned char>(*p++);
        return true;
    }
    if (nLeft < 3)
        return false;
    if (qFromLittleEndian<quint16>(p + 1) != 0xFFFF) {
        nSize = qFromLittleEndian<quint16>(p + 1);
        p += 3;
        return true;
    }
    if (nLeft < 7)
        return false;
    nSize = U32At(p + 3);
    p += 7;
    return true;
}

inline SText TakeText(const char*& p)
{
    SText text;
    const std::uint32_t nSize = TakeLength(p, &text.eForm);
    text.bytes = QByteArrayView(p, static_cast<qsizetype>(nSize));
    p += nSize;
    return text;
}

// Steps over a text.
inline void SkipText(const char*& p)
{
    p += TakeLength(p);
}

inline void DecodeTimes(const char* p, SRecordNumbers& numbers)
{
    numbers.nCreated = I32At(p);
    numbers.nLastVisit = I32At(p + 4);
    numbers.nVisits = I32At(p + 8);
}

inline void DecodeTail(const char* p, SRecordNumbers& numbers)
{
    numbers.nUserDescription = I32At(p + UserDescriptionOffset);
    numbers.nPrev = I32At(p + PrevOffset);
    numbers.nNext = I32At(p + NextOffset);
    numbers.nChildCount = U32At(p + ChildCountOffset);
    numbers.nParent = I32At(p + ParentOffset);
    numbers.nFirstChild = I32At(p + FirstChildOffset);
    numbers.nExpanded = U32At(p + ExpandedOffset);
}

// The record at p, moving p past it.
inline void DecodeRecord(const char*& p, SRecord& record)
{
    for (std::size_t i = 0; i < LeadingTextCount; ++i)
        record.texts[i] = TakeText(p);
    DecodeTimes(p, record.numbers);
    p += TimesSize;
    for (std::size_t i = LeadingTextCount; i < TextCount; ++i)
        record.texts[i] = TakeText(p);
    DecodeTail(p, record.numbers);
    p += TailSize;
}

// Where the tail of the record at p starts.
inline const char* RecordTail(const char* p)
{
    for (std::size_t i = 0; i < LeadingTextCount; ++i)
        SkipText(p);
    p += TimesSize;
    for (std::size_t i = LeadingTextCount; i < TextCount; ++i)
        SkipText(p);
    return p;
}

// Text nText (0 to 5) of the record at pRecord.
inline QByteArrayView RecordText(const char* pRecord, int nText)
{
    for (int i = 0;; ++i) {
        if (i == static_cast<int>(LeadingTextCount))
            pRecord += TimesSize;
        const std::uint32_t nSize = TakeLength(pRecord);
        if (i == nText)
            return QByteArrayView(pRecord, static_cast<qsizetype>(nSize));
        pRecord += nSize;
    }
}

// All six texts of the record at pRecord.
inline void RecordTexts(const char* pRecord, QByteArrayView (&texts)[TextCount])
{
    for (std::size_t i = 0; i < TextCount; ++i) {
        if (i == LeadingTextCount)
            pRecord += TimesSize;
        const std::uint32_t nSize = TakeLength(pRecord);
        texts[i] = QByteArrayView(pRecord, static_cast<qsizetype>(nSize));
        pRecord += nSize;
    }
}

// ---- encoding ----

// 4 bytes for the empty form (a root count of 0), HeaderSize otherwise.
inline std::size_t HeaderSizeOf(const SHeader& header)
{
    return header.nRootCount == 0 ? 4 : HeaderSize;
}

inline char* EncodeHeader(char* p, const SHeader& header)
{
    p = PutU32(p, header.nRootCount);
    if (header.nRootCount == 0)
        return p;
    p = PutI32(p, header.nFirstRoot);
    return PutU32(p, header.nRecords);
}

// Room for a text's prefix and bytes; the form must be able to announce the length.
inline std::size_t EncodedSize(const SText& text)
{
    return PrefixSize(text.eForm) + static_cast<std::size_t>(text.bytes.size());
}

inline std::size_t EncodedSize(const SRecord& record)
{
    std::size_t nSize = FixedFieldsSize;
    for (const SText& text : record.texts)
        nSize += EncodedSize(text);
    return nSize;
}

inline char* EncodePrefix(char* p, std::uint32_t nSize, ETextForm eForm)
{
    if (eForm == ETextForm::Short) {
        *p++ = static_cast<char>(nSize);
        return p;
    }
    *p++ = static_cast<char>(0xFF);
    if (eForm == ETextForm::Medium) {
        qToLittleEndian<quint16>(static_cast<quint16>(nSize), p);
        return p + 2;
    }
    qToLittleEndian<quint16>(0xFFFF, p);
    return PutU32(p + 2, nSize);
}

inline char* EncodeText(char* p, const SText& text)
{
    const auto nSize = static_cast<std::uint32_t>(text.bytes.size());
    p = EncodePrefix(p, nSize, text.eForm);
    if (nSize != 0) // an empty text has no bytes to point at
        std::memcpy(p, text.bytes.data(), nSize);
    return p + nSize;
}

inline char* EncodeTimes(char* p, const SRecordNumbers& numbers)
{
    p = PutI32(p, numbers.nCreated);
    p = PutI32(p, numbers.nLastVisit);
    return PutI32(p, numbers.nVisits);
}

inline char* EncodeTail(char* p, const SRecordNumbers& numbers)
{
    p = PutI32(p, numbers.nUserDescription);
    p = PutI32(p, numbers.nPrev);
    p = PutI32(p, numbers.nNext);
    p = PutU32(p, numbers.nChildCount);
    p = PutI32(p, numbers.nParent);
    p = PutI32(p, numbers.nFirstChild);
    return PutU32(p, numbers.nExpanded);
}

// Writes the record at p, which must have EncodedSize(record) bytes of room; returns its end.
inline char* EncodeRecord(char* p, const SRecord& record)
{
    for (std::size_t i = 0; i < LeadingTextCount; ++i)
        p = EncodeText(p, record.texts[i]);
    p = EncodeTimes(p, record.numbers);
    for (std::size_t i = LeadingTextCount; i < TextCount; ++i)
        p = EncodeText(p, record.texts[i]);
    return EncodeTail(p, record.numbers);
}

} // namespace Twinora::Tracelist::HistoryFormat
