#pragma once

#include "browser/BrowserTypes.h"

#include <QList>
#include <QObject>
#include <QString>

namespace Twinora::Browser {
class IBrowserWindow;
}

namespace Twinora::Spreadpane {

class CBInfo;
class CSinkCallback;

// Listens to one browser window: decides which of its navigations are intercepted and
// redistributed, when its page (with all its frames) has completed, attaches the completed
// documents to the window's info objects, keeps the window's title numbered, and reports to the
// controller through a CSinkCallback.
class CIEEventSink final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CIEEventSink)

public:
    explicit CIEEventSink(CBInfo& info);
    ~CIEEventSink() override;

    void SetCallback(CSinkCallback* pCallback) { m_pCallback = pCallback; }
    CSinkCallback* Callback() const { return m_pCallback; }

    void Advise(Browser::IBrowserWindow& window);
    void Unadvise();

    // Forgets the events counted since the last navigation began.
    void Reset();
    // The page has completed: attach its documents, number the title, report.
    void OnDocumentComplete(const Browser::CFrame& frame);

    QString FirstDisp() const { return m_strFirstDisp; }
    int NavigateCount() const { return m_nNavigateCount; }
    int CompleteCount() const { return m_nCompleteCount; }

    // What the desktop shows as the title of window number nIndex (from 0): the page's title
    // after the window's number.
    static QString CaptionFor(int nIndex);
    // Whether a page may start a navigation that the program re-issues in every window: only
    // to the web (data:, file:, chrome:, javascript: and the like stay in their own window).
    static bool IsWebAddress(const QString& strUrl);

private:
    void OnBeforeNavigate(Browser::CBeforeNavigate& event);
    void OnNavigateComplete(const Browser::CFrame& frame);
    void OnDocumentCompleteEvent(const Browser::CFrame& frame);
    void OnNewWindow(Browser::CNewWindow& event);
    void OnScrolled(int nFrame, const Browser::CScrollMetrics& metrics, bool bOwn);

    CBInfo* m_pInfo = nullptr;
    CSinkCallback* m_pCallback = nullptr;
    Browser::IBrowserWindow* m_pWindow = nullptr;
    QList<QMetaObject::Connection> m_connections;
    // The first frame that committed a document since the last Reset, and the counts.
    QString m_strFirstDisp;
    int m_nNavigateCount = 0;
    int m_nCompleteCount = 0;
};

} // namespace Twinora::Spreadpane
