#pragma once

#include "options/core/CFilterTable.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

namespace Twinora {
class CStringTable;
}

namespace Twinora::Options {

// The URL filter editor: a list of prefixes, each with a check box for whether it is active,
// and the prefix and description of the row being edited. It reads the store when it opens and
// writes the lists, with OptionsChanged 1, at its own OK, whatever the sheet does afterwards.
class CFilterDlg final : public QDialog
{
    Q_OBJECT

public:
    Q_DISABLE_COPY_MOVE(CFilterDlg)
    CFilterDlg(const CStringTable& texts, int nLangOffset, QWidget* pParent = nullptr);

    const CFilterTable& Table() const { return m_table; }
    QListWidget* List() const { return m_pList; }
    QLineEdit* PrefixEdit() const { return m_pPrefix; }
    QPlainTextEdit* DescriptionEdit() const { return m_pDescription; }

    void OnAdd();
    void OnRemove();
    void OnUpdate();
    void OnReset();
    void accept() override;

private:
    void Fill();
    QListWidgetItem* NewRow(const SFilterEntry& entry);
    void SelectRow(int nRow);
    void ShowEntry(int nRow);
    void OnSelectionChange();
    // The typed texts can be stored; otherwise says why.
    bool CheckTexts(const QString& strPrefix, const QString& strDescription);

    const CStringTable& m_texts;
    const int m_nLangOffset;
    CFilterTable m_table;
    QListWidget* m_pList = nullptr;
    QLineEdit* m_pPrefix = nullptr;
    QPlainTextEdit* m_pDescription = nullptr;
    QPushButton* m_pUpdate = nullptr;
    QPushButton* m_pRemove = nullptr;
    bool m_bSelecting = false;
};

} // namespace Twinora::Options
