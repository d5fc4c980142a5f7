#include "tracelist/core/history/CHistoryHtml.h"

#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CTextOutput.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace Twinora::Tracelist {

namespace {

// Indentation stops growing here: a chain thousands of links deep must not make the page grow
// with the square of its depth.
constexpr int kMaxIndentLevel = 40;

void AppendEscaped(QString& out, QChar c)
{
    switch (c.unicode()) {
    case u'&':
        out += u"&amp;";
        break;
    case u'<':
        out += u"&lt;";
        break;
    case u'>':
        out += u"&gt;";
        break;
    case u'"':
        out += u"&quot;";
        break;
    case u'\'':
        out += u"&#39;";
        break;
    default:
        out += c;
        break;
    }
}

bool IsControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

// The page's text as UTF-8 bytes, written straight into the output: escaping a link's texts
// as QStrings cost more than everything else of the export together.
class CHtmlWriter final
{
public:
    explicit CHtmlWriter(QIODevice& out) : m_out(out) {}

    void Indent(int nLevel) { m_out.Spaces(static_cast<std::size_t>(4 * std::min(nLevel, kMaxIndentLevel))); }
    void Line(int nLevel, const QString& strLine)
    {
        Indent(nLevel);
        m_out.Append(QByteArrayView(strLine.toUtf8()));
        m_out.Append('\n');
    }
    void Raw(QByteArrayView bytes) { m_out.Append(bytes); }
    void Number(long long nValue) { m_out.Number(nValue); }
    // UTF-8 escaped as EscapeText does it.
    void Text(QByteArrayView utf8) { Escaped(utf8, false); }
    // UTF-8 escaped as EscapeAddress does it.
    void Address(QByteArrayView utf8) { Escaped(utf8, true); }
    bool Finish(QString& strError) { return m_out.Finish(strError); }

private:
    void Escaped(QByteArrayView utf8, bool bAddress);

    CTextOutput m_out;
};

// What a byte of UTF-8 text becomes: 0 itself, 1 a blank (or a percent escape in an address),
// 2 an entity. Bytes of characters past ASCII are themselves.
constexpr std::array<std::uint8_t, 256> kHtmlByte = [] {
    std::array<std::uint8_t, 256> kinds{};
    for (unsigned c = 0; c < 0x20; ++c)
        kinds[c] = 1;
    kinds[0x7F] = 1;
    for (const char c : {'&', '<', '>', '"', '\''})
        kinds[static_cast<unsigned char>(c)] = 2;
    return kinds;
}();

void CHtmlWriter::Escaped(QByteArrayView utf8, bool bAddress)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    constexpr qsizetype kPiece = 1 << 16;
    const char* p = utf8.data();
    const char* const pEnd = p + utf8.size();
    while (p != pEnd) {
        // Room for the worst case of each piece: "&quot;" for every byte.
        const char* const pPieceEnd = pEnd - p > kPiece ? p + kPiece : pEnd;
        char* q = m_out.Room(static_cast<std::size_t>(6 * (pPieceEnd - p)));
        for (; p != pPieceEnd; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            switch (kHtmlByte[c]) {
            case 0:
                *q++ = static_cast<char>(c);
                break;
            case 1:
                if (bAddress) {
                    *q++ = '%';
                    *q++ = kHex[c >> 4];
                    *q++ = kHex[c & 0xF];
                } else {
                    *q++ = ' ';
                }
                break;
            default: {
                const char* szEntity = c == '&'   ? "&amp;"
                                       : c == '<' ? "&lt;"
                                       : c == '>' ? "&gt;"
                                       : c == '"' ? "&quot;"
                                                  : "&#39;";
                const std::size_t nSize = std::strlen(szEntity);
                std::memcpy(q, szEntity, nSize);
                q += nSize;
                break;
            }
            }
        }
        m_out.Commit(q);
    }
}

bool EqualsIgnoringAsciiCase(QByteArrayView text, QByteArrayView lower)
{
    if (text.size() != lower.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

// IsLinkable on UTF-8; a scheme past ASCII goes to Qt's case folding, as there.
bool IsLinkableUtf8(QByteArrayView utf8)
{
    const qsizetype nColon = utf8.indexOf(':');
    if (nColon <= 0)
        return false;
    const QByteArrayView scheme = utf8.first(nColon);
    if (!TextBytes::IsAscii(scheme))
        return CHistoryHtml::IsLinkable(QString::fromUtf8(utf8));
    return EqualsIgnoringAsciiCase(scheme, "http") || EqualsIgnoringAsciiCase(scheme, "https") ||
           EqualsIgnoringAsciiCase(scheme, "ftp") || EqualsIgnoringAsciiCase(scheme, "file");
}

// A link's texts as the page shows them: UTF-8, with U+FFFD where a damaged history's bytes
// are not.
struct SShownTexts
{
    explicit SShownTexts(const CLinkNode& link)
    {
        QByteArrayView texts[CLinkInfo::TextCount];
        link.GetAllTextBytes(texts);
        url = TextBytes::Shown(texts[static_cast<int>(CLinkInfo::EText::URL)], urlScratch);
        title = TextBytes::Shown(texts[static_cast<int>(CLinkInfo::EText::Title)], titleScratch);
        description =
            TextBytes::Shown(texts[static_cast<int>(CLinkInfo::EText::Description)], descriptionScratch);
    }
    QByteArrayView Label() const { return title.isEmpty() ? url : title; }

    QByteArrayView url;
    QByteArrayView title;
    QByteArrayView description;
    QByteArray urlScratch;
    QByteArray titleScratch;
    QByteArray descriptionScratch;
};

// The entry of one link: the link itself, or its text when the address may not be followed,
// and the user's own description when it says more than the title.
void Entry(CHtmlWriter& html, int nLevel, const CLinkNode& link, const SShownTexts& texts)
{
    html.Indent(nLevel);
    if (IsLinkableUtf8(texts.url)) {
        html.Raw("<DT><A HREF=\"");
        html.Address(texts.url);
        html.Raw("\" ADD_DATE=\"");
        html.Number(link.GetCreated());
        html.Raw("\" LAST_VISIT=\"");
        html.Number(link.GetLastVisit());
        html.Raw("\">");
        html.Text(texts.Label());
        html.Raw("</A>\n");
    } else {
        html.Raw("<DT>");
        html.Text(texts.Label());
        html.Raw("\n");
    }
    if (!texts.description.isEmpty() && texts.description != texts.title && texts.description != texts.url) {
        html.Indent(nLevel);
        html.Raw("<DD>");
        html.Text(texts.description);
        html.Raw("\n");
    }
}

} // namespace

QString CHistoryHtml::EscapeText(const QString& strText)
{
    QString out;
    out.reserve(strText.size());
    for (const QChar c : strText)
        AppendEscaped(out, IsControl(c) ? QChar(u' ') : c);
    return out;
}

QString CHistoryHtml::EscapeAddress(const QString& strURL)
{
    QString out;
    out.reserve(strURL.size());
    for (const QChar c : strURL) {
        // A browser would drop a tab or line break from an address; escaped, it stays visible
        // and keeps the entry on its line.
        if (IsControl(c))
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            AppendEscaped(out, c);
    }
    return out;
}

bool CHistoryHtml::IsLinkable(const QString& strURL)
{
    // The scheme exactly as written, from the first character: " javascript:" or
    // "java\tscript:" are no http address either.
    const qsizetype nColon = strURL.indexOf(u':');
    if (nColon <= 0)
        return false;
    const QStringView scheme = QStringView(strURL).left(nColon);
    for (const auto* szAllowed : {u"http", u"https", u"ftp", u"file"}) {
        if (scheme.compare(QStringView(szAllowed), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool CHistoryHtml::Export(const CLinkTree& tree, const QString& strTitle, QIODevice& out)
{
    m_strError.clear();
    CHtmlWriter html(out);
    const QString strHeading = EscapeText(strTitle);
    html.Line(0, QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>"));
    html.Line(0, QStringLiteral("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">"));
    html.Line(0, QStringLiteral("<TITLE>%1</TITLE>").arg(strHeading));
    html.Line(0, QStringLiteral("<H1>%1</H1>").arg(strHeading));
    html.Line(0, QStringLiteral("<DL><p>"));

    // Pre-order without recursion; nLevel is the depth of the list pLink is in.
    const CLinkNode* pLink = tree.GetFirstRoot();
    int nLevel = 1;
    while (pLink != nullptr) {
        const SShownTexts texts(*pLink);
        if (pLink->GetFirstChild() != nullptr) {
            html.Indent(nLevel);
            html.Raw("<DT><H3 ADD_DATE=\"");
            html.Number(pLink->GetCreated());
            html.Raw("\">");
            html.Text(texts.Label());
            html.Raw("</H3>\n");
            html.Indent(nLevel);
            html.Raw("<DL><p>\n");
            ++nLevel;
            Entry(html, nLevel, *pLink, texts);
            pLink = pLink->GetFirstChild();
            continue;
        }
        Entry(html, nLevel, *pLink, texts);
        while (pLink != nullptr && pLink->GetNext() == nullptr) {
            pLink = pLink->GetParent();
            if (pLink != nullptr) {
                --nLevel;
                html.Indent(nLevel);
                html.Raw("</DL><p>\n");
            }
        }
        if (pLink != nullptr)
            pLink = pLink->GetNext();
    }
    html.Line(0, QStringLiteral("</DL>"));
    return html.Finish(m_strError);
}

} // namespace Twinora::Tracelist
