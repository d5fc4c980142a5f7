/*
 * Edits a CFilterTable through a check list and two text edits, and writes it to the store on OK.
 * The list's row numbers are the table's indexes, so every change has to reach both. Changes the
 * code itself makes to the list are kept quiet, by a QSignalBlocker or by m_bSelecting, so that
 * the handlers answer the user alone; the code calls ShowEntry itself where the edits are to
 * follow. Text typed in the edits reaches the table only through OnAdd or OnUpdate.
 */
#include "options/widgets/CFilterDlg.h"

#include "common/CSettingsStore.h"
#include "common/CStringTable.h"
#include "common/widgets/CMessageBox.h"
#include "common/widgets/LocalisedUi.h"
#include "options/widgets/Controls.h"
#include "options/widgets/OptionsTextIds.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Twinora::Options {

CFilterDlg::CFilterDlg(const CStringTable& texts, int nLangOffset, QWidget* pParent)
    : QDialog(pParent), m_texts(texts), m_nLangOffset(nLangOffset)
{
    setObjectName(QStringLiteral("filterDialog"));
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("filters"));
    auto* pHint = new QLabel(this);
    pHint->setWordWrap(true);
    auto* pDetails = new QGroupBox(this);
    auto* pPrefixLabel = new QLabel(pDetails);
    m_pPrefix = new QLineEdit(pDetails);
    m_pPrefix->setObjectName(QStringLiteral("prefix"));
    pPrefixLabel->setBuddy(m_pPrefix);
    auto* pDescriptionLabel = new QLabel(pDetails);
    m_pDescription = new QPlainTextEdit(pDetails);
    m_pDescription->setObjectName(QStringLiteral("description"));
    m_pDescription->setTabChangesFocus(true);
    pDescriptionLabel->setBuddy(m_pDescription);
    auto* pAdd = new QPushButton(this);
    pAdd->setObjectName(QStringLiteral("add"));
    m_pRemove = new QPushButton(this);
    m_pRemove->setObjectName(QStringLiteral("remove"));
    m_pUpdate = new QPushButton(this);
    m_pUpdate->setObjectName(QStringLiteral("update"));
    auto* pReset = new QPushButton(this);
    pReset->setObjectName(QStringLiteral("reset"));
    // Enter pressed in the prefix edit could otherwise click an auto-default button such as Add;
    // with this off it goes to the button box's default, OK.
    for (QPushButton* pButton : {pAdd, m_pRemove, m_pUpdate, pReset})
        pButton->setAutoDefault(false);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* pDetailsLayout = new QGridLayout(pDetails);
    pDetailsLayout->addWidget(pPrefixLabel, 0, 0);
    pDetailsLayout->addWidget(m_pPrefix, 0, 1);
    pDetailsLayout->addWidget(pDescriptionLabel, 1, 0, Qt::AlignTop);
    pDetailsLayout->addWidget(m_pDescription, 1, 1);
    auto* pEditButtons = new QHBoxLayout;
    for (QPushButton* pButton : {pAdd, m_pRemove, m_pUpdate, pReset})
        pEditButtons->addWidget(pButton);
    pEditButtons->addStretch();
    auto* pRight = new QVBoxLayout;
    pRight->addWidget(pHint);
    pRight->addWidget(pDetails, 1);
    pRight->addLayout(pEditButtons);
    auto* pTop = new QHBoxLayout;
    pTop->addWidget(m_pList, 1);
    pTop->addLayout(pRight, 2);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pTop);
    pLayout->addWidget(pButtons);

    // These ids lack the language offset, which is passed along separately; direct LoadString
    // calls add it themselves.
    const CControlText controls[] = {
        {pHint, 5077}, {pDetails, 5078},  {pPrefixLabel, 5079}, {pDescriptionLabel, 5080},
        {pAdd, 5081},  {m_pRemove, 5082}, {m_pUpdate, 5083},    {pReset, 5084},
    };
    RelabelDialog(*this, texts, 5065, controls, nLangOffset);
    RelabelOkCancel(*pButtons, texts, TextIds::kOk, TextIds::kCancel, nLangOffset);

    connect(pButtons, &QDialogButtonBox::accepted, this, &CFilterDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CFilterDlg::reject);
    connect(pAdd, &QPushButton::clicked, this, &CFilterDlg::OnAdd);
    connect(m_pRemove, &QPushButton::clicked, this, &CFilterDlg::OnRemove);
    connect(m_pUpdate, &QPushButton::clicked, this, &CFilterDlg::OnUpdate);
    connect(pReset, &QPushButton::clicked, this, &CFilterDlg::OnReset);
    connect(m_pList, &QListWidget::currentRowChanged, this, [this] {
        if (!m_bSelecting)
            OnSelectionChange();
    });
    // A tick takes effect in the table at once, without Update, and on the row that was ticked,
    // which need not be the selected one.
    connect(m_pList, &QListWidget::itemChanged, this, [this](QListWidgetItem* pItem) {
        m_table.SetActive(m_pList->row(pItem), pItem->checkState() == Qt::Checked);
    });

    m_table.Load(CSettingsStore(), texts.LoadString(TextIds::kDefaultDescriptions + nLangOffset));
    Fill();
    resize(620, 360);
}

// The item belongs to no list yet, so setting its check state raises no itemChanged. The list
// takes ownership in addItem.
QListWidgetItem* CFilterDlg::NewRow(const SFilterEntry& entry)
{
    auto* pItem = new QListWidgetItem(entry.m_strPrefix);
    pItem->setFlags(pItem->flags() | Qt::ItemIsUserCheckable);
    pItem->setCheckState(entry.m_bActive ? Qt::Checked : Qt::Unchecked);
    return pItem;
}

void CFilterDlg::Fill()
{
    // Without the blocker, clearing could report a changed current row while list and table
    // disagree.
    const QSignalBlocker block(m_pList);
    m_pList->clear();
    for (const SFilterEntry& entry : m_table.Entries())
        m_pList->addItem(NewRow(entry));
    SelectRow(m_table.Count() > 0 ? 0 : -1);
    ShowEntry(m_table.Count() > 0 ? 0 : -1);
}

// Leaves the edits as they are, since the flag keeps currentRowChanged from reaching
// OnSelectionChange. Row -1 leaves nothing selected.
void CFilterDlg::SelectRow(int nRow)
{
    m_bSelecting = true;
    m_pList->setCurrentRow(nRow);
    if (nRow < 0)
        m_pList->clearSelection();
    m_bSelecting = false;
}

void CFilterDlg::ShowEntry(int nRow)
{
    const bool bRow = nRow >= 0 && nRow < m_table.Count();
    m_pPrefix->setText(bRow ? m_table.Entry(nRow).m_strPrefix : QString());
    m_pDescription->setPlainText(bRow ? m_table.Entry(nRow).m_strDescription : QString());
}

void CFilterDlg::OnSelectionChange()
{
    const int nRow = m_pList->currentRow();
    // Losing the current row leaves the typed texts alone; only a direct ShowEntry(-1) empties
    // them.
    if (nRow >= 0)
        ShowEntry(nRow);
}

// Reports a refusal and moves the focus to the edit concerned. The caller must stop on false, with
// the table still untouched.
bool CFilterDlg::CheckTexts(const QString& strPrefix, const QString& strDescription)
{
    switch (CFilterTable::Check(strPrefix, strDescription)) {
    case CFilterTable::ERefusal::PrefixComma:
        ShowWarning(this, m_texts, m_nLangOffset, TextIds::kPrefixComma);
        m_pPrefix->setFocus();
        return false;
    case CFilterTable::ERefusal::DescriptionSeparator:
        ShowWarning(this, m_texts, m_nLangOffset, TextIds::kDescriptionSeparator);
        m_pDescription->setFocus();
        return false;
    case CFilterTable::ERefusal::None:
        break;
    }
    return true;
}

void CFilterDlg::OnAdd()
{
    const QString strPrefix = m_pPrefix->text();
    const QString strDescription = m_pDescription->toPlainText();
    if (strPrefix.isEmpty() || !CheckTexts(strPrefix, strDescription))
        return;
    const int nRow = m_table.Add(strPrefix, strDescription);
    {
        const QSignalBlocker block(m_pList);
        m_pList->addItem(NewRow(m_table.Entry(nRow)));
    }
    // The typed texts stay in the edits for the next entry.
    SelectRow(nRow);
}

void CFilterDlg::OnRemove()
{
    const int nRow = m_pList->currentRow();
    // A row can be current without being selected, after a Ctrl-click for instance; then nothing
    // is removed.
    if (nRow < 0 || !m_pList->item(nRow)->isSelected())
        return;
    m_table.Remove(nRow);
    {
        // Taking the current item makes Qt choose another current row. The table is already one
        // entry shorter, so answering that signal could show the wrong entry.
        const QSignalBlocker block(m_pList);
        delete m_pList->takeItem(nRow);
    }
    // The selection goes back to the first row, not to a neighbour; once the last entry is gone,
    // -1 empties the edits.
    SelectRow(m_table.Count() > 0 ? 0 : -1);
    ShowEntry(m_table.Count() > 0 ? 0 : -1);
}

void CFilterDlg::OnUpdate()
{
    const int nRow = m_pList->currentRow();
    if (nRow < 0 || !m_pList->item(nRow)->isSelected())
        return;
    const QString strPrefix = m_pPrefix->text();
    const QString strDescription = m_pDescription->toPlainText();
    if (!CheckTexts(strPrefix, strDescription))
        return;
    m_table.Update(nRow, strPrefix, strDescription);
    {
        const QSignalBlocker block(m_pList);
        m_pList->item(nRow)->setText(strPrefix);
    }
    // Nothing is selected afterwards but the texts stay, so a further Update or Remove does
    // nothing until a row is picked, while Add would append them as a new entry.
    SelectRow(-1);
}

void CFilterDlg::OnReset()
{
    const QMessageBox::StandardButton eAnswer =
        CMessageBox::Question(this, m_texts.LoadString(TextIds::kCaption + m_nLangOffset),
                              m_texts.LoadString(5085 + m_nLangOffset), QMessageBox::Yes | QMessageBox::No);
    if (eAnswer != QMessageBox::Yes)
        return;
    // Only the table and the list change here, so Cancel still leaves the stored filters as they
    // were.
    m_table.Reset(m_texts.LoadString(TextIds::kFileDescription + m_nLangOffset),
                  m_texts.LoadString(TextIds::kFtpDescription + m_nLangOffset),
                  m_texts.LoadString(TextIds::kMailtoDescription + m_nLangOffset));
    Fill();
}

void CFilterDlg::accept()
{
    CSettingsStore store;
    // Saving comes before QDialog::accept, so the filters are written by the time the dialog
    // reports OK to its caller.
    m_table.Save(store);
    QDialog::accept();
}

} // namespace Twinora::Options
