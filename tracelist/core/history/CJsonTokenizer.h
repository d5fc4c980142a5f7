#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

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
    std::vector<EState> m_stack;
    bool m_bStarted = false;
    bool m_bDone = false;
    bool m_bFailed = false;
    QByteArray m_value;
    QString m_strError;
};

} // namespace Twinora::Tracelist
