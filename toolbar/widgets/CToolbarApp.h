#pragma once

#include "common/CStringTable.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace Twinora::Toolbar {

class CToolbarDlg;

// The toolbar's start-up, after the instance guard and the application object: the language and
// its texts, the window (which may start in the tray), and the object on the session bus through
// which a second start shows the window of the copy that runs.
class CToolbarApp final
{
public:
    CToolbarApp();
    ~CToolbarApp();
    CToolbarApp(const CToolbarApp&) = delete;
    CToolbarApp& operator=(const CToolbarApp&) = delete;

    // arguments as QCoreApplication::arguments() gives them.
    bool InitInstance(const QStringList& arguments);

    CToolbarDlg* Dialog() const { return m_pDlg.get(); }
    const CStringTable& Texts() const { return m_texts; }
    int LangOffset() const { return m_nLangOffset; }

    // For a second start: asks the copy that runs to show its window. False when none answers.
    static bool ActivateRunningCopy();

private:
    int m_nLangOffset = 0;
    CStringTable m_texts;
    std::unique_ptr<CToolbarDlg> m_pDlg;
    std::unique_ptr<QObject> m_pBusObject;
};

} // namespace Twinora::Toolbar
