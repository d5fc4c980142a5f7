#pragma once

#include <QByteArrayView>
#include <QtEndian>

#include <cstddef>
#include <cstdint>

// The layout of a history file, shared by its reader and writer. Little-endian throughout.
//
//   empty history:  root count 0 (4 bytes), nothing else
//   otherwise:      root count, first-root index (always 0), record count N, N link records in
//                   pre-order; bytes after the last record are ignored
//   link record:    URL, title, description (texts), created, last visit (times), visits,
//                   spare texts 1 to 3, user-description flag, previous, next, child count,
//                   parent, first child, expanded (4 bytes each; indices -1 for none)
//   text:           length below 255: 1 byte; up to 65533: 0xFF + 2 bytes; longer: 0xFF,
//                   0xFFFF + 4 bytes; then that many bytes of UTF-8, no terminator
namespace Twinora::Tracelist::HistoryFormat {

constexpr std::size_t HeaderSize = 12;
constexpr std::size_t TextCount = 6;
constexpr std::size_t FixedFieldsSize = 2 * 4 + 4 + 4 + 6 * 4; // times, visits, flag, six fields
// Six empty texts and the fixed fields: what a record needs at the least.
constexpr std::size_t MinRecordSize = TextCount + FixedFieldsSize;
// The longest length prefix of a text.
constexpr std::size_t MaxPrefixSize = 7;

constexpr std::uint64_t MaxTextSize = 0xFFFFFFFFu;
constexpr std::uint32_t ShortLengthLimit = 0xFF;    // below: one length byte
constexpr std::uint32_t MediumLengthLimit = 0xFFFE; // below: 0xFF + 2 bytes, else the long form

// Offsets of the fields that follow the third spare text, from the previous-link index on.
constexpr std::size_t PrevOffset = 0;
constexpr std::size_t NextOffset = 4;
constexpr std::size_t ChildCountOffset = 8;
constexpr std::size_t ParentOffset = 12;
constexpr std::size_t FirstChildOffset = 16;
constexpr std::size_t ExpandedOffset = 20;

// The length of a text at p, moving p past the prefix. Only for records already checked.
inline std::uint32_t TakeLength(const char*& p)
{
    std::uint32_t nSize = static_cast<unsigned char>(*p++);
    if (nSize == 0xFF) {
        nSize = qFromLittleEndian<quint16>(p);
        p += 2;
        if (nSize == 0xFFFF) {
            nSize = qFromLittleEndian<quint32>(p);
            p += 4;
        }
    }
    return nSize;
}

// Text nText (0 to 5) of the checked record at pRecord.
inline QByteArrayView RecordText(const char* pRecord, int nText)
{
    for (int i = 0;; ++i) {
        if (i == 3)
            pRecord += 12; // the times and the visit count
        const std::uint32_t nSize = TakeLength(pRecord);
        if (i == nText)
            return QByteArrayView(pRecord, static_cast<qsizetype>(nSize));
        pRecord += nSize;
    }
}

// All six texts of the checked record at pRecord.
inline void RecordTexts(const char* pRecord, QByteArrayView (&texts)[TextCount])
{
    for (std::size_t i = 0; i < TextCount; ++i) {
        if (i == 3)
            pRecord += 12;
        const std::uint32_t nSize = TakeLength(pRecord);
        texts[i] = QByteArrayView(pRecord, static_cast<qsizetype>(nSize));
        pRecord += nSize;
    }
}

} // namespace Twinora::Tracelist::HistoryFormat
