#include "spreadpane/core/ScrollArithmetic.h"

#include <cmath>

namespace Twinora::Spreadpane {

int ChainOffset(const QList<int>& heights, int k)
{
    int nSum = 0;
    for (int i = 0; i < k && i < heights.size(); ++i)
        nSum += heights[i];
    return nSum;
}

int ChainRemaining(const QList<int>& heights, int k)
{
    int nSum = 0;
    for (int i = std::max(0, k); i < heights.size(); ++i)
        nSum += heights[i];
    return nSum;
}

EScrollZone GetScrollZone(const CScrollChain& chain)
{
    const int n = int(chain.m_heights.size());
    const int w = chain.m_nSource;
    const int s = chain.m_nScrollTop;
    const int v = chain.m_nOverlap;
    // (w + 1) overlaps, not w: just below the chained position the middle formula asks window 0
    // for a scrollTop between -V and 0, which the browser takes as 0.
    if (s < ChainOffset(chain.m_heights, w) - (w + 1) * v)
        return kZoneTop;
    if (s + ChainRemaining(chain.m_heights, w) - (n - w - 1) * v > chain.m_nScrollHeight)
        return kZoneBottom;
    return kZoneMiddle;
}

QList<int> ComputeScrollTargets(const CScrollChain& chain)
{
    const QList<int>& h = chain.m_heights;
    const int n = int(h.size());
    const int w = chain.m_nSource;
    const int s = chain.m_nScrollTop;
    const int v = chain.m_nOverlap;
    QList<int> t(n, 0);
    if (n == 0 || w < 0 || w >= n)
        return t;
    const auto chainFrom = [&](int nFirst) {
        for (int k = nFirst; k + 1 < n; ++k)
            t[k + 1] = t[k] + h[k] - v;
    };
    const EScrollZone eZone = GetScrollZone(chain);
    const bool bFixed = chain.m_nStyle == kScrollFixed;
    if (eZone == kZoneMiddle) {
        t[0] = s - ChainOffset(h, w) + w * v;
        chainFrom(0);
    } else if (eZone == kZoneTop && !bFixed) {
        // The windows before the source spread evenly between the top of the page and it.
        for (int k = 0; k < w; ++k)
            t[k] = int(std::trunc(double(k) / double(w) * double(s)));
        t[w] = s;
        chainFrom(w);
    } else if (eZone == kZoneBottom && !bFixed) {
        t[0] = s - ChainOffset(h, w) + w * v;
        chainFrom(0);
        t[w] = s;
        // The windows after it spread evenly between it and the end of the page.
        const int nEnd = chain.m_nScrollHeight - h[n - 1];
        for (int k = w + 1; k < n; ++k)
            t[k] = nEnd - int(std::trunc(double(n - k - 1) * double(nEnd - s) / double(n - w - 1)));
    } else if (eZone == kZoneTop) {
        t[0] = 0;
        chainFrom(0);
    } else {
        // The chain stands on the end of the page.
        t[n - 1] = chain.m_nScrollHeight - h[n - 1];
        for (int k = n - 2; k >= 0; --k)
            t[k] = t[k + 1] + v - h[k];
    }
    return t;
}

} // namespace Twinora::Spreadpane
