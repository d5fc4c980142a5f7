/*
 * Builds a notice with a single OK button and a check box. The caller sets the text members,
 * DoModal shows them and blocks, and afterwards m_bDontShowAgain tells whether the box was ticked;
 * saving that choice is left to the caller.
 */
#include "leapframe/widgets/CDisabledNoticeDlg.h"

#include "leapframe/core/LeapframeTexts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace Twinora::Leapframe {

CDisabledNoticeDlg::CDisabledNoticeDlg(QWidget* pParent)
    : QDialog(pParent), m_pOk(new QPushButton(this)), m_pCheck(new QCheckBox(this)),
      m_pMessage(new QLabel(this))
{
    setObjectName(QStringLiteral("DisabledNotice"));
    setWindowTitle(QString::fromLatin1(kProductName));
    auto* pIcon = new QLabel(this);
    pIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    m_pMessage->setWordWrap(true);
    m_pMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pOk->setObjectName(QStringLiteral("Ok"));
    m_pCheck->setObjectName(QStringLiteral("DontShowAgain"));

    auto* pTop = new QHBoxLayout;
    pTop->addWidget(pIcon, 0, Qt::AlignTop);
    pTop->addWidget(m_pMessage, 1);
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(m_pCheck, 1);
    pButtons->addWidget(m_pOk);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pTop);
    pLayout->addLayout(pButtons);
    setMinimumWidth(380);
    // Enter works as a click on OK.
    m_pOk->setDefault(true);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
}

int CDisabledNoticeDlg::DoModal()
{
    // Copied at each run, so texts changed between two runs take effect.
    m_pMessage->setText(m_strMessage);
    m_pCheck->setText(m_strCheckLabel);
    // A tick from an earlier run must not count as a choice in this one.
    m_pCheck->setChecked(false);
    m_pOk->setText(m_strOk);
    const int nResult = exec();
    // Escape closes it as OK does: the check box counts either way.
    m_bDontShowAgain = m_pCheck->isChecked() ? 1 : 0;
    // QDialog::Accepted after OK, QDialog::Rejected after Escape.
    return nResult;
}

} // namespace Twinora::Leapframe
