/*
 * Splits JSON text into tokens, one per call of Next(), from bytes held in memory or from a device
 * read in chunks. NextInBuffer() decides from the state on top of a stack what may follow, and the
 * parsing methods advance m_p and leave the text of a key, string or number in m_value. On a
 * device, Next() takes a snapshot first; if the token ran up to the end of the window, it goes
 * back, has Refill() slide the window on and parses again. Once Next() has returned Error, later
 * calls return it too.
 */
#include "tracelist/core/history/CJsonTokenizer.h"

#include <QIODevice>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Twinora::Tracelist {

namespace {

// Expects a code point up to 0x10FFFF that is no surrogate; ParseEscape() sees to both. For
// example 0x20AC takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(QByteArray& out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.append(static_cast<char>(0xC0 | (cp >> 6)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(static_cast<char>(0xE0 | (cp >> 12)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (cp >> 18)));
        out.append(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

// The text is not copied: the pointers go straight into it, so the bytes must outlive the
// tokenizer.
CJsonTokenizer::CJsonTokenizer(QByteArrayView text)
    : m_pBegin(text.data()), m_pEnd(text.data() + text.size()), m_p(m_pBegin), m_pToken(m_pBegin),
      m_pLineStart(m_pBegin)
{
    // A byte-order mark is no part of JSON, but editors write one.
    if (text.startsWith("\xEF\xBB\xBF"))
        m_p += 3;
    // The first line starts after the mark, so its first character is column 1.
    m_pLineStart = m_p;
}

// Reads from the device already here. If that fails, m_bFailed stays set and the first Next()
// reports it. The device must stay alive as long as tokens are taken.
CJsonTokenizer::CJsonTokenizer(QIODevice& in)
    : m_pBegin(nullptr), m_pEnd(nullptr), m_p(nullptr), m_pToken(nullptr), m_pLineStart(nullptr), m_pIn(&in),
      m_bAtEnd(false)
{
    // The first chunk, with the byte-order mark dropped as above.
    if (Refill() && QByteArrayView(m_p, m_pEnd - m_p).startsWith("\xEF\xBB\xBF"))
        m_p += 3;
    m_pToken = m_pLineStart = m_p;
}

// A token is parsed on what is held. When it runs into the end of that while more of the text
// is to come, it was cut (or, as a number, might have been), and is parsed again with more.
CJsonTokenizer::EToken CJsonTokenizer::Next()
{
    if (m_bFailed)
        return EToken::Error;
    for (;;) {
        const SSnapshot snapshot = Take();
        const EToken eToken = NextInBuffer();
        // A success is in doubt only when it used up the window: "12" may go on as "123". An error
        // can leave a few bytes unread, as "fals" does with m_p still on the 'f' and four bytes to
        // go, hence the margin of 16. A genuine error that close to the end is merely parsed
        // twice, with the same outcome.
        const bool bCut = eToken == EToken::Error ? m_pEnd - m_p < 16 : m_p == m_pEnd;
        if (m_bAtEnd || !bCut || m_pIn == nullptr)
            return eToken;
        // Must come before Refill(), which drops what lies before m_p and counts columns up to it.
        Restore(snapshot);
        // False with m_bAtEnd set is no failure: nothing more came, and the same bytes are parsed
        // once more, this time with a result that stands.
        if (!Refill() && !m_bAtEnd)
            return EToken::Error;
    }
}

// Depth and top state are enough to undo one token, since NextInBuffer() pushes or pops at most
// one level per call and changes no state below the top it started with. With an empty stack the
// state is a filler that Restore() ignores.
CJsonTokenizer::SSnapshot CJsonTokenizer::Take() const
{
    return {m_p - m_pBegin, m_nLine,        m_pLineStart - m_pBegin,
            m_nColumnBase,  m_stack.size(), m_stack.empty() ? EState::ObjectKey : m_stack.back(),
            m_bStarted,     m_bDone};
}

void CJsonTokenizer::Restore(const SSnapshot& snapshot)
{
    m_p = m_pBegin + snapshot.nAt;
    m_pToken = m_p;
    m_nLine = snapshot.nLine;
    m_pLineStart = m_pBegin + snapshot.nLineStart;
    m_nColumnBase = snapshot.nColumnBase;
    // Cuts off a level the token opened or adds back one it closed; the added entry gets its real
    // state just below.
    m_stack.resize(snapshot.nDepth);
    if (!m_stack.empty())
        m_stack.back() = snapshot.eTop;
    m_bStarted = snapshot.bStarted;
    m_bDone = snapshot.bDone;
    // The failure belonged to the cut token and may vanish with more text. Left set, it would make
    // the next attempt fail at once.
    m_bFailed = false;
    m_strError.clear();
}

bool CJsonTokenizer::Refill()
{
    // What is left of the current line before m_p is only counted from now on.
    if (m_pLineStart != nullptr && m_pLineStart < m_p) {
        for (const char* q = m_pLineStart; q < m_p; ++q) {
            if ((static_cast<unsigned char>(*q) & 0xC0) != 0x80)
                ++m_nColumnBase;
        }
    }
    // Only the bytes from m_p on survive, moved to the front of the window. Pointers into the old
    // contents are void afterwards, so all of them are set anew on both ways out.
    const qsizetype nKeep = m_pEnd - m_p;
    if (nKeep != 0)
        std::memmove(m_window.data(), m_p, static_cast<std::size_t>(nKeep));
    // At least as much again as is kept, so that a long token is read in a few passes.
    const qsizetype nWant = std::max(ChunkSize, nKeep);
    m_window.resize(nKeep + nWant);
    qsizetype nHave = nKeep;
    while (nHave < m_window.size()) {
        const qint64 nGot = m_pIn->read(m_window.data() + nHave, m_window.size() - nHave);
        if (nGot < 0) {
            m_window.resize(nHave);
            m_pBegin = m_p = m_pToken = m_pLineStart = m_window.constData();
            m_pEnd = m_pBegin + nHave;
            m_bFailed = true;
            m_strError = QStringLiteral("cannot read the text: %1").arg(m_pIn->errorString());
            return false;
        }
        // Zero bytes count as the end of the text. From then on Next() accepts a token that
        // touches the end of the window.
        if (nGot == 0) {
            m_bAtEnd = true;
            break;
        }
        nHave += nGot;
    }
    m_window.resize(nHave);
    m_pBegin = m_p = m_pToken = m_pLineStart = m_window.constData();
    m_pEnd = m_pBegin + nHave;
    return nHave > nKeep;
}

CJsonTokenizer::EToken CJsonTokenizer::NextInBuffer()
{
    if (m_bFailed)
        return EToken::Error;
    for (;;) {
        SkipSpace();
        m_pToken = m_p;
        if (m_bDone) {
            if (m_p == m_pEnd)
                return EToken::End;
            return Fail(QStringLiteral("unexpected text after the end of the JSON value"));
        }
        if (m_stack.empty()) {
            if (m_bStarted)
                return EToken::End;
            // An empty or blank text gets here too and fails in ParseValue(), as a document needs
            // one value.
            m_bStarted = true;
            return ParseValue();
        }
        const bool bAtEnd = m_p == m_pEnd;
        const char c = bAtEnd ? '\0' : *m_p;
        switch (m_stack.back()) {
        case EState::ObjectKeyOrEnd:
            // Only the state right after '{' accepts '}' here. After a comma the state is
            // ObjectKey, so {"a":1,} is refused for want of a key. Arrays work alike with
            // ArrayValueOrEnd and ArrayValue.
            if (!bAtEnd && c == '}') {
                ++m_p;
                m_stack.pop_back();
                return Scalar(EToken::EndObject);
            }
            [[fallthrough]];
        case EState::ObjectKey:
            if (bAtEnd)
                return Fail(QStringLiteral("the text ends inside an object"));
            if (c != '"')
                return Fail(QStringLiteral("expected a key in double quotes"));
            if (!ParseString())
                return EToken::Error;
            // The colon is taken together with the key, so a Key token is returned only once its
            // colon has been seen, and the next call starts at the value.
            SkipSpace();
            if (m_p == m_pEnd || *m_p != ':')
                return FailAt(m_p, QStringLiteral("expected ':' after the key"));
            ++m_p;
            m_stack.back() = EState::ObjectValue;
            return EToken::Key;
        case EState::ObjectValue:
            // Set before the value is parsed: for a nested '{' or '[' ParseValue() pushes a state
            // of its own, and back() would then no longer be this object's. The same holds for
            // ArrayAfterValue below.
            m_stack.back() = EState::ObjectAfterValue;
            return ParseValue();
        case EState::ObjectAfterValue:
            if (bAtEnd)
                return Fail(QStringLiteral("the text ends inside an object"));
            if (c == ',') {
                ++m_p;
                m_stack.back() = EState::ObjectKey;
                continue;
            }
            if (c == '}') {
                ++m_p;
                m_stack.pop_back();
                return Scalar(EToken::EndObject);
            }
            return Fail(QStringLiteral("expected ',' or '}'"));
        case EState::ArrayValueOrEnd:
            if (!bAtEnd && c == ']') {
                ++m_p;
                m_stack.pop_back();
                return Scalar(EToken::EndArray);
            }
            [[fallthrough]];
        case EState::ArrayValue:
            m_stack.back() = EState::ArrayAfterValue;
            return ParseValue();
        case EState::ArrayAfterValue:
            if (bAtEnd)
                return Fail(QStringLiteral("the text ends inside an array"));
            if (c == ',') {
                ++m_p;
                m_stack.back() = EState::ArrayValue;
                continue;
            }
            if (c == ']') {
                ++m_p;
                m_stack.pop_back();
                return Scalar(EToken::EndArray);
            }
            return Fail(QStringLiteral("expected ',' or ']'"));
        }
    }
}

// A value ends here: at the top level that is the end of the document.
CJsonTokenizer::EToken CJsonTokenizer::Scalar(EToken eToken)
{
    // Closing brackets come here after their pop, so the outermost one finds the stack empty while
    // an inner one does not.
    if (m_stack.empty())
        m_bDone = true;
    return eToken;
}

CJsonTokenizer::EToken CJsonTokenizer::ParseValue()
{
    if (m_p == m_pEnd)
        return Fail(QStringLiteral("the text ends where a value should be"));
    switch (*m_p) {
    case '{':
        ++m_p;
        m_stack.push_back(EState::ObjectKeyOrEnd);
        return EToken::BeginObject;
    case '[':
        ++m_p;
        m_stack.push_back(EState::ArrayValueOrEnd);
        return EToken::BeginArray;
    case '"':
        if (!ParseString())
            return EToken::Error;
        return Scalar(EToken::String);
    case 't':
        return Literal("true", EToken::True);
    case 'f':
        return Literal("false", EToken::False);
    case 'n':
        return Literal("null", EToken::Null);
    default:
        if (*m_p == '-' || IsDigit(*m_p))
            return ParseNumber();
        return Fail(QStringLiteral("expected a value"));
    }
}

CJsonTokenizer::EToken CJsonTokenizer::Literal(QByteArrayView word, EToken eToken)
{
    // A mismatch leaves m_p at the start of the word. What follows a match is not looked at: in
    // "truex" the 'x' is refused by the next call.
    if (m_pEnd - m_p < word.size() ||
        std::memcmp(m_p, word.data(), static_cast<std::size_t>(word.size())) != 0)
        return Fail(QStringLiteral("expected a value"));
    m_p += word.size();
    return Scalar(eToken);
}

bool CJsonTokenizer::ParseString()
{
    m_value.clear();
    ++m_p; // the opening quote
    bool bRaw8Bit = false;
    for (;;) {
        const char* pRun = m_p;
        while (m_p != m_pEnd && *m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) >= 0x20) {
            bRaw8Bit = bRaw8Bit || static_cast<unsigned char>(*m_p) >= 0x80;
            ++m_p;
        }
        m_value.append(pRun, m_p - pRun);
        if (m_p == m_pEnd) {
            Fail(QStringLiteral("the text ends inside a string"));
            return false;
        }
        if (*m_p == '"') {
            ++m_p;
            break;
        }
        if (*m_p == '\\') {
            if (!ParseEscape())
                return false;
            continue;
        }
        FailAt(m_p, QStringLiteral("a control character inside a string must be written as an escape"));
        return false;
    }
    // Checking is needed only when raw bytes from 0x80 up were copied. Escapes add whole UTF-8
    // sequences, so they can neither break the value nor complete a broken raw sequence.
    if (bRaw8Bit && !QByteArrayView(m_value).isValidUtf8()) {
        Fail(QStringLiteral("the string is not UTF-8"));
        return false;
    }
    return true;
}

bool CJsonTokenizer::ParseEscape()
{
    const char* pEscape = m_p;
    ++m_p; // the backslash
    if (m_p == m_pEnd) {
        Fail(QStringLiteral("the text ends inside a string"));
        return false;
    }
    const char c = *m_p++;
    switch (c) {
    case '"':
    case '\\':
    case '/':
        m_value.append(c);
        return true;
    case 'b':
        m_value.append('\b');
        return true;
    case 'f':
        m_value.append('\f');
        return true;
    case 'n':
        m_value.append('\n');
        return true;
    case 'r':
        m_value.append('\r');
        return true;
    case 't':
        m_value.append('\t');
        return true;
    case 'u':
        break;
    default:
        FailAt(pEscape, QStringLiteral("unknown escape \\%1").arg(QLatin1Char(c)));
        return false;
    }
    // Moves m_p only when all four digits are there. With fewer than four bytes left it fails,
    // close enough to the end for Next() to fetch more and try again.
    auto takeHex = [this](char32_t& unit) {
        if (m_pEnd - m_p < 4)
            return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int nDigit = HexDigit(m_p[i]);
            if (nDigit < 0)
                return false;
            unit = unit * 16 + static_cast<char32_t>(nDigit);
        }
        m_p += 4;
        return true;
    };
    char32_t unit = 0;
    if (!takeHex(unit)) {
        FailAt(pEscape, QStringLiteral("\\u must be followed by four hexadecimal digits"));
        return false;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        char32_t low = 0;
        if (m_pEnd - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u') {
            FailAt(
                pEscape,
                QStringLiteral("a lone surrogate \\u%1 is no character").arg(unit, 4, 16, QLatin1Char('0')));
            return false;
        }
        m_p += 2;
        if (!takeHex(low) || low < 0xDC00 || low > 0xDFFF) {
            FailAt(
                pEscape,
                QStringLiteral("a lone surrogate \\u%1 is no character").arg(unit, 4, 16, QLatin1Char('0')));
            return false;
        }
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        FailAt(pEscape,
               QStringLiteral("a lone surrogate \\u%1 is no character").arg(unit, 4, 16, QLatin1Char('0')));
        return false;
    }
    AppendUtf8(m_value, unit);
    return true;
}

// Checks the form only and keeps the number as text, so something like 1e999 passes; conversion
// and range are left to whoever reads the value.
CJsonTokenizer::EToken CJsonTokenizer::ParseNumber()
{
    const char* pStart = m_p;
    if (*m_p == '-')
        ++m_p;
    if (m_p == m_pEnd || !IsDigit(*m_p))
        return Fail(QStringLiteral("a number needs a digit"));
    // A leading zero stands alone: in "01" the '1' is left over and refused by the check at the
    // end.
    if (*m_p == '0') {
        ++m_p;
    } else {
        while (m_p != m_pEnd && IsDigit(*m_p))
            ++m_p;
    }
    if (m_p != m_pEnd && *m_p == '.') {
        ++m_p;
        if (m_p == m_pEnd || !IsDigit(*m_p))
            return FailAt(m_p, QStringLiteral("a digit must follow the decimal point"));
        while (m_p != m_pEnd && IsDigit(*m_p))
            ++m_p;
    }
    if (m_p != m_pEnd && (*m_p == 'e' || *m_p == 'E')) {
        ++m_p;
        if (m_p != m_pEnd && (*m_p == '+' || *m_p == '-'))
            ++m_p;
        if (m_p == m_pEnd || !IsDigit(*m_p))
            return FailAt(m_p, QStringLiteral("a digit must follow the exponent"));
        while (m_p != m_pEnd && IsDigit(*m_p))
            ++m_p;
    }
    // "01" or "1x": the next character cannot continue a number.
    if (m_p != m_pEnd && (IsDigit(*m_p) || std::isalpha(static_cast<unsigned char>(*m_p))))
        return FailAt(m_p, QStringLiteral("unexpected character in a number"));
    // A copy of its own, because the window the digits lie in may move with the next Refill().
    m_value = QByteArray(pStart, m_p - pStart);
    return Scalar(EToken::Number);
}

void CJsonTokenizer::SkipSpace()
{
    while (m_p != m_pEnd) {
        const char c = *m_p;
        // Counting line breaks here is enough, since a raw one inside a string is refused. "\r\n"
        // counts once, and '\r' alone starts no line.
        if (c == '\n') {
            ++m_nLine;
            m_pLineStart = m_p + 1;
            m_nColumnBase = 0;
        } else if (c != ' ' && c != '\t' && c != '\r') {
            return;
        }
        ++m_p;
    }
}

CJsonTokenizer::EToken CJsonTokenizer::Fail(const QString& strFault)
{
    return FailAt(m_pToken, strFault);
}

// Leaves m_p where parsing stopped, which is what Next() measures to tell a cut token from a real
// fault.
CJsonTokenizer::EToken CJsonTokenizer::FailAt(const char* p, const QString& strFault)
{
    m_bFailed = true;
    m_strError = QStringLiteral("%1: %2").arg(Position(p), strFault);
    return EToken::Error;
}

QString CJsonTokenizer::Where() const
{
    return Position(m_pToken);
}

QString CJsonTokenizer::Position(const char* p) const
{
    // Columns count characters, not bytes: a continuation byte does not start one.
    qsizetype nColumn = 1 + m_nColumnBase;
    // m_nColumnBase already holds the characters of this line that Refill() dropped. With none
    // dropped, the missing colon in {"é" 1} is reported at column 6, though the '1' is the seventh
    // byte.
    for (const char* q = m_pLineStart; q < p; ++q) {
        if ((static_cast<unsigned char>(*q) & 0xC0) != 0x80)
            ++nColumn;
    }
    return QStringLiteral("line %1, column %2").arg(m_nLine).arg(nColumn);
}

} // namespace Twinora::Tracelist
