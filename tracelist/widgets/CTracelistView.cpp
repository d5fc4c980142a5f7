#include "tracelist/widgets/CTracelistView.h"

#include "common/CSettingsStore.h"
#include "common/CStringTable.h"
#include "tracelist/core/ageing/CAgeColours.h"
#include "tracelist/core/ageing/CAgePass.h"
#include "tracelist/core/capture/CCaptureRules.h"
#include "tracelist/core/capture/CTracelistWatching.h"
#include "tracelist/core/commands/CLinkCommands.h"
#include "tracelist/core/document/CTracelistDoc.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/models/CLinkFilterModel.h"
#include "tracelist/core/models/CLinkTreeModel.h"
#include "tracelist/widgets/CAgeImages.h"
#include "tracelist/widgets/CPropertiesDlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <limits>
#include <vector>

namespace Twinora::Tracelist {

namespace {

// Roots are the first pages of their windows: shown in bold. Every item carries the square of
// its age; the target of a drag is highlighted like a selection.
class CLinkDelegate final : public QStyledItemDelegate
{
public:
    CLinkDelegate(const CAgeImages& images, const CTracelistView& view)
        : QStyledItemDelegate(const_cast<CTracelistView*>(&view)), m_images(images), m_view(view)
    {}

    // The image and the label of an item, from the left of its image to the end of its text.
    QRect HitRect(QStyleOptionViewItem option, const QModelIndex& index) const
    {
        initStyleOption(&option, index);
        const QWidget* pWidget = option.widget;
        const QStyle* pStyle = pWidget ? pWidget->style() : QApplication::style();
        const QRect decoration = pStyle->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, pWidget);
        const QRect text = pStyle->subElementRect(QStyle::SE_ItemViewItemText, &option, pWidget);
        const int nMargin = pStyle->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, pWidget) + 1;
        const int nTextRight =
            text.left() + QFontMetrics(option.font).horizontalAdvance(option.text) + 2 * nMargin;
        const int nLeft = decoration.isValid() ? decoration.left() : text.left();
        return QRect(QPoint(nLeft, option.rect.top()),
                     QPoint(std::min(nTextRight, option.rect.right()), option.rect.bottom()));
    }

protected:
    void initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(pOption, index);
        if (index.data(CLinkTreeModel::IsRootRole).toBool())
            pOption->font.setBold(true);
        // An item is aged when it comes into view, as the last pass would have aged it.
        const QIcon icon = m_images.Icon(m_view.ImageInView(index));
        if (!icon.isNull()) {
            pOption->icon = icon;
            pOption->decorationSize = QSize(16, 16);
            pOption->features |= QStyleOptionViewItem::HasDecoration;
        }
        if (index.isValid() && index == m_view.DropHighlight())
            pOption->state |= QStyle::State_Selected;
    }

private:
    const CAgeImages& m_images;
    const CTracelistView& m_view;
};

// The long date and time of the chosen language.
QString FormatLinkTime(LinkTime tTime)
{
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(tTime), QLocale::LongFormat);
}

// The number of ancestors of a link (0 for a root or null).
int Depth(const CLinkNode* pLink)
{
    int nDepth = 0;
    for (const CLinkNode* pAbove = pLink ? pLink->GetParent() : nullptr; pAbove; pAbove = pAbove->GetParent())
        ++nDepth;
    return nDepth;
}

const CStringTable& NoTexts()
{
    static const CStringTable s_empty;
    return s_empty;
}

} // namespace

CTracelistView::CTracelistView(CTracelistDoc& doc, Browser::IBrowserHost* pHost, QWidget* pParent)
    : QTreeView(pParent), m_doc(doc), m_pModel(std::make_unique<CLinkTreeModel>(*doc.GetTree())),
      m_pFilter(std::make_unique<CLinkFilterModel>(*doc.GetTree(), *m_pModel)),
      m_pRules(std::make_unique<CCaptureRules>(*doc.GetTree(), *this, m_clock))
{
    const CSettingsStore store;
    m_pRules->LoadSettings(store);
    m_pModel->SetPageDesc(store.GetProfileInt(Keys::Tracelist::PageDesc));
    m_bTooltips = store.GetProfileInt(Keys::Tracelist::Tooltips) == 1;
    m_pModel->SetTooltips(m_bTooltips);
    m_pWatching = std::make_unique<CTracelistWatching>(*doc.GetTree(), *m_pRules, pHost, this);
    m_pCommands = std::make_unique<CLinkCommands>(doc, *m_pModel, *m_pWatching, pHost, m_clock, *this);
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
    setItemDelegate(new CLinkDelegate(*m_pImages, *this));
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // A double click shows the link; its branch stays open or closed as it was.
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    ShowModel(m_pModel.get());
    m_doc.SetView(this);
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { OnExpandedChanged(index, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { OnExpandedChanged(index, false); });
    // A match found after the search was shown comes as one row, the top of a chain down to it:
    // the search opens every way to a match.
    connect(m_pFilter.get(), &QAbstractItemModel::rowsInserted, this, &CTracelistView::OpenShownChains);
    connect(m_pModel.get(), &CLinkTreeModel::LinkEdited, this, [this](CLinkNode* pLink) {
        // The label shows the whole text typed until the tree is next refilled.
        m_pModel->ShowFullLabel(pLink);
        SetDocumentModified();
        SaveToDefaultFile();
    });
}

CTracelistView::~CTracelistView()
{
    // Watchers go first: they hold links and call back into the view; the commands use them.
    m_pCommands.reset();
    m_pWatching.reset();
    // Where the history was kept, for whoever wants to know (nothing reads it back).
    if (m_bAutoLoad)
        CSettingsStore().WriteProfileString(Keys::Tracelist::DefaultFile, m_strDefaultFile);
    m_doc.SetView(nullptr);
    ShowModel(nullptr);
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
    // The rows scrolled away are aged too, so an open link that expired there counts as seen.
    m_pAgePass->CheckOpenExpiry([this] { return OldestOpenLastVisit({}); });
}

int CTracelistView::ImageInView(const QModelIndex& index) const
{
    return m_pAgePass->ImageInView(m_pModel->Link(index));
}

bool CTracelistView::IsOpenIndex(const QModelIndex& index) const
{
    for (QModelIndex above = index; above.isValid(); above = above.parent()) {
        if (!isExpanded(above))
            return false;
    }
    return true;
}

LinkTime CTracelistView::OldestOpenLastVisit(const QModelIndex& from) const
{
    // Without recursion: a window's history is a chain as deep as its length.
    LinkTime tOldest = std::numeric_limits<LinkTime>::max();
    if (model() == m_pModel.get()) {
        // The forest's own links: only a link stored open can be open in the tree.
        std::vector<const CLinkNode*> stack;
        if (from.isValid())
            stack.push_back(m_pModel->Link(from));
        else
            for (const CLinkNode* pRoot = Tree().GetFirstRoot(); pRoot; pRoot = pRoot->GetNext())
                stack.push_back(pRoot);
        while (!stack.empty()) {
            const CLinkNode* pLink = stack.back();
            stack.pop_back();
            tOldest = std::min(tOldest, pLink->GetLastVisit());
            if (pLink->GetFirstChild() && pLink->IsExpanded() && isExpanded(m_pModel->IndexOf(pLink)))
                for (const CLinkNode* pChild = pLink->GetFirstChild(); pChild; pChild = pChild->GetNext())
                    stack.push_back(pChild);
        }
        return tOldest;
    }
    const QAbstractItemModel* pShown = model();
    if (!pShown)
        return tOldest;
    std::vector<QModelIndex> stack;
    if (from.isValid())
        stack.push_back(from);
    else
        for (int nRow = pShown->rowCount(); nRow-- > 0;)
            stack.push_back(pShown->index(nRow, 0));
    while (!stack.empty()) {
        const QModelIndex index = stack.back();
        stack.pop_back();
        if (const CLinkNode* pLink = m_pModel->Link(index))
            tOldest = std::min(tOldest, pLink->GetLastVisit());
        if (isExpanded(index))
            for (int nRow = pShown->rowCount(index); nRow-- > 0;)
                stack.push_back(pShown->index(nRow, 0, index));
    }
    return tOldest;
}

void CTracelistView::NoteRowsOpened(const QModelIndex& parent, int nFirst, int nLast)
{
    if (!m_pAgePass->WantsOpenedLinks() || !IsOpenIndex(parent))
        return;
    LinkTime tOldest = std::numeric_limits<LinkTime>::max();
    for (int nRow = nFirst; nRow <= nLast; ++nRow)
        tOldest = std::min(tOldest, OldestOpenLastVisit(model()->index(nRow, 0, parent)));
    m_pAgePass->OpenedLinks(tOldest);
}

bool CTracelistView::AdoptOpenedWindow(const Browser::CWindowRef& pWindow, Browser::CCreateRequestId nRequest)
{
    return m_pCommands->AdoptOpenedWindow(pWindow, nRequest);
}

void CTracelistView::SetTexts(const CStringTable& texts, int nLangOffset)
{
    m_pTexts = &texts;
    m_nLangOffset = nLangOffset;
}

void CTracelistView::SetDefaultFile(bool bAutoLoad, const QString& strDefaultFile)
{
    m_bAutoLoad = bAutoLoad;
    m_strDefaultFile = strDefaultFile;
}

void CTracelistView::SaveToDefaultFile()
{
    // A history that could not be read is never replaced by the forest shown instead.
    if (m_bAutoLoad && !m_strDefaultFile.isEmpty() && m_doc.IsLoaded())
        m_doc.OnSaveDocument(m_strDefaultFile);
}

void CTracelistView::DeleteLink(CLinkNode* pLink, bool bBranch)
{
    m_pCommands->DeleteLink(pLink, bBranch);
}

void CTracelistView::OpenLocation(CLinkNode* pLink)
{
    m_pCommands->OpenLocation(pLink);
}

void CTracelistView::MakeRoot(CLinkNode* pLink)
{
    m_pCommands->MakeRoot(pLink);
}

void CTracelistView::Rename()
{
    // No link command acts while a label is edited, from the menu either.
    if (IsEditingLabel())
        return;
    const QModelIndex index = currentIndex();
    if (index.isValid())
        edit(index);
    SetDocumentModified();
}

void CTracelistView::ShowProperties(CLinkNode* pLink)
{
    if (!pLink || IsEditingLabel())
        return;
    CPropertiesDlg dialog(m_pTexts ? *m_pTexts : NoTexts(), m_nLangOffset, this);
    dialog.m_strDescription = pLink->GetDescription();
    dialog.m_strLastVisit = FormatLinkTime(pLink->GetLastVisit());
    dialog.m_nVisits = pLink->GetVisits();
    dialog.m_strTitle = pLink->GetTitle();
    dialog.m_strCreated = FormatLinkTime(pLink->GetCreated());
    dialog.m_strURL = pLink->GetURL();
    dialog.UpdateControls();
    const bool bAccepted =
        m_propertiesAnswer ? m_propertiesAnswer(dialog) : dialog.exec() == QDialog::Accepted;
    if (!bAccepted)
        return;
    dialog.UpdateData();
    bool bChanged = false;
    if (!dialog.m_strURL.isEmpty()) {
        // The field is read-only: this writes the same address back.
        if (dialog.m_strURL != pLink->GetURL())
            pLink->SetURL(dialog.m_strURL);
        bChanged = true;
    }
    // An emptied description is ignored: the old one stays.
    if (!dialog.m_strDescription.isEmpty() && dialog.m_strDescription != pLink->GetDescription()) {
        pLink->SetDescription(dialog.m_strDescription);
        pLink->SetUserDescription(1);
        bChanged = true;
    }
    if (bChanged) {
        // The label shows the whole text entered until the tree is next refilled.
        m_pModel->ShowFullLabel(pLink);
        SetDocumentModified();
    }
}

bool CTracelistView::MoveLink(CLinkNode* pDrag, CLinkNode* pDrop)
{
    return m_pCommands->MoveLink(pDrag, pDrop);
}

QRect CTracelistView::ItemHitRect(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return static_cast<const CLinkDelegate*>(itemDelegate())->HitRect(option, index);
}

QModelIndex CTracelistView::ItemOnPoint(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    return ItemHitRect(index).contains(pos) ? index : QModelIndex();
}

void CTracelistView::contextMenuEvent(QContextMenuEvent* pEvent)
{
    QPoint pos = pEvent->pos();
    if (pEvent->reason() == QContextMenuEvent::Keyboard) {
        // The menu key: the middle of the selected item's label; nothing without a selection.
        const QModelIndex index = currentIndex();
        if (!index.isValid())
            return;
        scrollTo(index);
        pos = ItemHitRect(index).center();
    }
    const QModelIndex index = ItemOnPoint(pos);
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    Q_EMIT ContextMenuRequested(viewport()->mapToGlobal(pos));
}

bool CTracelistView::event(QEvent* pEvent)
{
    // While a label is edited every key belongs to the editor: Enter ends the edit there (as
    // Tab does) instead of opening the link, and no window-wide shortcut changes the tree
    // under the editor. The editor passes on what it does not use, and that reaches no command.
    if (pEvent->type() == QEvent::ShortcutOverride && state() == QAbstractItemView::EditingState) {
        pEvent->accept();
        return true;
    }
    return QTreeView::event(pEvent);
}

void CTracelistView::mousePressEvent(QMouseEvent* pEvent)
{
    m_pressPos = pEvent->position().toPoint();
    m_pressItem = pEvent->button() == Qt::LeftButton ? ItemOnPoint(m_pressPos) : QModelIndex();
    QTreeView::mousePressEvent(pEvent);
}

void CTracelistView::mouseMoveEvent(QMouseEvent* pEvent)
{
    const QPoint pos = pEvent->position().toPoint();
    if (!m_bDragging && m_pressItem.isValid() && (pEvent->buttons() & Qt::LeftButton) &&
        (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance() &&
        state() != QAbstractItemView::EditingState)
        BeginDrag(pos);
    if (!m_bDragging) {
        QTreeView::mouseMoveEvent(pEvent);
        return;
    }
    m_dragPos = pos;
    const QModelIndex hit = indexAt(pos);
    m_dropItem = hit;
    // Over empty space the last highlighted link stays highlighted.
    if (ItemOnPoint(pos).isValid() && m_dropHighlight != hit) {
        const QModelIndex old = m_dropHighlight;
        m_dropHighlight = hit;
        if (old.isValid())
            update(old);
        update(hit);
    }
    viewport()->update();
}

void CTracelistView::mouseReleaseEvent(QMouseEvent* pEvent)
{
    m_pressItem = QModelIndex();
    if (m_bDragging && pEvent->button() == Qt::LeftButton) {
        EndDrag();
        return;
    }
    QTreeView::mouseReleaseEvent(pEvent);
}

void CTracelistView::BeginDrag(const QPoint& pos)
{
    // The link the button went down on: a quick move is past other links by the time it
    // counts as a drag.
    const QModelIndex item = m_pressItem;
    m_pressItem = QModelIndex();
    m_bDragging = 1;
    m_dragItem = item;
    m_dropItem = QModelIndex();
    const QRect rect = ItemHitRect(item);
    m_dragImage = rect.isValid() ? viewport()->grab(rect) : QPixmap();
    m_dragPos = pos;
    // The button went down in the view, so its release arrives here even outside the view.
}

void CTracelistView::EndDrag()
{
    // The drop goes to the item under the cursor at the last move (none over empty space).
    CLinkNode* pDrag = m_pModel->Link(m_dragItem);
    CLinkNode* pDrop = m_pModel->Link(m_dropItem);
    m_bDragging = 0;
    m_dragImage = QPixmap();
    const QModelIndex highlight = m_dropHighlight;
    m_dropHighlight = QModelIndex();
    m_dragItem = QModelIndex();
    m_dropItem = QModelIndex();
    setState(QAbstractItemView::NoState);
    if (CLinkCommands::IsUsefulDrop(pDrag, pDrop))
        MoveLink(pDrag, pDrop);
    if (highlight.isValid())
        update(highlight);
    viewport()->update();
}

void CTracelistView::paintEvent(QPaintEvent* pEvent)
{
    QTreeView::paintEvent(pEvent);
    if (m_bDragging && !m_dragImage.isNull()) {
        QPainter painter(viewport());
        painter.setOpacity(0.6);
        painter.drawPixmap(m_dragPos, m_dragImage);
    }
}

void CTracelistView::ReloadChangedOptions()
{
    CSettingsStore store;
    if (store.GetProfileInt(Keys::Tracelist::OptionsChanged) == 0)
        return;
    // Cleared before the values are read: a save that lands while they are read raises the flag
    // again and is read at the next tick, where clearing afterwards would lose it.
    store.WriteProfileInt(Keys::Tracelist::OptionsChanged, 0);
    m_pRules->ReloadFilters(store);
    m_pAge->ReloadExpiry(store);
    const int bTooltips = store.GetProfileInt(Keys::Tracelist::Tooltips) != 0 ? 1 : 0;
    if (bTooltips != m_bTooltips) {
        m_bTooltips = bTooltips;
        m_pModel->SetTooltips(bTooltips);
    }
}

CLinkTree& CTracelistView::Tree() const
{
    return *m_doc.GetTree();
}

CLinkNode* CTracelistView::GetSelectedLink() const
{
    return m_pModel->Link(currentIndex());
}

QModelIndex CTracelistView::ShownIndex(const CLinkNode* pLink) const
{
    return model() == m_pFilter.get() ? m_pFilter->IndexOf(pLink) : m_pModel->IndexOf(pLink);
}

void CTracelistView::ShowModel(QAbstractItemModel* pModel)
{
    // The view makes a selection model for every model it is given; the old one goes.
    QItemSelectionModel* pOldSelection = selectionModel();
    for (const QMetaObject::Connection& connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    m_bOwnExpansion = true;
    setModel(pModel);
    m_bOwnExpansion = false;
    delete pOldSelection;
    // Another model opens other links: the next pass finds them.
    m_pAgePass->ForgetOpenLinks();
    if (pModel) {
        const auto forget = [this] { m_pAgePass->ForgetOpenLinks(); };
        m_modelConnections = {
            connect(pModel, &QAbstractItemModel::rowsInserted, this, &CTracelistView::NoteRowsOpened),
            connect(pModel, &QAbstractItemModel::rowsMoved, this,
                    [this](const QModelIndex& from, int nFirst, int nLast, const QModelIndex& to, int nRow) {
                        // Rows that were open already (the children of a deleted open link)
                        // are under the bound already.
                        if (IsOpenIndex(from))
                            return;
                        // Within one list the rows before the old place close up.
                        const int nCount = nLast - nFirst + 1;
                        const int nAt = (from == to && nRow > nFirst) ? nRow - nCount : nRow;
                        NoteRowsOpened(to, nAt, nAt + nCount - 1);
                    }),
            connect(pModel, &QAbstractItemModel::modelReset, this, forget),
            connect(pModel, &QAbstractItemModel::layoutChanged, this, forget),
        };
    }
    if (selectionModel())
        connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
                &CTracelistView::SelectionChanged);
}

void CTracelistView::SetSearchText(const QString& strText)
{
    if (strText == m_pFilter->SearchText())
        return;
    CLinkNode* pSelected = GetSelectedLink();
    m_bOwnExpansion = true;
    m_pFilter->SetSearchText(strText);
    m_bOwnExpansion = false;
    // Without a search the tree shows the forest's own model: nothing stands between them.
    if (m_pFilter->IsSearching()) {
        if (model() != m_pFilter.get())
            ShowModel(m_pFilter.get());
    } else {
        ShowModel(m_pModel.get());
    }
    ApplyExpandedStates();
    if (pSelected && ShownIndex(pSelected).isValid())
        SelectLink(pSelected);
    Q_EMIT SelectionChanged();
}

void CTracelistView::OpenShownChains(const QModelIndex& parent, int nFirst, int nLast)
{
    if (model() != m_pFilter.get() || !m_pFilter->IsSearching() || !IsOpenIndex(parent))
        return;
    m_bOwnExpansion = true;
    for (int nRow = nFirst; nRow <= nLast; ++nRow) {
        QModelIndex index = m_pFilter->index(nRow, 0, parent);
        for (int nDepth = Depth(m_pFilter->Link(index)); index.isValid() && nDepth < kMaxExpandedDepth;
             ++nDepth) {
            if (m_pFilter->rowCount(index) == 0)
                break;
            setExpanded(index, true);
            index = m_pFilter->index(0, 0, index);
        }
    }
    m_bOwnExpansion = false;
}

void CTracelistView::SelectLink(const CLinkNode* pLink)
{
    // Selecting opens the ancestors: a link too deep is shown by its ancestor at the limit.
    for (int nDepth = Depth(pLink); nDepth > kMaxExpandedDepth; --nDepth)
        pLink = pLink->GetParent();
    const QModelIndex index = ShownIndex(pLink);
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
    m_pCommands->ForgetOpeningLink();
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
    // The oldest link of the forest is no younger than the oldest open one.
    LinkTime tOldest = 0;
    if (!m_pAge->NoteExpiredLinks(Tree(), &tOldest))
        m_pAgePass->SetOldestOpen(tOldest);
    if (const CLinkNode* pCurrent = Tree().GetCurrent())
        SelectLink(pCurrent);
    if (m_doc.IsLoaded())
        m_doc.SetModifiedFlag(false);
    m_bDeleting = 0;
}

void CTracelistView::ApplyExpandedStates()
{
    if (model() == m_pFilter.get()) {
        // A search opens every way to a match.
        m_bOwnExpansion = true;
        const QModelIndexList ancestors = m_pFilter->MatchAncestors(kMaxExpandedDepth);
        for (const QModelIndex& index : ancestors)
            setExpanded(index, true);
        m_bOwnExpansion = false;
        return;
    }
    const QModelIndexList expanded = m_pModel->StoredExpanded(kMaxExpandedDepth);
    for (const QModelIndex& index : expanded)
        setExpanded(index, true);
}

void CTracelistView::OnExpandedChanged(const QModelIndex& index, bool bExpanded)
{
    CLinkNode* pLink = m_pModel->Link(index);
    if (bExpanded && Depth(pLink) >= kMaxExpandedDepth) {
        m_bOwnExpansion = true;
        collapse(index);
        m_bOwnExpansion = false;
        return;
    }
    if (bExpanded && m_pAgePass->WantsOpenedLinks() && IsOpenIndex(index.parent()))
        m_pAgePass->OpenedLinks(OldestOpenLastVisit(index));
    // What a search opens is not what the user opened.
    if (!pLink || m_bRefilling || m_bOwnExpansion || model() != m_pModel.get() ||
        pLink->IsExpanded() == bExpanded)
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

bool CTracelistView::IsEditingLabel() const
{
    return state() == QAbstractItemView::EditingState;
}

void CTracelistView::MarkDeleting()
{
    m_bDeleting = 1;
}

void CTracelistView::ShowCurrentLink(const CLinkNode* pLink)
{
    if (pLink)
        SelectLink(pLink);
    else
        setCurrentIndex({});
}

void CTracelistView::ForgetLinks(const CLinkNode* pLink, bool bBranch)
{
    // A branch may hold any number of shown links: forgetting all is cheaper than finding them.
    if (bBranch)
        m_pAgePass->ForgetAll();
    else
        m_pAgePass->ForgetLink(pLink);
}

void CTracelistView::LinkVisited(const CLinkNode* pLink)
{
    m_pAgePass->ImageNow(pLink);
}

void CTracelistView::SaveAfterVisit()
{
    SaveToDefaultFile();
}

} // namespace Twinora::Tracelist
