#pragma once

#include <QString>

class QIODevice;

namespace Twinora::Tracelist {

class CLinkTree;

// The forest as a page of nested lists that a browser shows as it is or imports as bookmarks
// (the bookmark file layout browsers exchange). A link with children becomes a folder named
// after it that holds the link itself and then its children.
//
// Everything taken from the history is escaped, in text and in attribute values. Only http,
// https, ftp and file addresses become links; any other address (javascript:, data:, ...) is
// shown as plain text, so that opening the page can never run what a history file holds.
// Texts that are not UTF-8 show U+FFFD where their broken bytes are; control characters show
// as spaces in text and as percent escapes in addresses, so that every entry stays on one
// line, as bookmark importers read them.
class CHistoryHtml final
{
public:
    CHistoryHtml() = default;

    // strTitle heads the page (typically the history file's name).
    bool Export(const CLinkTree& tree, const QString& strTitle, QIODevice& out);
    QString ErrorString() const { return m_strError; }

    // The escaping, for tests and for whoever shows history texts in HTML.
    static QString EscapeText(const QString& strText);
    static QString EscapeAddress(const QString& strURL);
    // Whether an address may be a link target.
    static bool IsLinkable(const QString& strURL);

private:
    QString m_strError;
};

} // namespace Twinora::Tracelist
