#include "vts/vtsclient.h"

#include "base/ids.h"
#include "base/logging.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>
#include <QUrl>

#include <cmath>
#include <coroutine>
#include <exception>
#include <vector>

namespace kumopad {

namespace {

constexpr qint64 requestTimeoutMs = 12000;
constexpr qint64 reconnectDelayMs = 5000;
constexpr qint64 modelWatchPeriodMs = 2500;
// A port that accepts the TCP connection but never completes the WebSocket handshake.
constexpr qint64 handshakeTimeoutMs = 10000;
// A hotkey list that could not be read is asked again this often, this many times.
constexpr qint64 hotkeyRetryDelayMs = 3000;
constexpr int hotkeyRetryLimit = 5;

// errorID values of VTube Studio's APIError answers.
constexpr int errorRequiresAuthentication = 8;
constexpr int errorTokenRequestDenied = 50;

const QString notOpenText = QStringLiteral("WebSocket not open");
const QString closedText = QStringLiteral("WebSocket closed");
const QString tokenRefusedText = QStringLiteral("VTS token request rejected or timed out");
const QString notAuthenticatedText = QStringLiteral("VTS session no longer authenticated");
const QString invalidTokenText = QStringLiteral("VTS authentication failed \u2014 invalid token");

// What a request ended with: the answer or the failure, and the errorID of an APIError answer.
struct Answer {
    Result<Json> result;
    std::optional<int> errorId;
};

// Where a request's answer (or its failure) lands; the coroutine in send() waits on it.
struct Completion {
    std::optional<Result<Json>> result;
    std::optional<int> errorId;
    std::coroutine_handle<> waiter;
};

// Constructed, never brace-initialised: g++ 12 destroys a braced aggregate awaiter twice.
struct CompletionAwaiter {
    explicit CompletionAwaiter(std::shared_ptr<Completion> c) : completion(std::move(c)) {}
    std::shared_ptr<Completion> completion;
    bool await_ready() const noexcept { return completion->result.has_value(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { completion->waiter = h; }
    Answer await_resume() { return Answer{std::move(*completion->result), completion->errorId}; }
};

Status toStatus(const Result<Json> &r) { return r ? succeeded() : failed(r.error()); }

std::optional<QString> nonEmptyString(const Json &obj, const char *key) {
    auto s = stringMember(obj, key);
    if (!s || s->empty())
        return std::nullopt;
    return toQt(*s);
}

std::optional<QString> optionalString(const Json &obj, const char *key) {
    auto s = stringMember(obj, key);
    return s ? std::optional<QString>(toQt(*s)) : std::nullopt;
}

Json nullableString(const std::optional<QString> &s) { return s ? Json(toStd(*s)) : Json(nullptr); }

const Json &dataOf(const Json &message) {
    static const Json empty = Json::object();
    const Json *d = member(message, "data");
    return (d && d->is_object()) ? *d : empty;
}

} // namespace

QString sessionStatusName(SessionStatus status) {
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

struct VtsClient::Private {
    struct Pending {
        QString messageType;
        Clock::TimerId timer = 0; // 0: waits until answered or the socket goes
        std::shared_ptr<Completion> completion;
    };

    VtsClient *q;
    int port;
    std::optional<QString> authToken;
    Clock &clock;
    VtsSocketFactory factory;

    std::unique_ptr<VtsSocket> socket;
    // Bumped whenever a socket is replaced or the session is destroyed, so that events of an old
    // socket and authentication runs that belong to it end quietly.
    quint64 socketGen = 0;
    // Bumped by every connect(); a listener may call connect/reconnect/disconnect re-entrantly.
    quint64 attempt = 0;

    QHash<QString, Pending> pendingRequests;
    TimerHandle reconnectTimer;
    TimerHandle modelPollTimer;
    TimerHandle handshakeTimer;
    TimerHandle hotkeyRetryTimer;
    // Bumped by every model read that reports a model, so that a hotkey list asked for an
    // earlier model is never reported for a later one.
    quint64 modelRead = 0;
    int hotkeyRetries = 0;
    quint64 reauthenticatedGen = 0; // the socket that last authenticated again after a loss
    QHash<QString, Clock::TimerId> revertTimers;
    std::vector<Listener> listeners;

    SessionStatus status = SessionStatus::Disconnected;
    std::optional<QString> modelId;
    std::optional<QString> modelName;
    std::optional<QString> vtsModelName;
    std::optional<QString> vtsModelIconName;
    bool destroyed = false;

    Private(VtsClient *q, int port, std::optional<QString> token, Clock &clock, VtsSocketFactory f)
        : q(q), port(port), authToken(std::move(token)), clock(clock), factory(std::move(f)),
          reconnectTimer(&clock), modelPollTimer(&clock), handshakeTimer(&clock),
          hotkeyRetryTimer(&clock) {}

    ~Private() {
        for (const auto &p : std::as_const(pendingRequests))
            clock.cancel(p.timer);
        cancelReverts();
        retireSocket();
    }

    std::weak_ptr<VtsClient> weak() const { return q->weak_from_this(); }

    void report(const QString &event, const Json &payload) {
        if (destroyed)
            return;
        // A copy: a listener may add listeners, and a listener that fails must not stop the rest.
        const auto current = listeners;
        for (const auto &listener : current) {
            if (destroyed)
                return;
            try {
                listener(event, payload);
            } catch (const std::exception &e) {
                qCWarning(lcVts) << "listener failed on" << event << ":" << e.what();
            } catch (...) {
                qCWarning(lcVts) << "listener failed on" << event;
            }
        }
    }

    void setStatus(SessionStatus s) {
        status = s;
        report(QStringLiteral("statusChange"), toStd(sessionStatusName(s)));
    }

    // Handlers go stale at once (generation); the object itself is closed now and deleted on a
    // later turn, because this may run inside one of the socket's own callbacks.
    void retireSocket() {
        ++socketGen;
        handshakeTimer.cancel();
        hotkeyRetryTimer.cancel();
        failUntimedRequests();
        if (!socket)
            return;
        std::shared_ptr<VtsSocket> old(std::move(socket));
        old->close();
        clock.singleShot(0, [old] { old->setHandlers({}); });
    }

    // Requests without a time-out (the token prompt) end with their socket.
    void failUntimedRequests() {
        QStringList ids;
        for (auto it = pendingRequests.cbegin(); it != pendingRequests.cend(); ++it)
            if (it->timer == 0)
                ids << it.key();
        for (const auto &id : std::as_const(ids))
            complete(id, Result<Json>::failure(closedText));
    }

    void cancelReverts() {
        for (auto id : std::as_const(revertTimers))
            clock.cancel(id);
        revertTimers.clear();
    }

    bool stale(quint64 gen) const { return destroyed || gen != socketGen; }

    // For sockets written on their owner thread only. The session itself is only looked at on
    // that thread: from elsewhere the write is posted there first.
    struct OwnerThreadWriter final : VtsTextWriter {
        std::weak_ptr<VtsClient> session;
        quint64 gen = 0;
        QThread *owner = nullptr;

        static void deliver(const std::weak_ptr<VtsClient> &w, quint64 gen, const QString &text) {
            auto self = w.lock();
            if (!self || self->d->stale(gen) || !self->d->socket || !self->d->socket->isOpen())
                return;
            self->d->socket->sendText(text);
            self->d->socket->flush();
        }
        bool write(const QString &text) override {
            if (QThread::currentThread() == owner) {
                deliver(session, gen, text);
                return true;
            }
            auto *app = QCoreApplication::instance();
            if (!app)
                return false;
            QMetaObject::invokeMethod(
                app, [w = session, gen = gen, text] { deliver(w, gen, text); },
                Qt::QueuedConnection);
            return true;
        }
    };

    void scheduleReconnect() {
        if (destroyed || reconnectTimer.isActive())
            return;
        // Nobody can tell a retry that comes a little later: coarse.
        reconnectTimer.singleShot(
            reconnectDelayMs,
            [w = weak()] {
                if (auto self = w.lock(); self && !self->d->destroyed)
                    self->connect();
            },
            Clock::Precision::Coarse);
    }

    void authFailed(quint64 gen, const QString &why) {
        if (stale(gen))
            return;
        qCInfo(lcVts) << "port" << port << "authentication failed:" << why;
        setStatus(SessionStatus::Error);
        scheduleReconnect();
    }

    // The user clicked Deny in VTube Studio: nothing is asked again until the user reloads.
    void denied(quint64 gen) {
        if (stale(gen))
            return;
        qCInfo(lcVts) << "port" << port << "plugin access denied by the user";
        retireSocket();
        setStatus(SessionStatus::Denied);
    }

    void onOpen(quint64 gen) {
        if (stale(gen))
            return;
        handshakeTimer.cancel();
        authenticate(q->shared_from_this(), gen);
    }

    void onClose(quint64 gen) {
        if (stale(gen))
            return;
        handshakeTimer.cancel();
        setStatus(SessionStatus::Disconnected);
        scheduleReconnect();
        if (!stale(gen))
            failUntimedRequests();
    }

    void onError(quint64 gen, const QString &error) {
        if (stale(gen))
            return;
        handshakeTimer.cancel();
        qCDebug(lcVts) << "port" << port << "socket error:" << error; // every 5 s while VTS is away
        setStatus(SessionStatus::Error);
        scheduleReconnect();
        if (!stale(gen))
            failUntimedRequests();
    }

    void onHandshakeTimeout(quint64 gen) {
        if (stale(gen) || (socket && socket->isOpen()))
            return;
        qCInfo(lcVts) << "port" << port << "WebSocket handshake timed out";
        retireSocket();
        setStatus(SessionStatus::Error);
        scheduleReconnect();
    }

    // Every request answered "requires authentication" while connected: the token was revoked
    // in VTube Studio. Authenticate again on this socket (a refused token leads to one new
    // prompt through the usual path).
    void onAuthenticationLost(quint64 gen) {
        if (stale(gen) || status != SessionStatus::Connected)
            return;
        qCInfo(lcVts) << "port" << port << "session no longer authenticated";
        if (std::exchange(reauthenticatedGen, gen) == gen) {
            // Lost again on the same socket: start over on a fresh one.
            authFailed(gen, notAuthenticatedText);
            return;
        }
        setStatus(SessionStatus::Connecting);
        if (stale(gen))
            return;
        authenticate(q->shared_from_this(), gen);
    }

    void onMessage(quint64 gen, const QString &text) {
        if (stale(gen))
            return;
        const auto message = parseJson(text);
        if (!message || !message->is_object())
            return;
        const auto requestId = stringMember(*message, "requestID");
        if (!requestId)
            return;
        const QString id = toQt(*requestId);
        auto it = pendingRequests.constFind(id);
        if (it == pendingRequests.constEnd())
            return; // a late answer or an event
        if (stringMember(*message, "messageType").value_or("") == "APIError") {
            const QString why =
                nonEmptyString(dataOf(*message), "message").value_or(it->messageType);
            const Json *errorId = member(dataOf(*message), "errorID");
            const std::optional<int> code = errorId && errorId->is_number_integer()
                                                ? std::optional(errorId->get<int>())
                                                : std::nullopt;
            complete(id, Result<Json>::failure(QStringLiteral("VTS API error: ") + why), code);
            if (code == errorRequiresAuthentication)
                onAuthenticationLost(gen);
        } else {
            complete(id, Result<Json>::success(*message));
        }
    }

    void complete(const QString &requestId, Result<Json> result,
                  std::optional<int> errorId = std::nullopt) {
        auto it = pendingRequests.find(requestId);
        if (it == pendingRequests.end())
            return;
        Pending p = std::move(*it);
        pendingRequests.erase(it);
        if (p.timer)
            clock.cancel(p.timer);
        p.completion->result.emplace(std::move(result));
        p.completion->errorId = errorId;
        if (auto h = std::exchange(p.completion->waiter, {}))
            h.resume();
    }

    // Puts one request on the wire; its completion is already settled when the socket is not
    // open. Without `timed` it waits until it is answered or the socket goes.
    std::shared_ptr<Completion> issue(const QString &messageType, Json data, bool timed) {
        auto completion = std::make_shared<Completion>();
        if (!socket || !socket->isOpen()) {
            completion->result.emplace(Result<Json>::failure(notOpenText));
            return completion;
        }
        const QString requestId = makeUuid4();
        Pending pending;
        pending.messageType = messageType;
        pending.completion = completion;
        if (timed)
            pending.timer =
                clock.singleShot(
                    requestTimeoutMs,
                    [w = weak(), requestId, messageType] {
                        if (auto s = w.lock())
                            s->d->complete(requestId, Result<Json>::failure(
                                                          QStringLiteral("VTS request timeout: ") +
                                                          messageType));
                    },
                    Clock::Precision::Coarse); // a give-up after 12 s, not a step anyone sees
        pendingRequests.insert(requestId, std::move(pending));
        socket->sendText(dumpQt(vtsrequest::envelope(requestId, messageType, std::move(data))));
        return completion;
    }

    void startModelWatch() {
        if (destroyed || modelPollTimer.isActive())
            return;
        modelPollTimer.periodic(
            modelWatchPeriodMs,
            [w = weak()] {
                if (auto self = w.lock())
                    watchTick(self);
            },
            Clock::Precision::Coarse); // a poll: a model change shows a little later or not
    }

    static QCoro::Task<> authenticate(std::shared_ptr<VtsClient> self, quint64 gen) {
        Private *d = self->d.get();
        const auto state = co_await self->send(QStringLiteral("APIStateRequest"), Json::object());
        if (d->stale(gen))
            co_return;
        if (!state) {
            d->authFailed(gen, state.error());
            co_return;
        }
        if (!boolMember(dataOf(state.value()), "currentSessionAuthenticated")) {
            if (!d->authToken) {
                d->setStatus(SessionStatus::AwaitingAuth);
                if (d->stale(gen))
                    co_return;
                // Shows VTube Studio's prompt; the answer comes when the user decides, however
                // long that takes, so the wait has no time-out: it ends with the socket.
                const Answer granted = co_await CompletionAwaiter(
                    d->issue(QStringLiteral("AuthenticationTokenRequest"),
                             vtsrequest::tokenRequest(), false));
                if (d->stale(gen))
                    co_return;
                if (!granted.result && granted.result.error() == closedText)
                    co_return; // the close or error of the socket has been reported
                if (granted.errorId == errorTokenRequestDenied) {
                    d->denied(gen);
                    co_return;
                }
                const auto token = granted.result ? nonEmptyString(dataOf(granted.result.value()),
                                                                   "authenticationToken")
                                                  : std::nullopt;
                if (!token) {
                    d->authFailed(gen, tokenRefusedText);
                    co_return;
                }
                d->authToken = token;
                d->report(QStringLiteral("token"), toStd(*token));
                if (d->stale(gen))
                    co_return;
            }
            const auto auth = co_await self->send(QStringLiteral("AuthenticationRequest"),
                                                  vtsrequest::authentication(*d->authToken));
            if (d->stale(gen))
                co_return;
            if (!auth) {
                // A transport failure says nothing about the token: keep it, or VTube Studio would
                // prompt the user again.
                d->authFailed(gen, auth.error());
                co_return;
            }
            if (!boolMember(dataOf(auth.value()), "authenticated")) {
                d->authToken.reset();
                d->report(QStringLiteral("token"), nullptr);
                d->authFailed(gen, invalidTokenText);
                co_return;
            }
        }
        d->setStatus(SessionStatus::Connected);
        if (d->stale(gen))
            co_return;
        co_await self->loadModelData();
        if (d->stale(gen))
            co_return;
        d->startModelWatch();
    }

    static QCoro::Task<> watchTick(std::shared_ptr<VtsClient> self) {
        Private *d = self->d.get();
        if (d->destroyed || d->status != SessionStatus::Connected)
            co_return;
        const auto r = co_await self->send(QStringLiteral("CurrentModelRequest"), Json::object());
        if (!r || d->destroyed)
            co_return;
        const Json &data = dataOf(r.value());
        if (boolMember(data, "modelLoaded") && optionalString(data, "modelID") != d->modelId)
            co_await self->loadModelData();
    }

    // The reported list as VTube Studio sent it (objects only; a missing list is an empty one),
    // or none when the request failed.
    static QCoro::Task<std::optional<Json>> fetchHotkeys(std::shared_ptr<VtsClient> self) {
        const auto r = co_await self->send(QStringLiteral("HotkeysInCurrentModelRequest"),
                                           vtsrequest::hotkeysInCurrentModel(self->d->modelId));
        if (!r)
            co_return std::nullopt;
        Json list = Json::array();
        if (const Json *hk = member(dataOf(r.value()), "availableHotkeys"); hk && hk->is_array())
            for (const auto &h : *hk)
                if (h.is_object())
                    list.push_back(h);
        co_return list;
    }

    // Reads the hotkeys of the model read as `read` and reports them. A failed list is never
    // reported (it would read as a model without hotkeys); it is asked again a few times while
    // this socket and this model last.
    static QCoro::Task<> loadHotkeys(std::shared_ptr<VtsClient> self, quint64 read, quint64 gen) {
        Private *d = self->d.get();
        const std::optional<Json> hotkeys = co_await fetchHotkeys(self);
        if (d->stale(gen) || read != d->modelRead)
            co_return;
        if (hotkeys) {
            d->report(QStringLiteral("hotkeysLoaded"), *hotkeys);
            co_return;
        }
        if (d->hotkeyRetries >= hotkeyRetryLimit) {
            qCInfo(lcVts) << "port" << d->port << "hotkey list unavailable; keeping the last one";
            co_return;
        }
        ++d->hotkeyRetries;
        d->hotkeyRetryTimer.singleShot(hotkeyRetryDelayMs, [w = d->weak(), read, gen] {
            auto s = w.lock();
            if (!s || s->d->stale(gen) || read != s->d->modelRead ||
                s->d->status != SessionStatus::Connected)
                return;
            loadHotkeys(s, read, gen);
        }, Clock::Precision::Coarse); // a retry: a little later is as good
    }
};

std::shared_ptr<VtsClient> VtsClient::create(int port, std::optional<QString> authToken,
                                             Clock &clock, VtsSocketFactory factory) {
    return std::shared_ptr<VtsClient>(
        new VtsClient(port, std::move(authToken), clock, std::move(factory)));
}

VtsClient::VtsClient(int port, std::optional<QString> authToken, Clock &clock,
                     VtsSocketFactory factory)
    : d(std::make_unique<Private>(this, port, std::move(authToken), clock, std::move(factory))) {}

VtsClient::~VtsClient() = default;

void VtsClient::on(Listener listener) {
    if (listener)
        d->listeners.push_back(std::move(listener));
}

void VtsClient::connect() {
    if (d->destroyed)
        return;
    const quint64 attempt = ++d->attempt;
    d->setStatus(SessionStatus::Connecting);
    if (d->destroyed || attempt != d->attempt)
        return;
    d->retireSocket();

    std::unique_ptr<VtsSocket> socket;
    try {
        socket = d->factory ? d->factory() : nullptr;
    } catch (...) {
        socket.reset();
    }
    if (!socket) {
        d->setStatus(SessionStatus::Error);
        d->scheduleReconnect();
        return;
    }
    d->socket = std::move(socket);
    const quint64 gen = d->socketGen;
    const auto w = d->weak();
    d->socket->setHandlers({
        .onOpen =
            [w, gen] {
                if (auto self = w.lock())
                    self->d->onOpen(gen);
            },
        .onMessage =
            [w, gen](const QString &text) {
                if (auto self = w.lock())
                    self->d->onMessage(gen, text);
            },
        .onClose =
            [w, gen] {
                if (auto self = w.lock())
                    self->d->onClose(gen);
            },
        .onError =
            [w, gen](const QString &error) {
                if (auto self = w.lock())
                    self->d->onError(gen, error);
            },
    });
    d->handshakeTimer.singleShot(handshakeTimeoutMs, [w, gen] {
        if (auto self = w.lock())
            self->d->onHandshakeTimeout(gen);
    }, Clock::Precision::Coarse); // a give-up, not a step anyone sees
    d->socket->open(QUrl(QStringLiteral("ws://localhost:%1").arg(d->port)));
}

void VtsClient::disconnect() {
    d->destroyed = true;
    d->reconnectTimer.cancel();
    d->modelPollTimer.cancel();
    d->cancelReverts();
    d->retireSocket();
    d->status = SessionStatus::Disconnected;
}

void VtsClient::reconnect() {
    d->destroyed = false;
    d->reconnectTimer.cancel();
    d->retireSocket();
    connect();
}

void VtsClient::flush() {
    if (d->socket)
        d->socket->flush();
}

QCoro::Task<Result<Json>> VtsClient::send(QString messageType, Json data) {
    auto self = shared_from_this(); // the session outlives every request it waits on
    co_return (co_await CompletionAwaiter(d->issue(messageType, std::move(data), true))).result;
}

QCoro::Task<> VtsClient::loadModelData() {
    auto self = shared_from_this();
    const quint64 gen = d->socketGen;
    const auto r = co_await send(QStringLiteral("CurrentModelRequest"), Json::object());
    if (!r || d->stale(gen))
        co_return;
    const Json &data = dataOf(r.value());
    if (!boolMember(data, "modelLoaded"))
        co_return;
    d->modelId = optionalString(data, "modelID");
    d->modelName = optionalString(data, "modelName");
    d->vtsModelName = nonEmptyString(data, "vtsModelName");
    d->vtsModelIconName = nonEmptyString(data, "vtsModelIconName");
    Json model = Json::object();
    model["modelId"] = nullableString(d->modelId);
    model["modelName"] = nullableString(d->modelName);
    const quint64 read = ++d->modelRead;
    d->hotkeyRetryTimer.cancel();
    d->hotkeyRetries = 0;
    d->report(QStringLiteral("modelChanged"), model);
    if (d->stale(gen))
        co_return;
    co_await Private::loadHotkeys(self, read, gen);
}

QCoro::Task<QList<VtsHotkey>> VtsClient::getHotkeys() {
    auto self = shared_from_this();
    const std::optional<Json> list = co_await Private::fetchHotkeys(self);
    co_return list ? VtsHotkey::listFromJson(*list) : QList<VtsHotkey>{};
}

QCoro::Task<Status> VtsClient::triggerHotkey(QString hotkeyId) {
    auto self = shared_from_this();
    co_return toStatus(
        co_await send(QStringLiteral("HotkeyTriggerRequest"), vtsrequest::hotkeyTrigger(hotkeyId)));
}

QCoro::Task<Status> VtsClient::setExpressionActive(QString file, bool active, double fadeTime) {
    auto self = shared_from_this();
    co_return toStatus(co_await send(QStringLiteral("ExpressionActivationRequest"),
                                     vtsrequest::expressionActivation(file, active, fadeTime)));
}

QCoro::Task<> VtsClient::deactivateAllExpressions() {
    auto self = shared_from_this();
    const auto state =
        co_await send(QStringLiteral("ExpressionStateRequest"), vtsrequest::expressionStateAll());
    if (!state)
        co_return;
    std::vector<QCoro::Task<Result<Json>>> inFlight;
    if (const Json *list = member(dataOf(state.value()), "expressions"); list && list->is_array())
        for (const auto &e : *list)
            if (e.is_object())
                inFlight.push_back(send(QStringLiteral("ExpressionActivationRequest"),
                                        vtsrequest::expressionActivation(
                                            toQt(stringMember(e, "file").value_or("")), false, 0)));
    // All are on the wire already; now wait until every one has settled.
    for (auto &t : inFlight)
        co_await t;
}

QCoro::Task<Status> VtsClient::resetColorTint() {
    auto self = shared_from_this();
    co_return toStatus(
        co_await send(QStringLiteral("ColorTintRequest"), vtsrequest::colorTintReset()));
}

QCoro::Task<> VtsClient::resetArtMeshColors() {
    auto self = shared_from_this();
    const auto chosen = vtsrequest::colorResetHotkeys(co_await getHotkeys());
    std::vector<QCoro::Task<Status>> inFlight;
    for (const auto &h : chosen)
        inFlight.push_back(triggerHotkey(h.hotkeyID));
    for (auto &t : inFlight)
        co_await t;
}

QCoro::Task<Status> VtsClient::resetPostProcessing() {
    auto self = shared_from_this();
    co_return toStatus(co_await send(QStringLiteral("PostProcessingUpdateRequest"),
                                     vtsrequest::postProcessingReset()));
}

QCoro::Task<Status> VtsClient::unloadAllItems() {
    auto self = shared_from_this();
    co_return toStatus(
        co_await send(QStringLiteral("ItemUnloadRequest"), vtsrequest::itemUnloadAll()));
}

QCoro::Task<Status> VtsClient::injectParameterData(QList<ParameterValue> values, bool faceFound) {
    auto self = shared_from_this();
    co_return toStatus(co_await send(QStringLiteral("InjectParameterDataRequest"),
                                     vtsrequest::injectParameters(values, faceFound)));
}

std::shared_ptr<VtsTextWriter> VtsClient::frameWriter() {
    if (!d->socket)
        return nullptr;
    if (auto direct = d->socket->threadSafeWriter())
        return direct;
    auto fallback = std::make_shared<Private::OwnerThreadWriter>();
    fallback->session = weak_from_this();
    fallback->gen = d->socketGen;
    fallback->owner = QThread::currentThread();
    return fallback;
}

QString VtsClient::injectionFrame(const QList<ParameterValue> &values, bool faceFound) {
    return dumpQt(vtsrequest::envelope(makeUuid4(), QStringLiteral("InjectParameterDataRequest"),
                                       vtsrequest::injectParameters(values, faceFound)));
}

void VtsClient::startAutoRevert(const QString &hotkeyId, double seconds,
                                std::function<void()> callback) {
    if (d->destroyed || !(seconds > 0))
        return;
    if (auto it = d->revertTimers.find(hotkeyId); it != d->revertTimers.end())
        d->clock.cancel(*it);
    const qint64 ms = secondsToTimerMs(seconds);
    // The id of this very timer is only known after arming; the callback checks it so that a
    // replaced entry is never removed by its predecessor.
    auto timerId = std::make_shared<Clock::TimerId>(0);
    *timerId = d->clock.singleShot(ms, [w = d->weak(), hotkeyId, timerId, callback] {
        auto self = w.lock();
        if (!self)
            return;
        auto it = self->d->revertTimers.find(hotkeyId);
        if (it == self->d->revertTimers.end() || *it != *timerId)
            return;
        self->d->revertTimers.erase(it);
        try {
            if (callback)
                callback();
        } catch (...) {
            qCWarning(lcVts) << "auto-revert callback failed";
        }
    });
    d->revertTimers.insert(hotkeyId, *timerId);
}

int VtsClient::port() const { return d->port; }
SessionStatus VtsClient::status() const { return d->status; }
std::optional<QString> VtsClient::authToken() const { return d->authToken; }
std::optional<QString> VtsClient::modelId() const { return d->modelId; }
std::optional<QString> VtsClient::modelName() const { return d->modelName; }
std::optional<QString> VtsClient::vtsModelName() const { return d->vtsModelName; }
std::optional<QString> VtsClient::vtsModelIconName() const { return d->vtsModelIconName; }
bool VtsClient::destroyed() const { return d->destroyed; }
std::size_t VtsClient::pendingRequestCount() const { return d->pendingRequests.size(); }
std::size_t VtsClient::pendingRevertCount() const { return d->revertTimers.size(); }

} // namespace kumopad
