#pragma once

#include "base/result.h"

#include <QtGlobal>

class QWindow;

// The few window-system calls Qt has no portable API for. Each platform has its own file:
// platform_win.cpp (compositor cloak, taskbar button) and platform_unix.cpp (EWMH on X11).
namespace kumopad::platform {

// Whether hiding to the tray can take the window off the screen while it keeps rendering
// (the Windows compositor cloak). Elsewhere the window is unmapped instead.
bool canCloak();
Status setCloaked(QWindow *window, bool cloaked);

// Presence of the window's button in the taskbar. Platforms without a taskbar (offscreen,
// minimal) accept it as a no-op; platforms where a client cannot ask for it fail.
Status setSkipTaskbar(QWindow *window, bool skip);

// True when the peer of a connected local socket runs as the same user as this process.
bool localPeerIsSameUser(qintptr socketDescriptor);

} // namespace kumopad::platform
