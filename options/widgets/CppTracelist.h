#pragma once

#include "common/Colour.h"
#include "options/core/OptionsIndex.h"
#include "options/widgets/COptionsPage.h"

#include <QPixmap>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;

namespace Twinora::Options {

// The Tracelist page: loading, tool tips, the label of a link, the colours of age and how fast
// they change, link expiry and the URL filters (the last two with dialogs of their own, which
// save at their own OK).
class CppTracelist final : public COptionsPage
{
    Q_OBJECT

public:
    Q_DISABLE_COPY_MOVE(CppTracelist)
    CppTracelist(const CStringTable& texts, int nLangOffset, QWidget* pParent = nullptr);

    void SetValues(const SOptionsValues& values) override;
    void GetValues(SOptionsValues& values) const override;

    // A 16 × 16 square of the colour, for a colour button.
    static QPixmap MakeColourSwatch(COLORREF cr);

    QComboBox* TimeList() const { return m_pTime; }
    QComboBox* StepsList() const { return m_pSteps; }
    QPushButton* NewestButton() const { return m_pNewest; }
    QPushButton* OldestButton() const { return m_pOldest; }
    QPushButton* ExpirySettingsButton() const { return m_pExpirySettings; }
    QPushButton* FilterSettingsButton() const { return m_pFilterSettings; }
    QCheckBox* LinkExpiryBox() const { return m_pLinkExpiry; }

private:
    void OnTimeChanged(int nIndex);
    void OnStepsChanged(int nIndex);
    void OnColour(COLORREF& cr, QPushButton& button);
    void OnLinkExpiry();
    void FillSteps();
    void OnFilterSettings();
    void OnExpirySettings();

    QPushButton* m_pExpirySettings = nullptr;
    QPushButton* m_pFilterSettings = nullptr;
    QComboBox* m_pTime = nullptr;
    QComboBox* m_pSteps = nullptr;
    QPushButton* m_pNewest = nullptr;
    QPushButton* m_pOldest = nullptr;
    QCheckBox* m_pAutoLoad = nullptr;
    QCheckBox* m_pTooltips = nullptr;
    QButtonGroup* m_pPageDesc = nullptr;
    QCheckBox* m_pLinkExpiry = nullptr;

    // The values as read, for the controls that cannot show them.
    int m_nAutoLoad = 1;
    int m_nTooltips = 1;
    int m_nPageDesc = 1;
    int m_nLinkExpiry = 1;
    COLORREF m_crNewest = 255;
    COLORREF m_crOldest = 0xFF0000;
    SListChoice m_steps;
    SListChoice m_time;
};

} // namespace Twinora::Options
