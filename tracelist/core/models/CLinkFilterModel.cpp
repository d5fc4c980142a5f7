#include "tracelist/core/models/CLinkFilterModel.h"

#include "tracelist/core/forest/CLinkInfo.h"
#include "tracelist/core/forest/CLinkTree.h"
#include "tracelist/core/models/CLinkTreeModel.h"

#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace Twinora::Tracelist {

namespace {

unsigned char FoldAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool IsAscii(QByteArrayView text)
{
    // One OR over the bytes, which the compiler turns into wide loads.
    unsigned char cAll = 0;
    for (const char c : text)
        cAll |= static_cast<unsigned char>(c);
    return cAll < 0x80;
}

// Whether a change of these roles can change a link's texts (an empty list: anything changed).
bool TextsMayChange(const QList<int>& roles)
{
    return roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole) ||
           roles.contains(Qt::ToolTipRole);
}

} // namespace

CLinkFilterModel::CChildren::CChildren(const CChildren& other)
{
    for (CLinkNode* pLink : other)
        Append(pLink);
}

CLinkFilterModel::CChildren& CLinkFilterModel::CChildren::operator=(const CChildren& other)
{
    CChildren copy(other);
    return *this = std::move(copy);
}

CLinkFilterModel::CChildren::CChildren(CChildren&& other) noexcept
    : m_pOne(other.m_pOne), m_nSize(other.m_nSize), m_nCapacity(other.m_nCapacity)
{
    other.m_pOne = nullptr;
    other.m_nSize = 0;
    other.m_nCapacity = 1;
}

CLinkFilterModel::CChildren& CLinkFilterModel::CChildren::operator=(CChildren&& other) noexcept
{
    std::swap(m_pOne, other.m_pOne);
    std::swap(m_nSize, other.m_nSize);
    std::swap(m_nCapacity, other.m_nCapacity);
    return *this;
}

CLinkFilterModel::CChildren::~CChildren()
{
    if (m_nCapacity > 1)
        delete[] m_ppMany;
}

void CLinkFilterModel::CChildren::Insert(qsizetype nAt, CLinkNode* pLink)
{
    Q_ASSERT(nAt >= 0 && nAt <= m_nSize);
    if (m_nSize == m_nCapacity) {
        const std::uint32_t nCapacity = std::max<std::uint32_t>(4, m_nCapacity * 2);
        auto ppMany = new CLinkNode*[nCapacity];
        std::copy(begin(), end(), ppMany);
        if (m_nCapacity > 1)
            delete[] m_ppMany;
        m_ppMany = ppMany;
        m_nCapacity = nCapacity;
    }
    CLinkNode** ppData = m_nCapacity > 1 ? m_ppMany : &m_pOne;
    std::copy_backward(ppData + nAt, ppData + m_nSize, ppData + m_nSize + 1);
    ppData[nAt] = pLink;
    ++m_nSize;
}

void CLinkFilterModel::CChildren::Remove(qsizetype nAt, qsizetype nCount)
{
    Q_ASSERT(nAt >= 0 && nCount >= 0 && nAt + nCount <= m_nSize);
    CLinkNode** ppData = m_nCapacity > 1 ? m_ppMany : &m_pOne;
    std::copy(ppData + nAt + nCount, ppData + m_nSize, ppData + nAt);
    m_nSize -= static_cast<std::uint32_t>(nCount);
    if (m_nCapacity > 1 && m_nSize <= 1) {
        // Back in place.
        CLinkNode* pOne = m_nSize == 1 ? m_ppMany[0] : nullptr;
        delete[] m_ppMany;
        m_pOne = pOne;
        m_nCapacity = 1;
    }
}

CLinkFilterModel::CLinkFilterModel(CLinkTree& tree, CLinkTreeModel& source, QObject* pParent)
    : QAbstractProxyModel(pParent), m_tree(tree), m_source(source)
{
    QAbstractProxyModel::setSourceModel(&source);
    // The base class also listens to the source's row signals, to announce header changes in the
    // middle of them; whoever reacts to those would ask for rows before this model has caught up.
    // There are no headers here, and this model hears every change itself.
    disconnect(&source, nullptr, this, nullptr);
    connect(&source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            &CLinkFilterModel::OnRowsAboutToBeInserted);
    connect(&source, &QAbstractItemModel::rowsInserted, this, &CLinkFilterModel::OnRowsInserted);
    connect(&source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &CLinkFilterModel::OnRowsAboutToBeRemoved);
    connect(&source, &QAbstractItemModel::rowsRemoved, this, &CLinkFilterModel::OnRowsRemoved);
    connect(&source, &QAbstractItemModel::rowsAboutToBeMoved, this, &CLinkFilterModel::OnRowsAboutToBeMoved);
    connect(&source, &QAbstractItemModel::rowsMoved, this, &CLinkFilterModel::OnRowsMoved);
    connect(&source, &QAbstractItemModel::dataChanged, this, &CLinkFilterModel::OnDataChanged);
    connect(&source, &QAbstractItemModel::modelAboutToBeReset, this, &CLinkFilterModel::OnAboutToBeReset);
    connect(&source, &QAbstractItemModel::modelReset, this, &CLinkFilterModel::OnReset);
    // The forest's model never reorders rows in place; should it, the search starts afresh.
    connect(&source, &QAbstractItemModel::layoutAboutToBeChanged, this, &CLinkFilterModel::OnAboutToBeReset);
    connect(&source, &QAbstractItemModel::layoutChanged, this, &CLinkFilterModel::OnReset);
    m_walkTimer.setSingleShot(true);
    m_walkTimer.setInterval(0);
    connect(&m_walkTimer, &QTimer::timeout, this, &CLinkFilterModel::OnWalkTimer);
}

CLinkFilterModel::~CLinkFilterModel() = default;

void CLinkFilterModel::SetSearchText(const QString& strText)
{
    if (strText == m_strSearch)
        return;
    // A text that contains the one shown (the user typed on) can only match links that match now:
    // those found so far are searched again, then the rest of the forest the walk had not reached.
    // With every match shown, their entries are a hash as large as the result, and walking most of
    // the forest's links through it costs more than walking the forest.
    std::vector<CLinkNode*> candidates;
    CLinkNode* pFrom = m_tree.GetFirstRoot();
    if (IsSearching() && !strText.isEmpty() && strText.contains(m_strSearch, Qt::CaseInsensitive) &&
        (m_nPage != 0 || ShownCount() <= TotalCount() / 4)) {
        candidates = ShownMatches();
        candidates.insert(candidates.end(), m_beyond.begin(), m_beyond.end());
        if (m_nCandidate < m_candidates.size())
            candidates.insert(candidates.end(), m_candidates.begin() + static_cast<qsizetype>(m_nCandidate),
                              m_candidates.end());
        pFrom = m_bWalking ? m_pNext : nullptr;
    }
    // A view lays out a reset faster than any number of row changes.
    const QScopedValueRollback changing(m_bChanging, true);
    beginResetModel();
    m_strSearch = strText;
    Clear();
    if (IsSearching())
        StartWalk(std::move(candidates), pFrom);
    endResetModel();
    Q_EMIT CountsChanged();
}

void CLinkFilterModel::SetPaging(std::size_t nPage, std::chrono::microseconds slice,
                                 std::chrono::microseconds firstSlice)
{
    m_nPage = nPage;
    m_slice = slice;
    m_firstSlice = firstSlice;
}

void CLinkFilterModel::WalkToFirstMatch()
{
    if (m_bWalking && m_nMatches == 0 && !m_bSourceChanging && Walk({}, true, true))
        Q_EMIT CountsChanged();
}

void CLinkFilterModel::WalkToEnd()
{
    if (m_bWalking && !m_bSourceChanging && Walk({}, true))
        Q_EMIT CountsChanged();
}

void CLinkFilterModel::Clear()
{
    m_walkTimer.stop();
    m_bWalking = false;
    m_bRestart = false;
    m_candidates.clear();
    m_candidates.shrink_to_fit();
    m_nCandidate = 0;
    m_pNext = nullptr;
    m_beyond.clear();
    m_beyond.shrink_to_fit();
    m_shown.clear();
    m_nMatches = 0;
}

void CLinkFilterModel::StartWalk(std::vector<CLinkNode*> candidates, CLinkNode* pFrom)
{
    PrepareSearch();
    m_shown.insert(nullptr, SShown());
    m_nWanted = m_nPage != 0 ? m_nPage : std::numeric_limits<std::size_t>::max();
    m_candidates = std::move(candidates);
    m_nCandidate = 0;
    m_pNext = pFrom;
    m_bWalking = true;
    Walk(m_firstSlice, false);
    if (m_bWalking)
        m_walkTimer.start();
}

bool CLinkFilterModel::Walk(std::chrono::microseconds budget, bool bSignals, bool bStopAtMatch)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point tEnd = Clock::now() + budget;
    const std::size_t nMatchesBefore = m_nMatches;
    const std::size_t nBeyondBefore = m_beyond.size();
    // The clock is read every so many links: a link is looked at in well under a microsecond.
    constexpr int kBetweenClockReads = 128;
    int nUntilClock = kBetweenClockReads;
    while (m_bWalking) {
        CLinkNode* pLink = nullptr;
        if (m_nCandidate < m_candidates.size()) {
            pLink = m_candidates[m_nCandidate++];
        } else if (m_pNext) {
            pLink = m_pNext;
            m_pNext = CLinkTree::NextInPreOrder(pLink);
        } else {
            m_bWalking = false;
            m_candidates.clear();
            m_candidates.shrink_to_fit();
            break;
        }
        if (Matches(*pLink)) {
            Found(pLink, bSignals);
            if (bStopAtMatch && m_nMatches > 0)
                break;
        }
        if (--nUntilClock == 0) {
            nUntilClock = kBetweenClockReads;
            if (budget.count() != 0 && Clock::now() >= tEnd)
                break;
        }
    }
    return m_nMatches != nMatchesBefore || m_beyond.size() != nBeyondBefore || !m_bWalking;
}

void CLinkFilterModel::Found(CLinkNode* pLink, bool bSignals)
{
    // A link captured or renamed during the walk was shown when it came.
    const auto it = m_shown.find(pLink);
    if (it != m_shown.end()) {
        if (!it->bMatch) {
            it->bMatch = true;
            ++m_nMatches;
        }
        return;
    }
    if (m_nMatches >= m_nWanted) {
        m_beyond.push_back(pLink);
        return;
    }
    if (bSignals)
        InsertShown(pLink, true);
    else
        Show(pLink, true, false);
}

void CLinkFilterModel::OnWalkTimer()
{
    if (!m_bWalking)
        return;
    if (!m_bSourceChanging && Walk(m_slice, true))
        Q_EMIT CountsChanged();
    if (m_bWalking)
        m_walkTimer.start();
}

void CLinkFilterModel::Restart()
{
    const QScopedValueRollback changing(m_bChanging, true);
    beginResetModel();
    Clear();
    if (IsSearching())
        StartWalk({}, m_tree.GetFirstRoot());
    endResetModel();
    Q_EMIT CountsChanged();
}

void CLinkFilterModel::ForgetGoing(const CLinkNode* pParent, int nFirst, int nLast)
{
    if (!m_bWalking && m_beyond.empty())
        return;
    // The links about to go, found by walking their branches only.
    QSet<const CLinkNode*> going;
    CLinkNode* pFirst = m_tree.GetChild(pParent, nFirst);
    CLinkNode* pLast = m_tree.GetChild(pParent, nLast);
    if (!pFirst || !pLast)
        return;
    CLinkNode* pAfter = pLast->GetNext();
    for (CLinkNode* pLink = pFirst; pLink && pLink != pAfter;) {
        going.insert(pLink);
        if (pLink->GetFirstChild()) {
            pLink = pLink->GetFirstChild();
            continue;
        }
        while (pLink->GetParent() != pParent && !pLink->GetNext())
            pLink = pLink->GetParent();
        pLink = pLink->GetNext();
    }
    const auto isGoing = [&going](const CLinkNode* pLink) { return going.contains(pLink); };
    std::erase_if(m_beyond, isGoing);
    if (m_nCandidate < m_candidates.size()) {
        m_candidates.erase(m_candidates.begin(), m_candidates.begin() + static_cast<qsizetype>(m_nCandidate));
        m_nCandidate = 0;
        std::erase_if(m_candidates, isGoing);
    }
    if (m_pNext && going.contains(m_pNext)) {
        // On after the last of the branches.
        const CLinkNode* pLink = pLast;
        while (pLink && !pLink->GetNext())
            pLink = pLink->GetParent();
        m_pNext = pLink ? pLink->GetNext() : nullptr;
    }
}

std::size_t CLinkFilterModel::ShownCount() const
{
    if (!IsSearching())
        return m_tree.GetLinkCount();
    return m_shown.isEmpty() ? 0 : static_cast<std::size_t>(m_shown.size()) - 1;
}

std::size_t CLinkFilterModel::MatchCount() const
{
    return IsSearching() ? m_nMatches + m_beyond.size() : m_tree.GetLinkCount();
}

std::size_t CLinkFilterModel::TotalCount() const
{
    return m_tree.GetLinkCount();
}

bool CLinkFilterModel::IsMatch(const CLinkNode* pLink) const
{
    if (!pLink)
        return false;
    if (!IsSearching())
        return true;
    const SShown* pShown = Find(pLink);
    return pShown && pShown->bMatch;
}

CLinkNode* CLinkFilterModel::FirstMatch() const
{
    // In the order the rows are shown, without recursion: shown chains can be deep.
    std::vector<QModelIndex> stack;
    for (int nRow = rowCount(); nRow-- > 0;)
        stack.push_back(index(nRow, 0));
    while (!stack.empty()) {
        const QModelIndex shown = stack.back();
        stack.pop_back();
        CLinkNode* pLink = Link(shown);
        if (IsMatch(pLink))
            return pLink;
        for (int nRow = rowCount(shown); nRow-- > 0;)
            stack.push_back(index(nRow, 0, shown));
    }
    return nullptr;
}

QModelIndexList CLinkFilterModel::MatchAncestors(int nMaxDepth) const
{
    QModelIndexList indexes;
    if (!IsSearching() || nMaxDepth <= 0)
        return indexes;
    // Pre-order over the entries, with a stack of lists rather than recursion.
    struct SLevel
    {
        const CChildren* pChildren;
        qsizetype nNext;
    };
    std::vector<SLevel> stack{{&ChildrenOf(nullptr), 0}};
    while (!stack.empty()) {
        SLevel& level = stack.back();
        if (level.nNext == level.pChildren->size()) {
            stack.pop_back();
            continue;
        }
        const qsizetype nRow = level.nNext++;
        CLinkNode* pLink = (*level.pChildren)[nRow];
        const SShown* pShown = Find(pLink);
        Q_ASSERT(pShown);
        if (pShown->children.isEmpty())
            continue;
        indexes.append(createIndex(static_cast<int>(nRow), 0, pLink));
        // The stack holds one level for the roots and one for each link above this one.
        if (stack.size() < static_cast<std::size_t>(nMaxDepth))
            stack.push_back({&pShown->children, 0});
    }
    return indexes;
}

std::vector<CLinkNode*> CLinkFilterModel::ShownMatches() const
{
    std::vector<CLinkNode*> matches;
    matches.reserve(m_nMatches);
    std::vector<CLinkNode*> stack(ChildrenOf(nullptr).begin(), ChildrenOf(nullptr).end());
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        CLinkNode* pLink = stack.back();
        stack.pop_back();
        const SShown* pShown = Find(pLink);
        if (pShown->bMatch)
            matches.push_back(pLink);
        stack.insert(stack.end(), std::make_reverse_iterator(pShown->children.end()),
                     std::make_reverse_iterator(pShown->children.begin()));
    }
    return matches;
}

CLinkNode* CLinkFilterModel::Link(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<CLinkNode*>(index.internalPointer()) : nullptr;
}

QModelIndex CLinkFilterModel::IndexOf(const CLinkNode* pLink) const
{
    if (!pLink)
        return {};
    if (!IsSearching())
        return createIndex(m_tree.GetRow(pLink), 0, const_cast<CLinkNode*>(pLink));
    if (!Find(pLink))
        return {};
    return createIndex(ShownRow(pLink), 0, const_cast<CLinkNode*>(pLink));
}

QModelIndex CLinkFilterModel::mapToSource(const QModelIndex& proxyIndex) const
{
    return m_source.IndexOf(Link(proxyIndex));
}

QModelIndex CLinkFilterModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    return IndexOf(Link(sourceIndex));
}

QModelIndex CLinkFilterModel::index(int nRow, int nColumn, const QModelIndex& parent) const
{
    if (nColumn != 0 || nRow < 0 || parent.column() > 0)
        return {};
    if (!IsSearching()) {
        CLinkNode* pChild = m_tree.GetChild(Link(parent), nRow);
        return pChild ? createIndex(nRow, 0, pChild) : QModelIndex();
    }
    const SShown* pShown = Find(Link(parent));
    if (!pShown || nRow >= pShown->children.size())
        return {};
    return createIndex(nRow, 0, pShown->children[nRow]);
}

QModelIndex CLinkFilterModel::parent(const QModelIndex& child) const
{
    const CLinkNode* pLink = Link(child);
    return pLink ? IndexOf(pLink->GetParent()) : QModelIndex();
}

int CLinkFilterModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    if (!IsSearching())
        return m_tree.GetRowCount(Link(parent));
    const SShown* pShown = Find(Link(parent));
    return pShown ? static_cast<int>(pShown->children.size()) : 0;
}

int CLinkFilterModel::columnCount(const QModelIndex& parent) const
{
    return parent.column() > 0 ? 0 : 1;
}

bool CLinkFilterModel::canFetchMore(const QModelIndex& parent) const
{
    // Not from within a change of this model: whoever hears its signals may ask for more.
    return !parent.isValid() && IsSearching() && !m_beyond.empty() && !m_bChanging && !m_bSourceChanging &&
           !m_bResetting;
}

void CLinkFilterModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    m_nWanted = m_nMatches + m_nPage;
    const auto nTaking = static_cast<qsizetype>(std::min(m_nPage, m_beyond.size()));
    const std::vector<CLinkNode*> taking(m_beyond.begin(), m_beyond.begin() + nTaking);
    m_beyond.erase(m_beyond.begin(), m_beyond.begin() + nTaking);
    for (CLinkNode* pLink : taking) {
        // Every link kept aside matches (a rename takes it out); one may be shown already, as
        // the ancestor of another match.
        const auto it = m_shown.find(pLink);
        if (it == m_shown.end())
            InsertShown(pLink, true);
        else if (!it->bMatch) {
            it->bMatch = true;
            ++m_nMatches;
        }
    }
    Q_EMIT CountsChanged();
}

bool CLinkFilterModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return false;
    if (!IsSearching()) {
        const CLinkNode* pLink = Link(parent);
        return pLink ? pLink->GetFirstChild() != nullptr : !m_tree.IsEmpty();
    }
    return rowCount(parent) > 0;
}

void CLinkFilterModel::PrepareSearch()
{
    // An ASCII character folds to an ASCII character, so an all-ASCII text can contain the search
    // text only if every character of it folds to ASCII (a Kelvin sign folds to "k").
    m_asciiNeedle.clear();
    const QList<uint> characters = m_strSearch.toUcs4();
    for (const uint nChar : characters) {
        const char32_t nFolded = QChar::toCaseFolded(static_cast<char32_t>(nChar));
        if (nFolded >= 0x80) {
            m_asciiNeedle.clear();
            break;
        }
        m_asciiNeedle.append(static_cast<char>(nFolded));
    }
    // Horspool's table: how far the window may move on when its last byte is c. Shifts shorter
    // than the true one are only slower, so a needle longer than 255 is fine.
    const auto nLength = static_cast<std::size_t>(m_asciiNeedle.size());
    m_shifts.fill(static_cast<unsigned char>(std::min<std::size_t>(nLength, 255)));
    for (std::size_t i = 0; i + 1 < nLength; ++i) {
        const auto nShift = static_cast<unsigned char>(std::min<std::size_t>(nLength - 1 - i, 255));
        const auto c = static_cast<unsigned char>(m_asciiNeedle[static_cast<qsizetype>(i)]);
        m_shifts[c] = nShift;
        if (c >= 'a' && c <= 'z')
            m_shifts[c - ('a' - 'A')] = nShift;
    }
}

bool CLinkFilterModel::Matches(const CLinkNode& link) const
{
    QByteArrayView texts[CLinkInfo::TextCount];
    link.GetAllTextBytes(texts);
    const QByteArrayView title = texts[static_cast<int>(CLinkInfo::EText::Title)];
    const QByteArrayView description = texts[static_cast<int>(CLinkInfo::EText::Description)];
    // The description is mostly the title; comparing them is cheaper than searching twice.
    return TextMatches(title) || TextMatches(texts[static_cast<int>(CLinkInfo::EText::URL)]) ||
           (description != title && TextMatches(description));
}

bool CLinkFilterModel::TextMatches(QByteArrayView text) const
{
    // Most texts are ASCII and are searched in place; any other goes through QString, which also
    // shows a broken byte sequence as U+FFFD.
    if (IsAscii(text))
        return !m_asciiNeedle.isEmpty() && FindFolded(text);
    return QString::fromUtf8(text).contains(m_strSearch, Qt::CaseInsensitive);
}

bool CLinkFilterModel::FindFolded(QByteArrayView text) const
{
    const qsizetype nNeedle = m_asciiNeedle.size();
    const qsizetype nText = text.size();
    if (nNeedle > nText)
        return false;
    const auto* pText = reinterpret_cast<const unsigned char*>(text.data());
    const auto* pNeedle = reinterpret_cast<const unsigned char*>(m_asciiNeedle.constData());
    const unsigned char cLast = pNeedle[nNeedle - 1];
    for (qsizetype nAt = 0; nAt + nNeedle <= nText;) {
        const unsigned char c = pText[nAt + nNeedle - 1];
        if (FoldAscii(c) == cLast) {
            qsizetype i = 0;
            while (i + 1 < nNeedle && FoldAscii(pText[nAt + i]) == pNeedle[i])
                ++i;
            if (i + 1 >= nNeedle)
                return true;
        }
        nAt += m_shifts[c];
    }
    return false;
}

void CLinkFilterModel::Show(CLinkNode* pLink, bool bMatch, bool bAppend)
{
    Q_ASSERT(!m_shown.contains(pLink));
    SShown shown;
    shown.bMatch = bMatch;
    m_shown.insert(pLink, std::move(shown));
    if (bMatch)
        ++m_nMatches;
    // Up the ancestors until one that is shown already; each new one shows one child.
    CLinkNode* pChild = pLink;
    for (;;) {
        CLinkNode* pParent = pChild->GetParent();
        const auto it = m_shown.find(pParent);
        if (it != m_shown.end()) {
            CChildren& children = it->children;
            if (bAppend)
                children.Append(pChild);
            else
                children.Insert(LowerBound(children, m_tree.GetRow(pChild)), pChild);
            return;
        }
        SShown ancestor;
        ancestor.children.Append(pChild);
        m_shown.insert(pParent, std::move(ancestor));
        pChild = pParent;
    }
}

CLinkNode* CLinkFilterModel::TopHidden(CLinkNode* pLink) const
{
    while (pLink->GetParent() && !m_shown.contains(pLink->GetParent()))
        pLink = pLink->GetParent();
    return pLink;
}

const CLinkNode* CLinkFilterModel::TopGoing(const CLinkNode* pLink) const
{
    for (;;) {
        const CLinkNode* pParent = pLink->GetParent();
        if (!pParent)
            return pLink;
        const SShown* pShown = Find(pParent);
        Q_ASSERT(pShown);
        if (pShown->bMatch || pShown->children.size() != 1)
            return pLink;
        pLink = pParent;
    }
}

void CLinkFilterModel::InsertShown(CLinkNode* pLink, bool bMatch)
{
    const CLinkNode* pTop = TopHidden(pLink);
    const CLinkNode* pAbove = pTop->GetParent();
    const auto nRow = static_cast<int>(LowerBound(ChildrenOf(pAbove), m_tree.GetRow(pTop)));
    const QScopedValueRollback changing(m_bChanging, true);
    beginInsertRows(IndexOf(pAbove), nRow, nRow);
    Show(pLink, bMatch, false);
    endInsertRows();
}

void CLinkFilterModel::RemoveShown(const CLinkNode* pLink)
{
    const CLinkNode* pTop = TopGoing(pLink);
    const CLinkNode* pAbove = pTop->GetParent();
    const int nRow = ShownRow(pTop);
    const QScopedValueRollback changing(m_bChanging, true);
    beginRemoveRows(IndexOf(pAbove), nRow, nRow);
    Forget(pAbove, nRow, nRow);
    endRemoveRows();
}

void CLinkFilterModel::Forget(const CLinkNode* pParent, int nFirst, int nLast)
{
    // Only the entries are walked, not the links.
    const auto itParent = m_shown.find(pParent);
    Q_ASSERT(itParent != m_shown.end());
    std::vector<const CLinkNode*> stack(itParent->children.begin() + nFirst,
                                        itParent->children.begin() + nLast + 1);
    itParent->children.Remove(nFirst, nLast - nFirst + 1);
    while (!stack.empty()) {
        const CLinkNode* pLink = stack.back();
        stack.pop_back();
        const auto it = m_shown.find(pLink);
        Q_ASSERT(it != m_shown.end());
        stack.insert(stack.end(), it->children.begin(), it->children.end());
        if (it->bMatch)
            --m_nMatches;
        m_shown.erase(it);
    }
}

const CLinkFilterModel::SShown* CLinkFilterModel::Find(const CLinkNode* pLink) const
{
    const auto it = m_shown.constFind(pLink);
    return it != m_shown.cend() ? &*it : nullptr;
}

const CLinkFilterModel::CChildren& CLinkFilterModel::ChildrenOf(const CLinkNode* pParent) const
{
    static const CChildren none;
    const SShown* pShown = Find(pParent);
    return pShown ? pShown->children : none;
}

qsizetype CLinkFilterModel::LowerBound(const CChildren& children, int nRow) const
{
    // The shown children of a list are in the list's order, and the forest knows their rows.
    const auto it =
        std::partition_point(children.begin(), children.end(),
                             [this, nRow](const CLinkNode* pChild) { return m_tree.GetRow(pChild) < nRow; });
    return it - children.begin();
}

int CLinkFilterModel::ShownRow(const CLinkNode* pLink) const
{
    const CChildren& siblings = ChildrenOf(pLink->GetParent());
    qsizetype nRow = 0;
    if (siblings.size() != 1)
        nRow = LowerBound(siblings, m_tree.GetRow(pLink));
    Q_ASSERT(nRow < siblings.size() && siblings[nRow] == pLink);
    return static_cast<int>(nRow);
}

void CLinkFilterModel::OnRowsAboutToBeInserted(const QModelIndex& parent, int nFirst, int nLast)
{
    m_pending = {};
    m_bSourceChanging = true;
    if (IsSearching())
        return; // the new links are looked at once they are there
    beginInsertRows(mapFromSource(parent), nFirst, nLast);
    m_pending.eKind = SPending::EKind::Forwarded;
}

void CLinkFilterModel::OnRowsInserted(const QModelIndex& parent, int nFirst, int nLast)
{
    m_bSourceChanging = false;
    if (m_pending.eKind == SPending::EKind::Forwarded) {
        m_pending = {};
        endInsertRows();
        return;
    }
    if (!IsSearching())
        return;
    const CLinkNode* pParent = Link(parent);
    bool bChanged = false;
    for (int nRow = nFirst; nRow <= nLast; ++nRow) {
        // A new link, mostly without children; any branch it brings is walked, and only it.
        CLinkNode* pBranch = m_tree.GetChild(pParent, nRow);
        CLinkNode* pLink = pBranch;
        while (pLink) {
            if (Matches(*pLink)) {
                bChanged = true;
                InsertShown(pLink, true);
            }
            if (pLink->GetFirstChild()) {
                pLink = pLink->GetFirstChild();
                continue;
            }
            while (pLink != pBranch && !pLink->GetNext())
                pLink = pLink->GetParent();
            pLink = pLink != pBranch ? pLink->GetNext() : nullptr;
        }
    }
    if (bChanged)
        Q_EMIT CountsChanged();
}

void CLinkFilterModel::OnRowsAboutToBeRemoved(const QModelIndex& parent, int nFirst, int nLast)
{
    m_pending = {};
    m_bSourceChanging = true;
    if (!IsSearching()) {
        beginRemoveRows(mapFromSource(parent), nFirst, nLast);
        m_pending.eKind = SPending::EKind::Forwarded;
        return;
    }
    const CLinkNode* pParent = Link(parent);
    ForgetGoing(pParent, nFirst, nLast);
    // A hidden link has no shown descendants, so only the shown links of the rows matter.
    const SShown* pShown = Find(pParent);
    if (!pShown)
        return;
    const qsizetype nLow = LowerBound(pShown->children, nFirst);
    const qsizetype nHigh = LowerBound(pShown->children, nLast + 1);
    if (nLow == nHigh)
        return;
    m_pending.eKind = SPending::EKind::Rows;
    if (pParent && !pShown->bMatch && nLow == 0 && nHigh == pShown->children.size()) {
        // The parent loses every reason to be shown, and perhaps ancestors of it too.
        const CLinkNode* pTop = TopGoing(pParent);
        m_pending.pParent = pTop->GetParent();
        m_pending.nFirst = m_pending.nLast = ShownRow(pTop);
    } else {
        m_pending.pParent = pParent;
        m_pending.nFirst = static_cast<int>(nLow);
        m_pending.nLast = static_cast<int>(nHigh - 1);
    }
    beginRemoveRows(IndexOf(m_pending.pParent), m_pending.nFirst, m_pending.nLast);
    // Dropped now, while the links live, so that this model never holds one that is gone.
    Forget(m_pending.pParent, m_pending.nFirst, m_pending.nLast);
}

void CLinkFilterModel::OnRowsRemoved()
{
    m_bSourceChanging = false;
    const SPending pending = std::exchange(m_pending, {});
    if (pending.eKind == SPending::EKind::None)
        return;
    endRemoveRows();
    if (pending.eKind == SPending::EKind::Rows)
        Q_EMIT CountsChanged();
}

void CLinkFilterModel::OnRowsAboutToBeMoved(const QModelIndex& sourceParent, int nFirst, int nLast,
                                            const QModelIndex& destParent, int nDestRow)
{
    m_pending = {};
    m_bSourceChanging = true;
    // The walk goes in the forest's order, which the move changes under it.
    m_bRestart = IsSearching() && m_bWalking;
    CLinkNode* pFrom = Link(sourceParent);
    CLinkNode* pTo = Link(destParent);
    if (!IsSearching()) {
        if (beginMoveRows(IndexOf(pFrom), nFirst, nLast, IndexOf(pTo), nDestRow))
            m_pending.eKind = SPending::EKind::Forwarded;
        return;
    }
    if (!Find(pFrom))
        return;
    auto shownRange = [&] {
        const CChildren& children = ChildrenOf(pFrom);
        return std::make_pair(LowerBound(children, nFirst), LowerBound(children, nLast + 1));
    };
    if (shownRange().first == shownRange().second)
        return; // hidden links, with nothing shown below them
    // The destination must be shown before shown links can move into it; for the moment it is
    // shown without children. Its row may be in the list the links leave.
    if (pTo && !Find(pTo)) {
        InsertShown(pTo, false);
        Q_EMIT CountsChanged();
    }
    const auto [nLow, nHigh] = shownRange();
    const qsizetype nDest = LowerBound(ChildrenOf(pTo), nDestRow);
    // Refused when the links stay where they are among the shown ones.
    if (!beginMoveRows(IndexOf(pFrom), static_cast<int>(nLow), static_cast<int>(nHigh - 1), IndexOf(pTo),
                       static_cast<int>(nDest)))
        return;
    m_pending = {SPending::EKind::Rows,       pFrom, static_cast<int>(nLow),
                 static_cast<int>(nHigh - 1), pTo,   static_cast<int>(nDest)};
}

void CLinkFilterModel::OnRowsMoved()
{
    m_bSourceChanging = false;
    ApplyMove();
    if (std::exchange(m_bRestart, false))
        Restart();
}

void CLinkFilterModel::ApplyMove()
{
    const SPending pending = std::exchange(m_pending, {});
    if (pending.eKind == SPending::EKind::Forwarded) {
        endMoveRows();
        return;
    }
    if (pending.eKind != SPending::EKind::Rows)
        return;
    // No entry is added or dropped here, so the two lists stay where they are in the hash.
    CChildren& from = m_shown.find(pending.pParent)->children;
    CChildren& to = m_shown.find(pending.pDestParent)->children;
    const int nCount = pending.nLast - pending.nFirst + 1;
    const std::vector<CLinkNode*> moving(from.begin() + pending.nFirst, from.begin() + pending.nLast + 1);
    from.Remove(pending.nFirst, nCount);
    qsizetype nAt = pending.nDestRow;
    if (&from == &to && nAt > pending.nFirst)
        nAt -= nCount;
    for (CLinkNode* pLink : moving)
        to.Insert(nAt++, pLink);
    endMoveRows();
    // The links left may have been the only reason to show their old parent.
    const CLinkNode* pFrom = pending.pParent;
    if (pFrom) {
        const SShown* pShown = Find(pFrom);
        if (pShown->children.isEmpty() && !pShown->bMatch)
            RemoveShown(pFrom);
    }
    Q_EMIT CountsChanged();
}

void CLinkFilterModel::OnDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                     const QList<int>& roles)
{
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    if (!IsSearching()) {
        Q_EMIT dataChanged(mapFromSource(topLeft), mapFromSource(bottomRight), roles);
        return;
    }
    const bool bTexts = TextsMayChange(roles);
    bool bCounts = false;
    const QModelIndex parent = topLeft.parent();
    for (int nRow = topLeft.row(); nRow <= bottomRight.row(); ++nRow) {
        CLinkNode* pLink = Link(m_source.index(nRow, 0, parent));
        if (!pLink)
            continue;
        const auto it = m_shown.find(pLink);
        const bool bShown = it != m_shown.end();
        const bool bWas = bShown && it->bMatch;
        if (!bWas && bTexts && !m_beyond.empty()) {
            // A match kept aside is shown at once if it still matches, else dropped.
            const auto itBeyond = std::find(m_beyond.begin(), m_beyond.end(), pLink);
            if (itBeyond != m_beyond.end()) {
                m_beyond.erase(itBeyond);
                bCounts = true;
            }
        }
        const bool bNow = bTexts ? Matches(*pLink) : bWas;
        if (bNow != bWas) {
            bCounts = true;
            if (!bShown) {
                // A hidden link renamed to match: it appears, with the ancestors it needs.
                InsertShown(pLink, true);
                continue;
            }
            it->bMatch = bNow;
            bNow ? ++m_nMatches : --m_nMatches;
            if (!bNow && it->children.isEmpty()) {
                // Nothing else keeps it shown.
                RemoveShown(pLink);
                continue;
            }
        }
        if (bShown) {
            const QModelIndex index = IndexOf(pLink);
            Q_EMIT dataChanged(index, index, roles);
        }
    }
    if (bCounts)
        Q_EMIT CountsChanged();
}

void CLinkFilterModel::OnAboutToBeReset()
{
    if (m_bResetting)
        return;
    m_bResetting = true;
    beginResetModel();
    // The links may all be destroyed before the reset ends.
    Clear();
}

void CLinkFilterModel::OnReset()
{
    if (!m_bResetting)
        return;
    if (IsSearching())
        StartWalk({}, m_tree.GetFirstRoot());
    const QScopedValueRollback changing(m_bChanging, true);
    m_bResetting = false;
    endResetModel();
    Q_EMIT CountsChanged();
}

} // namespace Twinora::Tracelist
