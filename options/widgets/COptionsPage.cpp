/*
 * Keeps the changed flag of a page; setting it emits Modified every time, while clearing it is
 * silent.
 */
#include "options/widgets/COptionsPage.h"

namespace Twinora::Options {

COptionsPage::COptionsPage(const CStringTable& texts, int nLangOffset, QWidget* pParent)
    : QWidget(pParent), m_texts(texts), m_nLangOffset(nLangOffset)
{}

void COptionsPage::SetModified(bool bModified)
{
    m_bModified = bModified;
    if (bModified)
        Q_EMIT Modified();
}

} // namespace Twinora::Options
