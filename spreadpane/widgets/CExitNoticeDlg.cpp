/*
 * Builds a modal notice with an OK button and a check box, each text looked up as a base id plus
 * the language offset. Showing it centres it on the point given at construction, with the
 * CentrePrompt declared beside the close-choice prompt. The caller runs it and reads the check box
 * afterwards.
 */
#include "spreadpane/widgets/CExitNoticeDlg.h"

#include "common/CStringTable.h"
#include "spreadpane/widgets/CCloseChoiceDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Twinora::Spreadpane {

CExitNoticeDlg::CExitNoticeDlg(const QPoint& ptCentre, const CStringTable& texts, int nLangOffset,
                               QWidget* pParent)
    : QDialog(pParent), m_ptCentre(ptCentre)
{
    setWindowTitle(texts.LoadString(2005 + nLangOffset));
    setWindowModality(Qt::ApplicationModal);
    auto* pNotice = new QLabel(texts.LoadString(2007 + nLangOffset), this);
    pNotice->setObjectName(QStringLiteral("notice"));
    auto* pOk = new QPushButton(texts.LoadString(2001 + nLangOffset), this);
    pOk->setObjectName(QStringLiteral("ok"));
    pOk->setDefault(true);
    m_pDontShow = new QCheckBox(texts.LoadString(2004 + nLangOffset), this);
    m_pDontShow->setObjectName(QStringLiteral("dontShowAgain"));

    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(pOk);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pNotice);
    pLayout->addLayout(pButtons);
    pLayout->addWidget(m_pDontShow);
    connect(pOk, &QPushButton::clicked, this, &QDialog::accept);
}

bool CExitNoticeDlg::DontShowAgain() const
{
    // Reads the box itself, so a tick counts however the notice was closed, by OK or otherwise.
    return m_pDontShow->isChecked();
}

void CExitNoticeDlg::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    // The dialog has its laid-out size by now, and the centring depends on that size.
    CentrePrompt(*this, m_ptCentre);
}

} // namespace Twinora::Spreadpane
