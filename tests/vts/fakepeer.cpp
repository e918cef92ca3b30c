/*
 * Plays the server end of a VTube Studio connection inside the test process. The factory hands the
 * client a Socket, which passes its calls to the peer; the peer records each parsed request of an
 * open socket, takes a scripted or built-in reply and queues the answer on the manual clock.
 * Socket, peer and queued events share one SocketState per socket, and handlers are called from
 * queued events only. The peer-side calls act on the socket created last, even if it is closed.
 */
#include "fakepeer.h"

namespace kumopad::testing {

// Shared by the Socket, the peer's list and queued events, so it outlives the Socket. An event
// that fires after the client destroyed its socket finds alive false here instead of freed memory.
struct FakePeer::SocketState {
    int index = 0;
    VtsSocket::Handlers handlers;
    bool open = false;
    // Set by close(), even while the socket is still connecting, and not cleared again; it holds
    // back a pending open and the close that follows an error.
    bool closedByClient = false;
    bool alive = true;                    // the socket object still exists
    QMap<QString, QString> subscriptions; // event name -> requestID of its subscription
};

// Holds a plain pointer to the peer, which therefore has to outlive every open(), sendText() and
// close() call.
class FakePeer::Socket final : public VtsSocket {
public:
    Socket(FakePeer *peer, std::shared_ptr<SocketState> state)
        : m_peer(peer), m_state(std::move(state)) {}
    ~Socket() override {
        // Events still queued are skipped from here on, so a client that destroys an open socket
        // gets no onClose.
        m_state->alive = false;
        m_state->open = false;
    }
    void setHandlers(Handlers handlers) override { m_state->handlers = std::move(handlers); }
    void open(const QUrl &url) override { m_peer->opened(m_state, url); }
    bool isOpen() const override { return m_state->open; }
    void sendText(const QString &text) override { m_peer->received(m_state, text); }
    void close() override {
        // Set before the check for an open socket: closing during the connect must cancel the
        // pending open. In that case no onClose follows.
        m_state->closedByClient = true;
        if (!m_state->open)
            return;
        // isOpen() is false at once, while onClose waits for the clock.
        m_state->open = false;
        m_peer->deliver(m_state, 0, [](SocketState &s) {
            if (auto h = s.handlers.onClose)
                h();
        });
    }

private:
    FakePeer *m_peer;
    std::shared_ptr<SocketState> m_state;
};

FakePeer::FakePeer(ManualClock &clock) : m_clock(clock) {}

VtsSocketFactory FakePeer::factory() {
    return [this]() -> std::unique_ptr<VtsSocket> {
        // The mode is read at each creation. A refused creation adds no entry to m_sockets, so it
        // uses up no index: the first socket that exists has index 0.
        if (m_openMode == OpenMode::CannotCreate)
            return nullptr;
        auto state = std::make_shared<SocketState>();
        state->index = static_cast<int>(m_sockets.size());
        m_sockets.push_back(state);
        return std::make_unique<Socket>(this, state);
    };
}

FakePeer::Reply FakePeer::Reply::with(Json data, qint64 delayMs) {
    Reply r;
    r.data = std::move(data);
    r.delayMs = delayMs;
    return r;
}

FakePeer::Reply FakePeer::Reply::apiError(int errorID, std::optional<QString> message,
                                          qint64 delayMs) {
    Reply r;
    r.kind = Kind::ApiError;
    r.errorID = errorID;
    r.message = std::move(message);
    r.delayMs = delayMs;
    return r;
}

FakePeer::Reply FakePeer::Reply::never() {
    Reply r;
    r.kind = Kind::Never;
    return r;
}

FakePeer::Reply FakePeer::Reply::garbage(qint64 delayMs) {
    Reply r;
    r.kind = Kind::Garbage;
    r.delayMs = delayMs;
    return r;
}

Json FakePeer::makeModel(const QString &id, const QString &name, const QString &file,
                         const QString &icon) {
    // modelLoaded is missing on purpose from this object; builtIn() adds it when it answers a
    // CurrentModelRequest.
    return Json{{"modelID", toStd(id)},
                {"modelName", toStd(name)},
                {"vtsModelName", toStd(file)},
                {"vtsModelIconName", toStd(icon)}};
}

void FakePeer::deliver(const std::shared_ptr<SocketState> &s, qint64 delayMs,
                       std::function<void(SocketState &)> event) {
    // The check for a living socket is made when the event fires, not when it is queued. The
    // captured pointer keeps the state alive until then.
    m_clock.singleShot(delayMs, [s, event] {
        if (s->alive)
            event(*s);
    });
}

void FakePeer::opened(const std::shared_ptr<SocketState> &s, const QUrl &url) {
    // Recorded in every mode, so failed attempts show up in openedUrls() too.
    m_urls.push_back(url);
    switch (m_openMode) {
    case OpenMode::Accept:
        deliver(s, 0, [](SocketState &st) {
            if (st.closedByClient)
                return;
            // The socket opens only when the clock runs; anything sent before that counts as
            // dropped.
            st.open = true;
            // A copy is called, so a callback may replace the handlers without destroying the
            // function that is running.
            if (auto h = st.handlers.onOpen)
                h();
        });
        break;
    case OpenMode::Refuse:
    case OpenMode::RefuseAndClose: {
        const bool thenClose = m_openMode == OpenMode::RefuseAndClose;
        deliver(s, 0, [](SocketState &st) {
            if (st.closedByClient)
                return;
            if (auto h = st.handlers.onError)
                h(QStringLiteral("Connection refused"));
        });
        // With closeAfterErrorMs at 100, onError comes at 0 ms and onClose at 100 ms, unless the
        // client has closed the socket in between.
        if (thenClose) // a little later, as a real stack reports it
            deliver(s, closeAfterErrorMs, [](SocketState &st) {
                if (auto h = st.handlers.onClose; h && !st.closedByClient)
                    h();
            });
        break;
    }
    case OpenMode::Hang:
    // Reached when the mode was changed after the socket had been created; it then behaves like
    // Hang.
    case OpenMode::CannotCreate:
        break;
    }
}

void FakePeer::received(const std::shared_ptr<SocketState> &s, const QString &text) {
    if (!s->open) {
        ++m_dropped;
        return;
    }
    const auto request = parseJson(text);
    // Text that is not a JSON object is neither recorded nor answered.
    if (!request || !request->is_object())
        return;
    // Recorded before the reply is chosen, so requests that never get an answer are listed as
    // well.
    m_sent.push_back({s->index, *request});

    const QString type = toQt(request->value("messageType", ""));
    const auto handler = m_handlers.value(type);
    // An unscripted request must carry a data member, even an empty one, because builtIn() reads
    // it with at().
    Reply reply = handler ? handler(*request) : builtIn(*request);
    // Handled here because builtIn() does not know the socket. A scripted handler bypasses this
    // bookkeeping, so pushEvent() will not see a subscription made through it.
    if (!handler && type == QLatin1String("EventSubscriptionRequest")) {
        const Json &data = request->at("data");
        const QString event = toQt(data.value("eventName", ""));
        if (!eventApi) {
            reply = Reply::apiError(7, QStringLiteral("Unknown request type"));
        } else if (data.value("subscribe", false)) {
            // pushEvent() stamps its events with this ID; subscribing again to the same event
            // replaces it.
            s->subscriptions.insert(event, toQt(request->value("requestID", "")));
        } else {
            s->subscriptions.remove(event);
        }
        if (eventApi) {
            Json names = Json::array();
            for (auto it = s->subscriptions.cbegin(); it != s->subscriptions.cend(); ++it)
                names.push_back(toStd(it.key()));
            // Lists what remains after the change: with A and B subscribed, removing A gives count
            // 1 and ["B"]. Braced initialisers are evaluated left to right, so the size is read
            // before names is moved from.
            reply = Reply::with(
                {{"subscribedEventCount", names.size()}, {"subscribedEvents", std::move(names)}});
        }
    }

    QString frame;
    switch (reply.kind) {
    case Reply::Kind::Never:
        return;
    case Reply::Kind::Garbage:
        // The frame names the request but breaks off after the comma, so it is not valid JSON.
        frame = QStringLiteral("{\"requestID\": \"") + toQt(request->value("requestID", "")) +
                QStringLiteral("\", ");
        break;
    case Reply::Kind::Data:
    case Reply::Kind::ApiError: {
        Json answer = Json::object();
        answer["apiName"] = "VTubeStudioPublicAPI";
        answer["apiVersion"] = "1.0";
        // The answer is built on receipt, so a delayed reply carries the time of the request, not
        // of its delivery.
        answer["timestamp"] = m_clock.wallMs();
        answer["requestID"] = request->value("requestID", "");
        if (reply.kind == Reply::Kind::Data) {
            QString responseType = type;
            // Seven is the length of "Request": "CurrentModelRequest" becomes "CurrentModel" and
            // then "CurrentModelResponse".
            if (responseType.endsWith(QLatin1String("Request")))
                responseType.chop(7);
            answer["messageType"] = toStd(responseType + QStringLiteral("Response"));
            answer["data"] = reply.data;
        } else {
            answer["messageType"] = "APIError";
            Json data = Json::object();
            data["errorID"] = reply.errorID;
            if (reply.message)
                data["message"] = toStd(*reply.message);
            answer["data"] = std::move(data);
        }
        answer["someFutureField"] =
            Json{{"ignored", true}}; // newer VTube Studio versions add fields
        frame = dumpQt(answer);
        break;
    }
    }
    // Each reply has its own timer, so one with 0 ms overtakes an earlier one with 500 ms. A frame
    // whose socket has closed by then is lost.
    deliver(s, reply.delayMs, [frame](SocketState &st) {
        if (!st.open)
            return;
        if (auto h = st.handlers.onMessage)
            h(frame);
    });
}

FakePeer::Reply FakePeer::builtIn(const Json &request) {
    const std::string type = request.value("messageType", "");
    const Json &data = request.at("data");
    if (type == "APIStateRequest")
        return Reply::with({{"active", true},
                            {"vTubeStudioVersion", "1.28.15"},
                            {"currentSessionAuthenticated", sessionAuthenticated}});
    if (type == "AuthenticationTokenRequest") {
        // From now on an AuthenticationRequest with this token succeeds; before, it fails unless
        // the test added the token itself.
        validTokens.insert(grantedToken);
        return Reply::with({{"authenticationToken", toStd(grantedToken)}});
    }
    if (type == "AuthenticationRequest") {
        // Success leaves sessionAuthenticated alone; APIStateRequest reports whatever the test put
        // there.
        const bool ok = validTokens.contains(toQt(data.value("authenticationToken", "")));
        return Reply::with({{"authenticated", ok}, {"reason", ok ? "ok" : "token invalid"}});
    }
    if (type == "CurrentModelRequest") {
        if (model.is_null())
            return Reply::with({{"modelLoaded", false},
                                {"modelName", ""},
                                {"modelID", ""},
                                {"vtsModelName", ""},
                                {"vtsModelIconName", ""}});
        Json d = model;
        d["modelLoaded"] = true;
        return Reply::with(d);
    }
    if (type == "HotkeysInCurrentModelRequest")
        return Reply::with({{"modelLoaded", !model.is_null()},
                            {"modelID", model.is_null() ? "" : model.value("modelID", "")},
                            {"availableHotkeys", hotkeys}});
    if (type == "ExpressionStateRequest")
        return Reply::with({{"modelLoaded", true}, {"expressions", expressions}});
    // Unscripted types not named above succeed with empty data; a test that wants an error has to
    // script it.
    return Reply::with(Json::object());
}

void FakePeer::closeFromPeer() {
    if (m_sockets.isEmpty())
        return;
    auto s = m_sockets.back();
    if (!s->open)
        return;
    // Requests sent between this call and the delivery of onClose are already dropped.
    s->open = false;
    deliver(s, 0, [](SocketState &st) {
        if (auto h = st.handlers.onClose)
            h();
    });
}

void FakePeer::errorFromPeer(const QString &text, bool thenClose) {
    if (m_sockets.isEmpty())
        return;
    auto s = m_sockets.back();
    // Unlike closeFromPeer(), this does not ask for an open socket, so an error can also hit one
    // that is still connecting.
    s->open = false;
    deliver(s, 0, [text](SocketState &st) {
        if (auto h = st.handlers.onError)
            h(text);
    });
    if (thenClose)
        deliver(s, closeAfterErrorMs, [](SocketState &st) {
            // A client that closes the socket in its onError gets no onClose, as close() sends
            // none for a socket that is no longer open.
            if (auto h = st.handlers.onClose; h && !st.closedByClient)
                h();
        });
}

void FakePeer::push(const QString &frame, qint64 delayMs) {
    if (m_sockets.isEmpty())
        return;
    // The socket is picked now; one created during the delay does not get the frame.
    deliver(m_sockets.back(), delayMs, [frame](SocketState &st) {
        if (!st.open)
            return;
        if (auto h = st.handlers.onMessage)
            h(frame);
    });
}

bool FakePeer::pushEvent(const QString &eventName, const Json &data, qint64 delayMs) {
    if (m_sockets.isEmpty())
        return false;
    const auto &s = m_sockets.back();
    // Checked at the time of the call: unsubscribing during the delay does not stop the event, and
    // true does not promise delivery if the socket closes first.
    const auto it = s->subscriptions.constFind(eventName);
    if (!s->open || it == s->subscriptions.cend())
        return false;
    Json event = Json::object();
    event["apiName"] = "VTubeStudioPublicAPI";
    event["apiVersion"] = "1.0";
    event["timestamp"] = m_clock.wallMs();
    event["requestID"] = toStd(*it);
    event["messageType"] = toStd(eventName);
    event["data"] = data;
    push(dumpQt(event), delayMs);
    return true;
}

QStringList FakePeer::subscriptions() const {
    // Sorted by event name, not by time of subscription. Closing a socket does not clear its list,
    // but a new socket starts with an empty one.
    return m_sockets.isEmpty() ? QStringList() : m_sockets.back()->subscriptions.keys();
}

QStringList FakePeer::sentTypes() const {
    QStringList out;
    for (const auto &s : m_sent)
        out << s.type();
    return out;
}

QList<FakePeer::Sent> FakePeer::sentOf(const QString &messageType) const {
    QList<Sent> out;
    for (const auto &s : m_sent)
        if (s.type() == messageType)
            out.push_back(s);
    return out;
}

int FakePeer::openSockets() const {
    int n = 0;
    // The list keeps closed and destroyed sockets too; both have open set to false and add
    // nothing.
    for (const auto &s : m_sockets)
        n += s->open ? 1 : 0;
    return n;
}

} // namespace kumopad::testing
