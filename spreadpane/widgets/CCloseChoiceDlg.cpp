/*
 * Puts the close question to the user and returns the answer as the dialog's result code. Either
 * button passes through Choose, which stores the check box and then ends the dialog; Escape or the
 * title bar bypasses it, so the stored flag stays untouched. Each showing centres the dialog again
 * on the point given at construction.
 */
#include "spreadpane/widgets/CCloseChoiceDlg.h"

#include "common/CStringTable.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace Twinora::Spreadpane {

void CentrePrompt(QWidget& prompt, const QPoint& ptCentre)
{
    // Captures the point by value because the timer runs this after the function has returned.
    // With a centre of (960, 540) and a 400 x 200 frame, the prompt moves to (760, 440).
    const auto centre = [&prompt, ptCentre] {
        const QSize size = prompt.frameGeometry().size();
        prompt.move(ptCentre.x() - size.width() / 2, ptCentre.y() - size.height() / 2);
    };
    // Sizes the prompt to its contents first, as the centring depends on its size.
    prompt.adjustSize();
    centre();
    prompt.raise();
    prompt.activateWindow();
    // The window manager's frame is known only once it has framed the prompt, a moment later:
    // centred again then.
    QTimer::singleShot(150, &prompt, [&prompt, centre] {
        // A prompt answered within the delay is left alone; one destroyed by then cancels the
        // call, being the timer's context object.
        if (prompt.isVisible())
            centre();
    });
}

CCloseChoiceDlg::CCloseChoiceDlg(const QPoint& ptCentre, const CStringTable& texts, int nLangOffset,
                                 QWidget* pParent)
    : QDialog(pParent), m_ptCentre(ptCentre)
{
    setWindowTitle(texts.LoadString(2005 + nLangOffset));
    // Nothing else of the program's is on screen to be modal to: it holds the whole program.
    setWindowModality(Qt::ApplicationModal);
    m_pQuestion = new QLabel(texts.LoadString(2006 + nLangOffset), this);
    m_pQuestion->setObjectName(QStringLiteral("question"));
    m_pQuestion->setWordWrap(true);
    m_pCloseAll = new QPushButton(texts.LoadString(2003 + nLangOffset), this);
    m_pCloseAll->setObjectName(QStringLiteral("closeAll"));
    m_pCloseAll->setDefault(true);
    m_pCloseOne = new QPushButton(texts.LoadString(2002 + nLangOffset), this);
    m_pCloseOne->setObjectName(QStringLiteral("closeOne"));
    m_pDontShow = new QCheckBox(texts.LoadString(2004 + nLangOffset), this);
    m_pDontShow->setObjectName(QStringLiteral("dontShowAgain"));

    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(m_pCloseAll);
    pButtons->addWidget(m_pCloseOne);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pQuestion);
    pLayout->addLayout(pButtons);
    pLayout->addWidget(m_pDontShow);

    connect(m_pCloseAll, &QPushButton::clicked, this, [this] { Choose(kCloseAll); });
    connect(m_pCloseOne, &QPushButton::clicked, this, [this] { Choose(kCloseOne); });
}

void CCloseChoiceDlg::Choose(int nChoice)
{
    // Stored before done(), which emits finished(), so that a slot connected to it already sees
    // the flag.
    m_bDontShowAgain = m_pDontShow->isChecked();
    done(nChoice);
}

void CCloseChoiceDlg::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    CentrePrompt(*this, m_ptCentre);
}

} // namespace Twinora::Spreadpane
