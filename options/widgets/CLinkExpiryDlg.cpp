/*
 * Builds a small dialog for an amount, a unit and one of three options, fills it from the settings
 * store, and writes it back on OK. The constructor makes the controls, gives them their texts and
 * then shows the stored values. On accept the amount is checked first, then the three values are
 * gathered and saved, and the dialog closes only if both steps succeed. Cancel goes to reject and
 * writes nothing.
 */
#include "options/widgets/CLinkExpiryDlg.h"

#include "common/CSettingsStore.h"
#include "common/CStringTable.h"
#include "common/widgets/LocalisedUi.h"
#include "options/core/LinkExpiry.h"
#include "options/widgets/Controls.h"
#include "options/widgets/OptionsTextIds.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <climits>

namespace Twinora::Options {

namespace {
// The spin buttons' range; any number typed is taken.
constexpr int kSpinMinimum = 1;
// Stepping stops at 99, but 500 can still be typed, as the spin limits play no part in Check.
constexpr int kSpinMaximum = 99;
} // namespace

CLinkExpiryDlg::CLinkExpiryDlg(const CStringTable& texts, int nLangOffset, QWidget* pParent)
    : QDialog(pParent), m_texts(texts), m_nLangOffset(nLangOffset)
{
    setObjectName(QStringLiteral("linkExpiryDialog"));
    auto* pTimeLabel = new QLabel(this);
    // Check accepts 0 here although the spin buttons stop at 1. Typing is held to nine digits by
    // CNumberEdit, so the INT_MAX bound never turns down a typed number.
    m_pAmount = new CNumberEdit(0, INT_MAX, kSpinMinimum, kSpinMaximum, this);
    m_pAmount->setObjectName(QStringLiteral("amount"));
    pTimeLabel->setBuddy(m_pAmount);
    // Always a unit: the list cannot be typed into.
    m_pUnit = new QComboBox(this);
    m_pUnit->setObjectName(QStringLiteral("unit"));
    // The row number is what gets saved as the unit, so the order of these ids matters: 5093
    // becomes row 0 and 5097 row 4.
    for (int nId = 5093; nId <= 5097; ++nId)
        m_pUnit->addItem(texts.LoadString(nId + nLangOffset));
    auto* pGroup = new QGroupBox(this);
    auto* pAlways = new QRadioButton(pGroup);
    pAlways->setObjectName(QStringLiteral("always"));
    auto* pNever = new QRadioButton(pGroup);
    pNever->setObjectName(QStringLiteral("never"));
    auto* pAsk = new QRadioButton(pGroup);
    pAsk->setObjectName(QStringLiteral("ask"));
    m_pExpiredOption = new QButtonGroup(this);
    // The ids are the stored option numbers, which SetRadio and GetRadio compare and return
    // directly.
    m_pExpiredOption->addButton(pAlways, 0);
    m_pExpiredOption->addButton(pNever, 1);
    m_pExpiredOption->addButton(pAsk, 2);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* pTime = new QHBoxLayout;
    pTime->addWidget(pTimeLabel);
    pTime->addWidget(m_pAmount);
    pTime->addWidget(m_pUnit);
    pTime->addStretch();
    auto* pGroupLayout = new QVBoxLayout(pGroup);
    pGroupLayout->addWidget(pAlways);
    pGroupLayout->addWidget(pNever);
    pGroupLayout->addWidget(pAsk);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pTime);
    pLayout->addWidget(pGroup);
    pLayout->addStretch();
    pLayout->addWidget(pButtons);

    // These controls were made without text, so a new label or button needs a row here to get one.
    const CControlText controls[] = {
        {pTimeLabel, 5086}, {pGroup, 5089}, {pAlways, 5090}, {pNever, 5091}, {pAsk, 5092},
    };
    RelabelDialog(*this, texts, 5104, controls, nLangOffset);
    RelabelOkCancel(*pButtons, texts, TextIds::kOk, TextIds::kCancel, nLangOffset);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CLinkExpiryDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CLinkExpiryDlg::reject);

    const SLinkExpiry expiry = ReadLinkExpiry(CSettingsStore());
    // Kept for accept, because a number such as 5 checks no button and could not be read back from
    // the group.
    m_nExpiredOption = expiry.m_nExpiredOption;
    m_pAmount->SetNumber(expiry.m_nAmount);
    m_pUnit->setCurrentIndex(expiry.m_nUnit);
    SetRadio(*m_pExpiredOption, m_nExpiredOption);
}

void CLinkExpiryDlg::accept()
{
    // A number: no range beyond what the store holds.
    if (!m_pAmount->Check(m_texts, m_nLangOffset))
        return;
    SLinkExpiry expiry;
    expiry.m_nAmount = m_pAmount->cleanText().toInt();
    expiry.m_nUnit = m_pUnit->currentIndex();
    // An option no button stands for is written back as it was.
    expiry.m_nExpiredOption = GetRadio(*m_pExpiredOption, m_nExpiredOption);
    CSettingsStore store;
    // Check looks at the amount alone. The total also depends on the unit, so saving can still
    // fail, and the dialog then stays open with the amount selected for retyping.
    if (!SaveLinkExpiry(store, expiry)) {
        ShowWarning(this, m_texts, m_nLangOffset, TextIds::kExpiryTooLong);
        m_pAmount->setFocus();
        m_pAmount->selectAll();
        return;
    }
    QDialog::accept();
}

} // namespace Twinora::Options
