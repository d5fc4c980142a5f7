/*
 * Builds a page of choices, check boxes and two number edits, and carries its values between
 * SOptionsValues and the controls. SetValues keeps every number as read, then shows it; GetValues
 * returns what the controls show and falls back on the kept number where there is no choice or no
 * number. CheckData is the step that enforces the limits of the number edits, so it has to pass
 * before the result of GetValues is fit to save. User changes reach SetModified through signals
 * that stay silent while SetValues fills the page.
 */
#include "options/widgets/CppSpreadpane.h"

#include "common/CStringTable.h"
#include "common/widgets/LocalisedUi.h"
#include "options/core/COptionsValues.h"
#include "options/widgets/Controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Twinora::Options {

namespace {

// The row has no parent until addLayout hands it to the page's layout, which owns it from then on.
void AddIndented(QVBoxLayout& layout, QWidget* pWidget)
{
    auto* pIndented = new QHBoxLayout;
    pIndented->addSpacing(16);
    pIndented->addWidget(pWidget);
    layout.addLayout(pIndented);
}

} // namespace

CppSpreadpane::CppSpreadpane(const CStringTable& texts, int nLangOffset, QWidget* pParent)
    : COptionsPage(texts, nLangOffset, pParent)
{
    setObjectName(QStringLiteral("spreadpanePage"));
    auto* pCloseLabel = new QLabel(this);
    auto* pCloseOne = new QRadioButton(this);
    pCloseOne->setObjectName(QStringLiteral("closeOne"));
    auto* pCloseAll = new QRadioButton(this);
    pCloseAll->setObjectName(QStringLiteral("closeAll"));
    auto* pPrompt = new QRadioButton(this);
    pPrompt->setObjectName(QStringLiteral("closePrompt"));
    m_pCloseOption = new QButtonGroup(this);
    // The ids are the stored numbers, so they must stay as they are for saved settings to keep
    // their meaning: 0 is closeOne, 1 closeAll and 2 closePrompt.
    m_pCloseOption->addButton(pCloseOne, 0);
    m_pCloseOption->addButton(pCloseAll, 1);
    m_pCloseOption->addButton(pPrompt, 2);
    m_pPlaceWindows = new QCheckBox(this);
    m_pPlaceWindows->setObjectName(QStringLiteral("placeWindows"));
    m_pLoadSimultaneously = new QCheckBox(this);
    m_pLoadSimultaneously->setObjectName(QStringLiteral("loadSimultaneously"));
    m_pCloseWarning = new QCheckBox(this);
    m_pCloseWarning->setObjectName(QStringLiteral("closeWarning"));
    auto* pForegroundLabel = new QLabel(this);
    m_pBringForthOnNavigate = new QCheckBox(this);
    m_pBringForthOnNavigate->setObjectName(QStringLiteral("bringForthOnNavigate"));
    m_pBringForthOnComplete = new QCheckBox(this);
    m_pBringForthOnComplete->setObjectName(QStringLiteral("bringForthOnComplete"));
    auto* pBrowsersLabel = new QLabel(this);
    // The first pair is what Check accepts, the second where the spin buttons stop: 20 browsers
    // can be typed, but stepping up ends at 16.
    m_pBrowsers = new CNumberEdit(kMinBrowsers, kMaxBrowsers, kMinBrowsers, kMaxSpinBrowsers, this);
    m_pBrowsers->setObjectName(QStringLiteral("browsers"));
    pBrowsersLabel->setBuddy(m_pBrowsers);
    auto* pOverlapLabel = new QLabel(this);
    // Typing and stepping share one range here.
    m_pOverlap = new CNumberEdit(kMinOverlap, kMaxOverlap, kMinOverlap, kMaxOverlap, this);
    m_pOverlap->setObjectName(QStringLiteral("overlap"));
    pOverlapLabel->setBuddy(m_pOverlap);
    auto* pScrollLabel = new QLabel(this);
    m_pScrollStyle = new QComboBox(this);
    m_pScrollStyle->setObjectName(QStringLiteral("scrollStyle"));
    pScrollLabel->setBuddy(m_pScrollStyle);
    // The row number is the stored scroll style, so text 5061 stands for 0 and 5060 for 1. Adding
    // the rows in id order would swap the two styles.
    m_pScrollStyle->addItem(texts.LoadString(5061 + nLangOffset));
    m_pScrollStyle->addItem(texts.LoadString(5060 + nLangOffset));

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pCloseLabel);
    for (QWidget* pWidget : {static_cast<QWidget*>(pCloseOne), static_cast<QWidget*>(pCloseAll),
                             static_cast<QWidget*>(pPrompt), static_cast<QWidget*>(m_pCloseWarning)})
        AddIndented(*pLayout, pWidget);
    pLayout->addSpacing(8);
    pLayout->addWidget(m_pPlaceWindows);
    pLayout->addWidget(m_pLoadSimultaneously);
    pLayout->addSpacing(8);
    pLayout->addWidget(pForegroundLabel);
    AddIndented(*pLayout, m_pBringForthOnNavigate);
    AddIndented(*pLayout, m_pBringForthOnComplete);
    pLayout->addSpacing(8);
    auto* pGrid = new QGridLayout;
    pGrid->addWidget(pBrowsersLabel, 0, 0);
    pGrid->addWidget(m_pBrowsers, 0, 1);
    pGrid->addWidget(pOverlapLabel, 1, 0);
    pGrid->addWidget(m_pOverlap, 1, 1);
    pGrid->addWidget(pScrollLabel, 2, 0);
    pGrid->addWidget(m_pScrollStyle, 2, 1);
    // An empty third column takes the spare width, which keeps the labels and their fields
    // together.
    pGrid->setColumnStretch(2, 1);
    pLayout->addLayout(pGrid);
    pLayout->addStretch();

    // The number edits and the list are left out because they show values or rows of their own;
    // their labels carry the texts.
    const CControlText controls[] = {
        {pCloseLabel, 5055},
        {pCloseOne, 5062},
        {pCloseAll, 5058},
        {pPrompt, 5008},
        {m_pPlaceWindows, 5029},
        {m_pLoadSimultaneously, 5075},
        {m_pCloseWarning, 5056},
        {pForegroundLabel, 5072},
        {m_pBringForthOnNavigate, 5073},
        {m_pBringForthOnComplete, 5074},
        {pBrowsersLabel, 5024},
        {pOverlapLabel, 5027},
        {pScrollLabel, 5026},
    };
    RelabelDialog(*this, texts, 5108, controls, nLangOffset);

    // The click signals are not emitted when SetRadio and SetCheck change the buttons from code.
    connect(m_pCloseOption, &QButtonGroup::idClicked, this, [this] { SetModified(); });
    for (QCheckBox* pBox : {m_pPlaceWindows, m_pLoadSimultaneously, m_pCloseWarning, m_pBringForthOnNavigate,
                            m_pBringForthOnComplete})
        connect(pBox, &QCheckBox::clicked, this, [this] { SetModified(); });
    // activated comes from the user's choice and not from setCurrentIndex in SetChoice. Picking
    // the row already shown counts as a change too.
    connect(m_pScrollStyle, &QComboBox::activated, this, [this] { SetModified(); });
    // Every change of the text, typed or stepped.
    for (CNumberEdit* pEdit : {m_pBrowsers, m_pOverlap})
        connect(pEdit->Edit(), &QLineEdit::textEdited, this, [this] { SetModified(); });
    // Stepping changes the text from code, which textEdited does not report, so Stepped covers it.
    // For the same reason SetNumber does not mark the page modified.
    for (CNumberEdit* pEdit : {m_pBrowsers, m_pOverlap})
        connect(pEdit, &CNumberEdit::Stepped, this, [this] { SetModified(); });
}

void CppSpreadpane::SetValues(const SOptionsValues& values)
{
    // The copies back up the controls: a scroll style of 5 leaves the list without a choice, and
    // GetValues then returns 5.
    m_nScrollStyle = values.m_nScrollStyle;
    m_nNumBrowsers = values.m_nBrowsers;
    m_nOverlap = values.m_nOverlap;
    m_nPlaceWindows = values.m_bSpPlaceWindows;
    m_nCloseWarning = values.m_bSpCloseWarning;
    m_nCloseOption = values.m_nSpCloseOption;
    m_nLoadSimultaneously = values.m_bLoadSimultaneously;
    m_nBringForthOnNavigate = values.m_bBringForthOnNavigate;
    m_nBringForthOnComplete = values.m_bBringForthOnComplete;

    SetRadio(*m_pCloseOption, m_nCloseOption);
    SetCheck(*m_pPlaceWindows, m_nPlaceWindows);
    SetCheck(*m_pLoadSimultaneously, m_nLoadSimultaneously);
    SetCheck(*m_pCloseWarning, m_nCloseWarning);
    SetCheck(*m_pBringForthOnNavigate, m_nBringForthOnNavigate);
    SetCheck(*m_pBringForthOnComplete, m_nBringForthOnComplete);
    SetChoice(*m_pScrollStyle, m_nScrollStyle);
    // A stored number the edit cannot hold (negative, say) shows as it is and is refused when
    // the page is left, as a typed one would be.
    m_pBrowsers->SetNumber(m_nNumBrowsers);
    m_pOverlap->SetNumber(m_nOverlap);
}

void CppSpreadpane::GetValues(SOptionsValues& values) const
{
    values.m_nSpCloseOption = GetRadio(*m_pCloseOption, m_nCloseOption);
    values.m_bSpPlaceWindows = GetCheck(*m_pPlaceWindows, m_nPlaceWindows);
    values.m_bLoadSimultaneously = GetCheck(*m_pLoadSimultaneously, m_nLoadSimultaneously);
    values.m_bSpCloseWarning = GetCheck(*m_pCloseWarning, m_nCloseWarning);
    values.m_bBringForthOnNavigate = GetCheck(*m_pBringForthOnNavigate, m_nBringForthOnNavigate);
    values.m_bBringForthOnComplete = GetCheck(*m_pBringForthOnComplete, m_nBringForthOnComplete);
    values.m_nScrollStyle = GetChoice(*m_pScrollStyle, m_nScrollStyle);
    bool bNumber = false;
    // The text is read rather than value(), so a stored number outside the box's range, such as
    // -3, comes back unchanged. An emptied field does not convert, and with 8 stored it gives 8.
    const int nBrowsers = m_pBrowsers->cleanText().toInt(&bNumber);
    values.m_nBrowsers = bNumber ? nBrowsers : m_nNumBrowsers;
    // toInt sets bNumber afresh, so the outcome for the browsers has no effect on the overlap.
    const int nOverlap = m_pOverlap->cleanText().toInt(&bNumber);
    values.m_nOverlap = bNumber ? nOverlap : m_nOverlap;
}

bool CppSpreadpane::CheckData()
{
    // The && stops at the first failure, so the user gets one message and the focus stays on the
    // edit it concerns: with 40 browsers typed, the overlap is not looked at until that is
    // corrected.
    return m_pBrowsers->Check(m_texts, m_nLangOffset) && m_pOverlap->Check(m_texts, m_nLangOffset);
}

} // namespace Twinora::Options
