#pragma once

#include "options/widgets/COptionsPage.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;

namespace Twinora::Options {

class CNumberEdit;

// The Spreadpane page: closing, tiling, loading, when the windows come to the front, the number
// of windows, their overlap and the scrolling style.
class CppSpreadpane final : public COptionsPage
{
    Q_OBJECT

public:
    Q_DISABLE_COPY_MOVE(CppSpreadpane)
    CppSpreadpane(const CStringTable& texts, int nLangOffset, QWidget* pParent = nullptr);

    void SetValues(const SOptionsValues& values) override;
    void GetValues(SOptionsValues& values) const override;
    // Browsers typed 2 to 32 (the spin buttons stop at 16), overlap 0 to 300.
    bool CheckData() override;

    CNumberEdit* BrowsersEdit() const { return m_pBrowsers; }
    CNumberEdit* OverlapEdit() const { return m_pOverlap; }

private:
    // The values as read, for the controls that cannot show them.
    int m_nScrollStyle = 0;
    int m_nNumBrowsers = 2;
    int m_nOverlap = 30;
    int m_nPlaceWindows = 1;
    int m_nCloseWarning = 1;
    int m_nCloseOption = 2;
    int m_nLoadSimultaneously = 0;
    int m_nBringForthOnNavigate = 0;
    int m_nBringForthOnComplete = 1;

    QButtonGroup* m_pCloseOption = nullptr;
    QCheckBox* m_pPlaceWindows = nullptr;
    QCheckBox* m_pLoadSimultaneously = nullptr;
    QCheckBox* m_pCloseWarning = nullptr;
    QCheckBox* m_pBringForthOnNavigate = nullptr;
    QCheckBox* m_pBringForthOnComplete = nullptr;
    CNumberEdit* m_pBrowsers = nullptr;
    CNumberEdit* m_pOverlap = nullptr;
    QComboBox* m_pScrollStyle = nullptr;
};

} // namespace Twinora::Options
