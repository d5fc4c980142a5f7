#pragma once

#include "tracelist/core/forest/CLinkTree.h"

#include <QFile>
#include <QString>
#include <QStringList>

namespace Twinora::Test {

using namespace Twinora::Tracelist;

// The history files the fuzzer starts from (fuzz/corpus/history), as fixtures: their path, and
// their bytes (empty when missing).
inline QString SeedPath(const QString& strName)
{
    return qEnvironmentVariable("TWINORA_SOURCE_DIR") + QStringLiteral("/fuzz/corpus/history/") + strName;
}

inline QByteArray Seed(const QString& strName)
{
    QFile file(SeedPath(strName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything a forest promises its users, checked link by link: doubly linked lists with a
// head that has no previous link, parents and tree pointers that agree with the lists, list
// ends, rows, and the link count. Returns an empty string, or what is broken.
inline QString CheckForest(const CLinkTree& tree)
{
    std::size_t nLinks = 0;
    // Explicit stack of lists still to check, so that deep chains are fine.
    struct SList
    {
        const CLinkNode* pParent;
    };
    std::vector<SList> lists{{nullptr}};
    while (!lists.empty()) {
        const CLinkNode* pParent = lists.back().pParent;
        lists.pop_back();
        const CLinkNode* pHead = pParent != nullptr ? pParent->GetFirstChild() : tree.GetFirstRoot();
        const CLinkNode* pTail = pParent != nullptr ? pParent->GetLastChild() : tree.GetLastRoot();
        const CLinkNode* pPrev = nullptr;
        int nRow = 0;
        for (const CLinkNode* pLink = pHead; pLink != nullptr; pLink = pLink->GetNext(), ++nRow) {
            ++nLinks;
            const QString strWhere = QStringLiteral("link %1 (row %2): ").arg(pLink->GetURL()).arg(nRow);
            if (pLink->GetPrev() != pPrev)
                return strWhere + QStringLiteral("wrong previous link");
            if (pLink->GetParent() != pParent)
                return strWhere + QStringLiteral("wrong parent");
            if (pLink->GetTree() != &tree)
                return strWhere + QStringLiteral("wrong tree");
            if (tree.GetRow(pLink) != nRow)
                return strWhere + QStringLiteral("GetRow gives %1").arg(tree.GetRow(pLink));
            if (tree.GetChild(pParent, nRow) != pLink)
                return strWhere + QStringLiteral("GetChild gives another link");
            if (pLink->GetFirstChild() != nullptr)
                lists.push_back({pLink});
            else if (pLink->GetLastChild() != nullptr)
                return strWhere + QStringLiteral("a last child but no first child");
            pPrev = pLink;
        }
        if (pPrev != pTail)
            return QStringLiteral("the list under %1 ends at the wrong link")
                .arg(pParent != nullptr ? pParent->GetURL() : QStringLiteral("the roots"));
        if (tree.GetRowCount(pParent) != nRow)
            return QStringLiteral("GetRowCount is %1 instead of %2").arg(tree.GetRowCount(pParent)).arg(nRow);
    }
    if (nLinks != tree.GetLinkCount())
        return QStringLiteral("%1 links, but the tree counts %2").arg(nLinks).arg(tree.GetLinkCount());
    return QString();
}

// The URLs of a list, in order; a null parent gives the roots.
inline QStringList Urls(const CLinkTree& tree, const CLinkNode* pParent)
{
    QStringList urls;
    for (const CLinkNode* pLink = pParent != nullptr ? pParent->GetFirstChild() : tree.GetFirstRoot();
         pLink != nullptr; pLink = pLink->GetNext())
        urls.append(pLink->GetURL());
    return urls;
}

inline CLinkNode* Add(CLinkTree& tree, CLinkNode* pParent, const QString& strURL, LinkTime tNow = 1000)
{
    auto pLink = std::make_unique<CLinkNode>(tNow);
    pLink->SetURL(strURL);
    return tree.AddNode(std::move(pLink), pParent);
}

// The forest as text: "a(b(c),d) e", to compare shapes in one line.
inline QString Shape(const CLinkTree& tree, const CLinkNode* pParent = nullptr)
{
    QStringList parts;
    for (const CLinkNode* pLink = pParent != nullptr ? pParent->GetFirstChild() : tree.GetFirstRoot();
         pLink != nullptr; pLink = pLink->GetNext()) {
        QString strPart = pLink->GetURL();
        if (pLink->GetFirstChild() != nullptr)
            strPart += u'(' + Shape(tree, pLink) + u')';
        parts << strPart;
    }
    return parts.join(pParent != nullptr ? u',' : u' ');
}

} // namespace Twinora::Test
