#include "tracelist/core/commands/CLinkCommands.h"

#include "browser/IBrowserHost.h"
#include "browser/IBrowserWindow.h"
#include "tracelist/core/capture/CIEEvents.h"
#include "tracelist/core/capture/CTracelistWatching.h"
#include "tracelist/core/commands/ILinkCommandsView.h"
#include "tracelist/core/document/CTracelistDoc.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/forest/IClock.h"
#include "tracelist/core/models/CLinkTreeModel.h"

#include <utility>

namespace Twinora::Tracelist {

CLinkCommands::CLinkCommands(CTracelistDoc& doc, CLinkTreeModel& model, CTracelistWatching& watching,
                             Browser::IBrowserHost* pHost, const IClock& clock, ILinkCommandsView& view,
                             QObject* pParent)
    : QObject(pParent), m_doc(doc), m_model(model), m_watching(watching), m_pHost(pHost), m_clock(clock),
      m_view(view)
{
    if (m_pHost)
        connect(m_pHost, &Browser::IBrowserHost::CreateFailed, this,
                [this](const QString&, Browser::CCreateRequestId nRequest) {
                    if (nRequest == m_nOpeningRequest)
                        ForgetOpeningLink();
                });
}

CLinkCommands::~CLinkCommands() = default;

CLinkTree& CLinkCommands::Tree() const
{
    return *m_doc.GetTree();
}

void CLinkCommands::MakeCurrent(CLinkNode* pLink)
{
    Tree().SetCurrent(pLink);
    m_view.ShowCurrentLink(pLink);
}

bool CLinkCommands::AdoptOpenedWindow(const Browser::CWindowRef& pWindow, Browser::CCreateRequestId nRequest)
{
    if (!m_pOpeningLink || !pWindow || nRequest == 0 || nRequest != m_nOpeningRequest)
        return false;
    CLinkNode* pLink = std::exchange(m_pOpeningLink, nullptr);
    m_nOpeningRequest = 0;
    m_watching.AddWatcher(pWindow);
    m_watching.SetBranchBrowser(pWindow, CLinkTree::GetRoot(pLink));
    m_watching.SetWatcherCurrentNode(pLink);
    // Only now that the window exists is the link counted as visited.
    MakeCurrent(pLink);
    CountVisit(*pLink);
    return true;
}

void CLinkCommands::CountVisit(CLinkNode& link)
{
    link.AddVisit();
    link.TouchLastVisit(m_clock.Now());
    m_view.LinkVisited(&link);
    m_model.LinkChanged(&link);
    m_doc.SetModifiedFlag(true);
    // After the modified flag: a successful save clears it again.
    m_view.SaveAfterVisit();
}

void CLinkCommands::DeleteLink(CLinkNode* pLink, bool bBranch)
{
    if (m_view.IsEditingLabel())
        return;
    m_watching.KillPollTimer();
    if (pLink && !m_watching.IsLinkLoading(pLink)) {
        m_view.MarkDeleting();
        // A window still on its way for a link that may go now is not bound to anything.
        ForgetOpeningLink();
        if (bBranch)
            DeleteBranch(pLink);
        else
            DeleteSingleLink(pLink);
        m_doc.SetModifiedFlag(true);
    }
    m_watching.SetPollTimer();
}

void CLinkCommands::UnbindDeletedRoot(CLinkNode* pLink)
{
    if (!pLink->GetFirstChild()) {
        if (CIEEvents* pWatcher = m_watching.FindWatcher(pLink))
            pWatcher->SetCurrentNode(nullptr);
        return;
    }
    for (CLinkNode* pChild = pLink->GetFirstChild(); pChild; pChild = pChild->GetNext())
        m_watching.SetBranchBrowser({}, pChild);
}

void CLinkCommands::DeleteSingleLink(CLinkNode* pLink)
{
    CLinkNode* pParent = pLink->GetParent();
    CLinkNode* pPrev = pLink->GetPrev();
    CLinkNode* pFirst = pLink->GetFirstChild();
    CLinkNode* pNewCurrent = nullptr;
    if (pParent) {
        pNewCurrent = pPrev ? pPrev : pParent;
    } else {
        // A root: its children become the last roots, without its window.
        pNewCurrent = pFirst;
        UnbindDeletedRoot(pLink);
    }
    m_watching.ForgetLink(pLink);
    m_view.ForgetLinks(pLink, false);
    m_model.DestroyLink(pLink, false);
    if (!pNewCurrent)
        pNewCurrent = pPrev ? pPrev : pFirst;
    MakeCurrent(pNewCurrent);
    m_watching.SetWatcherCurrentNode(pNewCurrent);
}

void CLinkCommands::DeleteBranch(CLinkNode* pLink)
{
    CLinkNode* pParent = pLink->GetParent();
    CLinkNode* pNewCurrent = pParent ? pParent : pLink->GetPrev() ? pLink->GetPrev() : pLink->GetNext();
    m_watching.ForgetBranch(pLink);
    // The window the branch was recorded in goes on from the branch's parent.
    if (CIEEvents* pWatcher = m_watching.FindWatcher(pLink))
        pWatcher->SetCurrentNode(pParent);
    m_view.ForgetLinks(pLink, true);
    m_model.DestroyLink(pLink, true);
    MakeCurrent(pNewCurrent);
}

void CLinkCommands::OpenLocation(CLinkNode* pLink)
{
    // A command clicked in the menu during a label edit would act under the editor.
    if (m_view.IsEditingLabel())
        return;
    m_watching.SetPolling(0);
    m_watching.KillPollTimer();
    if (pLink) {
        const Browser::CWindowRef pWindow = pLink->GetBrowser().Get();
        if (pWindow && pWindow->IsOpen()) {
            NavigateLink(*pLink, pWindow);
        } else if (m_pHost) {
            // The window opens with the link's page; its watcher is bound to the link when the
            // browser reports it, and the page, still loading then, is not recorded twice. Until
            // then the tree stays as it is: a window that cannot be created changes nothing.
            m_nOpeningRequest = m_pHost->CreateWindow({pLink->GetURL(), {}, true});
            m_pOpeningLink = m_nOpeningRequest != 0 ? pLink : nullptr;
        }
    }
    m_watching.SetPolling(1);
    m_watching.SetPollTimer();
}

void CLinkCommands::NavigateLink(CLinkNode& link, const Browser::CWindowRef& pWindow)
{
    CIEEvents* pWatcher = m_watching.FindWatcher(&link);
    const bool bNavigating = pWatcher && pWatcher->IsNavigating();
    if (pWatcher && !bNavigating)
        pWatcher->SetCurrentNode(&link);
    if (bNavigating || pWindow->IsBusy())
        return;
    MakeCurrent(&link);
    if (pWatcher) {
        // The page the window leaves for this one is not recorded under it.
        pWatcher->SetNavigating(1);
        pWatcher->SetSkipCapture(1);
    }
    pWindow->Navigate({link.GetURL(), 0, {}, {}, {}});
    CountVisit(link);
    pWindow->BringToFront();
}

void CLinkCommands::MakeRoot(CLinkNode* pLink)
{
    if (m_view.IsEditingLabel())
        return;
    m_watching.KillPollTimer();
    m_view.MarkDeleting();
    if (CLinkNode* pParent = pLink ? pLink->GetParent() : nullptr) {
        m_watching.SetWatcherCurrentNode(pParent);
        m_model.ForgetFullLabels();
        if (m_model.MoveLink(pLink, nullptr)) {
            MakeCurrent(pLink);
            m_watching.SetBranchBrowser({}, pLink);
            m_doc.SetModifiedFlag(true);
        }
    }
    m_watching.SetPollTimer();
}

bool CLinkCommands::IsUsefulDrop(const CLinkNode* pDrag, const CLinkNode* pDrop)
{
    // Not onto itself, into its own branch, or onto the parent it has.
    return pDrag && pDrag->GetParent() != pDrop && !CLinkTree::IsInBranch(pDrop, pDrag);
}

bool CLinkCommands::MoveLink(CLinkNode* pDrag, CLinkNode* pDrop)
{
    // Polling resumes with the next command or browser event that restarts it.
    m_watching.KillPollTimer();
    if (!IsUsefulDrop(pDrag, pDrop))
        return false;
    // A root moved under another link stops being a window's first page: that window closes.
    if (!pDrag->GetParent())
        m_watching.QuitLinkBrowser(pDrag);
    if (!m_model.MoveLink(pDrag, pDrop))
        return false;
    if (!pDrop)
        m_watching.SetBranchBrowser({}, pDrag);
    else if (!(pDrop->GetBrowser() == pDrag->GetBrowser()))
        m_watching.SetBranchBrowser(pDrop->GetBrowser().Get(), pDrag);
    m_doc.SetModifiedFlag(true);
    return true;
}

} // namespace Twinora::Tracelist
