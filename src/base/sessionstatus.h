#pragma once

#include <QString>

namespace kumopad {

// Where one session with VTube Studio stands.
enum class SessionStatus {
    Disconnected, // no socket, or the socket closed
    Connecting,   // a socket is opening, or the session authenticates with a stored token
    AwaitingAuth, // VTube Studio shows the token prompt; the session waits for the user
    Connected,    // authenticated: requests may be sent
    Error,        // the socket could not be made or failed, or authentication failed
    Denied,       // the user refused the plugin; nothing is asked again before reconnect()
};

// The status as the views and the text table name it: "disconnected", "connecting",
// "awaitingAuth", "connected", "error", "denied".
inline QString sessionStatusName(SessionStatus status) {
    switch (status) {
    case SessionStatus::Disconnected:
        return QStringLiteral("disconnected");
    case SessionStatus::Connecting:
        return QStringLiteral("connecting");
    case SessionStatus::AwaitingAuth:
        return QStringLiteral("awaitingAuth");
    case SessionStatus::Connected:
        return QStringLiteral("connected");
    case SessionStatus::Error:
        return QStringLiteral("error");
    case SessionStatus::Denied:
        return QStringLiteral("denied");
    }
    return QStringLiteral("disconnected");
}

} // namespace kumopad
