/*
 * Turns a line of text into a forest, finds its links again by URL, and checks that watchers do
 * not point to deleted links. BuildShape adds to whatever the tree already holds. CheckWatchers
 * returns an empty string when all is well, otherwise the first problem it meets.
 */
#pragma once

#include "tests/tracelist/ForestCheck.h"
#include "tracelist/core/capture/CIEEvents.h"
#include "tracelist/core/capture/CTracelistWatching.h"
#include "tracelist/core/forest/CLinkTree.h"

#include <QString>

#include <unordered_set>
#include <vector>

namespace Twinora::Test {

using namespace Twinora::Tracelist;

// Builds a forest from its shape, "a(b(c),d) e" (as Shape writes it); names are the URLs and
// the descriptions, and every link is stored open.
inline void BuildShape(CLinkTree& tree, const QString& strShape)
{
    std::vector<CLinkNode*> parents{nullptr};
    CLinkNode* pLast = nullptr;
    QString strName;
    // An empty name adds nothing, so in "a(b(c),d)" the comma after the inner closing parenthesis
    // makes no nameless link.
    const auto flush = [&] {
        if (!strName.isEmpty()) {
            pLast = Add(tree, parents.back(), strName);
            pLast->SetDescription(strName);
            pLast->SetExpanded(true);
        }
        strName.clear();
    };
    for (const QChar c : strShape) {
        if (c == u'(') {
            flush();
            // In "a(b(c),d) e" the stack grows to null, a, b, and the two closings bring e back to
            // the roots. Parentheses must balance, as an extra closing one would pop the null that
            // stands for the roots.
            parents.push_back(pLast);
        } else if (c == u')') {
            flush();
            parents.pop_back();
        } else if (c == u',' || c == u' ') {
            flush();
        } else {
            strName += c;
        }
    }
    flush();
}

inline CLinkNode* Find(const CLinkTree& tree, const QString& strURL)
{
    for (CLinkNode* pRoot = tree.GetFirstRoot(); pRoot; pRoot = pRoot->GetNext()) {
        if (CLinkNode* pFound = CLinkTree::FindInBranch(strURL, pRoot))
            return pFound;
    }
    return nullptr;
}

inline QString UrlOf(const CLinkNode* pLink)
{
    return pLink ? pLink->GetURL() : QStringLiteral("(none)");
}

// Every watcher's current link is null or a link of the forest.
inline QString CheckWatchers(const CTracelistWatching& watching, const CLinkTree& tree)
{
    std::unordered_set<const CLinkNode*> links;
    std::vector<const CLinkNode*> stack;
    for (const CLinkNode* pRoot = tree.GetFirstRoot(); pRoot; pRoot = pRoot->GetNext())
        stack.push_back(pRoot);
    while (!stack.empty()) {
        const CLinkNode* pLink = stack.back();
        stack.pop_back();
        links.insert(pLink);
        for (const CLinkNode* pChild = pLink->GetFirstChild(); pChild; pChild = pChild->GetNext())
            stack.push_back(pChild);
    }
    for (int i = 0; i < watching.GetWatcherCount(); ++i) {
        // This link may already be freed, so its address is only looked up among the live links,
        // never dereferenced; the message gives the watcher's index instead.
        const CLinkNode* pCurrent = watching.GetWatcher(i)->GetCurrentNode();
        if (pCurrent && !links.count(pCurrent))
            return QStringLiteral("watcher %1 holds a link that is gone").arg(i);
    }
    return {};
}

} // namespace Twinora::Test
