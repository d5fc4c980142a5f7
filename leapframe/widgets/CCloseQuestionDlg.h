#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

namespace Twinora::Leapframe {

// "Leave the other Leapframe browser window open?": Yes or No, and a check box for not asking
// again. Both buttons close it; the check box is read after either.
class CCloseQuestionDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CCloseQuestionDlg)

public:
    explicit CCloseQuestionDlg(QWidget* pParent = nullptr);

    // Fills the controls from the members (the check box cleared) and runs modally.
    int DoModal();

    int m_nAnswer = 0; // 1 after Yes, 0 after No
    int m_bDontShowAgain = 0;
    QString m_strMessage;
    QString m_strCheckLabel;
    QString m_strYes;
    QString m_strNo;

    QPushButton* YesButton() const { return m_pYes; }
    QPushButton* NoButton() const { return m_pNo; }
    QCheckBox* CheckBox() const { return m_pCheck; }

private:
    void OnInitDialog();
    void Answer(int nAnswer);

    QPushButton* m_pYes;
    QPushButton* m_pNo;
    QCheckBox* m_pCheck;
    QLabel* m_pMessage;
};

} // namespace Twinora::Leapframe
