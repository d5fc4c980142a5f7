#pragma once

#include "ILinkView.h"
#include "ITracelistDocView.h"

#include <QTreeView>

#include <memory>

namespace Twinora {

class CLinkNode;
class CLinkTree;
class CLinkTreeModel;
class CTracelistDoc;

// The only view of the Tracelist document: the forest as a tree, one item per link, roots in
// bold, the stored expanded states shown and kept, the current link selected. Captured pages
// come in through ILinkView; the document tells it through ITracelistDocView when it is about to
// replace the forest.
class CTracelistView final : public QTreeView, public ILinkView, public ITracelistDocView
{
    Q_OBJECT

public:
    explicit CTracelistView(CTracelistDoc& doc, QWidget* pParent = nullptr);
    ~CTracelistView() override;

    CLinkTreeModel& Model() { return *m_pModel; }
    CLinkTree& Tree() const;

    // The link of the item with the caret selection, or null.
    CLinkNode* GetSelectedLink() const;
    void SelectLink(const CLinkNode* pLink);

    // Around a replacement of the whole forest (new, open, delete all): the items go first,
    // the links after; OnUpdate shows the new forest with its expanded states and current link.
    void BeginRefill();
    void OnUpdate();

    // ILinkView
    void BeginInsertItem(CLinkNode* pParent) override;
    void EndInsertItem(CLinkNode* pLink) override;
    void SelectItem(CLinkNode* pLink) override;
    void SetDocumentModified() override;

    // ITracelistDocView
    void SetDeleting(int bDeleting) override;
    void SetExpiredSeen(int bExpiredSeen) override { m_bExpiredSeen = bExpiredSeen; }
    void ResetWatchers() override;

    int IsExpiredSeen() const { return m_bExpiredSeen; }

Q_SIGNALS:
    void SelectionChanged();
    void ResetWatchersRequested();

private:
    void ApplyExpandedStates();
    void OnExpandedChanged(const QModelIndex& index, bool bExpanded);

    CTracelistDoc& m_doc;
    std::unique_ptr<CLinkTreeModel> m_pModel;
    int m_bDeleting = 0;
    int m_bExpiredSeen = 0;
    bool m_bRefilling = false;
};

} // namespace Twinora
