#include "tracelist/core/capture/CCaptureRules.h"

#include "common/CSettingsStore.h"
#include "common/FilterList.h"
#include "tracelist/core/capture/ILinkView.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/forest/IClock.h"

#include <QStringList>
#include <QUrl>

namespace Twinora::Tracelist {

namespace {

// The first link of the page in the branch of pRoot and nowhere else. The later roots are the
// paths of other windows: a window that reaches a page another window showed first (or opened
// on) must still record it in its own path, whichever window's root came first.
CLinkNode* FindInOwnBranch(QByteArrayView url, CLinkNode* pRoot)
{
    for (CLinkNode* pLink = pRoot; pLink != nullptr; pLink = CLinkTree::NextInPreOrder(pLink)) {
        if (pLink != pRoot && pLink->GetParent() == nullptr)
            return nullptr;
        if (pLink->GetURLBytes() == url)
            return pLink;
    }
    return nullptr;
}

} // namespace

CCaptureRules::CCaptureRules(CLinkTree& tree, ILinkView& view, const IClock& clock)
    : m_tree(tree), m_view(view), m_clock(clock)
{
    ParseFilters();
}

void CCaptureRules::LoadSettings(const CSettingsStore& store)
{
    m_bCheckDuplicates = store.GetProfileInt(Keys::Tracelist::CheckDuplicates);
    m_nPageDesc = store.GetProfileInt(Keys::Tracelist::PageDesc);
    m_bFastTracking = store.GetProfileInt(Keys::Tracelist::FastTracking);
    ReloadFilters(store);
}

void CCaptureRules::ReloadFilters(const CSettingsStore& store)
{
    SetFilters(store.GetProfileString(Keys::Tracelist::Filters),
               store.GetProfileString(Keys::Tracelist::FiltersActive));
}

void CCaptureRules::SetFilters(const QString& strFilters, const QString& strFiltersActive)
{
    m_strFilters = strFilters;
    m_strFiltersActive = strFiltersActive;
    ParseFilters();
}

void CCaptureRules::ParseFilters()
{
    // The filter editor of Twinora Options reads the lists with the same parser.
    m_pFilters.clear();
    for (SFilterEntry& entry : ParseFilterList(m_strFilters, m_strFiltersActive))
        m_pFilters.push_back({std::move(entry.m_strPrefix), entry.m_bActive});
    m_nFilters = static_cast<int>(m_pFilters.size());
}

int CCaptureRules::IsExcluded(const QString& strURL, const QString& strParentURL) const
{
    // The page it came from, once more: a reload, or the same address with or without the
    // trailing slash a server adds.
    if (strURL == strParentURL)
        return 1;
    if (strURL.size() + 1 == strParentURL.size() && strParentURL.endsWith(u'/') &&
        strParentURL.startsWith(strURL))
        return 1;
    if (strParentURL.size() + 1 == strURL.size() && strURL.endsWith(u'/') && strURL.startsWith(strParentURL))
        return 1;
    for (const SFilter& filter : m_pFilters) {
        if (filter.m_bActive != 0 && strURL.startsWith(filter.m_strPrefix, Qt::CaseSensitive))
            return 1;
    }
    return 0;
}

bool CCaptureRules::IsBlankPage(const QString& strURL)
{
    if (strURL.isEmpty())
        return true;
    // about:blank, also with a query or fragment a script may have given it.
    static const QString kBlank = QStringLiteral("about:blank");
    if (strURL.startsWith(kBlank) &&
        (strURL.size() == kBlank.size() || strURL[kBlank.size()] == u'#' || strURL[kBlank.size()] == u'?'))
        return true;
    // Chromium reports a new tab as chrome://newtab/ when it opens and, once it has loaded, as
    // the page it stands for: chrome://new-tab-page/ or, with a search engine of another
    // vendor, chrome://new-tab-page-third-party/. Older versions used chrome-search://local-ntp.
    const QUrl url(strURL);
    const QString strScheme = url.scheme();
    const QString strHost = url.host();
    if (strScheme == u"chrome")
        return strHost == u"newtab" || strHost == u"new-tab-page" || strHost == u"new-tab-page-third-party";
    return strScheme == u"chrome-search" && strHost == u"local-ntp";
}

CLinkNode* CCaptureRules::AddLink(const QString& strURL, const QString& strTitle, CLinkNode* pParent,
                                  const QString& strExtra1, const QString& strExtra2,
                                  const QString& strExtra3)
{
    Q_UNUSED(strExtra1);
    Q_UNUSED(strExtra2);
    if (pParent != nullptr && pParent->GetURLBytes() == QByteArrayView(strURL.toUtf8()))
        return nullptr;
    return NewLink(strURL, strTitle, pParent, strExtra3, true);
}

CLinkNode* CCaptureRules::AddLinkNoItem(const QString& strURL, const QString& strTitle, CLinkNode* pParent,
                                        const QString& strExtra1, const QString& strExtra2,
                                        const QString& strExtra3)
{
    Q_UNUSED(strExtra1);
    Q_UNUSED(strExtra2);
    return NewLink(strURL, strTitle, pParent, strExtra3, false);
}

CLinkNode* CCaptureRules::NewLink(const QString& strURL, const QString& strTitle, CLinkNode* pParent,
                                  const QString& strExtra3, bool bWithItem)
{
    auto pLink = std::make_unique<CLinkNode>(m_clock.Now());
    pLink->SetURL(strURL);
    pLink->SetTitle(strTitle);
    if (m_nPageDesc == 1)
        pLink->SetDescription(strTitle);
    else if (m_nPageDesc == 0)
        pLink->SetDescription(strURL);
    pLink->SetExtra3(strExtra3);
    // New links start collapsed, so that the tree does not unfold with every page recorded.
    pLink->SetExpanded(false);

    CLinkNode* pInTree = ParentInTree(pParent);
    if (bWithItem)
        m_view.BeginInsertItem(pInTree);
    CLinkNode* pAdded = m_tree.AddNode(std::move(pLink), pInTree);
    if (bWithItem) {
        m_view.EndInsertItem(pAdded);
        m_view.SetDocumentModified();
    }
    return pAdded;
}

CLinkNode* CCaptureRules::ParentInTree(CLinkNode* pParent) const
{
    // A parent that is not part of this forest has no item to hang the new one under.
    return pParent != nullptr && pParent->GetTree() == &m_tree ? pParent : nullptr;
}

void CCaptureRules::RecordPage(SWatcherState& state, const QString& strURL, const QString& strName,
                               const CWindowHandle& spBrowser)
{
    if (IsBlankPage(strURL))
        return;
    CLinkNode* pCurrent = state.m_pCurrentNode;
    if (m_bCheckDuplicates == 1 && pCurrent != nullptr) {
        const QByteArray url = strURL.toUtf8();
        if (pCurrent->GetURLBytes() != QByteArrayView(url)) {
            // Back to a page of this window's path: that link becomes the place to go on from.
            if (CLinkNode* pFound = FindInOwnBranch(QByteArrayView(url), CLinkTree::GetRoot(pCurrent))) {
                state.m_pCurrentNode = pFound;
                m_view.SelectItem(pFound);
                return;
            }
        }
    }
    const QString strParentURL = pCurrent != nullptr ? pCurrent->GetURL() : QString();
    if (IsExcluded(strURL, strParentURL) != 0 || strURL.isEmpty())
        return;
    if (CLinkNode* pAdded = AddLink(strURL, strName, pCurrent, QString(), QString(), QString())) {
        state.m_pCurrentNode = pAdded;
        pAdded->SetBrowser(spBrowser);
    }
}

void CCaptureRules::OnBeforeNavigate(SWatcherState& state, bool bTopFrame, const QString& strURL,
                                     const QString& strName, const CWindowHandle& spFrameBrowser)
{
    // A frame inside the page navigates on its own; the page being left is still the same.
    if (state.m_bSkipCapture == 0 && bTopFrame)
        RecordPage(state, strURL, strName, spFrameBrowser);
    state.m_bSkipCapture = 0;
}

void CCaptureRules::OnDocumentComplete(SWatcherState& state, bool bTopFrame)
{
    if (state.m_bSkipCapture == 0 || !bTopFrame)
        return;
    if (CSettingsStore().GetProfileInt(Keys::Tracelist::FastTracking) == 1)
        state.m_bSkipCapture = 0;
}

void CCaptureRules::OnQuit(SWatcherState& state, const QString& strURL, const QString& strName,
                           const CWindowHandle& spBrowser)
{
    RecordPage(state, strURL, strName, spBrowser);
}

CLinkNode* CCaptureRules::OnDiscovered(SWatcherState& state, bool bBusy, const QString& strURL,
                                       const QString& strName, const CWindowHandle& spBrowser)
{
    // A window still loading shows no page of its own yet; it is recorded when it is left.
    if (m_bFastTracking != 1 || bBusy || IsBlankPage(strURL) || IsExcluded(strURL, QString()) != 0)
        return nullptr;
    CLinkNode* pAdded = AddLink(strURL, strName, nullptr, QString(), QString(), QString());
    state.m_pCurrentNode = pAdded;
    pAdded->SetBrowser(spBrowser);
    return pAdded;
}

void CCaptureRules::OnClosing(SWatcherState& state, bool bBusy, const QString& strURL, const QString& strName)
{
    if (bBusy || IsBlankPage(strURL) || strName.isEmpty())
        return;
    CLinkNode* pCurrent = state.m_pCurrentNode;
    if (IsExcluded(strURL, pCurrent != nullptr ? pCurrent->GetURL() : QString()) != 0)
        return;
    state.m_pCurrentNode = AddLinkNoItem(strURL, strName, pCurrent, QString(), QString(), QString());
}

} // namespace Twinora::Tracelist
