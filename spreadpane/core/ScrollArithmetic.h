#pragma once

#include <QList>

namespace Twinora::Spreadpane {

// How the windows follow a scroll near the top and the bottom of the page.
enum EScrollStyle
{
    kScrollElastic = 0,
    kScrollFixed = 1,
};

enum EScrollZone
{
    kZoneTop = 0,
    kZoneBottom = 1,
    kZoneMiddle = 2,
};

// One document (a page, or frame f of a page) across the windows that show it, and a scroll in
// one of them.
struct CScrollChain
{
    // The visible height of the document in each window of the chain, left to right.
    QList<int> m_heights;
    // The window scrolled, its scrollTop and the document's scrollHeight there.
    int m_nSource = 0;
    int m_nScrollTop = 0;
    int m_nScrollHeight = 0;
    // Pixels each window repeats of the one before it.
    int m_nOverlap = 0;
    // EScrollStyle; any other value is taken as elastic.
    int m_nStyle = kScrollElastic;
};

// Sum of the heights before window k (its offset o) and from window k on (its remainder R).
int ChainOffset(const QList<int>& heights, int k);
int ChainRemaining(const QList<int>& heights, int k);

// Top zone when the chain would need the windows before the source above the top of the page;
// bottom zone when it would run past the end of the page before the last window is filled.
EScrollZone GetScrollZone(const CScrollChain& chain);

// The scrollTop each window of the chain is to take, the source's included. In the middle zone
// the source keeps its place and the others continue it, each window V pixels back from the
// end of the one before; near the top and the bottom the style decides.
QList<int> ComputeScrollTargets(const CScrollChain& chain);

} // namespace Twinora::Spreadpane
