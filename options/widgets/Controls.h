#pragma once

#include <QSpinBox>

class QButtonGroup;
class QLineEdit;
class QCheckBox;
class QComboBox;

namespace Twinora {
class CStringTable;
}

namespace Twinora::Options {

// The controls of the sheet and its dialogs show the values they are given and give back the
// value shown. A value a control cannot show (a flag of 2, a choice outside its group) shows as
// no choice, and is given back unchanged until the user picks one: an OK that never touched the
// control must not rewrite the value.

// A check box: 0 unticked, 1 ticked, anything else half ticked until the user clicks.
void SetCheck(QCheckBox& box, int nValue);
int GetCheck(const QCheckBox& box, int nStored);

// A radio group whose buttons have the ids of their values.
void SetRadio(QButtonGroup& group, int nValue);
int GetRadio(const QButtonGroup& group, int nStored);

// A drop-down list whose rows are the values.
void SetChoice(QComboBox& list, int nValue);
int GetChoice(const QComboBox& list, int nStored);

// A number edit with spin buttons: digits only, any number of up to nine of them typed, the
// spin buttons keeping to a range of their own. What was typed is checked against the range
// the value accepts by Check, when the page is left or saved.
class CNumberEdit final : public QSpinBox
{
    Q_OBJECT

public:
    Q_DISABLE_COPY_MOVE(CNumberEdit)
    CNumberEdit(int nMinimum, int nMaximum, int nSpinMinimum, int nSpinMaximum, QWidget* pParent = nullptr);

    // Digits were typed and they are a number in the accepted range. Otherwise shows the
    // framework's message ("Please enter an integer." or "... between %1 and %2.") over the
    // control, gives it the focus, and returns false.
    bool Check(const CStringTable& texts, int nLangOffset);
    bool HasNumber() const;
    // Shows a stored number as it is, even one outside the accepted range, without marking
    // anything modified.
    void SetNumber(int nValue);
    QLineEdit* Edit() const { return lineEdit(); }

    void stepBy(int nSteps) override;

Q_SIGNALS:
    // The spin buttons or the arrow keys stepped the number.
    void Stepped();

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_nMinimum;
    int m_nMaximum;
    int m_nSpinMinimum;
    int m_nSpinMaximum;
};

// The messages of Twinora Options: a warning with the program's caption.
void ShowWarning(QWidget* pParent, const CStringTable& texts, int nLangOffset, int nTextId,
                 const QString& strArg1 = QString(), const QString& strArg2 = QString());

} // namespace Twinora::Options
