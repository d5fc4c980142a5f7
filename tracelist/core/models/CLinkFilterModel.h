#pragma once

#include <QAbstractProxyModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace Twinora::Tracelist {

class CLinkNode;
class CLinkTree;
class CLinkTreeModel;

// The forest as the tree view shows it under the search field: only the links whose title, URL
// or description contains the search text, ignoring case, together with their ancestors so that
// every match keeps its place in the tree. Without a search text it is the forest itself, row
// for row, and costs nothing.
//
// A search finds its links in one walk over the forest: each match is marked, and so are its
// ancestors, up to the first one already marked. Every shown link then has an entry holding its
// shown children in the forest's order, so rows, children and parents are lookups. The entries
// hold no rows: a link's row among its shown siblings is found by a binary search over their rows
// in the forest, which the forest knows, so nothing is renumbered when a list changes.
//
// A search never holds the caller for long: it walks the forest in slices of a few milliseconds,
// the first at once and the rest from the event loop, and a new text drops the walk it supersedes.
// Only the first page of matches (a few hundred, more rows than a screen holds) is shown with its
// ancestors; the matches found after them are counted and kept aside, and the next page is shown
// as the view scrolls to the end (fetchMore). A view lays out and keeps persistent indexes for
// every open row, so showing a few hundred thousand opened rows would cost seconds and make each
// later change walk them all. A text that contains the last one (the user typed on) searches only
// the links that matched it, then the part of the forest its walk had not reached yet.
//
// While a search is shown, every change the forest's model reports is applied to the entries as
// it comes (a captured link that matches appears with its ancestors, a renamed link appears or
// goes, a removed or moved branch takes its entries along), at a cost that follows the size of the
// change, never that of the forest. Nothing recurses: a window's history can be a chain 200,000
// links deep.
//
// Indexes of this model point at the links, as those of CLinkTreeModel do: Link() works on both.
class CLinkFilterModel final : public QAbstractProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CLinkFilterModel)

public:
    // Shows source, the model of tree, which must both outlive this model.
    CLinkFilterModel(CLinkTree& tree, CLinkTreeModel& source, QObject* pParent = nullptr);
    ~CLinkFilterModel() override;

    // Shows the links that contain strText (case-insensitive) and their ancestors; an empty text
    // shows every link. A new text resets the model: the view then expands what it wants shown
    // open (MatchAncestors() during a search, the stored expanded states without one); a match
    // found later comes as an inserted row, the top of a chain down to it. Not to be called from
    // within a change of the forest's model.
    void SetSearchText(const QString& strText);
    const QString& SearchText() const { return m_strSearch; }
    bool IsSearching() const { return !m_strSearch.isEmpty(); }

    // How a search is cut up: at most nPage matches shown before the view asks for more, and each
    // slice of the walk given fSlice (the first one fFirstSlice, within SetSearchText). A zero
    // page or slice means no limit; both zero: the whole search at once, every match shown.
    void SetPaging(std::size_t nPage, std::chrono::microseconds slice, std::chrono::microseconds firstSlice);
    static constexpr std::size_t kPage = 500;
    static constexpr std::chrono::microseconds kSlice{8000};
    static constexpr std::chrono::microseconds kFirstSlice{25000};

    // Whether the walk of the search has links left to look at.
    bool IsWalking() const { return m_bWalking; }
    // Walks on at once until a match is shown or the walk is done (Enter in the search field
    // wants the first match now), or until the end.
    void WalkToFirstMatch();
    void WalkToEnd();

    // For the status bar: the links shown, the links found to match themselves (shown links that
    // are not matches are their ancestors; a walk still going finds more), the matches found but
    // not shown yet, and all links. Without a search the first two and the last are the same.
    std::size_t ShownCount() const;
    std::size_t MatchCount() const;
    std::size_t HiddenMatchCount() const { return m_beyond.size(); }
    std::size_t TotalCount() const;
    // Whether pLink contains the search text itself (every link does without a search).
    bool IsMatch(const CLinkNode* pLink) const;
    // The first shown link, in the tree's order, that matches itself: null when nothing does
    // (or without a search, the first root).
    CLinkNode* FirstMatch() const;

    // The shown links with shown children, which are the ancestors of the matches, parents before
    // their children: what a view expands after a search to show every match (the same as
    // expanding everything shown). Only those fewer than nMaxDepth levels below the roots: a
    // QTreeView lays out expanded items recursively, a stack frame a level, so a chain expanded
    // tens of thousands of levels deep overflows its stack. Empty without a search.
    QModelIndexList MatchAncestors(int nMaxDepth = std::numeric_limits<int>::max()) const;

    // The link of an index of this model (or of the forest's model), and the index of a link here:
    // invalid for null and for a link the search hides.
    CLinkNode* Link(const QModelIndex& index) const;
    QModelIndex IndexOf(const CLinkNode* pLink) const;

    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QModelIndex index(int nRow, int nColumn, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    // The next page of matches, for a view scrolled to the end.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

Q_SIGNALS:
    // The counts above may have changed: a new search, or the forest changed during one.
    void CountsChanged();

private:
    // The shown children of a shown link, in the forest's order. Most shown links have one, which
    // is kept in place; more live in an array of their own. A million of these must stay small.
    class CChildren
    {
    public:
        CChildren() = default;
        // QHash wants its values copyable; this model never copies its hash.
        CChildren(const CChildren& other);
        CChildren& operator=(const CChildren& other);
        CChildren(CChildren&& other) noexcept;
        CChildren& operator=(CChildren&& other) noexcept;
        ~CChildren();

        qsizetype size() const { return m_nSize; }
        bool isEmpty() const { return m_nSize == 0; }
        CLinkNode* const* begin() const { return m_nCapacity > 1 ? m_ppMany : &m_pOne; }
        CLinkNode* const* end() const { return begin() + m_nSize; }
        CLinkNode* operator[](qsizetype nAt) const { return begin()[nAt]; }
        void Insert(qsizetype nAt, CLinkNode* pLink);
        void Append(CLinkNode* pLink) { Insert(m_nSize, pLink); }
        void Remove(qsizetype nAt, qsizetype nCount);

    private:
        union {
            CLinkNode* m_pOne = nullptr; // while m_nCapacity is 1
            CLinkNode** m_ppMany;
        };
        std::uint32_t m_nSize = 0;
        std::uint32_t m_nCapacity = 1;
    };

    // A shown link: its shown children, and whether it matches itself or is shown only as an
    // ancestor.
    struct SShown
    {
        CChildren children;
        bool bMatch = false;
    };

    // A change of the forest that was announced and not yet done.
    struct SPending
    {
        enum class EKind
        {
            None,      // nothing shown changes
            Forwarded, // the change was passed on as it is: its end is passed on too
            Rows,      // shown rows change, as below
        };
        EKind eKind = EKind::None;
        // Removals: the shown rows [nFirst, nLast] of pParent's list went, with their branches.
        // Moves: those rows go to row nDestRow of pDestParent's list.
        const CLinkNode* pParent = nullptr;
        int nFirst = 0;
        int nLast = 0;
        const CLinkNode* pDestParent = nullptr;
        int nDestRow = 0;
    };

    // The search text prepared for the bytes of the texts, most of which are ASCII.
    void PrepareSearch();
    bool Matches(const CLinkNode& link) const;
    bool TextMatches(QByteArrayView text) const;
    bool FindFolded(QByteArrayView text) const;

    // Drops the entries and the walk (the caller resets the model).
    void Clear();
    // Starts a walk over candidates, then over the forest from pFrom on, and takes the first
    // slice, within a reset of the model.
    void StartWalk(std::vector<CLinkNode*> candidates, CLinkNode* pFrom);
    // Walks for at most budget (zero: to the end, or until bStopAtMatch and a match is shown);
    // bSignals outside a reset, where a shown match is an inserted row. Whether a count changed.
    bool Walk(std::chrono::microseconds budget, bool bSignals, bool bStopAtMatch = false);
    // A match the walk found: shown, or kept aside once the page is full.
    void Found(CLinkNode* pLink, bool bSignals);
    void OnWalkTimer();
    // The search again from the first root, as one reset (the forest moved under a walk).
    void Restart();
    // Takes the links of the branches of rows [nFirst, nLast] of pParent out of the walk and of
    // the matches kept aside: they are about to go.
    void ForgetGoing(const CLinkNode* pParent, int nFirst, int nLast);
    // The links that match, in the forest's order.
    std::vector<CLinkNode*> ShownMatches() const;
    // Marks pLink shown and its ancestors up to the first shown one; bAppend when pLink comes
    // after every shown link of the forest (the walk of Rebuild), else it is put in its place.
    void Show(CLinkNode* pLink, bool bMatch, bool bAppend);
    // The highest of pLink's ancestors (or pLink) that is hidden, so that showing pLink inserts
    // one row; pLink itself when its parent is shown.
    CLinkNode* TopHidden(CLinkNode* pLink) const;
    // The highest link that goes with pLink when pLink leaves the shown set: pLink, or the
    // ancestor whose only reason to be shown it is.
    const CLinkNode* TopGoing(const CLinkNode* pLink) const;
    // Shows a link that was hidden (with the hidden ancestors it needs), as one inserted row.
    void InsertShown(CLinkNode* pLink, bool bMatch);
    // Hides pLink, a shown link without shown children, and the ancestors that then have no reason
    // to be shown, as one removed row.
    void RemoveShown(const CLinkNode* pLink);
    // Drops the entries of the branches of rows [nFirst, nLast] of pParent's shown children.
    void Forget(const CLinkNode* pParent, int nFirst, int nLast);

    const SShown* Find(const CLinkNode* pLink) const;
    const CChildren& ChildrenOf(const CLinkNode* pParent) const;
    // The position of the first of children whose row in the forest is nRow or later.
    qsizetype LowerBound(const CChildren& children, int nRow) const;
    int ShownRow(const CLinkNode* pLink) const;

    void OnRowsAboutToBeInserted(const QModelIndex& parent, int nFirst, int nLast);
    void OnRowsInserted(const QModelIndex& parent, int nFirst, int nLast);
    void OnRowsAboutToBeRemoved(const QModelIndex& parent, int nFirst, int nLast);
    void OnRowsRemoved();
    void OnRowsAboutToBeMoved(const QModelIndex& sourceParent, int nFirst, int nLast,
                              const QModelIndex& destParent, int nDestRow);
    void OnRowsMoved();
    void ApplyMove();
    void OnDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void OnAboutToBeReset();
    void OnReset();

    CLinkTree& m_tree;
    CLinkTreeModel& m_source;
    QString m_strSearch;
    // The search text folded to ASCII, when every character of it folds to ASCII: the only kind
    // of text an all-ASCII text can contain. Empty otherwise.
    QByteArray m_asciiNeedle;
    // Horspool's shifts for m_asciiNeedle, for both cases of each letter.
    std::array<unsigned char, 256> m_shifts{};
    // The entries of the shown links during a search; the one of null holds the shown roots.
    QHash<const CLinkNode*, SShown> m_shown;
    std::size_t m_nMatches = 0;
    // The walk: the candidates from m_nCandidate on, then the forest in pre-order from m_pNext.
    bool m_bWalking = false;
    std::vector<CLinkNode*> m_candidates;
    std::size_t m_nCandidate = 0;
    CLinkNode* m_pNext = nullptr;
    // The matches found once the page was full, in the order found; fetchMore shows them.
    std::vector<CLinkNode*> m_beyond;
    // How many matches may be shown before the view asks for more.
    std::size_t m_nWanted = 0;
    std::size_t m_nPage = kPage;
    std::chrono::microseconds m_slice = kSlice;
    std::chrono::microseconds m_firstSlice = kFirstSlice;
    QTimer m_walkTimer;
    // Between an announced change of the forest and its end, when no slice may run.
    bool m_bSourceChanging = false;
    // While this model announces a change of its own; the next page is not fetched then.
    bool m_bChanging = false;
    // A move came during a walk: the walk's order is lost, the search starts again after it.
    bool m_bRestart = false;
    SPending m_pending;
    bool m_bResetting = false;
};

} // namespace Twinora::Tracelist
