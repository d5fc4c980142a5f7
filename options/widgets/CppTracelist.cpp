/*
 * Builds the Tracelist page and moves its settings between the controls and an SOptionsValues.
 * SetValues keeps what was read in fields and shows it. GetValues asks the check boxes and radio
 * buttons again, but takes colours, time and steps from the fields, which the handlers update as
 * the user chooses. The entries of the steps list depend on the time chosen, so that list is
 * refilled whenever the time is set.
 */
#include "options/widgets/CppTracelist.h"

#include "common/CStringTable.h"
#include "common/widgets/ColourConversion.h"
#include "common/widgets/LocalisedUi.h"
#include "options/core/COptionsValues.h"
#include "options/widgets/CFilterDlg.h"
#include "options/widgets/CLinkExpiryDlg.h"
#include "options/widgets/Controls.h"
#include "options/widgets/OptionsTextIds.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Twinora::Options {

namespace {

// The time list's entries, in the order of the indices.
constexpr int kTimeTextIds[kTimeEntries] = {5031, 5033, 5040, 5041, 5042, 5043,
                                            5044, 5045, 5046, 5047, 5048, 5049};
// Entry i of the steps list has the id 5050 + i plus the language offset: with an offset of 1000,
// the third entry (i = 2) is text 6052.
constexpr int kStepsFirstTextId = 5050;
constexpr int kSwatchSize = 16;

// The text of a check box, wrapped over several lines (a check box's own text does not wrap);
// a click on it clicks the box, as a click on the box's own text would.
class CCheckBoxText final : public QLabel
{
public:
    CCheckBoxText(QCheckBox& box, QWidget* pParent) : QLabel(pParent), m_box(box)
    {
        setWordWrap(true);
        setBuddy(&box);
    }

protected:
    // Counts a release only with the left button and inside the text, so dragging off before
    // letting go cancels the click. click() emits clicked as the mouse does, so whatever is
    // connected to the box runs too.
    void mouseReleaseEvent(QMouseEvent* pEvent) override
    {
        if (pEvent->button() == Qt::LeftButton && rect().contains(pEvent->position().toPoint()) &&
            m_box.isEnabled())
            m_box.click();
        QLabel::mouseReleaseEvent(pEvent);
    }

private:
    QCheckBox& m_box;
};

} // namespace

// Creates the controls, lays them out, gives them their texts and only then connects them. No
// settings are read here: the fields keep their initial values and the steps list stays empty
// until SetValues fills it.
CppTracelist::CppTracelist(const CStringTable& texts, int nLangOffset, QWidget* pParent)
    : COptionsPage(texts, nLangOffset, pParent)
{
    setObjectName(QStringLiteral("tracelistPage"));
    m_pAutoLoad = new QCheckBox(this);
    m_pAutoLoad->setObjectName(QStringLiteral("autoLoad"));
    m_pTooltips = new QCheckBox(this);
    m_pTooltips->setObjectName(QStringLiteral("tooltips"));

    auto* pDescGroup = new QGroupBox(this);
    auto* pUrl = new QRadioButton(pDescGroup);
    pUrl->setObjectName(QStringLiteral("descUrl"));
    auto* pName = new QRadioButton(pDescGroup);
    pName->setObjectName(QStringLiteral("descName"));
    m_pPageDesc = new QButtonGroup(this);
    m_pPageDesc->addButton(pUrl, 0);
    m_pPageDesc->addButton(pName, 1);
    auto* pDescLayout = new QHBoxLayout(pDescGroup);
    pDescLayout->addWidget(pUrl);
    pDescLayout->addWidget(pName);
    pDescLayout->addStretch();

    auto* pColourGroup = new QGroupBox(this);
    auto* pNewestLabel = new QLabel(pColourGroup);
    m_pNewest = new QPushButton(pColourGroup);
    m_pNewest->setObjectName(QStringLiteral("newestColour"));
    auto* pOldestLabel = new QLabel(pColourGroup);
    m_pOldest = new QPushButton(pColourGroup);
    m_pOldest->setObjectName(QStringLiteral("oldestColour"));
    for (QPushButton* pButton : {m_pNewest, m_pOldest}) {
        pButton->setIconSize(QSize(kSwatchSize, kSwatchSize));
        // Left as auto-default, a focused button would take Enter and open the colour dialog
        // instead of leaving the key to the sheet's default button.
        pButton->setAutoDefault(false);
    }
    pNewestLabel->setBuddy(m_pNewest);
    pOldestLabel->setBuddy(m_pOldest);
    auto* pTimeLabel = new QLabel(pColourGroup);
    m_pTime = new QComboBox(pColourGroup);
    m_pTime->setObjectName(QStringLiteral("time"));
    pTimeLabel->setBuddy(m_pTime);
    // The row is the index kept in m_time, so reordering kTimeTextIds would change what a stored
    // index means.
    for (int nId : kTimeTextIds)
        m_pTime->addItem(texts.LoadString(nId + nLangOffset));
    auto* pStepsLabel = new QLabel(pColourGroup);
    m_pSteps = new QComboBox(pColourGroup);
    m_pSteps->setObjectName(QStringLiteral("steps"));
    pStepsLabel->setBuddy(m_pSteps);
    auto* pColourLayout = new QGridLayout(pColourGroup);
    pColourLayout->addWidget(pNewestLabel, 0, 0);
    pColourLayout->addWidget(m_pNewest, 0, 1, Qt::AlignLeft);
    pColourLayout->addWidget(pTimeLabel, 0, 2);
    pColourLayout->addWidget(m_pTime, 0, 3);
    pColourLayout->addWidget(pOldestLabel, 1, 0);
    pColourLayout->addWidget(m_pOldest, 1, 1, Qt::AlignLeft);
    pColourLayout->addWidget(pStepsLabel, 1, 2);
    pColourLayout->addWidget(m_pSteps, 1, 3);
    pColourLayout->setColumnStretch(4, 1);

    auto* pExpiryGroup = new QGroupBox(this);
    m_pLinkExpiry = new QCheckBox(pExpiryGroup);
    m_pLinkExpiry->setObjectName(QStringLiteral("linkExpiry"));
    auto* pExpiryText = new CCheckBoxText(*m_pLinkExpiry, pExpiryGroup);
    m_pExpirySettings = new QPushButton(pExpiryGroup);
    m_pExpirySettings->setObjectName(QStringLiteral("expirySettings"));
    auto* pExpiryLayout = new QHBoxLayout(pExpiryGroup);
    pExpiryLayout->addWidget(m_pLinkExpiry, 0, Qt::AlignTop);
    pExpiryLayout->addWidget(pExpiryText, 1);
    pExpiryLayout->addWidget(m_pExpirySettings, 0, Qt::AlignTop);

    auto* pFilterGroup = new QGroupBox(this);
    auto* pFilterText = new QLabel(pFilterGroup);
    pFilterText->setWordWrap(true);
    m_pFilterSettings = new QPushButton(pFilterGroup);
    m_pFilterSettings->setObjectName(QStringLiteral("filterSettings"));
    auto* pFilterLayout = new QHBoxLayout(pFilterGroup);
    pFilterLayout->addWidget(pFilterText, 1);
    pFilterLayout->addWidget(m_pFilterSettings, 0, Qt::AlignTop);
    for (QPushButton* pButton : {m_pExpirySettings, m_pFilterSettings})
        pButton->setAutoDefault(false);

    auto* pLayout = new QVBoxLayout(this);
    auto* pChecks = new QHBoxLayout;
    pChecks->addWidget(m_pAutoLoad);
    pChecks->addWidget(m_pTooltips);
    pChecks->addStretch();
    pLayout->addLayout(pChecks);
    pLayout->addWidget(pDescGroup);
    pLayout->addWidget(pColourGroup);
    pLayout->addWidget(pExpiryGroup);
    pLayout->addWidget(pFilterGroup);
    pLayout->addStretch();

    // m_pLinkExpiry has no row, since its text is that of pExpiryText, 5105; the two settings
    // buttons share 5063. The ids stand without the language offset, which is passed separately.
    const CControlText controls[] = {
        {m_pAutoLoad, 5009},
        {m_pTooltips, 5010},
        {pDescGroup, 5012},
        {pUrl, 5013},
        {pName, 5014},
        {pColourGroup, 5034},
        {pNewestLabel, 5036},
        {pOldestLabel, 5037},
        {pTimeLabel, 5038},
        {pStepsLabel, 5039},
        {pExpiryGroup, 5104},
        {pExpiryText, 5105},
        {m_pExpirySettings, 5063},
        {pFilterGroup, 5065},
        {pFilterText, 5064},
        {m_pFilterSettings, 5063},
    };
    RelabelDialog(*this, texts, 5109, controls, nLangOffset);

    // clicked comes from the user or from click(), not from setChecked, so showing values in
    // SetValues does not mark the page as modified.
    for (QCheckBox* pBox : {m_pAutoLoad, m_pTooltips})
        connect(pBox, &QCheckBox::clicked, this, [this] { SetModified(); });
    connect(m_pPageDesc, &QButtonGroup::idClicked, this, [this] { SetModified(); });
    connect(m_pLinkExpiry, &QCheckBox::clicked, this, &CppTracelist::OnLinkExpiry);
    // activated: only what the user picks, never what the page selects itself.
    connect(m_pTime, &QComboBox::activated, this, &CppTracelist::OnTimeChanged);
    connect(m_pSteps, &QComboBox::activated, this, &CppTracelist::OnStepsChanged);
    connect(m_pNewest, &QPushButton::clicked, this, [this] { OnColour(m_crNewest, *m_pNewest); });
    connect(m_pOldest, &QPushButton::clicked, this, [this] { OnColour(m_crOldest, *m_pOldest); });
    connect(m_pFilterSettings, &QPushButton::clicked, this, &CppTracelist::OnFilterSettings);
    connect(m_pExpirySettings, &QPushButton::clicked, this, &CppTracelist::OnExpirySettings);
}

QPixmap CppTracelist::MakeColourSwatch(COLORREF cr)
{
    QPixmap swatch(kSwatchSize, kSwatchSize);
    swatch.fill(ToQColor(cr));
    return swatch;
}

void CppTracelist::SetValues(const SOptionsValues& values)
{
    m_nAutoLoad = values.m_bAutoLoad;
    m_nTooltips = values.m_bTooltips;
    m_nPageDesc = values.m_nPageDesc;
    m_nLinkExpiry = values.m_bLinkExpiry;
    m_crNewest = values.m_crNewest;
    m_crOldest = values.m_crOldest;
    m_steps = values.m_steps;
    m_time = values.m_time;

    SetCheck(*m_pAutoLoad, m_nAutoLoad);
    SetCheck(*m_pTooltips, m_nTooltips);
    SetRadio(*m_pPageDesc, m_nPageDesc);
    SetCheck(*m_pLinkExpiry, m_nLinkExpiry);
    // Only exactly 1 counts as on; any other number read leaves the button disabled. OnLinkExpiry
    // applies the same rule to the state of the box.
    m_pExpirySettings->setEnabled(m_nLinkExpiry == 1);
    m_pNewest->setIcon(MakeColourSwatch(m_crNewest));
    m_pOldest->setIcon(MakeColourSwatch(m_crOldest));
    // The order matters: FillSteps reads the current entry of the time list to know how many steps
    // there are, and it ends with nothing selected, so the steps choice comes last.
    SetChoice(*m_pTime, m_time.m_nIndex);
    FillSteps();
    SetChoice(*m_pSteps, m_steps.m_nIndex);
}

// The number as read goes along with each check box and the radio group, for a value the control
// cannot show. Colours and lists come from the fields alone, so what no handler has changed goes
// back as it was read.
void CppTracelist::GetValues(SOptionsValues& values) const
{
    values.m_bAutoLoad = GetCheck(*m_pAutoLoad, m_nAutoLoad);
    values.m_bTooltips = GetCheck(*m_pTooltips, m_nTooltips);
    values.m_nPageDesc = GetRadio(*m_pPageDesc, m_nPageDesc);
    values.m_bLinkExpiry = GetCheck(*m_pLinkExpiry, m_nLinkExpiry);
    values.m_crNewest = m_crNewest;
    values.m_crOldest = m_crOldest;
    values.m_steps = m_steps;
    values.m_time = m_time;
}

void CppTracelist::FillSteps()
{
    m_pSteps->clear();
    const int nCount = StepsEntryCount(m_pTime->currentIndex());
    for (int i = 0; i < nCount; ++i)
        m_pSteps->addItem(m_texts.LoadString(kStepsFirstTextId + i + m_nLangOffset));
    // Adding the first entry to an empty QComboBox makes it current, so without this the list
    // would show entry 0 as if it had been chosen.
    m_pSteps->setCurrentIndex(-1);
}

void CppTracelist::OnTimeChanged(int nIndex)
{
    // Read before FillSteps, whose clear() would leave -1 here.
    const int nSteps = StepsIndexAfterTimeChange(m_pSteps->currentIndex());
    m_time.Pick(nIndex);
    FillSteps();
    // setCurrentIndex does not emit activated, so OnStepsChanged does not run and m_steps has to
    // be updated by hand below. Without that, GetValues would return the steps of the former time.
    m_pSteps->setCurrentIndex(nSteps);
    m_steps.Pick(nSteps);
    SetModified();
}

void CppTracelist::OnStepsChanged(int nIndex)
{
    m_steps.Pick(nIndex);
    SetModified();
}

// Runs the dialog modally, starting at the present colour. Cancel leaves the field, the swatch and
// the modified state alone; OK marks the page as modified even if the same colour was picked.
void CppTracelist::OnColour(COLORREF& cr, QPushButton& button)
{
    QColorDialog dialog(ToQColor(cr), this);
    dialog.setObjectName(QStringLiteral("colourDialog"));
    dialog.setWindowTitle(m_texts.LoadString(TextIds::kColourCaption + m_nLangOffset));
    if (dialog.exec() != QDialog::Accepted)
        return;
    cr = FromQColor(dialog.selectedColor());
    button.setIcon(MakeColourSwatch(cr));
    SetModified();
}

void CppTracelist::OnLinkExpiry()
{
    m_pExpirySettings->setEnabled(m_pLinkExpiry->checkState() == Qt::Checked);
    SetModified();
}

// No SetModified here: the dialog stores its own data and GetValues carries none of it, so Apply
// stays as it was and the sheet's Cancel does not undo a change made there.
void CppTracelist::OnFilterSettings()
{
    CFilterDlg dialog(m_texts, m_nLangOffset, this);
    dialog.exec();
}

void CppTracelist::OnExpirySettings()
{
    CLinkExpiryDlg dialog(m_texts, m_nLangOffset, this);
    dialog.exec();
}

} // namespace Twinora::Options
