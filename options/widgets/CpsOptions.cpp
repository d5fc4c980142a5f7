/*
 * Puts the three option pages into one dialog and decides when they may be left and saved.
 * SetValues and GetValues pass the same SOptionsValues to the pages one after another. A page's
 * Modified signal enables Apply; OK and Apply both go through Save, which checks the page shown,
 * calls the saver and turns Apply off again.
 */
#include "options/widgets/CpsOptions.h"

#include "common/CStringTable.h"
#include "options/widgets/CppLeapframe.h"
#include "options/widgets/CppSpreadpane.h"
#include "options/widgets/CppTracelist.h"
#include "options/widgets/OptionsTextIds.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Twinora::Options {

CpsOptions::CpsOptions(const QString& strCaption, const CStringTable& texts, int nLangOffset,
                       QWidget* pParent)
    : QDialog(pParent)
{
    setObjectName(QStringLiteral("optionsSheet"));
    setWindowTitle(strCaption);
    m_pTabs = new QTabWidget(this);
    m_pLeapframe = new CppLeapframe(texts, nLangOffset, m_pTabs);
    m_pSpreadpane = new CppSpreadpane(texts, nLangOffset, m_pTabs);
    m_pTracelist = new CppTracelist(texts, nLangOffset, m_pTabs);
    for (COptionsPage* pPage :
         std::initializer_list<COptionsPage*>{m_pLeapframe, m_pSpreadpane, m_pTracelist}) {
        // addTab already emits currentChanged for the first page. OnTabChanged is connected only
        // at the end, so it does not see this, and m_nCurrent starts at 0 to match.
        m_pTabs->addTab(pPage, pPage->windowTitle());
        connect(pPage, &COptionsPage::Modified, this, &CpsOptions::OnPageModified);
    }
    m_pTabs->setCurrentIndex(0);

    m_pButtons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    m_pOk = m_pButtons->button(QDialogButtonBox::Ok);
    m_pOk->setText(texts.LoadString(TextIds::kOk + nLangOffset));
    m_pButtons->button(QDialogButtonBox::Cancel)->setText(texts.LoadString(TextIds::kCancel + nLangOffset));
    m_pApply = m_pButtons->button(QDialogButtonBox::Apply);
    m_pApply->setText(texts.LoadString(TextIds::kApply + nLangOffset));
    m_pApply->setEnabled(false);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pTabs);
    pLayout->addWidget(m_pButtons);

    connect(m_pButtons, &QDialogButtonBox::accepted, this, &CpsOptions::accept);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &CpsOptions::reject);
    connect(m_pApply, &QPushButton::clicked, this, &CpsOptions::OnApply);
    connect(m_pTabs, &QTabWidget::currentChanged, this, &CpsOptions::OnTabChanged);
}

CpsOptions::~CpsOptions() = default;

void CpsOptions::SetValues(const SOptionsValues& values)
{
    for (COptionsPage* pPage :
         std::initializer_list<COptionsPage*>{m_pLeapframe, m_pSpreadpane, m_pTracelist}) {
        pPage->SetValues(values);
        // Done after the values are in, so that loading them does not count as a change.
        pPage->SetModified(false);
    }
    m_pApply->setEnabled(false);
}

void CpsOptions::GetValues(SOptionsValues& values) const
{
    m_pLeapframe->GetValues(values);
    m_pSpreadpane->GetValues(values);
    m_pTracelist->GetValues(values);
}

void CpsOptions::OnPageModified()
{
    m_pApply->setEnabled(true);
}

// currentChanged arrives when the tabs have already switched, so the sheet goes back to the page
// left, checks it there and then goes forward again. From 0 to 2: the tabs show 0 and CheckData
// runs; if it succeeds they show 2 and m_nCurrent becomes 2, if it fails both stay at 0.
void CpsOptions::OnTabChanged(int nIndex)
{
    if (m_bSwitchingBack)
        return;
    // The page being left keeps the user until what was typed there is good.
    auto* pLeft = qobject_cast<COptionsPage*>(m_pTabs->widget(m_nCurrent));
    if (pLeft && m_nCurrent != nIndex) {
        // setCurrentIndex emits currentChanged again; the flag makes that nested call return at
        // once.
        m_bSwitchingBack = true;
        m_pTabs->setCurrentIndex(m_nCurrent);
        m_bSwitchingBack = false;
        if (!pLeft->CheckData())
            return;
        m_bSwitchingBack = true;
        m_pTabs->setCurrentIndex(nIndex);
        m_bSwitchingBack = false;
    }
    m_nCurrent = nIndex;
}

bool CpsOptions::CheckCurrentPage()
{
    // Every other page was checked when it was left; one never shown holds what was read, which
    // is written back as it was.
    auto* pCurrent = qobject_cast<COptionsPage*>(m_pTabs->currentWidget());
    return !pCurrent || pCurrent->CheckData();
}

bool CpsOptions::Save()
{
    if (!CheckCurrentPage())
        return false;
    // Calling an empty std::function would throw, so the saver is called only if one was set.
    if (m_saver)
        m_saver();
    for (COptionsPage* pPage :
         std::initializer_list<COptionsPage*>{m_pLeapframe, m_pSpreadpane, m_pTracelist})
        pPage->SetModified(false);
    m_pApply->setEnabled(false);
    return true;
}

void CpsOptions::OnApply()
{
    Save();
}

void CpsOptions::accept()
{
    // When the check fails the sheet stays open on the page concerned.
    if (Save())
        QDialog::accept();
}

} // namespace Twinora::Options
