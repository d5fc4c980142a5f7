#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

namespace Twinora::Leapframe {

// "Quenrow Leapframe is now disabled.", with OK and a check box for not showing it again.
class CDisabledNoticeDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CDisabledNoticeDlg)

public:
    explicit CDisabledNoticeDlg(QWidget* pParent = nullptr);

    // Fills the controls from the members (the check box cleared) and runs modally.
    int DoModal();

    int m_bDontShowAgain = 0;
    QString m_strCheckLabel;
    QString m_strMessage;
    QString m_strOk;

    QPushButton* OkButton() const { return m_pOk; }
    QCheckBox* CheckBox() const { return m_pCheck; }

private:
    QPushButton* m_pOk;
    QCheckBox* m_pCheck;
    QLabel* m_pMessage;
};

} // namespace Twinora::Leapframe
