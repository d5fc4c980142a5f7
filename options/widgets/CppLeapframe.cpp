/*
 * Builds a page of radio buttons and check boxes and carries its five values between
 * SOptionsValues and the controls. SetValues keeps each number as read before showing it, and
 * GetValues passes that copy to the Get helpers, which fall back on it when a control shows no
 * choice. The user's clicks mark the page modified, while filling it from code does not. Nothing
 * is typed here, so the base class's CheckData is enough.
 */
#include "options/widgets/CppLeapframe.h"

#include "common/widgets/LocalisedUi.h"
#include "options/core/COptionsValues.h"
#include "options/widgets/Controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Twinora::Options {

CppLeapframe::CppLeapframe(const CStringTable& texts, int nLangOffset, QWidget* pParent)
    : COptionsPage(texts, nLangOffset, pParent)
{
    setObjectName(QStringLiteral("leapframePage"));
    auto* pCloseLabel = new QLabel(this);
    auto* pCloseOne = new QRadioButton(this);
    pCloseOne->setObjectName(QStringLiteral("closeOne"));
    auto* pCloseBoth = new QRadioButton(this);
    pCloseBoth->setObjectName(QStringLiteral("closeBoth"));
    auto* pPrompt = new QRadioButton(this);
    pPrompt->setObjectName(QStringLiteral("closePrompt"));
    m_pCloseOption = new QButtonGroup(this);
    // The ids are the stored numbers: a value of 1 checks closeBoth. Changing an id would change
    // the meaning of settings already saved.
    m_pCloseOption->addButton(pCloseOne, 0);
    m_pCloseOption->addButton(pCloseBoth, 1);
    m_pCloseOption->addButton(pPrompt, 2);
    m_pCloseWarning = new QCheckBox(this);
    m_pCloseWarning->setObjectName(QStringLiteral("closeWarning"));
    auto* pForegroundLabel = new QLabel(this);
    m_pNavigationStarts = new QCheckBox(this);
    m_pNavigationStarts->setObjectName(QStringLiteral("navigationStarts"));
    m_pFinishedLoad = new QCheckBox(this);
    m_pFinishedLoad->setObjectName(QStringLiteral("finishedLoad"));
    m_pPlaceWindows = new QCheckBox(this);
    m_pPlaceWindows->setObjectName(QStringLiteral("placeWindows"));

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pCloseLabel);
    // The casts give the list a single element type; a mix of QRadioButton and QCheckBox pointers
    // would not compile here.
    for (QWidget* pWidget : {static_cast<QWidget*>(pCloseOne), static_cast<QWidget*>(pCloseBoth),
                             static_cast<QWidget*>(pPrompt), static_cast<QWidget*>(m_pCloseWarning)}) {
        auto* pIndented = new QHBoxLayout;
        pIndented->addSpacing(16);
        pIndented->addWidget(pWidget);
        pLayout->addLayout(pIndented);
    }
    pLayout->addSpacing(8);
    pLayout->addWidget(pForegroundLabel);
    for (QCheckBox* pBox : {m_pNavigationStarts, m_pFinishedLoad}) {
        auto* pIndented = new QHBoxLayout;
        pIndented->addSpacing(16);
        pIndented->addWidget(pBox);
        pLayout->addLayout(pIndented);
    }
    pLayout->addSpacing(8);
    pLayout->addWidget(m_pPlaceWindows);
    pLayout->addStretch();

    // The controls were made without text, so one added above needs a row here as well.
    const CControlText controls[] = {
        {pCloseLabel, 5030},         {pCloseOne, 5006},
        {pCloseBoth, 5007},          {pPrompt, 5057},
        {m_pCloseWarning, 5032},     {pForegroundLabel, 5069},
        {m_pNavigationStarts, 5070}, {m_pFinishedLoad, 5071},
        {m_pPlaceWindows, 5028},
    };
    RelabelDialog(*this, texts, 5110, controls, nLangOffset);

    // setChecked and setCheckState do not emit idClicked or clicked, so showing stored values in
    // SetValues does not mark the page modified.
    connect(m_pCloseOption, &QButtonGroup::idClicked, this, [this] { SetModified(); });
    for (QCheckBox* pBox : {m_pCloseWarning, m_pNavigationStarts, m_pFinishedLoad, m_pPlaceWindows})
        connect(pBox, &QCheckBox::clicked, this, [this] { SetModified(); });
}

void CppLeapframe::SetValues(const SOptionsValues& values)
{
    // A stored flag of 2 is kept here and shows half ticked; until the user clicks that box,
    // GetValues gives 2 back.
    m_nCloseWarning = values.m_bLfCloseWarning;
    m_nPlaceWindows = values.m_bLfPlaceWindows;
    m_nCloseOption = values.m_nLfCloseOption;
    m_nNavigationStarts = values.m_bLfNavigationStarts;
    m_nFinishedLoad = values.m_bLfFinishedLoad;
    SetRadio(*m_pCloseOption, m_nCloseOption);
    SetCheck(*m_pCloseWarning, m_nCloseWarning);
    SetCheck(*m_pNavigationStarts, m_nNavigationStarts);
    SetCheck(*m_pFinishedLoad, m_nFinishedLoad);
    SetCheck(*m_pPlaceWindows, m_nPlaceWindows);
}

void CppLeapframe::GetValues(SOptionsValues& values) const
{
    // The kept copy counts only while its control shows no choice: a ticked box gives 1 whatever
    // was read.
    values.m_nLfCloseOption = GetRadio(*m_pCloseOption, m_nCloseOption);
    values.m_bLfCloseWarning = GetCheck(*m_pCloseWarning, m_nCloseWarning);
    values.m_bLfNavigationStarts = GetCheck(*m_pNavigationStarts, m_nNavigationStarts);
    values.m_bLfFinishedLoad = GetCheck(*m_pFinishedLoad, m_nFinishedLoad);
    values.m_bLfPlaceWindows = GetCheck(*m_pPlaceWindows, m_nPlaceWindows);
}

} // namespace Twinora::Options
