#pragma once

// An in-process VTube Studio peer for session tests. Every socket it hands out answers in the
// virtual time of a ManualClock: nothing is delivered until the test advances the clock, and never
// from inside open() or sendText(), as with a real socket.

#include "base/clock.h"
#include "base/json.h"
#include "base/vtssocket.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace kumopad::testing {

class FakePeer {
public:
    explicit FakePeer(ManualClock &clock);

    VtsSocketFactory factory();

    // How sockets behave when they are opened (applies to sockets opened from then on).
    enum class OpenMode {
        Accept,         // opens
        Refuse,         // reports a transport error
        RefuseAndClose, // reports a transport error, then a close (as some stacks do)
        Hang,           // nothing ever happens
        CannotCreate,   // the factory returns no socket at all
    };
    void setOpenMode(OpenMode mode) { m_openMode = mode; }
    // Where an error is followed by a close, the close comes this much later.
    qint64 closeAfterErrorMs = 100;

    // One scripted answer.
    struct Reply {
        enum class Kind { Data, ApiError, Never, Garbage };
        Kind kind = Kind::Data;
        Json data = Json::object();
        int errorID = 0;
        std::optional<QString> message; // of an APIError; absent when nullopt
        qint64 delayMs = 0;

        static Reply with(Json data, qint64 delayMs = 0);
        static Reply apiError(int errorID, std::optional<QString> message, qint64 delayMs = 0);
        static Reply never();
        static Reply garbage(qint64 delayMs = 0);
    };
    using Handler = std::function<Reply(const Json &request)>;

    // Scripts one messageType; replaces the built-in behaviour below for it.
    void on(const QString &messageType, Handler handler) { m_handlers[messageType] = handler; }
    void on(const QString &messageType, Reply reply) {
        m_handlers[messageType] = [reply](const Json &) { return reply; };
    }
    void clearScript(const QString &messageType) { m_handlers.remove(messageType); }

    // Built-in behaviour of a small VTube Studio, used for unscripted message types.
    QString grantedToken = QStringLiteral("token-granted");
    QSet<QString> validTokens;         // tokens AuthenticationRequest accepts (granted ones join)
    bool sessionAuthenticated = false; // APIStateRequest's currentSessionAuthenticated
    Json model;                        // null: no model loaded; else modelID, modelName, ...
    Json hotkeys = Json::array();      // availableHotkeys
    Json expressions = Json::array();  // ExpressionStateRequest's expressions
    // Without the Event API (VTube Studio before it) a subscription is an unknown request (7).
    bool eventApi = true;
    static Json makeModel(const QString &id, const QString &name, const QString &file = {},
                          const QString &icon = {});

    // Peer-side events on the newest socket.
    void closeFromPeer();
    void errorFromPeer(const QString &text, bool thenClose);
    void push(const QString &frame, qint64 delayMs = 0); // any raw frame, delivered if still open
    // An event on the newest socket, as VTube Studio sends it: only when that socket subscribed
    // to it, with the subscription's requestID. Whether it was sent.
    bool pushEvent(const QString &eventName, const Json &data, qint64 delayMs = 0);
    // The events the newest socket is subscribed to.
    QStringList subscriptions() const;

    // What the session sent, in order, over every socket.
    struct Sent {
        int socket; // index in creation order
        Json message;
        QString type() const { return toQt(message.value("messageType", "")); }
        const Json &data() const { return message.at("data"); }
    };
    const QList<Sent> &sent() const { return m_sent; }
    QStringList sentTypes() const;
    QList<Sent> sentOf(const QString &messageType) const;
    void clearSent() { m_sent.clear(); }
    // Requests written to a socket that was not open (a real socket drops them).
    int droppedSends() const { return m_dropped; }

    int socketsCreated() const { return static_cast<int>(m_sockets.size()); }
    int openSockets() const;
    QList<QUrl> openedUrls() const { return m_urls; }

private:
    struct SocketState;
    class Socket;
    friend class Socket;

    void opened(const std::shared_ptr<SocketState> &s, const QUrl &url);
    void received(const std::shared_ptr<SocketState> &s, const QString &text);
    Reply builtIn(const Json &request);
    void deliver(const std::shared_ptr<SocketState> &s, qint64 delayMs,
                 std::function<void(SocketState &)> event);

    ManualClock &m_clock;
    OpenMode m_openMode = OpenMode::Accept;
    QMap<QString, Handler> m_handlers;
    QList<std::shared_ptr<SocketState>> m_sockets;
    QList<Sent> m_sent;
    QList<QUrl> m_urls;
    int m_dropped = 0;
};

} // namespace kumopad::testing
