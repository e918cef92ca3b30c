/*
 * Provides the window and local socket calls for every system except Windows. Cloaking is always
 * refused, which makes MainWindow unmap its window instead. Taskbar requests are sorted by Qt's
 * platform name: success where there is no taskbar, EWMH through XCB on X11, an error elsewhere.
 * Failures travel back as a Status with a text, and logging is left to the caller.
 */
#include "host/app/platformwindow.h"

#include <QtGlobal>

#ifndef Q_OS_WIN

#include <QGuiApplication>
#include <QWindow>

#include <sys/socket.h>
#include <unistd.h>

#ifdef KUMOPAD_HAVE_XCB
#include <xcb/xcb.h>

#include <cstring>
#include <vector>
#endif

namespace kumopad::platform {

bool canCloak() { return false; }

Status setCloaked(QWindow *, bool) {
    return failed(QStringLiteral("cloaking is not available on this window system"));
}

namespace {

// On these platforms setSkipTaskbar() reports success, because a window there is never in a
// taskbar. "eglfs" is compared as a prefix, so longer names that begin with it count too.
bool platformHasNoTaskbar() {
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal") ||
           name == QLatin1String("vnc") || name == QLatin1String("linuxfb") ||
           name.startsWith(QLatin1String("eglfs"));
}

#ifdef KUMOPAD_HAVE_XCB
// Each call waits for a round trip to the server. The 0 argument asks it to create a missing atom,
// so XCB_ATOM_NONE here means that the request itself failed. The caller of XCB owns the reply,
// and free() accepts a null one.
xcb_atom_t internAtom(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// EWMH: a mapped window asks the window manager with a client message to the root window; an
// unmapped one carries the state in its own _NET_WM_STATE property, which Qt merges on map.
Status setX11SkipTaskbar(QWindow *window, bool skip) {
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return failed(QStringLiteral("no X11 connection"));
    xcb_connection_t *c = x11->connection();
    const auto win = xcb_window_t(window->winId());
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t taskbar = internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t pager = internAtom(c, "_NET_WM_STATE_SKIP_PAGER");
    if (state == XCB_ATOM_NONE || taskbar == XCB_ATOM_NONE || pager == XCB_ATOM_NONE)
        return failed(QStringLiteral("the X server has no EWMH atoms"));

    if (window->isVisible()) {
        xcb_get_geometry_reply_t *geo =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr);
        if (!geo)
            return failed(QStringLiteral("cannot find the root window"));
        // Copied out because the reply is freed on the next line.
        const xcb_window_t root = geo->root;
        std::free(geo);
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = win;
        event.type = state;
        event.data.data32[0] = skip ? 1 : 0; // _NET_WM_STATE_ADD / _REMOVE
        event.data.data32[1] = taskbar;
        event.data.data32[2] = pager;
        event.data.data32[3] = 1; // source: normal application
        // The window manager listens on the root window with these masks. Nothing waits for its
        // answer, so success means that the request was sent, not that it was honoured.
        xcb_send_event(c, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&event));
    } else {
        std::vector<xcb_atom_t> atoms;
        // The limit of 1024 counts 32-bit units, which is 1024 atoms.
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, win, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
        if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            // The length is in bytes and an atom takes four: 12 bytes give 3 atoms.
            atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        // Other states, such as maximised, must survive the replacement below. Dropping the pair
        // first also keeps it from being listed twice when skip is true.
        std::erase_if(atoms, [&](xcb_atom_t a) { return a == taskbar || a == pager; });
        if (skip) {
            atoms.push_back(taskbar);
            atoms.push_back(pager);
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, state, XCB_ATOM_ATOM, 32,
                            uint32_t(atoms.size()), atoms.data());
    }
    // XCB buffers requests, so without this they could wait until something else flushes the
    // connection.
    xcb_flush(c);
    return succeeded();
}
#endif

} // namespace

Status setSkipTaskbar(QWindow *window, bool skip) {
    if (!window)
        return failed(QStringLiteral("no window"));
    if (platformHasNoTaskbar())
        return succeeded();
#ifdef KUMOPAD_HAVE_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return setX11SkipTaskbar(window, skip);
#endif
    return failed(QStringLiteral("the %1 window system does not let a window leave the taskbar")
                      .arg(QGuiApplication::platformName()));
}

// Compares the user at the other end, as the kernel reports it, with this process's real user id.
// If the kernel gives no answer, the peer counts as a different user.
bool localPeerIsSameUser(qintptr socketDescriptor) {
#if defined(Q_OS_LINUX)
    struct ucred cred;
    socklen_t len = sizeof cred;
    if (getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (getpeereid(int(socketDescriptor), &uid, &gid) != 0)
        return false;
    return uid == getuid();
#endif
}

} // namespace kumopad::platform

#endif // !Q_OS_WIN
