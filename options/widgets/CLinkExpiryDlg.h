#pragma once

#include <QDialog>

class QButtonGroup;
class QComboBox;

namespace Twinora {
class CStringTable;
}

namespace Twinora::Options {

class CNumberEdit;

// The link-expiry dialog: after how long links expire (an amount of minutes, hours, days, weeks
// or months) and what Tracelist does with expired links when it closes. It reads the store when
// it opens and writes at its own OK, with OptionsChanged 1.
class CLinkExpiryDlg final : public QDialog
{
    Q_OBJECT

public:
    Q_DISABLE_COPY_MOVE(CLinkExpiryDlg)
    CLinkExpiryDlg(const CStringTable& texts, int nLangOffset, QWidget* pParent = nullptr);

    CNumberEdit* AmountEdit() const { return m_pAmount; }
    QComboBox* UnitList() const { return m_pUnit; }
    QButtonGroup* ExpiredOption() const { return m_pExpiredOption; }

    // Stores the values and closes; a total beyond what the store holds is refused with a
    // message and the dialog stays open.
    void accept() override;

private:
    const CStringTable& m_texts;
    const int m_nLangOffset;
    int m_nExpiredOption = 2;
    CNumberEdit* m_pAmount = nullptr;
    QComboBox* m_pUnit = nullptr;
    QButtonGroup* m_pExpiredOption = nullptr;
};

} // namespace Twinora::Options
