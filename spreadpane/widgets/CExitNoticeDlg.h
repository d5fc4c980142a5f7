#pragma once

#include <QDialog>
#include <QPoint>

class QCheckBox;

namespace Twinora {
class CStringTable;
}

namespace Twinora::Spreadpane {

// Told when the program ends while ShowCloseWarning is set; its check box turns the notice off.
class CExitNoticeDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CExitNoticeDlg)

public:
    CExitNoticeDlg(const QPoint& ptCentre, const CStringTable& texts, int nLangOffset,
                   QWidget* pParent = nullptr);

    bool DontShowAgain() const;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    QPoint m_ptCentre;
    QCheckBox* m_pDontShow = nullptr;
};

} // namespace Twinora::Spreadpane
