#pragma once

#include "options/widgets/COptionsPage.h"

class QButtonGroup;
class QCheckBox;

namespace Twinora::Options {

// The Leapframe page: what closing one of the pair of windows does, the closing notice, when the
// windows come to the front, and whether they are placed on the displays at start.
class CppLeapframe final : public COptionsPage
{
    Q_OBJECT

public:
    Q_DISABLE_COPY_MOVE(CppLeapframe)
    CppLeapframe(const CStringTable& texts, int nLangOffset, QWidget* pParent = nullptr);

    void SetValues(const SOptionsValues& values) override;
    void GetValues(SOptionsValues& values) const override;

private:
    // The values as read, for the controls that cannot show them.
    int m_nCloseWarning = 1;
    int m_nPlaceWindows = 1;
    int m_nCloseOption = 2;
    int m_nNavigationStarts = 1;
    int m_nFinishedLoad = 1;

    QButtonGroup* m_pCloseOption = nullptr;
    QCheckBox* m_pCloseWarning = nullptr;
    QCheckBox* m_pNavigationStarts = nullptr;
    QCheckBox* m_pFinishedLoad = nullptr;
    QCheckBox* m_pPlaceWindows = nullptr;
};

} // namespace Twinora::Options
