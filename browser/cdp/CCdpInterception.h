#pragma once

#include "browser/BrowserTypes.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace Twinora::Browser {

class CCdpBrowserWindow;
class CCdpResponseRecord;
struct CCdpReply;

// What one window does to navigations beyond watching them, for the programs that steer windows:
// holding every cross-document navigation before its request leaves the browser (the Fetch
// domain, for documents only, on the page's session and on each cross-origin frame's), posting
// a body with headers into a window or a frame, telling the program's own navigations from the
// others, holding the first request of a window the page opens until the program has decided,
// recording the responses of the page shown (the Network domain) and serving a window from
// another's record (Fetch for every request). Nothing of it is switched on until the program
// asks, so that a window that is only watched costs the browser nothing more.
//
// A paused request belongs to the session that paused it: when the program goes away the
// session detaches and the browser lets the request go on, so a program that dies never
// freezes a window.
class CCdpInterception final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CCdpInterception)

public:
    explicit CCdpInterception(CCdpBrowserWindow& window);
    ~CCdpInterception() override;

    bool SetIntercept(bool bIntercept);
    bool IsIntercepting() const { return m_bIntercept; }
    bool SetRecording(qint64 nMaxBytes);
    const std::shared_ptr<CCdpResponseRecord>& Record() const { return m_pRecord; }
    bool ServeFrom(const std::shared_ptr<CCdpResponseRecord>& pRecord);

    bool Navigate(const CNavigateRequest& request);
    bool GoHistory(int nDelta);

    // A session of the window (its page's, or a cross-origin frame's) before it runs.
    void SetupSession(const QString& strSessionId);
    void ForgetSession(const QString& strSessionId);
    void NoteFrameSession(const QString& strFrameId, const QString& strSessionId);
    // A window this page opens, auto-attached paused at the browser's level (a page-level
    // auto-attach never brings it). True when it is held here until its first request, and the
    // opener's NewWindow raised from here.
    bool HoldPopup(const QString& strSessionId, const QJsonObject& targetInfo);
    bool HeldPopup(const QString& strTargetId) const { return m_heldPopups.contains(strTargetId); }
    bool CancelledPopup(const QString& strTargetId) const { return m_cancelledPopups.contains(strTargetId); }
    bool WhenPopupDecided(const QString& strTargetId, std::function<void()> decided);

    // A cross-document navigation starts; the event is filled as far as the navigation event
    // tells. True when it is held here and raised once its request is paused.
    bool OnStartedNavigating(CBeforeNavigate& event, const QString& strSessionId);
    // A frame shows its new document; raises what was held for it and never paused (the
    // browser did not ask the network).
    void OnNavigated(const QString& strFrameId, const QString& strLoaderId, bool bTop);
    void OnTopLoaded() { m_bPageLoaded = true; }
    // Fetch and Network events of the window's sessions; true when taken.
    bool HandleEvent(const QString& strSessionId, const QString& strMethod, const QJsonObject& params);

private:
    struct COwn
    {
        quint64 m_nToken = 0;
        bool m_bHistory = false;
        bool m_bRequest = false; // a body or headers to put on its request
        QByteArray m_postData;
        QList<QPair<QByteArray, QByteArray>> m_headers;
    };
    struct CParked
    {
        QString m_strSessionId;
        QString m_strRequestId;
        QByteArray m_key;
        bool m_bDocument = false;
        bool m_bGet = false;
    };

    void Send(const QString& strSessionId, const QString& strMethod, const QJsonObject& params,
              std::function<void(const CCdpReply&)> callback = {});
    void UpdateFetch(const QString& strSessionId);
    void UpdateFetchEverywhere();
    void OnPaused(const QString& strSessionId, const QJsonObject& params);
    void OnPopupPaused(const QString& strSessionId, const QString& strRequestId, const QString& strUrl);
    void OnPopupPausedOn(const QString& strSessionId, const QString& strPausedOn, const QString& strRequestId,
                         const QString& strUrl);
    void ReleasePopup(const QString& strSessionId, const QString& strUrl, const QString& strRequestId);
    void Serve(const CParked& request);
    void ServeParked(const QByteArray& key);
    void Continue(const QString& strSessionId, const QString& strRequestId, const COwn* pOwn,
                  const QJsonObject& request);
    void Fail(const QString& strSessionId, const QString& strRequestId, const QString& strReason);
    void ReleaseOwnRequest();
    void OnNetworkEvent(const QString& strSessionId, const QString& strMethod, const QJsonObject& params);
    QString FrameForTarget(const QString& strTarget) const;
    void DropOwn(quint64 nToken);
    QString TopSession() const;

    CCdpBrowserWindow& m_window;
    bool m_bIntercept = false;
    bool m_bPageLoaded = false;
    QSet<QString> m_sessions;                   // the page's and its cross-origin frames'
    QHash<QString, QByteArray> m_fetchPatterns; // by session: what Fetch is enabled for there
    QHash<QString, QString> m_frameSessions;    // frame id → the session that reports it
    // Navigations started and waiting for their request, by frame, oldest first.
    QHash<QString, QList<CBeforeNavigate>> m_held;
    // The program's own navigations, by frame: sent and not started; started and waiting for
    // their request (those with a body or headers).
    QHash<QString, QList<COwn>> m_ownSent;
    QHash<QString, QList<COwn>> m_ownStarted;
    int m_nOwnRequests = 0;
    quint64 m_nLastToken = 0;

    qint64 m_nRecordBytes = 0;
    std::shared_ptr<CCdpResponseRecord> m_pRecord;
    std::weak_ptr<CCdpResponseRecord> m_pSource;
    bool m_bServing = false;
    QList<CParked> m_parked;

    QHash<QString, QString> m_popups; // session → target id, while held
    QSet<QString> m_heldPopups;
    QSet<QString> m_cancelledPopups;
    QHash<QString, QList<std::function<void()>>> m_undecided; // by target: what waits for the decision
};

} // namespace Twinora::Browser
