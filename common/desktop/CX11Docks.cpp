#include "common/desktop/CX11Docks.h"

#include "common/Logging.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Twinora {

namespace {

// Frees an xcb reply when it goes out of scope.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> Take(T* pReply)
{
    return Reply<T>(pReply, &std::free);
}

xcb_atom_t InternAtom(xcb_connection_t* pConnection, const char* pszName)
{
    const auto cookie = xcb_intern_atom(pConnection, 0, static_cast<quint16>(std::strlen(pszName)), pszName);
    const auto spReply = Take(xcb_intern_atom_reply(pConnection, cookie, nullptr));
    return spReply ? spReply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Far more than any property here holds; a property is read whole in one request.
constexpr quint32 kLongLength = 1u << 16;

xcb_get_property_cookie_t AskProperty(xcb_connection_t* pConnection, xcb_window_t nWindow,
                                      xcb_atom_t nProperty, xcb_atom_t nType)
{
    return xcb_get_property(pConnection, 0, nWindow, nProperty, nType, 0, kLongLength);
}

// The 32-bit items of a property reply; empty when the property is missing or of another type
// or format.
std::vector<quint32> Cardinals(xcb_connection_t* pConnection, xcb_get_property_cookie_t cookie)
{
    const auto spReply = Take(xcb_get_property_reply(pConnection, cookie, nullptr));
    if (!spReply || spReply->format != 32 || spReply->type == XCB_ATOM_NONE)
        return {};
    const auto* pValues = static_cast<const quint32*>(xcb_get_property_value(spReply.get()));
    const int nCount = xcb_get_property_value_length(spReply.get()) / 4;
    return std::vector<quint32>(pValues, pValues + nCount);
}

} // namespace

std::unique_ptr<CX11Docks> CX11Docks::Create()
{
    const auto* pX11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!pX11 || !pX11->connection())
        return {};
    xcb_connection_t* const pConnection = pX11->connection();

    // The X screen Qt opened: the one $DISPLAY names (unless -display named another).
    char* pszHost = nullptr;
    int nDisplay = 0;
    int nScreen = 0;
    if (!xcb_parse_display(nullptr, &pszHost, &nDisplay, &nScreen))
        nScreen = 0;
    std::free(pszHost);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(pConnection));
    for (; it.rem > 0 && nScreen > 0; --nScreen)
        xcb_screen_next(&it);
    if (it.rem == 0)
        return {};
    return std::unique_ptr<CX11Docks>(new CX11Docks(pConnection, it.data->root));
}

CX11Docks::CX11Docks(xcb_connection_t* pConnection, quint32 nRoot)
    : m_pConnection(pConnection), m_nRoot(nRoot)
{
    m_nClientListAtom = InternAtom(m_pConnection, "_NET_CLIENT_LIST");
    m_nWorkAreaAtom = InternAtom(m_pConnection, "_NET_WORKAREA");
    m_nWindowTypeAtom = InternAtom(m_pConnection, "_NET_WM_WINDOW_TYPE");
    m_nDockTypeAtom = InternAtom(m_pConnection, "_NET_WM_WINDOW_TYPE_DOCK");
    m_nStrutPartialAtom = InternAtom(m_pConnection, "_NET_WM_STRUT_PARTIAL");
    m_nStrutAtom = InternAtom(m_pConnection, "_NET_WM_STRUT");

    // Qt already asks for the root window's property changes; the mask is this client's, shared
    // with Qt, so bits are only ever added to it.
    const auto spAttributes = Take(xcb_get_window_attributes_reply(
        m_pConnection, xcb_get_window_attributes(m_pConnection, m_nRoot), nullptr));
    if (spAttributes && !(spAttributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) {
        const quint32 nMask = spAttributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_pConnection, m_nRoot, XCB_CW_EVENT_MASK, &nMask);
        xcb_flush(m_pConnection);
    }
    qGuiApp->installNativeEventFilter(this);
}

CX11Docks::~CX11Docks()
{
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

QSize CX11Docks::RootSize() const
{
    const auto spGeometry =
        Take(xcb_get_geometry_reply(m_pConnection, xcb_get_geometry(m_pConnection, m_nRoot), nullptr));
    return spGeometry ? QSize(spGeometry->width, spGeometry->height) : QSize();
}

QList<CStrut> CX11Docks::Struts(QSize rootSize)
{
    const std::vector<quint32> clients =
        Cardinals(m_pConnection, AskProperty(m_pConnection, m_nRoot, m_nClientListAtom, XCB_ATOM_WINDOW));

    // Every request goes out before the first reply is awaited: one round trip for the types and
    // one for the struts, however many windows there are.
    std::vector<xcb_get_property_cookie_t> typeCookies;
    typeCookies.reserve(clients.size());
    for (const quint32 nWindow : clients)
        typeCookies.push_back(AskProperty(m_pConnection, nWindow, m_nWindowTypeAtom, XCB_ATOM_ATOM));
    std::vector<xcb_window_t> docks;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const std::vector<quint32> types = Cardinals(m_pConnection, typeCookies[i]);
        if (std::find(types.begin(), types.end(), m_nDockTypeAtom) != types.end())
            docks.push_back(clients[i]);
    }

    // Watched before their struts are read, so that a change in between is not missed. Asked
    // again at every reading: the X server hands a window id out anew once its client has gone,
    // so a known id may be a new window. The mask is this client's own on another client's
    // window, where Qt sets none.
    m_watchedDocks.clear();
    for (const xcb_window_t nDock : docks) {
        m_watchedDocks.insert(nDock);
        const quint32 nMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_pConnection, nDock, XCB_CW_EVENT_MASK, &nMask);
    }

    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> strutCookies;
    strutCookies.reserve(docks.size());
    for (const xcb_window_t nDock : docks)
        strutCookies.emplace_back(AskProperty(m_pConnection, nDock, m_nStrutPartialAtom, XCB_ATOM_CARDINAL),
                                  AskProperty(m_pConnection, nDock, m_nStrutAtom, XCB_ATOM_CARDINAL));
    QList<CStrut> struts;
    for (std::size_t i = 0; i < docks.size(); ++i) {
        const std::vector<quint32> partial = Cardinals(m_pConnection, strutCookies[i].first);
        const std::vector<quint32> widths = Cardinals(m_pConnection, strutCookies[i].second);
        // The partial form, where a dock gives it, is the one that counts.
        const CStrut strut =
            partial.size() >= 12 ? CStrut::FromPartial(partial) : CStrut::FromWidths(widths, rootSize);
        qCDebug(lcDisplays, "dock 0x%x reserves left %d, right %d, top %d, bottom %d", docks[i],
                strut.m_nLeft, strut.m_nRight, strut.m_nTop, strut.m_nBottom);
        if (strut != CStrut())
            struts.append(strut);
    }
    return struts;
}

bool CX11Docks::nativeEventFilter(const QByteArray& eventType, void* pMessage, qintptr* /*pResult*/)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* pEvent = static_cast<const xcb_generic_event_t*>(pMessage);
    if ((pEvent->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* pProperty = reinterpret_cast<const xcb_property_notify_event_t*>(pEvent);
    const bool bRootChange = pProperty->window == m_nRoot &&
                             (pProperty->atom == m_nClientListAtom || pProperty->atom == m_nWorkAreaAtom);
    const bool bDockChange = m_watchedDocks.contains(pProperty->window) &&
                             (pProperty->atom == m_nStrutPartialAtom || pProperty->atom == m_nStrutAtom ||
                              pProperty->atom == m_nWindowTypeAtom);
    if (bRootChange || bDockChange)
        Q_EMIT Changed();
    // Qt handles the root window's property changes too.
    return false;
}

} // namespace Twinora
