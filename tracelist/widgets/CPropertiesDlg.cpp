#include "tracelist/widgets/CPropertiesDlg.h"

#include "common/CStringTable.h"
#include "common/widgets/LocalisedUi.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Twinora::Tracelist {

namespace {

QLineEdit* ReadOnlyEdit(QWidget* pParent)
{
    auto* pEdit = new QLineEdit(pParent);
    pEdit->setReadOnly(true);
    return pEdit;
}

} // namespace

CPropertiesDlg::CPropertiesDlg(const CStringTable& texts, int nLangOffset, QWidget* pParent)
    : QDialog(pParent)
{
    m_pTabs = new QTabWidget(this);
    auto* pPage = new QWidget(m_pTabs);
    m_pTitle = ReadOnlyEdit(pPage);
    m_pTitle->setObjectName(QStringLiteral("title"));
    m_pURL = ReadOnlyEdit(pPage);
    m_pURL->setObjectName(QStringLiteral("location"));
    m_pDescription = new QLineEdit(pPage);
    m_pDescription->setObjectName(QStringLiteral("description"));
    m_pLastVisit = ReadOnlyEdit(pPage);
    m_pLastVisit->setObjectName(QStringLiteral("lastVisited"));
    m_pCreated = ReadOnlyEdit(pPage);
    m_pCreated->setObjectName(QStringLiteral("created"));
    m_pVisits = ReadOnlyEdit(pPage);
    m_pVisits->setObjectName(QStringLiteral("timesVisited"));

    auto* pLocationLabel = new QLabel(QStringLiteral("Location:"), pPage);
    auto* pDescriptionLabel = new QLabel(QStringLiteral("&Description:"), pPage);
    pDescriptionLabel->setBuddy(m_pDescription);
    auto* pLastVisitLabel = new QLabel(QStringLiteral("Last Visited:"), pPage);
    auto* pCreatedLabel = new QLabel(QStringLiteral("Created:"), pPage);
    auto* pVisitsLabel = new QLabel(QStringLiteral("Times Visited:"), pPage);

    auto* pPageLayout = new QVBoxLayout(pPage);
    pPageLayout->addWidget(m_pTitle);
    auto* pForm = new QFormLayout;
    pForm->addRow(pLocationLabel, m_pURL);
    pForm->addRow(pDescriptionLabel, m_pDescription);
    pForm->addRow(pLastVisitLabel, m_pLastVisit);
    pForm->addRow(pCreatedLabel, m_pCreated);
    pForm->addRow(pVisitsLabel, m_pVisits);
    pPageLayout->addLayout(pForm);
    pPageLayout->addStretch();
    m_pTabs->addTab(pPage, texts.LoadString(5006 + nLangOffset));

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pTabs);
    pLayout->addWidget(pButtons);

    const CControlText controls[] = {
        {pLocationLabel, 5007}, {pDescriptionLabel, 5008}, {pLastVisitLabel, 5009},
        {pCreatedLabel, 5010},  {pVisitsLabel, 5011},
    };
    RelabelDialog(*this, texts, 5012, controls, nLangOffset);
    RelabelOkCancel(*pButtons, texts, 63102, 63103, nLangOffset);
    // About the size of the original dialog at a common font.
    resize(480, 330);
}

void CPropertiesDlg::UpdateControls()
{
    m_pDescription->setText(m_strDescription);
    m_pLastVisit->setText(m_strLastVisit);
    m_pVisits->setText(QString::number(m_nVisits));
    m_pTitle->setText(m_strTitle);
    m_pCreated->setText(m_strCreated);
    m_pURL->setText(m_strURL);
    // Long addresses and titles show their beginning.
    for (QLineEdit* pEdit : {m_pTitle, m_pURL, m_pDescription})
        pEdit->setCursorPosition(0);
}

void CPropertiesDlg::UpdateData()
{
    m_strDescription = m_pDescription->text();
    m_strURL = m_pURL->text();
}

void CPropertiesDlg::showEvent(QShowEvent* pEvent)
{
    m_pDescription->setFocus();
    QDialog::showEvent(pEvent);
}

} // namespace Twinora::Tracelist
