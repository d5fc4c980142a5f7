#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>

#include <climits>
#include <functional>

namespace Twinora::Tracelist {

class CLinkNode;
class CLinkTree;

// The forest as an item model for the tree view: one row per link, children under their parent,
// in the forest's order. Rows come from the links themselves (each list knows its rows), so a
// forest of a million links is shown without building anything per link.
//
// The model never walks the forest behind the view's back: every change goes through it, so that
// each maps onto one of beginInsertRows, beginMoveRows and beginRemoveRows.
class CLinkTreeModel final : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum ERole
    {
        LinkRole = Qt::UserRole + 1, // the CLinkNode*, as quintptr
        IsRootRole,                  // bool: roots are shown in bold
        AgeImageRole,                // int: the age image index, from the view's function
        ExpandedRole,                // bool: the expanded state kept in the history file
    };

    explicit CLinkTreeModel(CLinkTree& tree, QObject* pParent = nullptr);

    // How labels are made: 0 the URL, 1 the description, any other value nothing. Labels can be
    // edited only while it is not 0.
    void SetPageDesc(int nPageDesc);
    int PageDesc() const { return m_nPageDesc; }
    void SetTooltips(bool bTooltips);
    // The image index of a link's age (the view knows the clock and the colour table).
    void SetAgeImageFunction(std::function<int(const CLinkNode&)> ageImage)
    {
        m_ageImage = std::move(ageImage);
    }

    // The label rule: texts of up to 80 characters stay; longer ones are cut at their last "/"
    // when it comes before the 80th character, else after 80 characters with "..." when anything
    // follows a slash beyond it (or there is no slash at all).
    static QString ShortenText(const QString& strText);
    QString LinkLabel(const CLinkNode& link) const;
    // The link's label shows its whole text, not shortened, until the tree is next refilled
    // (ForgetFullLabels, a reset): after an edit in the Properties dialog. While labels show
    // nothing (PageDesc neither 0 nor 1), a label typed shows the same way and is forgotten with
    // them: it belongs to the item, not to the link.
    void ShowFullLabel(const CLinkNode* pLink);
    void ForgetFullLabels();

    CLinkNode* Link(const QModelIndex& index) const;
    // The items whose links were stored expanded (and have children), for a view to expand
    // before its first layout; only those with fewer than nMaxDepth ancestors.
    QModelIndexList StoredExpanded(int nMaxDepth = INT_MAX) const;
    QModelIndex IndexOf(const CLinkNode* pLink) const;

    // Changes of the forest, as the view and the capture rules make them.
    void BeginAppend(CLinkNode* pParent);
    void EndAppend();
    bool MoveLink(CLinkNode* pLink, CLinkNode* pNewParent);
    // Destroys a link: its children move to the end of its parent's list (or become the last
    // roots), or, with bBranch, go with it.
    void DestroyLink(CLinkNode* pLink, bool bBranch);
    // The forest is replaced as a whole (a history file opened, the list emptied): between the
    // two calls the view asks nothing of the links, which may be destroyed in the meantime.
    void BeginReset();
    void EndReset();
    // A link's texts or age changed.
    void LinkChanged(const CLinkNode* pLink);
    // Ages changed: only these rows are repainted (the visible ones).
    void AgesChanged(const QList<const CLinkNode*>& links);

    QModelIndex index(int nRow, int nColumn, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int nRole = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // The user renamed a link (a label edit): the document is modified.
    void LinkEdited(Twinora::Tracelist::CLinkNode* pLink);

private:
    CLinkTree& m_tree;
    int m_nPageDesc = 1;
    bool m_bTooltips = true;
    std::function<int(const CLinkNode&)> m_ageImage;
    QSet<const CLinkNode*> m_fullLabels;
    QHash<const CLinkNode*, QString> m_typedLabels;
};

} // namespace Twinora::Tracelist
