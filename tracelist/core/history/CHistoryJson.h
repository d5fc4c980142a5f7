#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

namespace Twinora::Tracelist {

// A history file as JSON and back, exactly: importing what Export wrote gives back the very
// bytes it was made from, for every file the history reader accepts.
//
//   {
//     "rootCount": 2,
//     "links": [
//       {
//         "url": "http://example.org/",
//         "title": "Example",
//         "description": "Example",
//         "created": 1700000000,
//         "lastVisit": 1700000300,
//         "visits": 1,
//         "extra1": "",
//         "extra2": "",
//         "extra3": "",
//         "userDescription": 0,
//         "childCount": 1,
//         "expanded": 0,
//         "children": [ { ...the same fields... } ]
//       }
//     ]
//   }
//
// Links appear in file order, each with every field of its record and its children nested; the
// previous, next, parent and first-child indices of the file follow from that nesting. Times
// are the file's signed 32-bit seconds since 1970 (UTC); visits and the user-description flag
// signed, child count, expanded flag and root count unsigned 32-bit numbers, as stored.
//
// A text is a JSON string when its bytes are UTF-8. Bytes that are not (an old history in a
// legacy code page, say) are kept as {"base64": "..."}; and a text stored with a longer length
// prefix than it needs gets "form": "medium" or "long" beside "text" or "base64", so that it is
// stored that way again. Bytes after the last record, which readers ignore, are kept as
// "trailing" (base64). Import accepts every text as a plain string or such an object, and
// refuses unknown or repeated keys, missing fields and numbers out of range.
class CHistoryJson final
{
public:
    CHistoryJson() = default;

    // Writes the history file's JSON to out. A file the history reader refuses writes nothing.
    bool Export(QByteArrayView history, QIODevice& out);
    // The same for a history file (a regular file that fits in memory), read once, into the
    // buffer the check keeps.
    bool ExportFile(const QString& strPath, QIODevice& out);
    // The history file the JSON describes, in history; nothing on failure.
    bool Import(QByteArrayView json, QByteArray& history);
    // The same from a device, read as the parsing goes: what is held is the history being made
    // and the links still open, never the whole JSON.
    bool Import(QIODevice& json, QByteArray& history);

    // Why the last call failed; empty after a success.
    QString ErrorString() const { return m_strError; }
    // Whether Export failed writing rather than reading.
    bool IsOutputError() const { return m_bOutputError; }

private:
    // The JSON of a history the reader has accepted.
    bool Write(QByteArrayView history, QIODevice& out);

    QString m_strError;
    bool m_bOutputError = false;
};

} // namespace Twinora::Tracelist
