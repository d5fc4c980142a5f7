#include "browser/x11/CX11DesktopWindows.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <array>
#include <cstring>
#include <memory>

namespace Twinora::Browser {

namespace {

// WM_SIZE_HINTS (ICCCM 4.1.2.3): 18 cardinals, the flags first.
constexpr int kHintFields = 18;
constexpr quint32 kMinSize = 1U << 4;
constexpr quint32 kMaxSize = 1U << 5;
enum EHintField
{
    Flags = 0,
    MinWidth = 5,
    MinHeight = 6,
    MaxWidth = 7,
    MaxHeight = 8,
};

template <typename T> using CReply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> CReply<T> Take(T* pReply)
{
    return CReply<T>(pReply, &std::free);
}

} // namespace

std::unique_ptr<CX11DesktopWindows> CX11DesktopWindows::Open()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    const QString strPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!strPlatform.isEmpty() && !strPlatform.startsWith(QLatin1StringView("xcb")))
        return nullptr;
    int nScreen = 0;
    xcb_connection_t* pConnection = xcb_connect(nullptr, &nScreen);
    if (xcb_connection_has_error(pConnection)) {
        xcb_disconnect(pConnection);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(pConnection));
    for (int i = 0; i < nScreen && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem == 0) {
        xcb_disconnect(pConnection);
        return nullptr;
    }
    return std::unique_ptr<CX11DesktopWindows>(new CX11DesktopWindows(pConnection, it.data->root));
}

CX11DesktopWindows::CX11DesktopWindows(xcb_connection_t* pConnection, quint32 nRoot)
    : m_pConnection(pConnection), m_nRoot(nRoot),
      m_pNotifier(
          std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(pConnection), QSocketNotifier::Read))
{
    connect(m_pNotifier.get(), &QSocketNotifier::activated, this, [this] { ReadEvents(true); });
    // Reading a reply also reads the events the server sent before it, into the connection's
    // queue: the socket then has nothing more to say, and they would wait for the next event.
    if (QAbstractEventDispatcher* pDispatcher = QAbstractEventDispatcher::instance())
        connect(pDispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ReadEvents(false); });
}

CX11DesktopWindows::~CX11DesktopWindows()
{
    m_pNotifier.reset();
    xcb_disconnect(m_pConnection);
}

quint32 CX11DesktopWindows::Atom(const char* szName)
{
    const QByteArray name(szName);
    if (const auto it = m_atoms.constFind(name); it != m_atoms.cend())
        return it.value();
    const auto pReply = Take(xcb_intern_atom_reply(
        m_pConnection, xcb_intern_atom(m_pConnection, 0, static_cast<uint16_t>(name.size()), szName),
        nullptr));
    const quint32 nAtom = pReply ? pReply->atom : quint32(XCB_ATOM_NONE);
    m_atoms.insert(name, nAtom);
    return nAtom;
}

QByteArray CX11DesktopWindows::Property(quint32 nWindow, quint32 nProperty, quint32 nType, quint32 nMaxLength)
{
    const auto pReply = Take(xcb_get_property_reply(
        m_pConnection, xcb_get_property(m_pConnection, 0, nWindow, nProperty, nType, 0, nMaxLength),
        nullptr));
    if (!pReply || pReply->type == XCB_ATOM_NONE)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(pReply.get())),
                      xcb_get_property_value_length(pReply.get()));
}

quint32 CX11DesktopWindows::FindByTitle(const QString& strMarker)
{
    const QByteArray marker = strMarker.toUtf8();
    QList<quint32> windows;
    const QByteArray clients = Property(m_nRoot, Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096);
    for (qsizetype i = 0; i + 4 <= clients.size(); i += 4) {
        quint32 nWindow = 0;
        std::memcpy(&nWindow, clients.constData() + i, 4);
        windows.append(nWindow);
    }
    if (windows.isEmpty()) {
        // No window manager keeps a list: the top-level windows are the root's children.
        const auto pTree =
            Take(xcb_query_tree_reply(m_pConnection, xcb_query_tree(m_pConnection, m_nRoot), nullptr));
        if (pTree) {
            const xcb_window_t* pChildren = xcb_query_tree_children(pTree.get());
            windows = QList<quint32>(pChildren, pChildren + xcb_query_tree_children_length(pTree.get()));
        }
    }
    for (const quint32 nWindow : std::as_const(windows)) {
        if (Property(nWindow, Atom("_NET_WM_NAME"), Atom("UTF8_STRING")).contains(marker) ||
            Property(nWindow, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY).contains(marker))
            return nWindow;
    }
    return 0;
}

bool CX11DesktopWindows::SetFixedSize(quint32 nWindow, const QSize& size)
{
    std::array<quint32, kHintFields> hints{};
    const QByteArray current = Property(nWindow, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
    std::memcpy(hints.data(), current.constData(),
                std::min<std::size_t>(static_cast<std::size_t>(current.size()), sizeof(hints)));
    if (size.isEmpty()) {
        // Chromium asks for no limits of its own: lifting ours lifts them all.
        hints[Flags] &= ~(kMinSize | kMaxSize);
        hints[MinWidth] = hints[MinHeight] = hints[MaxWidth] = hints[MaxHeight] = 0;
    } else {
        hints[Flags] |= kMinSize | kMaxSize;
        hints[MinWidth] = hints[MaxWidth] = static_cast<quint32>(size.width());
        hints[MinHeight] = hints[MaxHeight] = static_cast<quint32>(size.height());
    }
    xcb_change_property(m_pConnection, XCB_PROP_MODE_REPLACE, nWindow, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, kHintFields, hints.data());
    return xcb_flush(m_pConnection) > 0;
}

QSize CX11DesktopWindows::FixedSize(quint32 nWindow)
{
    const QByteArray current = Property(nWindow, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
    if (current.size() < static_cast<qsizetype>(sizeof(quint32)) * (MaxHeight + 1))
        return {};
    std::array<quint32, kHintFields> hints{};
    std::memcpy(hints.data(), current.constData(),
                std::min<std::size_t>(static_cast<std::size_t>(current.size()), sizeof(hints)));
    if ((hints[Flags] & (kMinSize | kMaxSize)) != (kMinSize | kMaxSize) ||
        hints[MinWidth] != hints[MaxWidth] || hints[MinHeight] != hints[MaxHeight])
        return {};
    return QSize(static_cast<int>(hints[MinWidth]), static_cast<int>(hints[MinHeight]));
}

QMargins CX11DesktopWindows::FrameMargins(quint32 nWindow)
{
    // _NET_FRAME_EXTENTS: left, right, top, bottom.
    const QByteArray extents = Property(nWindow, Atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
    if (extents.size() != 4 * static_cast<qsizetype>(sizeof(quint32)))
        return {};
    std::array<quint32, 4> sides{};
    std::memcpy(sides.data(), extents.constData(), sizeof(sides));
    return QMargins(static_cast<int>(sides[0]), static_cast<int>(sides[2]), static_cast<int>(sides[1]),
                    static_cast<int>(sides[3]));
}

bool CX11DesktopWindows::SetTitle(quint32 nWindow, const QString& strTitle)
{
    const QByteArray title = strTitle.toUtf8();
    const quint32 nUtf8 = Atom("UTF8_STRING");
    for (const quint32 nProperty : {Atom("_NET_WM_NAME"), quint32(XCB_ATOM_WM_NAME)})
        xcb_change_property(m_pConnection, XCB_PROP_MODE_REPLACE, nWindow, nProperty, nUtf8, 8,
                            static_cast<quint32>(title.size()), title.constData());
    return xcb_flush(m_pConnection) > 0;
}

QString CX11DesktopWindows::Title(quint32 nWindow)
{
    return QString::fromUtf8(Property(nWindow, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 64 * 1024));
}

void CX11DesktopWindows::Watch(quint32 nWindow)
{
    if (m_watched.contains(nWindow))
        return;
    m_watched.insert(nWindow);
    const quint32 nMask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_pConnection, nWindow, XCB_CW_EVENT_MASK, &nMask);
    xcb_flush(m_pConnection);
}

void CX11DesktopWindows::ReadEvents(bool bFromSocket)
{
    const quint32 nNetName = Atom("_NET_WM_NAME");
    while (xcb_generic_event_t* pRaw =
               bFromSocket ? xcb_poll_for_event(m_pConnection) : xcb_poll_for_queued_event(m_pConnection)) {
        const auto pEvent = Take(pRaw);
        const int nType = pEvent->response_type & 0x7f;
        if (nType == XCB_PROPERTY_NOTIFY) {
            const auto* pProperty = reinterpret_cast<const xcb_property_notify_event_t*>(pEvent.get());
            if (m_watched.contains(pProperty->window) &&
                (pProperty->atom == XCB_ATOM_WM_NORMAL_HINTS || pProperty->atom == XCB_ATOM_WM_NAME ||
                 pProperty->atom == nNetName))
                Q_EMIT Changed(pProperty->window);
        } else if (nType == XCB_DESTROY_NOTIFY) {
            m_watched.remove(reinterpret_cast<const xcb_destroy_notify_event_t*>(pEvent.get())->window);
        }
    }
}

} // namespace Twinora::Browser
