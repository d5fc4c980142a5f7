/*
 * Builds the question dialog once and lets it be run repeatedly: the caller sets the public text
 * members, DoModal copies them into the controls and blocks, and the answer and check box state
 * are then read from the members.
 */
#include "leapframe/widgets/CCloseQuestionDlg.h"

#include "leapframe/core/LeapframeTexts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace Twinora::Leapframe {

CCloseQuestionDlg::CCloseQuestionDlg(QWidget* pParent)
    : QDialog(pParent), m_pYes(new QPushButton(this)), m_pNo(new QPushButton(this)),
      m_pCheck(new QCheckBox(this)), m_pMessage(new QLabel(this))
{
    setObjectName(QStringLiteral("CloseQuestion"));
    setWindowTitle(QString::fromLatin1(kProductName));
    auto* pIcon = new QLabel(this);
    pIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    m_pMessage->setWordWrap(true);
    m_pMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pYes->setObjectName(QStringLiteral("Yes"));
    m_pNo->setObjectName(QStringLiteral("No"));
    m_pCheck->setObjectName(QStringLiteral("DontShowAgain"));

    auto* pTop = new QHBoxLayout;
    pTop->addWidget(pIcon, 0, Qt::AlignTop);
    pTop->addWidget(m_pMessage, 1);
    auto* pButtons = new QHBoxLayout;
    pButtons->addWidget(m_pCheck, 1);
    pButtons->addWidget(m_pYes);
    pButtons->addWidget(m_pNo);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pTop);
    pLayout->addLayout(pButtons);
    setMinimumWidth(380);

    // Enter therefore answers Yes, while Escape answers No.
    m_pYes->setDefault(true);
    connect(m_pYes, &QPushButton::clicked, this, [this] { Answer(1); });
    connect(m_pNo, &QPushButton::clicked, this, [this] { Answer(0); });
}

// The constructor leaves the texts empty, so they are filled in before each run; a tick left from
// an earlier run is cleared as well.
void CCloseQuestionDlg::OnInitDialog()
{
    m_pMessage->setText(m_strMessage);
    m_pCheck->setText(m_strCheckLabel);
    m_pCheck->setChecked(false);
    m_pYes->setText(m_strYes);
    m_pNo->setText(m_strNo);
    m_bDontShowAgain = 0;
}

int CCloseQuestionDlg::DoModal()
{
    OnInitDialog();
    // Escape and the window's close button answer No.
    m_nAnswer = 0;
    exec();
    // Read again here because Escape and the close button end exec without passing through Answer.
    m_bDontShowAgain = m_pCheck->isChecked() ? 1 : 0;
    return m_nAnswer;
}

void CCloseQuestionDlg::Answer(int nAnswer)
{
    // Stored before accept, which makes exec return in DoModal; this replaces the 0 set there
    // beforehand.
    m_nAnswer = nAnswer;
    m_bDontShowAgain = m_pCheck->isChecked() ? 1 : 0;
    accept();
}

} // namespace Twinora::Leapframe
