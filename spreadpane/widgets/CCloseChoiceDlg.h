#pragma once

#include <QDialog>
#include <QPoint>

class QCheckBox;
class QLabel;
class QPushButton;

namespace Twinora {
class CStringTable;
}

namespace Twinora::Spreadpane {

// Asked when a follower window closes and CloseOption says to ask: close all windows and exit,
// or close that one only. Centred on the prompt point, in the user's language.
class CCloseChoiceDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CCloseChoiceDlg)

public:
    static constexpr int kCloseAll = 6;
    static constexpr int kCloseOne = 7;

    CCloseChoiceDlg(const QPoint& ptCentre, const CStringTable& texts, int nLangOffset,
                    QWidget* pParent = nullptr);

    // The check box as it was when a button ended the prompt; false when it was closed otherwise.
    bool m_bDontShowAgain = false;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void Choose(int nChoice);

    QPoint m_ptCentre;
    QLabel* m_pQuestion = nullptr;
    QPushButton* m_pCloseAll = nullptr;
    QPushButton* m_pCloseOne = nullptr;
    QCheckBox* m_pDontShow = nullptr;
};

// Moves a prompt so that its centre is on the point (halves truncated) and brings it forward.
void CentrePrompt(QWidget& prompt, const QPoint& ptCentre);

} // namespace Twinora::Spreadpane
