#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class QIODevice;

namespace Twinora::Tracelist {

// A JSON reader (RFC 8259) that hands out one token at a time and builds no tree, so that the
// caller decides what to keep and nesting is limited by memory only: the history of one window
// that was never closed is a chain thousands of links deep, and a recursive reader would run
// out of stack on it.
//
// It checks the whole grammar: a key is always followed by its value, commas and closing
// brackets sit where they must, and nothing follows the top-level value. Strings come back as
// UTF-8 with their escapes resolved; a string that is not UTF-8, or an escaped lone surrogate,
// is an error.
class CJsonTokenizer final
{
public:
    static constexpr qsizetype ChunkSize = qsizetype{1} << 20;

    enum class EToken
    {
        BeginObject,
        EndObject,
        BeginArray,
        EndArray,
        Key, // inside an object; its value is the next token
        String,
        Number,
        True,
        False,
        Null,
        End, // after the top-level value, at the end of the text
        Error,
    };

    explicit CJsonTokenizer(QByteArrayView text);
    // Reads the text from in as the tokens need it, a megabyte or so at a time, so that a large
    // file is never held whole. A token longer than that is held whole, and no more.
    explicit CJsonTokenizer(QIODevice& in);

    EToken Next();
    // The text of the last Key or String (UTF-8, unescaped) or Number (as written).
    const QByteArray& Value() const { return m_value; }

    // Where the last token starts, "line L, column C", for the caller's own messages.
    QString Where() const;
    // After Error: where and what.
    QString ErrorString() const { return m_strError; }

private:
    enum class EState : std::uint8_t
    {
        ObjectKeyOrEnd,
        ObjectKey,
        ObjectValue,
        ObjectAfterValue,
        ArrayValueOrEnd,
        ArrayValue,
        ArrayAfterValue,
    };

    // Where a token starts, to parse it again once more of the text has been read.
    struct SSnapshot
    {
        qsizetype nAt;
        qsizetype nLine;
        qsizetype nLineStart;
        qsizetype nColumnBase;
        std::size_t nDepth;
        EState eTop;
        bool bStarted;
        bool bDone;
    };

    EToken NextInBuffer();
    SSnapshot Take() const;
    void Restore(const SSnapshot& snapshot);
    // Keeps the text from m_p on and reads more after it; false when nothing more comes.
    bool Refill();
    EToken ParseValue();
    EToken Scalar(EToken eToken);
    EToken Literal(QByteArrayView word, EToken eToken);
    bool ParseString();
    bool ParseEscape();
    EToken ParseNumber();
    void SkipSpace();
    EToken Fail(const QString& strFault);
    EToken FailAt(const char* p, const QString& strFault);
    QString Position(const char* p) const;

    const char* m_pBegin;
    const char* m_pEnd;
    const char* m_p;
    const char* m_pToken;
    const char* m_pLineStart;
    qsizetype m_nLine = 1;
    // Characters of the current line before m_pLineStart that are no longer held.
    qsizetype m_nColumnBase = 0;
    QIODevice* m_pIn = nullptr;
    QByteArray m_window;  // what is held of the input, when it is read as needed
    bool m_bAtEnd = true; // the whole rest of the text is in [m_p, m_pEnd)
    std::vector<EState> m_stack;
    bool m_bStarted = false;
    bool m_bDone = false;
    bool m_bFailed = false;
    QByteArray m_value;
    QString m_strError;
};

} // namespace Twinora::Tracelist
