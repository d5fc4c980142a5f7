#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace Twinora {

class CStringTable;

// Every message box and question of the suite's programs goes through here: the standard
// buttons carry the program's own texts in the chosen language (Qt would show its own), a
// question may carry a check box ("Don't show this message again"), and tests answer in place of
// the user, seeing what would have been shown.
class CMessageBox final
{
public:
    struct SMessage
    {
        QMessageBox::Icon m_eIcon = QMessageBox::NoIcon;
        QString m_strTitle;
        QString m_strText;
        QMessageBox::StandardButtons m_buttons = QMessageBox::Ok;
        QMessageBox::StandardButton m_eDefault = QMessageBox::NoButton;
        // Empty: no check box.
        QString m_strCheckBox;
    };
    struct SAnswer
    {
        QMessageBox::StandardButton m_eButton = QMessageBox::NoButton;
        bool m_bChecked = false;
    };
    using CAnswerer = std::function<SAnswer(const SMessage&)>;

    // The program's text of a standard button, for every box shown from now on (set at start,
    // from the program's string table); a button without one keeps Qt's.
    static void SetButtonText(QMessageBox::StandardButton eButton, const QString& strText);
    static void SetButtonTexts(const CStringTable& texts, int nOffset, int nOkId, int nCancelId,
                               int nYesId = 0, int nNoId = 0);
    static QString ButtonText(QMessageBox::StandardButton eButton);

    // Shows the box modally over pParent and returns the button pressed (Escape and a box closed
    // from outside give its escape button: Cancel, else No, else the only button) and the state
    // of the check box.
    static SAnswer Show(QWidget* pParent, const SMessage& message);
    // The usual kinds.
    static QMessageBox::StandardButton Question(QWidget* pParent, const QString& strTitle,
                                                const QString& strText, QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton eDefault = QMessageBox::NoButton);
    static void Warning(QWidget* pParent, const QString& strTitle, const QString& strText);
    static void Information(QWidget* pParent, const QString& strTitle, const QString& strText);

    // Tests: every box is given to answerer instead of being shown; an empty one shows them again.
    static void SetAnswerer(CAnswerer answerer);

private:
    CMessageBox() = delete;
};

} // namespace Twinora
