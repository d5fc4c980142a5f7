#pragma once

#include "browser/BrowserTypes.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace Twinora::Browser {

class CCdpBrowserHost;

// The documents of one window (its page and its frames, cross-origin ones on sessions of their
// own): their scroll metrics, their scrolls, ScrollTo, and the links and forms the user activates
// with Ctrl. A script (documents.js) runs in an isolated world of every document and reports
// through a binding that exists in that world only, so a page can neither call it nor replace
// what the script uses; the frame a report is about is the reporting context's, and every field
// of it is checked as untrusted input all the same.
class CCdpDocuments final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CCdpDocuments)

public:
    // frameOf names a frame by its id the way the window does.
    CCdpDocuments(CCdpBrowserHost& host, QString strTargetId, std::function<CFrame(const QString&)> frameOf);

    // Installs the binding and the script in a session (the page's, or a cross-origin frame's
    // while it waits for the debugger, so that its first document is covered).
    void SetupSession(const QString& strSessionId);
    void HandleEvent(const QString& strSessionId, const QString& strMethod, const QJsonObject& params);
    // The page's renderer is gone, and every document with it.
    void Clear();

    // The frame's index in the top document's window.frames, as last reported; -1 when none.
    int IndexOf(const QString& strFrameId) const;
    CScrollMetrics Metrics(int nFrame) const;
    bool ScrollTo(int nFrame, int nLeft, int nTop);

    static constexpr const char* kBinding = "__twinoraDocuments";
    static constexpr const char* kWorld = "twinora-documents";
    static constexpr int kMaxFrameIndex = 4096;
    static constexpr qsizetype kMaxReport = 40 * 1024 * 1024;
    static constexpr qsizetype kMaxUrl = 2 * 1024 * 1024;
    static constexpr qsizetype kMaxTarget = 4096;

Q_SIGNALS:
    void Scrolled(int nFrame, const Twinora::Browser::CScrollMetrics& metrics, bool bOwn);
    void ScrollToDone(int nFrame, const Twinora::Browser::CScrollMetrics& metrics, bool bMoved);
    void MetricsChanged(int nFrame, const Twinora::Browser::CScrollMetrics& metrics);
    void CtrlActivated(const Twinora::Browser::CCtrlActivation& activation);
    void CommandFailed(const QString& strCommand, const QString& strError);

private:
    using CContextKey = std::pair<QString, int>; // session, execution context
    struct CDocument
    {
        int m_nIndex = -1;
        CScrollMetrics m_metrics;
        CContextKey m_context; // the one it last reported from: where ScrollTo runs
    };

    void OnReport(const QString& strFrameId, const CContextKey& context, const QJsonObject& report);
    void OnActivation(const QString& strFrameId, const QJsonObject& report);
    // The frame id a document index names in this window; empty when none.
    QString FrameIdOf(int nFrame) const;
    void ForgetSession(const QString& strSessionId);

    QPointer<CCdpBrowserHost> m_pHost;
    QString m_strTargetId;
    std::function<CFrame(const QString&)> m_frameOf;
    QHash<QString, CDocument> m_documents;
    // The contexts of the layer's world, and the frame each belongs to: only they may report.
    QHash<CContextKey, QString> m_contexts;
};

} // namespace Twinora::Browser
