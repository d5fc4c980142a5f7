#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QRect>
#include <QString>

#include <memory>
#include <utility>

namespace Twinora::Browser {

class IBrowserWindow;

// A counted reference to a browser window. It stays valid after the window has gone: reads then
// give the last state and commands fail softly. Two references denote the same window exactly
// when their ids are equal (IBrowserWindow::Id()).
using CWindowRef = std::shared_ptr<IBrowserWindow>;

// The frame an event is about. The top frame is the window itself (its id is the window's id);
// child frames, same-origin or cross-origin, have ids of their own.
struct CFrame
{
    QString m_strId;
    QString m_strParentId; // empty for the top frame
    bool m_bTop = false;
    // Its place in the top document's window.frames, which is how a program names "the same
    // frame" in windows that show the same page; kTopDocument for the top frame and for frames
    // deeper down (or not yet loaded).
    int m_nIndex = -1;

    static constexpr int kTopDocument = -1;
};

// Why a navigation starts, as far as the browser tells.
enum class ENavigationCause
{
    Link,
    Typed, // the address bar, or a program's navigate command
    Script,
    Form,
    Reload,
    BackForward,
    Other,
};

// A navigation about to start. The window still shows the page being left, so its location
// URL and name are those of that page while handlers run. A handler may set m_bCancel; the
// page then stays as it is.
struct CBeforeNavigate
{
    CFrame m_frame;
    QString m_strUrl;
    ENavigationCause m_eCause = ENavigationCause::Other;
    QString m_strTargetFrame;
    QByteArray m_method = "GET";
    QByteArray m_postData;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    bool m_bCancel = false;

    // Filled while the window intercepts navigations (IBrowserWindow::SetInterceptNavigations):
    // the request is held in the browser until handlers return. Otherwise the method, body and
    // headers are not known and the navigation cannot be held.
    bool m_bCancellable = false;
    // False when the body could not be read whole (a file in a multipart body): it cannot be sent
    // again faithfully.
    bool m_bPostDataComplete = true;
    // This program's own Navigate, GoHome or GoHistory started it.
    bool m_bOwnNavigation = false;
};

// A page opens a window (window.open, target=_blank, a Ctrl-click turned into a tab).
struct CNewWindow
{
    QString m_strUrl;
    QString m_strOpenerId; // the window that opened it, when the browser says
    bool m_bCancel = false;
    // False when the window opens whatever handlers say (a tab the browser makes of a Ctrl- or
    // middle-click, reported on the window clicked in).
    bool m_bCancellable = true;
    bool m_bFromClick = false;
};

// What navigate() is asked to do.
struct CNavigateRequest
{
    QString m_strUrl;
    int m_nFlags = 0;
    // Empty: the window's top; a number: that frame of the top document's window.frames; else a
    // frame's name, or its id (CFrame::m_strId).
    QString m_strTargetFrame;
    QByteArray m_postData; // POST when not empty
    QList<QPair<QByteArray, QByteArray>> m_headers;
    // As CBeforeNavigate::m_bPostDataComplete says of the body taken from it: a body that is not
    // whole is refused rather than sent broken.
    bool m_bPostDataComplete = true;
};

// What createWindow() is asked for. An empty URL opens the suite's home page.
struct CCreateWindow
{
    CCreateWindow() = default;
    CCreateWindow(QString strUrl, QRect bounds = {}, bool bVisible = true)
        : m_strUrl(std::move(strUrl)), m_bounds(bounds), m_bVisible(bVisible)
    {}

    QString m_strUrl;
    QRect m_bounds; // the outer rectangle on the desktop; empty: where the browser puts it
    bool m_bVisible = true;
    // False: a window without address bar, menu or tool bar (Chromium keeps a thin read-only
    // address strip under the title bar of such windows).
    bool m_bBars = true;
    // False: the user cannot resize it (on X11; elsewhere it stays resizable).
    bool m_bResizable = true;
    // What the desktop shows as the window's title, "%s" standing for the page's own title;
    // empty: the browser's own caption. The page's document.title is not touched.
    QString m_strCaption;
};

// Names one CreateWindow call in the WindowOpened or CreateFailed that answers it; 0 names none
// (a window the user, a page or another program opened).
using CCreateRequestId = quint64;

// The scrolling state of one frame's document, in the page's CSS pixels.
struct CScrollMetrics
{
    int m_nClientHeight = 0;
    int m_nScrollTop = 0;
    int m_nScrollLeft = 0;
    int m_nScrollHeight = 0;
    // The width the page lays its lines out in (without a scroll bar); 0 when not known.
    int m_nClientWidth = 0;

    friend bool operator==(const CScrollMetrics&, const CScrollMetrics&) = default;
};

// A link or a form the user activated with Ctrl held (or with the middle button), in the window
// or in one of its frames, once the page's own handlers have had it: one the page prevented is
// not reported. The browser did nothing with it (no tab opened, nothing navigated), except for a
// form whose body cannot be carried elsewhere whole (m_bIncomplete): that one is submitted where
// it was, as without Ctrl.
struct CCtrlActivation
{
    CFrame m_frame;           // where it was activated
    QString m_strUrl;         // for a GET form, with its fields as the query
    QString m_strTargetFrame; // the link's or form's target (or the document's <base target>)
    bool m_bForm = false;
    bool m_bMiddleButton = false;
    QByteArray m_method = "GET";
    // A POST body as the browser would have sent it (urlencoded, multipart or plain text), and
    // its Content-Type among the headers.
    QByteArray m_postData;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    // A file was chosen in the form: the body names it but does not hold its bytes.
    bool m_bIncomplete = false;
};

} // namespace Twinora::Browser

Q_DECLARE_METATYPE(Twinora::Browser::CFrame)
Q_DECLARE_METATYPE(Twinora::Browser::CScrollMetrics)
Q_DECLARE_METATYPE(Twinora::Browser::CCtrlActivation)
