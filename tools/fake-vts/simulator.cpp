/*
 * Accepts WebSocket clients as a simulated VTube Studio, checks their messages, calls the handler
 * for the request type and sends the answer back. A frame goes through onMessage to a handler,
 * whose Outcome is wrapped by respond and sent by deliver, at once or after the set delay. A
 * Deferred outcome sends nothing yet: the token popup uses it, and resolvePrompt answers later.
 * Work that may run late holds a session number and looks the session up again, since the client
 * can be gone by then. The loaded model, the tokens and the one pending popup are shared between
 * sessions.
 */
#include "simulator.h"

#include "base/ids.h"
#include "messagelog.h"
#include "simulatorshared.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

using kumopad::Json;
using kumopad::toQt;
using kumopad::toStd;

namespace fakevts {

namespace {

// Counts UTF-16 units, so 64 ASCII characters pass and 65 fail. The emptiness test is needed
// because all_of is true for an empty string. Spaces and control characters count as ASCII here.
bool isAsciiId(const QString &s) {
    return !s.isEmpty() && s.size() <= 64 &&
           std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 128; });
}

} // namespace

// The match is exact and case-sensitive: "deny" gives Deny, while "Deny" gives nullopt, which
// leaves the caller to report the bad name.
std::optional<TokenPolicy> tokenPolicyFromName(const QString &name) {
    if (name == QLatin1String("allow"))
        return TokenPolicy::Allow;
    if (name == QLatin1String("deny"))
        return TokenPolicy::Deny;
    if (name == QLatin1String("never"))
        return TokenPolicy::Never;
    return std::nullopt;
}

// Kind keeps its default, Reply, so only the data has to be set.
Simulator::Outcome Simulator::Outcome::reply(Json data) {
    Outcome o;
    o.data = std::move(data);
    return o;
}

Simulator::Outcome Simulator::Outcome::error(int errorID, QString message) {
    Outcome o;
    o.kind = Kind::Error;
    o.errorID = errorID;
    o.message = std::move(message);
    return o;
}

// Tells onMessage to send nothing. Whoever returns this must keep a copy of the request and call
// respond with it later, as PendingPrompt does, or the client gets no answer.
Simulator::Outcome Simulator::Outcome::deferred() {
    Outcome o;
    o.kind = Kind::Deferred;
    return o;
}

// onMessage searches this table by exact name. The flag says whether the session must be
// authenticated first; the token and authentication requests have it off because a client needs
// them to get that far.
const Simulator::RequestType Simulator::kRequestTypes[] = {
    {"APIStateRequest", false, &Simulator::apiState},
    {"AuthenticationTokenRequest", false, &Simulator::authenticationToken},
    {"AuthenticationRequest", false, &Simulator::authentication},
    {"CurrentModelRequest", true, &Simulator::currentModel},
    {"HotkeysInCurrentModelRequest", true, &Simulator::hotkeysInCurrentModel},
    {"HotkeyTriggerRequest", true, &Simulator::hotkeyTrigger},
    {"ExpressionStateRequest", true, &Simulator::expressionState},
    {"ExpressionActivationRequest", true, &Simulator::expressionActivation},
    {"ColorTintRequest", true, &Simulator::colorTint},
    {"PostProcessingUpdateRequest", true, &Simulator::postProcessingUpdate},
    {"ItemUnloadRequest", true, &Simulator::itemUnload},
    {"InjectParameterDataRequest", true, &Simulator::injectParameterData},
    {"EventSubscriptionRequest", true, &Simulator::eventSubscription},
};

Simulator::Simulator(Catalog catalog, MessageLog &log, QObject *parent)
    : QObject(parent), m_catalog(std::move(catalog)), m_log(log),
      m_server(new QWebSocketServer(QStringLiteral("VTube Studio"), QWebSocketServer::NonSecureMode,
                                    this)) {
    // The clock must run before loadModel below, which reads it to stamp the load time.
    m_clock.start();
    m_hotkeyTimer.setSingleShot(true);
    connect(&m_hotkeyTimer, &QTimer::timeout, this, &Simulator::pumpHotkeys);
    connect(m_server, &QWebSocketServer::newConnection, this, &Simulator::onNewConnection);
    // Each item gets its own instance ID, a UUID without dashes (36 characters become 32), so two
    // items with the same file name can still be told apart.
    for (const auto &file : std::as_const(m_catalog.sceneItems))
        m_items << SceneItem{kumopad::makeUuid4().remove(QLatin1Char('-')), file};
    if (!m_catalog.loadedAtStart.isEmpty())
        loadModel(m_catalog.loadedAtStart);
}

// Closes while the members still exist, because a closing socket can call onDisconnected, which
// uses m_sessions and m_log. The log is held by reference and so must outlive the simulator.
Simulator::~Simulator() { close(); }

bool Simulator::listen(quint16 port, QString *error) {
    // IPv4 loopback only: clients that resolve localhost to ::1 first must still get here.
    if (!m_server->listen(QHostAddress(QHostAddress::LocalHost), port)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    // Read back from the server rather than copied from the argument: with port 0 the system picks
    // a free port, and this is the number it picked.
    m_port = m_server->serverPort();
    return true;
}

quint16 Simulator::port() const { return m_server->serverPort(); }

// Remembers the path before looking at the file, so a missing file counts as success and the next
// saveTokens creates it. A file that can't be opened or isn't a JSON array gives a failed status.
kumopad::Status Simulator::setTokenStore(const QString &path) {
    m_tokenStore = path;
    QFile file(path);
    if (!file.exists())
        return kumopad::succeeded();
    if (!file.open(QIODevice::ReadOnly))
        return kumopad::failed(file.errorString());
    auto json = kumopad::parseJson(file.readAll());
    if (!json || !json->is_array())
        return kumopad::failed(QStringLiteral("%1 is not a token list").arg(path));
    // Adds to the tokens already in memory; an entry with the same token replaces the old one.
    for (const auto &t : *json)
        m_tokens.insert(str(t, "token"), {str(t, "pluginName"), str(t, "pluginDeveloper")});
    return kumopad::succeeded();
}

// Rewrites the whole list after a change, in the form setTokenStore reads: an array of objects
// with token, pluginName and pluginDeveloper. Both methods must agree on these member names.
void Simulator::saveTokens() const {
    if (m_tokenStore.isEmpty())
        return;
    Json list = Json::array();
    for (auto it = m_tokens.begin(); it != m_tokens.end(); ++it)
        list.push_back({{"token", toStd(it.key())},
                        {"pluginName", toStd(it.value().first)},
                        {"pluginDeveloper", toStd(it.value().second)}});
    // QSaveFile writes to a temporary file and replaces the real one at commit(), so an
    // interrupted write leaves the previous list in place.
    QSaveFile file(m_tokenStore);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // Set before any token is written, so the contents are readable by the owner alone from the
    // start.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QByteArray::fromStdString(list.dump(2)));
    file.commit();
}

// An unknown ID returns before anything changes, so the current model stays loaded. Loading over
// another model replaces it directly, with no unload event in between.
kumopad::Status Simulator::loadModel(const QString &modelID) {
    const SimModel *model = m_catalog.model(modelID);
    if (!model)
        return kumopad::failed(QStringLiteral("unknown model %1").arg(modelID));
    // m_model is a copy, so changes made while the model is loaded, such as a renamed hotkey,
    // don't reach the catalogue and are gone after the next load.
    m_model = *model; // expressions start from the states the description gives
    m_modelLoadedAtMs = m_clock.elapsed();
    m_tintedBy.reset();
    m_log.event(0, QStringLiteral("modelLoaded"), {{"modelID", toStd(modelID)}});
    emitEvent(QStringLiteral("ModelLoadedEvent"), {{"modelLoaded", true},
                                                   {"modelName", toStd(m_model->modelName)},
                                                   {"modelID", toStd(m_model->modelID)}});
    return kumopad::succeeded();
}

void Simulator::unloadModel() {
    const std::optional<SimModel> was = std::move(m_model);
    // Moving out of an optional leaves it engaged, with a moved-from model inside. Only reset()
    // makes m_model test as "no model", and it has to happen before the event goes out.
    m_model.reset();
    // With no model loaded there is nothing to announce, so clients get no event, but the log
    // entry below is still written.
    if (was)
        emitEvent(QStringLiteral("ModelLoadedEvent"), {{"modelLoaded", false},
                                                       {"modelName", toStd(was->modelName)},
                                                       {"modelID", toStd(was->modelID)}});
    m_tintedBy.reset();
    m_log.event(0, QStringLiteral("modelUnloaded"));
}

void Simulator::dropClients() {
    // The sockets are collected first because closing one can lead to onDisconnected, which erases
    // from m_sessions and would invalidate an iterator over it.
    QList<QWebSocket *> sockets;
    for (const auto &[id, s] : m_sessions)
        sockets << s.socket;
    for (QWebSocket *s : sockets)
        s->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("dropped"));
}

void Simulator::setTokenPolicy(TokenPolicy policy) {
    m_policy = policy;
    resolvePrompt(); // the user now clicks the popup that was waiting
}

// Saves the emptied list too, so a restart doesn't bring the tokens back. Sessions stay connected
// and keep their subscriptions; emitEvent passes them over until they authenticate again, and then
// their events resume.
void Simulator::revokeTokens() {
    m_tokens.clear();
    saveTokens();
    for (auto &[id, session] : m_sessions)
        session.authenticated = false;
    m_log.event(0, QStringLiteral("tokensRevoked"));
}

// Negative values become 0, which makes deliver send directly. Messages already waiting on a timer
// keep the delay they started with.
void Simulator::setReplyDelay(int ms) { m_delayMs = std::max(0, ms); }

void Simulator::setEffectsWindowOpen(bool open) { m_effectsWindowOpen = open; }

void Simulator::close() {
    dropClients();
    m_server->close();
}

void Simulator::onNewConnection() {
    // Takes connections until the server returns null, so several that arrived together are
    // handled in one call.
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        // Numbers start at 1 and count up. 0 is left for log entries and key presses that belong
        // to no client, and a late callback can't hit a newer session that took over an old
        // number.
        const int id = m_nextSession++;
        m_sessions[id] = Session{id, socket, false};
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, id](const QString &text) { onMessage(id, text); });
        // VTube Studio accepts binary frames as UTF-8 text.
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, id](const QByteArray &bytes) { onMessage(id, QString::fromUtf8(bytes)); });
        connect(socket, &QWebSocket::disconnected, this, [this, id] { onDisconnected(id); });
        m_log.event(id, QStringLiteral("connected"),
                    {{"peer", toStd(QStringLiteral("%1:%2")
                                        .arg(socket->peerAddress().toString())
                                        .arg(socket->peerPort()))}});
    }
}

// Removes what the session leaves behind: its map entry, its waiting popup, its parameter
// ownership and its tint. A second call for the same number finds no session and does nothing.
void Simulator::onDisconnected(int sessionId) {
    auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end())
        return;
    // This runs inside a signal of the socket, so deleting it directly would destroy the sender
    // while it is still emitting. deleteLater waits for the event loop.
    it->second.socket->deleteLater();
    m_sessions.erase(it);
    if (m_prompt && m_prompt->session == sessionId)
        m_prompt.reset(); // the popup closes with its plugin
    // erase returns the next entry, so the loop header must not advance as well.
    for (auto p = m_parameterOwners.begin(); p != m_parameterOwners.end();)
        p = p->session == sessionId ? m_parameterOwners.erase(p) : std::next(p);
    // An empty optional never equals an int, so nothing is reset when no tint is set.
    if (m_tintedBy == sessionId) {
        m_tintedBy.reset(); // VTube Studio resets the tints a plugin set when it leaves
        m_log.event(sessionId, QStringLiteral("tintReset"));
    }
    m_log.event(sessionId, QStringLiteral("disconnected"));
}

// Builds the outer object shared by answers, errors and events. Data that isn't an object is sent
// as {}, so "data" is present and an object in each message.
Json Simulator::envelope(const QString &requestID, const QString &messageType, Json data) const {
    return {{"apiName", kApiName},
            {"apiVersion", kApiVersion},
            {"timestamp", QDateTime::currentMSecsSinceEpoch()},
            {"requestID", toStd(requestID)},
            {"messageType", toStd(messageType)},
            {"data", data.is_object() ? std::move(data) : Json::object()}};
}

// The checks run in a fixed order and the first failure is the one answered, so a message with
// several mistakes reports one error. Text that isn't JSON gets an answer too.
void Simulator::onMessage(int sessionId, const QString &text) {
    auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end())
        return;
    Session &session = it->second;
    m_log.received(sessionId, text);

    Request request;
    request.requestID = kumopad::makeUuid4(); // VTube Studio makes one up when none is given
    // Captures the request by reference, so an error carries the generated ID until the client's
    // own has been accepted, and the client's ID after that.
    const auto fail = [&](int errorID, const QString &message) {
        respond(sessionId, request, Outcome::error(errorID, message));
    };

    const auto parsed = kumopad::parseJson(text);
    if (!parsed || !parsed->is_object())
        return fail(ErrorID::JSONInvalid, QStringLiteral("The JSON payload is invalid."));
    const Json &msg = *parsed;
    if (const Json *id = kumopad::member(msg, "requestID")) {
        // A requestID that isn't a string, such as 5, becomes an empty string here and is refused
        // by the length check.
        const QString value = id->is_string() ? toQt(id->get<std::string>()) : QString();
        if (!isAsciiId(value))
            return fail(ErrorID::RequestIDInvalid,
                        QStringLiteral("requestID must be 1 to 64 ASCII characters."));
        request.requestID = value;
    }
    if (str(msg, "apiName") != QLatin1String(kApiName))
        return fail(ErrorID::APINameInvalid,
                    QStringLiteral("apiName must be VTubeStudioPublicAPI."));
    if (str(msg, "apiVersion") != QLatin1String(kApiVersion))
        return fail(ErrorID::APIVersionInvalid, QStringLiteral("apiVersion must be 1.0."));
    request.messageType = str(msg, "messageType");
    if (request.messageType.isEmpty())
        return fail(ErrorID::RequestTypeMissingOrEmpty,
                    QStringLiteral("messageType is missing or empty."));

    const auto type =
        std::find_if(std::begin(kRequestTypes), std::end(kRequestTypes), [&](const RequestType &t) {
            return request.messageType == QLatin1String(t.name);
        });
    if (type == std::end(kRequestTypes))
        return fail(ErrorID::RequestTypeUnknown,
                    QStringLiteral("Unknown request type %1.").arg(request.messageType));
    // Comes after the lookup, so an unknown type is reported as unknown even to a client that
    // hasn't authenticated.
    if (type->needsAuth && !session.authenticated)
        return fail(ErrorID::RequestRequiresAuthentication,
                    QStringLiteral("This request requires authentication."));

    const Json *data = kumopad::member(msg, "data");
    // Missing or non-object data becomes {}, so handlers can look up members without checking the
    // type first.
    request.data = data && data->is_object() ? *data : Json::object();
    const Outcome outcome = (this->*(type->handler))(session, request);
    if (outcome.kind != Outcome::Kind::Deferred)
        respond(sessionId, request, outcome);
}

// For example, "HotkeyTriggerRequest" loses its last 7 characters and is answered as
// "HotkeyTriggerResponse". Errors don't use the type, so this also works when messageType is empty
// or unknown.
void Simulator::respond(int sessionId, const Request &request, const Outcome &outcome) {
    // Every known request type ends in "Request"; its answer ends in "Response".
    const Json message =
        outcome.kind == Outcome::Kind::Error
            ? envelope(request.requestID, QStringLiteral("APIError"),
                       {{"errorID", outcome.errorID}, {"message", toStd(outcome.message)}})
            : envelope(request.requestID,
                       request.messageType.chopped(7) + QStringLiteral("Response"), outcome.data);
    // In fault mode, a true result means the message has been dealt with and must not be sent
    // again here.
    if (m_faults && deliverWithFault(sessionId, request, message))
        return;
    deliver(sessionId, message);
}

void Simulator::deliver(int sessionId, const Json &message) {
    // Holds its own copy of the message and the session number instead of a reference, because
    // with a delay it runs after the caller has returned.
    auto send = [this, sessionId, message] {
        auto it = m_sessions.find(sessionId);
        if (it == m_sessions.end())
            return; // the plugin left before its answer was ready
        it->second.socket->sendTextMessage(toQt(kumopad::dumpCompact(message)));
        m_log.sent(sessionId, message);
    };
    if (m_delayMs > 0)
        QTimer::singleShot(m_delayMs, this, send);
    else
        send();
}

// --- session and tokens ----------------------------------------------------------------------

Simulator::Outcome Simulator::apiState(Session &session, const Request &) {
    return Outcome::reply({{"active", true},
                           {"vTubeStudioVersion", toStd(m_catalog.vtsVersion)},
                           {"currentSessionAuthenticated", session.authenticated},
                           // not documented for this answer; clients must skip members they
                           // do not know
                           {"sessionNumber", session.id}});
}

// Ends in a popup rather than an answer. The lengths include both ends: 3 and 32 pass, 2 and 33
// fail.
Simulator::Outcome Simulator::authenticationToken(Session &session, const Request &request) {
    const QString name = str(request.data, "pluginName");
    const QString developer = str(request.data, "pluginDeveloper");
    if (name.size() < 3 || name.size() > 32)
        return Outcome::error(ErrorID::TokenRequestPluginNameInvalid,
                              QStringLiteral("pluginName must be 3 to 32 characters long."));
    if (developer.size() < 3 || developer.size() > 32)
        return Outcome::error(ErrorID::TokenRequestDeveloperNameInvalid,
                              QStringLiteral("pluginDeveloper must be 3 to 32 characters long."));
    // The icon may be absent or null. A value that isn't a string, or bytes that don't decode,
    // give a null image of size 0x0, which fails the same size check as a wrongly sized picture.
    if (const Json *icon = kumopad::member(request.data, "pluginIcon"); icon && !icon->is_null()) {
        const QImage image = icon->is_string()
                                 ? QImage::fromData(QByteArray::fromBase64(
                                       QByteArray::fromStdString(icon->get<std::string>())))
                                 : QImage();
        if (image.size() != QSize(128, 128))
            return Outcome::error(ErrorID::TokenRequestPluginIconInvalid,
                                  QStringLiteral("pluginIcon must be a 128x128 PNG or JPG."));
    }
    // Counts over all sessions: while one plugin's popup waits, a token request from another is
    // refused too.
    if (m_prompt)
        return Outcome::error(ErrorID::TokenRequestCurrentlyOngoing,
                              QStringLiteral("A token request is already waiting for the user."));
    m_prompt = PendingPrompt{session.id, request, name, developer};
    m_log.event(session.id, QStringLiteral("tokenPopup"),
                {{"pluginName", toStd(name)}, {"pluginDeveloper", toStd(developer)}});
    // The mark must be set before resolvePrompt runs. An ignored popup then stays pending even if
    // the policy changes, and goes away when its session disconnects.
    if (m_faults && m_faults->leavePromptUnanswered()) {
        m_prompt->ignored = true;
        m_log.event(session.id, QStringLiteral("fault"), {{"kind", "promptIgnored"}});
    }
    // With Allow or Deny the answer goes out inside this call. Returning Deferred afterwards keeps
    // onMessage from sending a second one.
    resolvePrompt();
    return Outcome::deferred();
}

// Called when a popup opens and when the policy changes. Under Never the popup stays, and a later
// switch to Allow or Deny answers it with the request saved at the time.
void Simulator::resolvePrompt() {
    if (!m_prompt || m_policy == TokenPolicy::Never || m_prompt->ignored)
        return;
    // Copied and cleared before answering, so the popup is answered once and the next token
    // request isn't refused as ongoing.
    const PendingPrompt prompt = *m_prompt;
    m_prompt.reset();
    if (m_policy == TokenPolicy::Deny) {
        respond(prompt.session, prompt.request,
                Outcome::error(ErrorID::TokenRequestDenied,
                               QStringLiteral("User has denied API access for your plugin.")));
        return;
    }
    const QString token = issueToken(prompt.pluginName, prompt.pluginDeveloper);
    respond(prompt.session, prompt.request,
            Outcome::reply({{"authenticationToken", toStd(token)}}));
}

QString Simulator::issueToken(const QString &pluginName, const QString &pluginDeveloper) {
    // Two UUIDs are 72 characters; removing 8 dashes leaves 64. Earlier tokens of the same plugin
    // stay valid, as nothing here removes them.
    QString token = kumopad::makeUuid4() + kumopad::makeUuid4();
    token.remove(QLatin1Char('-')); // 64 hex digits, the most VTube Studio hands out
    m_tokens.insert(token, {pluginName, pluginDeveloper});
    saveTokens();
    return token;
}

// Getting a token doesn't authenticate a session; this request does. A missing field is an error
// and leaves the session as it was.
Simulator::Outcome Simulator::authentication(Session &session, const Request &request) {
    const QString token = str(request.data, "authenticationToken");
    const QString name = str(request.data, "pluginName");
    const QString developer = str(request.data, "pluginDeveloper");
    if (token.isEmpty())
        return Outcome::error(ErrorID::AuthenticationTokenMissing,
                              QStringLiteral("authenticationToken is missing."));
    if (name.isEmpty())
        return Outcome::error(ErrorID::AuthenticationPluginNameMissing,
                              QStringLiteral("pluginName is missing."));
    if (developer.isEmpty())
        return Outcome::error(ErrorID::AuthenticationPluginDeveloperMissing,
                              QStringLiteral("pluginDeveloper is missing."));
    // A token only works with the plugin name and developer it was issued for.
    const auto it = m_tokens.constFind(token);
    // A wrong token is an ordinary reply with authenticated false, and it also takes the
    // authentication away from a session that had it. The lookup result is tested first, since the
    // end iterator can't be read.
    session.authenticated = it != m_tokens.cend() && it->first == name && it->second == developer;
    return Outcome::reply(
        {{"authenticated", session.authenticated},
         {"reason", session.authenticated
                        ? "Token valid. The plugin is authenticated for the duration of this "
                          "session."
                        : "Token invalid. The plugin is not authenticated."}});
}

} // namespace fakevts
