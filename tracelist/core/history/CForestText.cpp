/*
 * Renders the link forest as plain text. Write walks the tree in pre-order and builds each line in
 * one reused buffer, which AppendOneLine extends with the cleaned title and address before the
 * line goes to CTextOutput. AppendOneLine decodes what TextBytes::Shown returns, and the space
 * helpers then trim only what was just appended. Write errors surface once, through Finish at the
 * end.
 */
#include "tracelist/core/history/CForestText.h"

#include "tracelist/core/forest/CLinkNode.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CTextOutput.h"

#include <algorithm>
#include <vector>

namespace Twinora::Tracelist {

namespace {

constexpr int kMaxIndentLevel = 40;

bool IsDirectionControl(char32_t u)
{
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F ||
           u == 0x061C;
}

// The white space QString::trimmed drops that a line can still hold once control characters
// are blanks: the space separators past ASCII, as UTF-8.
qsizetype SpaceSizeAt(QByteArrayView text, qsizetype i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ')
        return 1;
    const qsizetype nLeft = text.size() - i;
    const auto at = [&](qsizetype n) { return static_cast<unsigned char>(text[i + n]); };
    if (c == 0xC2 && nLeft >= 2 && at(1) == 0xA0) // U+00A0
        return 2;
    // The tests below read two bytes past i, so a shorter rest must stop here.
    if (nLeft < 3)
        return 0;
    if ((c == 0xE1 && at(1) == 0x9A && at(2) == 0x80) ||                    // U+1680
        (c == 0xE2 && at(1) == 0x80 && (at(2) <= 0x8A || at(2) == 0xAF)) || // U+2000-200A, U+202F
        (c == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) || (c == 0xE3 && at(1) == 0x80 && at(2) == 0x80))
        return 3; // U+205F, U+3000
    return 0;
}

// Steps back one to three bytes and accepts a position only if the space starting there ends
// exactly at nEnd. For E3 80 80 the first two tries land on continuation bytes and the third finds
// the lead byte, giving 3.
qsizetype SpaceSizeBefore(QByteArrayView text, qsizetype nEnd)
{
    for (qsizetype n = 1; n <= 3 && n <= nEnd; ++n) {
        if ((n == 1 || (static_cast<unsigned char>(text[nEnd - n]) & 0xC0) == 0xC0) &&
            SpaceSizeAt(text, nEnd - n) == n)
            return n;
    }
    return 0;
}

} // namespace

void CForestText::AppendOneLine(QByteArrayView bytes, bool bTrim, QByteArray& line)
{
    QByteArray scratch;
    const QByteArrayView utf8 = TextBytes::Shown(bytes, scratch);
    // The caller's indentation is already in line; trimming must not reach before this point.
    const qsizetype nStart = line.size();
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char* p = utf8.data();
    const char* const pEnd = p + utf8.size();
    while (p != pEnd) {
        const char* pRun = p;
        while (p != pEnd && static_cast<unsigned char>(*p) >= 0x20 && static_cast<unsigned char>(*p) < 0x7F)
            ++p;
        line.append(pRun, p - pRun);
        if (p == pEnd)
            break;
        const auto c = static_cast<unsigned char>(*p);
        // The run above stopped here, so an ASCII byte can only be a control character or DEL.
        if (c < 0x80) {
            line.append(' ');
            ++p;
            continue;
        }
        // Valid UTF-8 here: the lead byte says the length.
        const int nSize = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        // The mask keeps the lead byte's payload bits, and each further byte adds six: E2 80 AE
        // gives 2, then 0x80, then 0x202E.
        char32_t u = c & (nSize == 2 ? 0x1F : nSize == 3 ? 0x0F : 0x07);
        for (int i = 1; i < nSize; ++i)
            u = (u << 6) | (static_cast<unsigned char>(p[i]) & 0x3F);
        if ((u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029) {
            line.append(' ');
        } else if (IsDirectionControl(u)) {
            // Four hex digits are enough, as every code IsDirectionControl accepts is below
            // 0x10000.
            const char shown[] = {
                '<',           'U', '+', kHex[(u >> 12) & 0xF], kHex[(u >> 8) & 0xF], kHex[(u >> 4) & 0xF],
                kHex[u & 0xF], '>'};
            line.append(shown, sizeof shown);
        } else {
            line.append(p, nSize);
        }
        p += nSize;
    }
    if (!bTrim)
        return;
    const QByteArrayView added = QByteArrayView(line).sliced(nStart);
    qsizetype nFrom = 0;
    qsizetype nTo = added.size();
    while (nFrom < nTo) {
        const qsizetype n = SpaceSizeAt(added, nFrom);
        if (n == 0)
            break;
        nFrom += n;
    }
    while (nTo > nFrom) {
        const qsizetype n = SpaceSizeBefore(added, nTo);
        if (n == 0)
            break;
        nTo -= n;
    }
    // The view added is stale once line changes, so only the offsets are used from here. With
    // nStart 2 and "  ab " appended, nFrom is 2 and nTo 4: two bytes go, and line is cut to 4.
    if (nFrom != 0)
        line.remove(nStart, nFrom);
    line.truncate(nStart + nTo - nFrom);
}

bool CForestText::Write(const CLinkTree& tree, QIODevice& out, QString& strError)
{
    CTextOutput text(out);
    QByteArray line;
    // Walks with an explicit stack: a branch can be far deeper than the call stack allows.
    std::vector<std::pair<const CLinkNode*, int>> pending;
    // Pushed last to first, so that the first root is popped first.
    for (const CLinkNode* pRoot = tree.GetLastRoot(); pRoot != nullptr; pRoot = pRoot->GetPrev())
        pending.emplace_back(pRoot, 0);
    while (!pending.empty()) {
        // A copy, since pop_back destroys the element.
        const auto [pLink, nLevel] = pending.back();
        pending.pop_back();
        // fill also resizes, which discards the previous link's line.
        line.fill(' ', 2 * std::min(nLevel, kMaxIndentLevel));
        if (nLevel > kMaxIndentLevel)
            line.append("[level ").append(QByteArray::number(nLevel)).append("] ");
        QByteArrayView texts[CLinkInfo::TextCount];
        pLink->GetAllTextBytes(texts);
        const qsizetype nBeforeTitle = line.size();
        AppendOneLine(texts[static_cast<int>(CLinkInfo::EText::Title)], true, line);
        if (line.size() != nBeforeTitle)
            line.append(' ');
        line.append('<');
        AppendOneLine(texts[static_cast<int>(CLinkInfo::EText::URL)], false, line);
        line.append(">\n");
        text.Append(QByteArrayView(line));
        // Children land above the siblings still waiting, so a whole branch is printed before the
        // next sibling.
        for (const CLinkNode* pChild = pLink->GetLastChild(); pChild != nullptr; pChild = pChild->GetPrev())
            pending.emplace_back(pChild, nLevel + 1);
    }
    return text.Finish(strError);
}

} // namespace Twinora::Tracelist
