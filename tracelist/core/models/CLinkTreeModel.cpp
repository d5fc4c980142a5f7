/*
 * Answers Qt's model calls straight from the forest: every index carries its link's address,
 * Link() reads it back and IndexOf() makes an index from a link, asking the forest for the row.
 * Structural changes run between a begin and an end call of the base class, with rows and parents
 * read before the forest changes. MoveLink and DestroyLink do the whole sequence themselves, while
 * BeginAppend and BeginReset leave the change to the caller, who then calls the matching end. Two
 * tables keyed by link address hold label exceptions and must be emptied before their links die.
 */
#include "tracelist/core/models/CLinkTreeModel.h"

#include "tracelist/core/forest/CLinkInfo.h"
#include "tracelist/core/forest/CLinkTree.h"

#include <utility>
#include <vector>

namespace Twinora::Tracelist {

namespace {
// Counted in UTF-16 units, as QString counts. The dots come on top, so a shortened label has at
// most 83.
constexpr qsizetype kLabelLength = 80;
} // namespace

CLinkTreeModel::CLinkTreeModel(CLinkTree& tree, QObject* pParent) : QAbstractItemModel(pParent), m_tree(tree)
{}

void CLinkTreeModel::SetPageDesc(int nPageDesc)
{
    // A reset costs the view its selection and expanded rows, so setting the same value again must
    // not cause one.
    if (nPageDesc == m_nPageDesc)
        return;
    // Labels of every row change; a reset is what a view repaints fastest.
    beginResetModel();
    m_nPageDesc = nPageDesc;
    endResetModel();
}

void CLinkTreeModel::SetTooltips(bool bTooltips)
{
    m_bTooltips = bTooltips;
}

// For 100 characters with the last slash at index 30, the first 30 are kept, without the slash or
// dots. A slash at index 80 keeps 80 characters without dots; one at 95 gives 80 and the dots.
QString CLinkTreeModel::ShortenText(const QString& strText)
{
    if (strText.size() <= kLabelLength)
        return strText;
    const qsizetype nSlash = strText.lastIndexOf(u'/');
    if (nSlash < 0 || nSlash > kLabelLength)
        return strText.left(kLabelLength) + QStringLiteral("...");
    return strText.left(nSlash < kLabelLength ? nSlash : kLabelLength);
}

QString CLinkTreeModel::LinkLabel(const CLinkNode& link) const
{
    const bool bFull = !m_fullLabels.isEmpty() && m_fullLabels.contains(&link);
    switch (m_nPageDesc) {
    case 0:
        return bFull ? link.GetURL() : ShortenText(link.GetURL());
    case 1:
        return bFull ? link.GetDescription() : ShortenText(link.GetDescription());
    default:
        return m_typedLabels.isEmpty() ? QString() : m_typedLabels.value(&link);
    }
}

void CLinkTreeModel::ShowFullLabel(const CLinkNode* pLink)
{
    m_fullLabels.insert(pLink);
    LinkChanged(pLink);
}

// Both tables are emptied before the first signal, so a view that reads a label in response
// already gets the short one. The links must still be alive, because LinkChanged asks the forest
// for their rows.
void CLinkTreeModel::ForgetFullLabels()
{
    const QSet<const CLinkNode*> links = std::exchange(m_fullLabels, {});
    const QHash<const CLinkNode*, QString> typed = std::exchange(m_typedLabels, {});
    for (const CLinkNode* pLink : links)
        LinkChanged(pLink);
    for (auto it = typed.keyBegin(); it != typed.keyEnd(); ++it)
        LinkChanged(*it);
}

CLinkNode* CLinkTreeModel::Link(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<CLinkNode*>(index.internalPointer()) : nullptr;
}

QModelIndexList CLinkTreeModel::StoredExpanded(int nMaxDepth) const
{
    QModelIndexList indexes;
    // Without recursion: a long-lived window is a chain as deep as its history. A link below a
    // closed one keeps its state too, for when its parent is opened.
    for (const CLinkNode* pRoot = m_tree.GetFirstRoot(); pRoot; pRoot = pRoot->GetNext()) {
        // Each link is paired with its depth, roots being 0: an nMaxDepth of 1 admits roots only,
        // and 0 gives an empty list. Parents come out before their children, but siblings last to
        // first, since the stack returns the latest pushed.
        std::vector<std::pair<const CLinkNode*, int>> stack{{pRoot, 0}};
        while (!stack.empty()) {
            const auto [pLink, nDepth] = stack.back();
            stack.pop_back();
            if (!pLink->GetFirstChild() || nDepth >= nMaxDepth)
                continue;
            if (pLink->IsExpanded())
                indexes.append(IndexOf(pLink));
            for (const CLinkNode* pChild = pLink->GetFirstChild(); pChild; pChild = pChild->GetNext())
                stack.emplace_back(pChild, nDepth + 1);
        }
    }
    return indexes;
}

// The row is fixed when the index is made, so an index kept across a change of its list may hold
// an old row.
QModelIndex CLinkTreeModel::IndexOf(const CLinkNode* pLink) const
{
    if (!pLink)
        return {};
    return createIndex(m_tree.GetRow(pLink), 0, const_cast<CLinkNode*>(pLink));
}

QModelIndex CLinkTreeModel::index(int nRow, int nColumn, const QModelIndex& parent) const
{
    if (nColumn != 0 || nRow < 0)
        return {};
    // An invalid parent gives a null link, which stands for the list of roots here and in
    // rowCount().
    CLinkNode* pChild = m_tree.GetChild(Link(parent), nRow);
    return pChild ? createIndex(nRow, 0, pChild) : QModelIndex();
}

QModelIndex CLinkTreeModel::parent(const QModelIndex& child) const
{
    const CLinkNode* pLink = Link(child);
    return pLink ? IndexOf(pLink->GetParent()) : QModelIndex();
}

int CLinkTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return m_tree.GetRowCount(Link(parent));
}

int CLinkTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool CLinkTreeModel::hasChildren(const QModelIndex& parent) const
{
    // One look at the first child is enough, so no list has to be counted.
    const CLinkNode* pLink = Link(parent);
    return pLink ? pLink->GetFirstChild() != nullptr : m_tree.GetFirstRoot() != nullptr;
}

QVariant CLinkTreeModel::data(const QModelIndex& index, int nRole) const
{
    const CLinkNode* pLink = Link(index);
    if (!pLink)
        return {};
    switch (nRole) {
    case Qt::DisplayRole:
        return LinkLabel(*pLink);
    case Qt::EditRole:
        // The whole text, not the shortened label.
        switch (m_nPageDesc) {
        case 0:
            return pLink->GetURL();
        case 1:
            return pLink->GetDescription();
        default:
            return LinkLabel(*pLink);
        }
    case Qt::ToolTipRole: {
        if (!m_bTooltips)
            return {};
        const QString strTip = pLink->GetTitle() + u'\n' + ShortenText(pLink->GetURL());
        // The line break is there even when title and URL are both empty, hence the trim before
        // deciding that there is no tip.
        return strTip.trimmed().isEmpty() ? QVariant() : QVariant(strTip);
    }
    case LinkRole:
        return QVariant::fromValue(reinterpret_cast<quintptr>(pLink));
    case IsRootRole:
        return pLink->GetParent() == nullptr;
    case AgeImageRole:
        return m_ageImage ? m_ageImage(*pLink) : 0;
    case ExpandedRole:
        return pLink->IsExpanded();
    default:
        return {};
    }
}

bool CLinkTreeModel::setData(const QModelIndex& index, const QVariant& value, int nRole)
{
    CLinkNode* pLink = Link(index);
    if (!pLink || nRole != Qt::EditRole)
        return false;
    const QString strText = value.toString();
    // A cancelled or emptied edit changes nothing.
    if (strText.isEmpty())
        return false;
    // flags() denies editing in this mode, so a view's editor does not lead here; a direct call
    // does.
    if (m_nPageDesc == 0) {
        pLink->SetURL(strText);
    } else if (m_nPageDesc == 1) {
        pLink->SetDescription(strText);
        pLink->SetUserDescription(1);
    } else {
        // Labels show nothing of the link: the text typed is the item's until the next refill.
        m_typedLabels.insert(pLink, strText);
    }
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole});
    Q_EMIT LinkEdited(pLink);
    return true;
}

Qt::ItemFlags CLinkTreeModel::flags(const QModelIndex& index) const
{
    // The invalid index is the empty area of the view, which thus accepts drops but nothing else.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    // Renaming is for page descriptions only.
    if (m_nPageDesc != 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

// Must come before the forest changes: with three children the new link is announced as row 3. The
// caller then appends exactly one link to pParent and calls EndAppend.
void CLinkTreeModel::BeginAppend(CLinkNode* pParent)
{
    const int nRow = m_tree.GetRowCount(pParent);
    beginInsertRows(IndexOf(pParent), nRow, nRow);
}

void CLinkTreeModel::EndAppend()
{
    endInsertRows();
}

bool CLinkTreeModel::MoveLink(CLinkNode* pLink, CLinkNode* pNewParent)
{
    if (!pLink)
        return false;
    // Moving a root to the roots leaves it where it is.
    if (!pNewParent && !pLink->GetParent())
        return true;
    if (CLinkTree::IsInBranch(pNewParent, pLink))
        return false; // into its own branch
    const QModelIndex from = IndexOf(pLink->GetParent());
    const int nRow = m_tree.GetRow(pLink);
    // Qt counts the destination before the row is taken out: row 1 of 4 sent to the end of its own
    // list has destination 4 and ends as row 3. For a link already last, beginMoveRows refuses the
    // move as no change and returns false, and endMoveRows must then not be called.
    const bool bSignalled =
        beginMoveRows(from, nRow, nRow, IndexOf(pNewParent), m_tree.GetRowCount(pNewParent));
    const bool bMoved = m_tree.MoveNode(pLink, pNewParent);
    if (bSignalled)
        endMoveRows();
    return bMoved;
}

void CLinkTreeModel::DestroyLink(CLinkNode* pLink, bool bBranch)
{
    if (!pLink)
        return;
    if (!bBranch) {
        // Children first go to the end of the parent's list one by one, in order, as the forest
        // does it; then the link goes, childless.
        while (CLinkNode* pChild = pLink->GetFirstChild())
            MoveLink(pChild, pLink->GetParent());
    }
    // A link shown in full may be among those that go: the list is refilled.
    ForgetFullLabels();
    // Read only now, after the children have left and while the link is still in its list. One
    // removed row covers the whole branch for Qt.
    const int nRow = m_tree.GetRow(pLink);
    beginRemoveRows(IndexOf(pLink->GetParent()), nRow, nRow);
    pLink->SetDeleteChildren(true);
    m_tree.DestroyNode(pLink);
    endRemoveRows();
}

void CLinkTreeModel::BeginReset()
{
    beginResetModel();
}

void CLinkTreeModel::EndReset()
{
    // Cleared without signals, since these addresses may belong to destroyed links. It has to
    // precede endResetModel, after which views read labels and a new link could have an old
    // address.
    m_fullLabels.clear();
    m_typedLabels.clear();
    endResetModel();
}

void CLinkTreeModel::LinkChanged(const CLinkNode* pLink)
{
    const QModelIndex index = IndexOf(pLink);
    // A null link gives an invalid index and no signal. Naming no roles tells views that all of
    // them may have changed.
    if (index.isValid())
        Q_EMIT dataChanged(index, index);
}

void CLinkTreeModel::AgesChanged(const QList<const CLinkNode*>& links)
{
    for (const CLinkNode* pLink : links) {
        const QModelIndex index = IndexOf(pLink);
        if (index.isValid())
            Q_EMIT dataChanged(index, index, {AgeImageRole});
    }
}

} // namespace Twinora::Tracelist
