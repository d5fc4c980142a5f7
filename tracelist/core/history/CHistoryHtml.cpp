#include "tracelist/core/history/CHistoryHtml.h"

#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/history/CChunkedWriter.h"

#include <QIODevice>

#include <algorithm>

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

class CHtmlWriter final : public CChunkedWriter
{
public:
    explicit CHtmlWriter(QIODevice& out) : CChunkedWriter(out) {}

    void Line(int nLevel, const QString& strLine)
    {
        m_buffer.append(4 * std::min(nLevel, kMaxIndentLevel), ' ');
        m_buffer.append(strLine.toUtf8());
        m_buffer.append('\n');
        FlushIfFull();
    }
};

QString Label(const CLinkNode& link)
{
    const QString strTitle = link.GetTitle();
    return strTitle.isEmpty() ? link.GetURL() : strTitle;
}

// One pass of arg() over all values: a second pass would read a "%1" in a title as a place
// holder.
//
// The entry of one link: the link itself, or its text when the address may not be followed,
// and the user's own description when it says more than the title.
void Entry(CHtmlWriter& html, int nLevel, const CLinkNode& link)
{
    const QString strURL = link.GetURL();
    const QString strLabel = CHistoryHtml::EscapeText(Label(link));
    if (CHistoryHtml::IsLinkable(strURL)) {
        html.Line(nLevel, QStringLiteral("<DT><A HREF=\"%1\" ADD_DATE=\"%2\" LAST_VISIT=\"%3\">%4</A>")
                              .arg(CHistoryHtml::EscapeAddress(strURL), QString::number(link.GetCreated()),
                                   QString::number(link.GetLastVisit()), strLabel));
    } else {
        html.Line(nLevel, QStringLiteral("<DT>%1").arg(strLabel));
    }
    const QString strDescription = link.GetDescription();
    if (!strDescription.isEmpty() && strDescription != link.GetTitle() && strDescription != strURL)
        html.Line(nLevel, QStringLiteral("<DD>%1").arg(CHistoryHtml::EscapeText(strDescription)));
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
        if (pLink->GetFirstChild() != nullptr) {
            html.Line(nLevel, QStringLiteral("<DT><H3 ADD_DATE=\"%1\">%2</H3>")
                                  .arg(QString::number(pLink->GetCreated()), EscapeText(Label(*pLink))));
            html.Line(nLevel, QStringLiteral("<DL><p>"));
            ++nLevel;
            Entry(html, nLevel, *pLink);
            pLink = pLink->GetFirstChild();
            continue;
        }
        Entry(html, nLevel, *pLink);
        while (pLink != nullptr && pLink->GetNext() == nullptr) {
            pLink = pLink->GetParent();
            if (pLink != nullptr) {
                --nLevel;
                html.Line(nLevel, QStringLiteral("</DL><p>"));
            }
        }
        if (pLink != nullptr)
            pLink = pLink->GetNext();
    }
    html.Line(0, QStringLiteral("</DL>"));
    return html.Finish(m_strError);
}

} // namespace Twinora::Tracelist
