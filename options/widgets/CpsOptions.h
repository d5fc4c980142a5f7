#pragma once

#include <QDialog>

#include <functional>

class QDialogButtonBox;
class QPushButton;
class QTabWidget;

namespace Twinora {
class CStringTable;
}

namespace Twinora::Options {

class COptionsPage;
class CppLeapframe;
class CppSpreadpane;
class CppTracelist;
struct SOptionsValues;

// The property sheet: the Leapframe, Spreadpane and Tracelist pages as tabs (Leapframe first and
// shown at the start), and OK, Cancel and Apply. Apply is enabled by any change on any page; OK
// and Apply check what was typed and save once; a page whose typed number is out of range cannot
// be left.
class CpsOptions final : public QDialog
{
    Q_OBJECT

public:
    Q_DISABLE_COPY_MOVE(CpsOptions)
    using CSaver = std::function<void()>;

    CpsOptions(const QString& strCaption, const CStringTable& texts, int nLangOffset,
               QWidget* pParent = nullptr);
    ~CpsOptions() override;

    // What OK and Apply call once the pages' data are good.
    void SetSaver(CSaver saver) { m_saver = std::move(saver); }

    void SetValues(const SOptionsValues& values);
    void GetValues(SOptionsValues& values) const;

    CppLeapframe& LeapframePage() const { return *m_pLeapframe; }
    CppSpreadpane& SpreadpanePage() const { return *m_pSpreadpane; }
    CppTracelist& TracelistPage() const { return *m_pTracelist; }
    QTabWidget* Tabs() const { return m_pTabs; }
    QPushButton* ApplyButton() const { return m_pApply; }
    QPushButton* OkButton() const { return m_pOk; }

    void OnApply();
    void accept() override;

private:
    // What was typed on the page shown can be saved; otherwise the message has been shown.
    bool CheckCurrentPage();
    void OnPageModified();
    void OnTabChanged(int nIndex);
    bool Save();

    QTabWidget* m_pTabs = nullptr;
    CppLeapframe* m_pLeapframe = nullptr;
    CppSpreadpane* m_pSpreadpane = nullptr;
    CppTracelist* m_pTracelist = nullptr;
    QDialogButtonBox* m_pButtons = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pApply = nullptr;
    CSaver m_saver;
    int m_nCurrent = 0;
    bool m_bSwitchingBack = false;
};

} // namespace Twinora::Options
