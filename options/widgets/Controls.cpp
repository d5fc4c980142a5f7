/*
 * Moves stored numbers into check boxes, radio groups, lists and number edits, and back. A value
 * that a choice control has no state for shows as no choice, and the matching Get function then
 * returns the stored value passed to it, so callers must keep what they read. CNumberEdit allows
 * typing outside the accepted range and leaves the refusal to Check, which reads the text and
 * reports through ShowWarning.
 */
#include "options/widgets/Controls.h"

#include "common/CStringTable.h"
#include "common/widgets/CMessageBox.h"
#include "options/widgets/OptionsTextIds.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

namespace Twinora::Options {

namespace {
// Nine digits always fit a 32-bit number.
constexpr int kLargestTyped = 999999999;
} // namespace

void SetCheck(QCheckBox& box, int nValue)
{
    const bool bKnown = nValue == 0 || nValue == 1;
    box.setTristate(!bKnown);
    box.setCheckState(!bKnown ? Qt::PartiallyChecked : nValue == 1 ? Qt::Checked : Qt::Unchecked);
    if (!bKnown) {
        // The user's first click gives a plain state; the half state never comes back.
        QObject::connect(
            &box, &QCheckBox::clicked, &box,
            [pBox = &box] {
                if (pBox->checkState() == Qt::PartiallyChecked)
                    pBox->setCheckState(Qt::Checked);
                pBox->setTristate(false);
            },
            Qt::SingleShotConnection);
    }
}

int GetCheck(const QCheckBox& box, int nStored)
{
    switch (box.checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::Unchecked:
        return 0;
    default:
        return nStored;
    }
}

void SetRadio(QButtonGroup& group, int nValue)
{
    // No button stays checked when the value is none of them.
    const bool bExclusive = group.exclusive();
    // Qt refuses to uncheck the checked button of an exclusive group, so a value of 7 in a group
    // with ids 0 to 2 would leave the old choice standing.
    group.setExclusive(false);
    for (QAbstractButton* pButton : group.buttons())
        pButton->setChecked(group.id(pButton) == nValue);
    group.setExclusive(bExclusive);
}

int GetRadio(const QButtonGroup& group, int nStored)
{
    // checkedId gives -1 when no button is checked, so -1 cannot serve as a button's id.
    const int nId = group.checkedId();
    return nId == -1 ? nStored : nId;
}

void SetChoice(QComboBox& list, int nValue)
{
    // In a list of two rows, 0 and 1 select a row, while 2 becomes -1, which clears the choice.
    list.setCurrentIndex(nValue >= 0 && nValue < list.count() ? nValue : -1);
}

int GetChoice(const QComboBox& list, int nStored)
{
    const int nIndex = list.currentIndex();
    return nIndex == -1 ? nStored : nIndex;
}

CNumberEdit::CNumberEdit(int nMinimum, int nMaximum, int nSpinMinimum, int nSpinMaximum, QWidget* pParent)
    : QSpinBox(pParent), m_nMinimum(nMinimum), m_nMaximum(nMaximum), m_nSpinMinimum(nSpinMinimum),
      m_nSpinMaximum(nSpinMaximum)
{
    // Anything of digits may be typed; the accepted range is checked when the page is left.
    setRange(0, kLargestTyped);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

bool CNumberEdit::HasNumber() const
{
    return !cleanText().isEmpty();
}

void CNumberEdit::SetNumber(int nValue)
{
    const QSignalBlocker block(this);
    // setValue would clamp -5 to 0, so a number outside the box's range goes into the text alone.
    lineEdit()->setText(QString::number(nValue));
    if (nValue >= 0 && nValue <= kLargestTyped)
        setValue(nValue);
}

bool CNumberEdit::Check(const CStringTable& texts, int nLangOffset)
{
    // The text itself: Qt keeps the last good value behind an emptied field.
    bool bNumber = false;
    const int nValue = cleanText().toInt(&bNumber);
    if (bNumber && nValue >= m_nMinimum && nValue <= m_nMaximum)
        return true;
    setFocus();
    selectAll();
    if (!bNumber)
        ShowWarning(this, texts, nLangOffset, TextIds::kEnterInteger);
    else
        ShowWarning(this, texts, nLangOffset, TextIds::kEnterIntegerRange, QString::number(m_nMinimum),
                    QString::number(m_nMaximum));
    return false;
}

void CNumberEdit::stepBy(int nSteps)
{
    const int nFrom = HasNumber() ? value() : m_nSpinMinimum;
    // With a spin range of 1 to 99, a typed 500 steps down to 99, not 499. An empty field counts
    // from the lowest spin value, so one step up gives 2.
    setValue(std::clamp(nFrom + nSteps, m_nSpinMinimum, m_nSpinMaximum));
    selectAll();
    // setValue does not trigger the line edit's textEdited, so listeners need this signal too.
    Q_EMIT Stepped();
}

QAbstractSpinBox::StepEnabled CNumberEdit::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (value() < m_nSpinMaximum)
        enabled |= StepUpEnabled;
    if (value() > m_nSpinMinimum)
        enabled |= StepDownEnabled;
    return enabled;
}

void ShowWarning(QWidget* pParent, const CStringTable& texts, int nLangOffset, int nTextId,
                 const QString& strArg1, const QString& strArg2)
{
    QString strText = texts.LoadString(nTextId + nLangOffset);
    // The two-argument form fills both marks in one pass; a text without arguments is left as
    // loaded.
    if (!strArg1.isEmpty())
        strText = strText.arg(strArg1, strArg2);
    CMessageBox::Warning(pParent, texts.LoadString(TextIds::kCaption + nLangOffset), strText);
}

} // namespace Twinora::Options
