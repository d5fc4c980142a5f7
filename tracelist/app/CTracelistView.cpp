#include "CTracelistView.h"

#include "CLinkTree.h"
#include "CLinkTreeModel.h"
#include "CTracelistDoc.h"

#include <QItemSelectionModel>
#include <QStyledItemDelegate>

#include <vector>

namespace Twinora {

namespace {

// Roots are the first pages of their windows: shown in bold.
class CRootsInBold final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(pOption, index);
        if (index.data(CLinkTreeModel::IsRootRole).toBool())
            pOption->font.setBold(true);
    }
};

} // namespace

CTracelistView::CTracelistView(CTracelistDoc& doc, QWidget* pParent)
    : QTreeView(pParent), m_doc(doc), m_pModel(std::make_unique<CLinkTreeModel>(*doc.GetTree()))
{
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setItemDelegate(new CRootsInBold(this));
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
    m_doc.SetView(nullptr);
    setModel(nullptr);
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
    m_pModel->BeginReset();
}

void CTracelistView::OnUpdate()
{
    if (m_bRefilling) {
        m_pModel->EndReset();
        m_bRefilling = false;
    }
    ApplyExpandedStates();
    if (const CLinkNode* pCurrent = Tree().GetCurrent())
        SelectLink(pCurrent);
    if (m_doc.IsLoaded())
        m_doc.SetModifiedFlag(false);
    m_bDeleting = 0;
}

void CTracelistView::ApplyExpandedStates()
{
    // Without recursion: a long-lived window is a chain as deep as its history.
    for (const CLinkNode* pRoot = Tree().GetFirstRoot(); pRoot; pRoot = pRoot->GetNext()) {
        std::vector<const CLinkNode*> stack{pRoot};
        while (!stack.empty()) {
            const CLinkNode* pLink = stack.back();
            stack.pop_back();
            if (!pLink->GetFirstChild())
                continue;
            if (pLink->IsExpanded())
                setExpanded(m_pModel->IndexOf(pLink), true);
            for (const CLinkNode* pChild = pLink->GetFirstChild(); pChild; pChild = pChild->GetNext())
                stack.push_back(pChild);
        }
    }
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
    Q_EMIT ResetWatchersRequested();
}

} // namespace Twinora
