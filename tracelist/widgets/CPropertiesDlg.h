#pragma once

#include <QDialog>

class QLineEdit;
class QTabWidget;

namespace Twinora {
class CStringTable;
} // namespace Twinora

namespace Twinora::Tracelist {

// The Properties dialog of a link: its title across the top, then location, description (the
// only field the user can change), last visit, creation and the number of visits, on one
// "General" tab. The view fills the fields before showing it and reads the description back.
class CPropertiesDlg final : public QDialog
{
    Q_OBJECT

public:
    CPropertiesDlg(const CStringTable& texts, int nLangOffset, QWidget* pParent = nullptr);

    // The fields, as the view fills them and reads them back.
    QString m_strDescription;
    QString m_strLastVisit;
    int m_nVisits = 0;
    QString m_strTitle;
    QString m_strCreated;
    QString m_strURL;

    // The fields go into the controls (before showing) or come back from them (after OK); the
    // view calls both.
    void UpdateControls();
    void UpdateData();

    QLineEdit* DescriptionEdit() const { return m_pDescription; }

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    QTabWidget* m_pTabs = nullptr;
    QLineEdit* m_pTitle = nullptr;
    QLineEdit* m_pURL = nullptr;
    QLineEdit* m_pDescription = nullptr;
    QLineEdit* m_pLastVisit = nullptr;
    QLineEdit* m_pCreated = nullptr;
    QLineEdit* m_pVisits = nullptr;
};

} // namespace Twinora::Tracelist
