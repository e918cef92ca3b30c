#include "vts/vtsclient.h"

#include "base/ids.h"
#include "base/logging.h"
#include "vts/owntriggers.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>
#include <QUrl>

#include <algorithm>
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

// Hotkey types whose execution changes which expressions are active.
bool changesExpressions(const QString &action) {
    return action == QLatin1String("ToggleExpression") ||
           action == QLatin1String("RemoveAllExpressions");
}

const QString notOpenText = QStringLiteral("WebSocket not open");
const QString closedText = QStringLiteral("WebSocket closed");
const QString tokenRefusedText = QStringLiteral("VTS token request rejected or timed out");
const QString notAuthenticatedText = QStringLiteral("VTS session no longer authenticated");
const QString invalidTokenText = QStringLiteral("VTS authentication failed \u2014 invalid token");

VtsError transportError(const QString &text) { return VtsError{-1, text}; }

// Where a request's answer (or its failure) lands; the coroutine in sendMessage() waits on it.
struct Completion {
    std::optional<VtsResult<Json>> result;
    std::coroutine_handle<> waiter;
};

// Constructed, never brace-initialised: g++ 12 destroys a braced aggregate awaiter twice.
struct CompletionAwaiter {
    explicit CompletionAwaiter(std::shared_ptr<Completion> c) : completion(std::move(c)) {}
    std::shared_ptr<Completion> completion;
    bool await_ready() const noexcept { return completion->result.has_value(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { completion->waiter = h; }
    VtsResult<Json> await_resume() { return std::move(*completion->result); }
};

template <class R> VtsStatus toStatus(const VtsResult<R> &r) {
    return r ? VtsStatus::success(Unit{}) : VtsStatus::failure(r.error());
}

} // namespace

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
    // Bumped by every connect(); a receiver may call connect/reconnect/disconnect re-entrantly.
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

    // The events this connection is subscribed to; a new connection starts without any.
    QStringList subscribed;
    // Triggers this session sent whose execution event is still to be told from others'.
    OwnTriggers ownTriggers;

    SessionStatus status = SessionStatus::Disconnected;
    std::optional<QString> modelId;
    std::optional<QString> modelName;
    std::optional<QString> vtsModelName;
    std::optional<QString> vtsModelIconName;
    bool destroyed = false;

    Private(VtsClient *q, int port, std::optional<QString> token, Clock &clock, VtsSocketFactory f)
        : q(q), port(port), authToken(std::move(token)), clock(clock), factory(std::move(f)),
          reconnectTimer(&clock), modelPollTimer(&clock), handshakeTimer(&clock),
          hotkeyRetryTimer(&clock), ownTriggers(clock) {}

    ~Private() {
        for (const auto &p : std::as_const(pendingRequests))
            clock.cancel(p.timer);
        retireSocket();
    }

    std::weak_ptr<VtsClient> weak() const { return q->weak_from_this(); }

    // Emits one signal. A receiver that throws must not leave the session half way through
    // a step, so the failure ends here (receivers connected after it miss this one report).
    template <class Emit> void report(const char *what, Emit emitSignal) {
        if (destroyed)
            return;
        try {
            emitSignal();
        } catch (const std::exception &e) {
            qCWarning(lcVts) << "receiver failed on" << what << ":" << e.what();
        } catch (...) {
            qCWarning(lcVts) << "receiver failed on" << what;
        }
    }

    void setStatus(SessionStatus s) {
        status = s;
        report("statusChanged", [&] { Q_EMIT q->statusChanged(s); });
    }

    // Handlers go stale at once (generation); the object itself is closed now and deleted on a
    // later turn, because this may run inside one of the socket's own callbacks.
    void retireSocket() {
        ++socketGen;
        handshakeTimer.cancel();
        hotkeyRetryTimer.cancel();
        connectionGone();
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
            complete(id, VtsResult<Json>::failure(transportError(closedText)));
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

    // What belongs to the connection that just went: VTube Studio drops its subscriptions.
    void connectionGone() {
        subscribed.clear();
        ownTriggers.clear();
    }

    void onClose(quint64 gen) {
        if (stale(gen))
            return;
        handshakeTimer.cancel();
        connectionGone();
        setStatus(SessionStatus::Disconnected);
        scheduleReconnect();
        if (!stale(gen))
            failUntimedRequests();
    }

    void onError(quint64 gen, const QString &error) {
        if (stale(gen))
            return;
        handshakeTimer.cancel();
        connectionGone();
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
        // Events carry the requestID of their subscription, long answered: they are told by
        // their type.
        if (const auto type = stringMember(*message, "messageType");
            type && isEventName(toQt(*type))) {
            onEvent(gen, toQt(*type), vtsapi::dataOf(*message));
            return;
        }
        const auto requestId = stringMember(*message, "requestID");
        if (!requestId)
            return;
        const QString id = toQt(*requestId);
        auto it = pendingRequests.constFind(id);
        if (it == pendingRequests.constEnd())
            return; // a late answer or an event
        if (stringMember(*message, "messageType").value_or("") == "APIError") {
            const Json &data = vtsapi::dataOf(*message);
            const auto text = stringMember(data, "message");
            const QString why = text && !text->empty() ? toQt(*text) : it->messageType;
            const Json *errorId = member(data, "errorID");
            // An APIError without a usable errorID still is an answer, not a transport failure.
            const int code = errorId && errorId->is_number_integer() ? errorId->get<int>() : 0;
            complete(id, VtsResult<Json>::failure(
                             VtsError{code, QStringLiteral("VTS API error: ") + why}));
            if (code == vtsapi::errorRequiresAuthentication)
                onAuthenticationLost(gen);
        } else {
            complete(id, VtsResult<Json>::success(*message));
        }
    }

    template <class... E> static bool isEventNameOf(const QString &type, vtsapi::EventList<E...>) {
        return ((type == QLatin1String(E::name)) || ...);
    }
    static bool isEventName(const QString &type) { return isEventNameOf(type, vtsapi::Events{}); }

    void onEvent(quint64 gen, const QString &type, const Json &data) {
        if (stale(gen) || status != SessionStatus::Connected)
            return;
        auto self = q->shared_from_this();
        if (type == QLatin1String(vtsapi::ModelLoadedEvent::name)) {
            const auto event = vtsapi::ModelLoadedEvent::Data::parse(data);
            qCDebug(lcVts) << "port" << port << "model"
                           << (event.modelLoaded ? "loaded" : "unloaded") << event.modelId;
            report("modelLoadedEvent", [&] { Q_EMIT q->modelLoadedEvent(event); });
            if (event.modelLoaded && !stale(gen))
                q->loadModelData();
        } else if (type == QLatin1String(vtsapi::HotkeyTriggeredEvent::name)) {
            const auto event = vtsapi::HotkeyTriggeredEvent::Data::parse(data);
            const bool own = event.triggeredByApi && ownTriggers.claim(event.hotkeyId);
            report("hotkeyTriggered", [&] { Q_EMIT q->hotkeyTriggered(event, own); });
            if (!stale(gen) && !event.isLive2DItem && changesExpressions(event.hotkeyAction))
                readExpressions(self, gen);
        } else if (type == QLatin1String(vtsapi::ModelConfigChangedEvent::name)) {
            const auto event = vtsapi::ModelConfigChangedEvent::Data::parse(data);
            report("modelConfigChanged", [&] { Q_EMIT q->modelConfigChanged(event); });
            if (stale(gen) || !event.hotkeyConfigChanged || !modelId || event.modelId != *modelId)
                return;
            // The list of the same model, read again: a list still on its way is dropped.
            const quint64 read = ++modelRead;
            hotkeyRetryTimer.cancel();
            hotkeyRetries = 0;
            loadHotkeys(self, read, gen);
        }
    }

    // Own triggers are noted only while their execution events come.
    std::optional<quint64> noteOwnTrigger(const QString &hotkeyId) {
        if (!subscribed.contains(QLatin1String(vtsapi::HotkeyTriggeredEvent::name)))
            return std::nullopt;
        return ownTriggers.note(hotkeyId);
    }

    // Subscribes this connection to every event of the table, all at once. A refusal (a
    // VTube Studio without the Event API, or without one of these events) leaves that event
    // out: the model watch goes on noticing model changes.
    static QCoro::Task<> subscribeEvents(std::shared_ptr<VtsClient> self, quint64 gen) {
        co_await subscribeEach(self, gen, vtsapi::Events{});
    }
    template <class... E>
    static QCoro::Task<> subscribeEach(std::shared_ptr<VtsClient> self, quint64 gen,
                                       vtsapi::EventList<E...>) {
        const QStringList names = {QString::fromLatin1(E::name)...};
        std::vector<QCoro::Task<VtsResult<vtsapi::EventSubscription::Response>>> inFlight;
        for (const auto &name : names) {
            vtsapi::EventSubscription::Request r;
            r.eventName = name;
            inFlight.push_back(self->request<vtsapi::EventSubscription>(r));
        }
        Private *d = self->d.get();
        for (std::size_t i = 0; i < inFlight.size(); ++i) {
            const auto answer = co_await inFlight[i];
            if (d->stale(gen))
                co_return;
            if (answer) {
                if (!d->subscribed.contains(names[int(i)]))
                    d->subscribed << names[int(i)];
            } else {
                qCDebug(lcVts) << "port" << d->port << "no" << names[int(i)] << "-"
                               << answer.error().message;
            }
        }
    }

    // Reads which expressions are active and reports them.
    static QCoro::Task<> readExpressions(std::shared_ptr<VtsClient> self, quint64 gen) {
        const auto state =
            co_await self->request<vtsapi::ExpressionState>(vtsapi::ExpressionState::Request());
        Private *d = self->d.get();
        if (!state || d->stale(gen))
            co_return;
        d->report("expressionsRead", [&] { Q_EMIT self->expressionsRead(state->expressions); });
    }

    void complete(const QString &requestId, VtsResult<Json> result) {
        auto it = pendingRequests.find(requestId);
        if (it == pendingRequests.end())
            return;
        Pending p = std::move(*it);
        pendingRequests.erase(it);
        if (p.timer)
            clock.cancel(p.timer);
        p.completion->result.emplace(std::move(result));
        if (auto h = std::exchange(p.completion->waiter, {}))
            h.resume();
    }

    // Puts one request on the wire; its completion is already settled when the socket is not
    // open. Without `timed` it waits until it is answered or the socket goes.
    std::shared_ptr<Completion> issue(const QString &messageType, Json data, bool timed) {
        auto completion = std::make_shared<Completion>();
        if (!socket || !socket->isOpen()) {
            completion->result.emplace(VtsResult<Json>::failure(transportError(notOpenText)));
            return completion;
        }
        const QString requestId = makeUuid4();
        Pending pending;
        pending.messageType = messageType;
        pending.completion = completion;
        if (timed)
            pending.timer = clock.singleShot(
                requestTimeoutMs,
                [w = weak(), requestId, messageType] {
                    if (auto s = w.lock())
                        s->d->complete(requestId,
                                       VtsResult<Json>::failure(transportError(
                                           QStringLiteral("VTS request timeout: ") + messageType)));
                },
                Clock::Precision::Coarse); // a give-up after 12 s, not a step anyone sees
        pendingRequests.insert(requestId, std::move(pending));
        socket->sendText(dumpQt(vtsapi::envelope(requestId, messageType, std::move(data))));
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
        const auto state = co_await self->request<vtsapi::APIState>(vtsapi::APIState::Request());
        if (d->stale(gen))
            co_return;
        if (!state) {
            d->authFailed(gen, state.error().message);
            co_return;
        }
        if (!state->currentSessionAuthenticated) {
            if (!d->authToken) {
                d->setStatus(SessionStatus::AwaitingAuth);
                if (d->stale(gen))
                    co_return;
                // Shows VTube Studio's prompt; the answer comes when the user decides, however
                // long that takes, so the wait has no time-out: it ends with the socket.
                using Token = vtsapi::AuthenticationToken;
                const VtsResult<Json> granted = co_await CompletionAwaiter(
                    d->issue(QString::fromLatin1(Token::name), Token::Request{}.toJson(), false));
                if (d->stale(gen))
                    co_return;
                if (!granted && granted.error() == transportError(closedText))
                    co_return; // the close or error of the socket has been reported
                if (!granted && granted.error().errorId == vtsapi::errorTokenRequestDenied) {
                    d->denied(gen);
                    co_return;
                }
                const auto token = granted ? Token::Response::parse(vtsapi::dataOf(granted.value()))
                                                 ->authenticationToken
                                           : std::nullopt;
                if (!token) {
                    d->authFailed(gen, tokenRefusedText);
                    co_return;
                }
                d->authToken = token;
                d->report("tokenChanged", [&] { Q_EMIT self->tokenChanged(token); });
                if (d->stale(gen))
                    co_return;
            }
            vtsapi::Authentication::Request authRequest;
            authRequest.authenticationToken = *d->authToken;
            const auto auth = co_await self->request<vtsapi::Authentication>(authRequest);
            if (d->stale(gen))
                co_return;
            if (!auth) {
                // A transport failure says nothing about the token: keep it, or VTube Studio would
                // prompt the user again.
                d->authFailed(gen, auth.error().message);
                co_return;
            }
            if (!auth->authenticated) {
                d->authToken.reset();
                d->report("tokenChanged", [&] { Q_EMIT self->tokenChanged(std::nullopt); });
                d->authFailed(gen, invalidTokenText);
                co_return;
            }
        }
        d->setStatus(SessionStatus::Connected);
        if (d->stale(gen))
            co_return;
        // Subscribed before the model is read, so no change between the two goes unnoticed.
        co_await subscribeEvents(self, gen);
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
        const auto r =
            co_await self->request<vtsapi::CurrentModel>(vtsapi::CurrentModel::Request());
        if (!r || d->destroyed)
            co_return;
        if (r->modelLoaded && r->modelId != d->modelId)
            co_await self->loadModelData();
    }

    // The list as VTube Studio reported it, or none when the request failed.
    static QCoro::Task<std::optional<QList<VtsHotkey>>>
    fetchHotkeys(std::shared_ptr<VtsClient> self) {
        vtsapi::HotkeysInCurrentModel::Request listRequest;
        listRequest.modelId = self->d->modelId;
        const auto r = co_await self->request<vtsapi::HotkeysInCurrentModel>(listRequest);
        if (!r)
            co_return std::nullopt;
        co_return r->availableHotkeys;
    }

    // Reads the hotkeys of the model read as `read` and reports them. A failed list is never
    // reported (it would read as a model without hotkeys); it is asked again a few times while
    // this socket and this model last.
    static QCoro::Task<> loadHotkeys(std::shared_ptr<VtsClient> self, quint64 read, quint64 gen) {
        Private *d = self->d.get();
        const std::optional<QList<VtsHotkey>> hotkeys = co_await fetchHotkeys(self);
        if (d->stale(gen) || read != d->modelRead)
            co_return;
        if (hotkeys) {
            d->report("hotkeysLoaded", [&] { Q_EMIT self->hotkeysLoaded(*hotkeys); });
            if (!d->stale(gen) && read == d->modelRead)
                co_await readExpressions(self, gen);
            co_return;
        }
        if (d->hotkeyRetries >= hotkeyRetryLimit) {
            qCInfo(lcVts) << "port" << d->port << "hotkey list unavailable; keeping the last one";
            co_return;
        }
        ++d->hotkeyRetries;
        d->hotkeyRetryTimer.singleShot(
            hotkeyRetryDelayMs,
            [w = d->weak(), read, gen] {
                auto s = w.lock();
                if (!s || s->d->stale(gen) || read != s->d->modelRead ||
                    s->d->status != SessionStatus::Connected)
                    return;
                loadHotkeys(s, read, gen);
            },
            Clock::Precision::Coarse); // a retry: a little later is as good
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
    d->handshakeTimer.singleShot(
        handshakeTimeoutMs,
        [w, gen] {
            if (auto self = w.lock())
                self->d->onHandshakeTimeout(gen);
        },
        Clock::Precision::Coarse); // a give-up, not a step anyone sees
    d->socket->open(QUrl(QStringLiteral("ws://localhost:%1").arg(d->port)));
}

void VtsClient::disconnect() {
    // Said first (once), so that what others keep for this session ends with it.
    d->report("ended", [&] { Q_EMIT ended(); });
    d->destroyed = true;
    d->reconnectTimer.cancel();
    d->modelPollTimer.cancel();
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

QCoro::Task<VtsResult<Json>> VtsClient::sendMessage(QString messageType, Json data) {
    auto self = shared_from_this(); // the session outlives every request it waits on
    co_return co_await CompletionAwaiter(d->issue(messageType, std::move(data), true));
}

QCoro::Task<> VtsClient::loadModelData() {
    auto self = shared_from_this();
    const quint64 gen = d->socketGen;
    const auto r = co_await request<vtsapi::CurrentModel>(vtsapi::CurrentModel::Request());
    if (!r || d->stale(gen))
        co_return;
    if (!r->modelLoaded)
        co_return;
    d->modelId = r->modelId;
    d->modelName = r->modelName;
    d->vtsModelName = r->vtsModelName;
    d->vtsModelIconName = r->vtsModelIconName;
    const quint64 read = ++d->modelRead;
    d->hotkeyRetryTimer.cancel();
    d->hotkeyRetries = 0;
    d->report("modelChanged", [&] { Q_EMIT modelChanged(d->modelId, d->modelName); });
    if (d->stale(gen))
        co_return;
    co_await Private::loadHotkeys(self, read, gen);
}

QCoro::Task<QList<VtsHotkey>> VtsClient::getHotkeys() {
    auto self = shared_from_this();
    co_return (co_await Private::fetchHotkeys(self)).value_or(QList<VtsHotkey>{});
}

QCoro::Task<VtsStatus> VtsClient::triggerHotkey(QString hotkeyId) {
    auto self = shared_from_this();
    const quint64 gen = d->socketGen;
    vtsapi::HotkeyTrigger::Request r;
    r.hotkeyId = hotkeyId;
    const std::optional<quint64> own = d->noteOwnTrigger(hotkeyId);
    const auto answer = co_await request<vtsapi::HotkeyTrigger>(r);
    if (own && !d->stale(gen))
        d->ownTriggers.answered(*own, answer.ok());
    co_return toStatus(answer);
}

QCoro::Task<VtsStatus> VtsClient::setExpressionActive(QString file, bool active, double fadeTime) {
    vtsapi::ExpressionActivation::Request r;
    r.expressionFile = file;
    r.active = active;
    r.fadeTime = fadeTime;
    const auto answer = co_await request<vtsapi::ExpressionActivation>(r);
    co_return toStatus(answer);
}

QCoro::Task<> VtsClient::deactivateAllExpressions() {
    auto self = shared_from_this();
    const auto state =
        co_await request<vtsapi::ExpressionState>(vtsapi::ExpressionState::Request());
    if (!state)
        co_return;
    std::vector<QCoro::Task<VtsResult<vtsapi::NoContent>>> inFlight;
    for (const auto &e : state->expressions) {
        vtsapi::ExpressionActivation::Request off;
        off.expressionFile = e.file;
        inFlight.push_back(request<vtsapi::ExpressionActivation>(off));
    }
    // All are on the wire already; now wait until every one has settled.
    for (auto &t : inFlight)
        co_await t;
}

QCoro::Task<VtsStatus> VtsClient::resetColorTint() {
    const auto answer = co_await request<vtsapi::ColorTintReset>(vtsapi::ColorTintReset::Request());
    co_return toStatus(answer);
}

QCoro::Task<VtsStatus> VtsClient::resetPostProcessing() {
    const auto answer =
        co_await request<vtsapi::PostProcessingReset>(vtsapi::PostProcessingReset::Request());
    co_return toStatus(answer);
}

QCoro::Task<VtsStatus> VtsClient::unloadAllItems() {
    const auto answer = co_await request<vtsapi::ItemUnloadAll>(vtsapi::ItemUnloadAll::Request());
    co_return toStatus(answer);
}

QCoro::Task<VtsStatus> VtsClient::injectParameterData(QList<ParameterValue> values,
                                                      bool faceFound) {
    vtsapi::InjectParameterData::Request r;
    r.values = std::move(values);
    r.faceFound = faceFound;
    const auto answer = co_await request<vtsapi::InjectParameterData>(r);
    co_return toStatus(answer);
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
    using Inject = vtsapi::InjectParameterData;
    return dumpQt(vtsapi::envelope(makeUuid4(), QString::fromLatin1(Inject::name),
                                   Inject::Request{values, faceFound}.toJson()));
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
QStringList VtsClient::subscribedEvents() const { return d->subscribed; }
std::size_t VtsClient::ownTriggersAwaitingEvent() const { return d->ownTriggers.size(); }

} // namespace kumopad
