#pragma once

#include "browser/IBrowserHost.h"
#include "common/CStringTable.h"

#include <QObject>
#include <QString>

#include <memory>

namespace Twinora::Tracelist {

class CAutoSave;
class CMainFrame;
class CTracelistDoc;

// Tracelist's start-up, after the instance guard and the application object: the language and
// its texts, the settings, the per-user default history file (opened with AutoLoad 1, else the
// file named on the command line), the main window at its saved place. With AutoLoad 1 the
// default file is also saved on its own within a minute of its first unsaved change.
class CTracelistApp final
{
public:
    // The browsers to watch (the executable gives the suite's own and the one the settings name);
    // without one nothing is watched.
    explicit CTracelistApp(std::unique_ptr<Browser::IBrowserHost> pHost = {});
    ~CTracelistApp();
    CTracelistApp(const CTracelistApp&) = delete;
    CTracelistApp& operator=(const CTracelistApp&) = delete;

    // Builds and shows the main window; false (with errorString) when the program cannot start.
    bool InitInstance(const QStringList& arguments);
    QString errorString() const { return m_strError; }

    CMainFrame* MainFrame() const { return m_pFrame.get(); }
    CTracelistDoc& Document() const { return *m_pDoc; }
    Browser::IBrowserHost* Host() const { return m_pHost.get(); }
    QString DefaultFile() const { return m_strDefaultFile; }
    int LangOffset() const { return m_nLangOffset; }

    // Brings the main window to the front: shown, not minimised, raised and active.
    void ActivateMainWindow();
    // For a second start: asks the copy that runs, over the session bus, to bring its window to
    // the front. False when no copy answers (none on the bus, or no bus).
    static bool ActivateRunningCopy();

    // $XDG_DATA_HOME/Quenrow/Twinora/Tracelist.tlg, its folders made and the file created empty
    // when missing; Tracelist.tlg in the current folder when that cannot be done.
    static QString DefaultHistoryFile();

private:
    int m_nLangOffset = 0;
    CStringTable m_texts;
    QString m_strDefaultFile;
    std::unique_ptr<Browser::IBrowserHost> m_pHost;
    std::unique_ptr<CTracelistDoc> m_pDoc;
    std::unique_ptr<CMainFrame> m_pFrame;
    std::unique_ptr<CAutoSave> m_pAutoSave;
    std::unique_ptr<QObject> m_pDocumentObject;
    std::unique_ptr<QObject> m_pApplicationObject;
    QString m_strError;
};

} // namespace Twinora::Tracelist
