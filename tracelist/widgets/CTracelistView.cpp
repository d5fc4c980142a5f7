#include "CTracelistView.h"

#include "CAgeColours.h"
#include "CAgeImages.h"
#include "CAgePass.h"
#include "CCaptureRules.h"
#include "CIEEvents.h"
#include "CLinkTree.h"
#include "CLinkTreeModel.h"
#include "CSettingsStore.h"
#include "CTracelistDoc.h"
#include "CTracelistWatching.h"
#include "IBrowserHost.h"
#include "IBrowserWindow.h"

#include <QItemSelectionModel>
#include <QStyledItemDelegate>

#include <vector>

namespace Twinora {

namespace {

// Roots are the first pages of their windows: shown in bold. Every item carries the square of
// its age.
class CLinkDelegate final : public QStyledItemDelegate
{
public:
    CLinkDelegate(const CAgeImages& images, QObject* pParent) : QStyledItemDelegate(pParent), m_images(images)
    {}

protected:
    void initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(pOption, index);
        if (index.data(CLinkTreeModel::IsRootRole).toBool())
            pOption->font.setBold(true);
        const QIcon icon = m_images.Icon(index.data(CLinkTreeModel::AgeImageRole).toInt());
        if (!icon.isNull()) {
            pOption->icon = icon;
            pOption->decorationSize = QSize(16, 16);
            pOption->features |= QStyleOptionViewItem::HasDecoration;
        }
    }

private:
    const CAgeImages& m_images;
};

} // namespace

CTracelistView::CTracelistView(CTracelistDoc& doc, Browser::IBrowserHost* pHost, QWidget* pParent)
    : QTreeView(pParent), m_doc(doc), m_pModel(std::make_unique<CLinkTreeModel>(*doc.GetTree())),
      m_pRules(std::make_unique<CCaptureRules>(*doc.GetTree(), *this, m_clock))
{
    const CSettingsStore store;
    m_pRules->LoadSettings(store);
    m_pModel->SetPageDesc(store.GetProfileInt(Keys::Tracelist::PageDesc));
    m_bTooltips = store.GetProfileInt(Keys::Tracelist::Tooltips) == 1;
    m_pModel->SetTooltips(m_bTooltips);
    m_pWatching = std::make_unique<CTracelistWatching>(*doc.GetTree(), *m_pRules, pHost, this);
    m_pHost = pHost;
    if (m_pHost) {
        // Connected after the watchers: by the time this runs, the new window has its watcher.
        connect(m_pHost, &Browser::IBrowserHost::WindowOpened, this,
                [this](const Browser::CWindowRef& pWindow) {
                    CLinkNode* pLink = std::exchange(m_pOpeningLink, nullptr);
                    if (!pLink || !pWindow)
                        return;
                    m_pWatching->KillPollTimer();
                    if (!m_pWatching->IsBrowserKnown(pWindow))
                        m_pWatching->AddWatcher(pWindow);
                    m_pWatching->SetBranchBrowser(pWindow, CLinkTree::GetRoot(pLink));
                    m_pWatching->SetWatcherCurrentNode(pLink);
                    m_pWatching->SetPollTimer();
                });
        connect(m_pHost, &Browser::IBrowserHost::CreateFailed, this, [this] { m_pOpeningLink = nullptr; });
    }
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { OpenLocation(m_pModel->Link(index)); });

    m_pAge = std::make_unique<CAgeColours>(m_clock);
    m_pAge->LoadOptions(store);
    m_pAgePass = std::make_unique<CAgePass>(*m_pAge);
    m_pImages = std::make_unique<CAgeImages>(m_pAge->GetColourTable());
    m_pModel->SetAgeImageFunction([this](const CLinkNode& link) { return m_pAgePass->ShownImage(&link); });
    m_ageTimer.setInterval(CAgeColours::kAgeTimerPeriod);
    connect(&m_ageTimer, &QTimer::timeout, this, &CTracelistView::UpdateAgeImages);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setItemDelegate(new CLinkDelegate(*m_pImages, this));
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setModel(m_pModel.get());
    m_doc.SetView(this);
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { OnExpandedChanged(index, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { OnExpandedChanged(index, false); });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &CTracelistView::SelectionChanged);
    connect(m_pModel.get(), &CLinkTreeModel::LinkEdited, this, [this] { SetDocumentModified(); });
}

CTracelistView::~CTracelistView()
{
    // Watchers go first: they hold links and call back into the view.
    m_pWatching.reset();
    m_doc.SetView(nullptr);
    setModel(nullptr);
}

void CTracelistView::OnInitialUpdate()
{
    m_ageTimer.start();
    m_pWatching->SetPollTimer();
}

void CTracelistView::SetExpiredSeen(int bExpiredSeen)
{
    m_pAge->SetExpiredSeen(bExpiredSeen);
}

int CTracelistView::IsExpiredSeen() const
{
    return m_pAge->IsExpiredSeen();
}

void CTracelistView::UpdateAgeImages()
{
    std::vector<const CLinkNode*> visible;
    const int nBottom = viewport()->height();
    for (QModelIndex index = indexAt(QPoint(0, 0)); index.isValid(); index = indexBelow(index)) {
        if (visualRect(index).top() > nBottom)
            break;
        visible.push_back(m_pModel->Link(index));
    }
    m_pModel->AgesChanged(m_pAgePass->UpdateAgeImages(visible));
}

void CTracelistView::DeleteLink(CLinkNode* pLink, bool bBranch)
{
    // A link whose page is loading in its window stays, and nothing goes while a label is edited.
    if (!pLink || state() == QAbstractItemView::EditingState || m_pWatching->IsLinkLoading(pLink))
        return;
    m_pWatching->KillPollTimer();
    // A window still on its way for a link that may go now is not bound to anything.
    m_pOpeningLink = nullptr;
    if (bBranch) {
        m_pWatching->ForgetBranch(pLink);
        m_pAgePass->ForgetAll();
    } else {
        m_pWatching->ForgetLink(pLink);
        m_pAgePass->ForgetLink(pLink);
    }
    m_pModel->DestroyLink(pLink, bBranch);
    SetDocumentModified();
    m_pWatching->SetPollTimer();
}

void CTracelistView::OpenLocation(CLinkNode* pLink)
{
    m_pWatching->SetPolling(0);
    m_pWatching->KillPollTimer();
    if (pLink) {
        const Browser::CWindowRef pWindow = pLink->GetBrowser().Get();
        if (pWindow && pWindow->IsOpen()) {
            NavigateLink(*pLink, pWindow);
        } else if (m_pHost) {
            // The window opens with the link's page; its watcher is bound to the link when the
            // browser reports it, and the page, still loading then, is not recorded twice.
            m_pOpeningLink = pLink;
            if (!m_pHost->CreateWindow({pLink->GetURL(), {}, true}))
                m_pOpeningLink = nullptr;
            pLink->AddVisit();
            pLink->TouchLastVisit(m_clock.Now());
            Tree().SetCurrent(pLink);
            SetDocumentModified();
        }
    }
    m_pWatching->SetPolling(1);
    m_pWatching->SetPollTimer();
}

void CTracelistView::NavigateLink(CLinkNode& link, const Browser::CWindowRef& pWindow)
{
    CIEEvents* pWatcher = m_pWatching->FindWatcher(&link);
    const bool bNavigating = pWatcher && pWatcher->IsNavigating();
    if (pWatcher && !bNavigating)
        pWatcher->SetCurrentNode(&link);
    if (bNavigating || pWindow->IsBusy())
        return;
    Tree().SetCurrent(&link);
    if (pWatcher) {
        // The page the window leaves for this one is not recorded under it.
        pWatcher->SetNavigating(1);
        pWatcher->SetSkipCapture(1);
    }
    pWindow->Navigate({link.GetURL(), 0, {}, {}, {}});
    link.AddVisit();
    link.TouchLastVisit(m_clock.Now());
    m_pModel->LinkChanged(&link);
    SetDocumentModified();
    pWindow->BringToFront();
}

void CTracelistView::MakeRoot(CLinkNode* pLink)
{
    if (!pLink)
        return;
    m_pWatching->KillPollTimer();
    if (m_pModel->MoveLink(pLink, nullptr))
        SetDocumentModified();
    m_pWatching->SetPollTimer();
}

void CTracelistView::ReloadChangedOptions()
{
    CSettingsStore store;
    if (store.GetProfileInt(Keys::Tracelist::OptionsChanged) == 0)
        return;
    m_pRules->ReloadFilters(store);
    m_pAge->ReloadExpiry(store);
    const int bTooltips = store.GetProfileInt(Keys::Tracelist::Tooltips) != 0 ? 1 : 0;
    if (bTooltips != m_bTooltips) {
        m_bTooltips = bTooltips;
        m_pModel->SetTooltips(bTooltips);
    }
    store.WriteProfileInt(Keys::Tracelist::OptionsChanged, 0);
}

CLinkTree& CTracelistView::Tree() const
{
    return *m_doc.GetTree();
}

CLinkNode* CTracelistView::GetSelectedLink() const
{
    return m_pModel->Link(currentIndex());
}

void CTracelistView::SelectLink(const CLinkNode* pLink)
{
    const QModelIndex index = m_pModel->IndexOf(pLink);
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    scrollTo(index);
}

void CTracelistView::BeginRefill()
{
    if (m_bRefilling)
        return;
    m_bRefilling = true;
    m_pOpeningLink = nullptr;
    m_pModel->BeginReset();
    m_pAgePass->ForgetAll();
}

void CTracelistView::OnUpdate()
{
    if (m_bRefilling) {
        m_pModel->EndReset();
        m_bRefilling = false;
    }
    ApplyExpandedStates();
    m_pAge->NoteExpiredLinks(Tree());
    if (const CLinkNode* pCurrent = Tree().GetCurrent())
        SelectLink(pCurrent);
    if (m_doc.IsLoaded())
        m_doc.SetModifiedFlag(false);
    m_bDeleting = 0;
}

void CTracelistView::ApplyExpandedStates()
{
    const QModelIndexList expanded = m_pModel->StoredExpanded();
    for (const QModelIndex& index : expanded)
        setExpanded(index, true);
}

void CTracelistView::OnExpandedChanged(const QModelIndex& index, bool bExpanded)
{
    CLinkNode* pLink = m_pModel->Link(index);
    if (!pLink || m_bRefilling || pLink->IsExpanded() == bExpanded)
        return;
    pLink->SetExpanded(bExpanded);
    SetDocumentModified();
}

void CTracelistView::BeginInsertItem(CLinkNode* pParent)
{
    m_pModel->BeginAppend(pParent);
}

void CTracelistView::EndInsertItem(CLinkNode* pLink)
{
    m_pModel->EndAppend();
    SelectLink(pLink);
}

void CTracelistView::SelectItem(CLinkNode* pLink)
{
    SelectLink(pLink);
}

void CTracelistView::SetDocumentModified()
{
    m_doc.SetModifiedFlag(true);
}

void CTracelistView::SetDeleting(int bDeleting)
{
    m_bDeleting = bDeleting;
    // The document is about to replace the forest.
    if (bDeleting)
        BeginRefill();
}

void CTracelistView::ResetWatchers()
{
    m_pWatching->ResetWatchers();
}

} // namespace Twinora
