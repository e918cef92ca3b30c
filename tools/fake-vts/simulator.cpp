#include "simulator.h"

#include "base/ids.h"
#include "messagelog.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QSet>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <cmath>

using kumopad::Json;
using kumopad::toQt;
using kumopad::toStd;

namespace fakevts {

namespace {

const char *const kApiName = "VTubeStudioPublicAPI";
const char *const kApiVersion = "1.0";
const QString kExpressionSuffix = QStringLiteral(".exp3.json");

// Error ids of the VTube Studio Public API (its ErrorID list).
namespace ErrorID {
enum : int {
    JSONInvalid = 2,
    APINameInvalid = 3,
    APIVersionInvalid = 4,
    RequestIDInvalid = 5,
    RequestTypeMissingOrEmpty = 6,
    RequestTypeUnknown = 7,
    RequestRequiresAuthentication = 8,
    TokenRequestDenied = 50,
    TokenRequestCurrentlyOngoing = 51,
    TokenRequestPluginNameInvalid = 52,
    TokenRequestDeveloperNameInvalid = 53,
    TokenRequestPluginIconInvalid = 54,
    AuthenticationTokenMissing = 100,
    AuthenticationPluginNameMissing = 101,
    AuthenticationPluginDeveloperMissing = 102,
    ModelIDNotFound = 152,
    HotkeyQueueFull = 200,
    HotkeyExecutionFailedBecauseNoModelLoaded = 201,
    HotkeyIDNotFoundInModel = 202,
    HotkeyIDFoundButHotkeyDataInvalid = 204,
    HotkeyExecutionFailedBecauseLive2DItemNotFound = 207,
    ColorTintRequestNoModelLoaded = 250,
    ColorTintRequestMatchOrColorMissing = 251,
    ColorTintRequestInvalidColorValue = 252,
    InjectDataNoDataProvided = 450,
    InjectDataValueInvalid = 451,
    InjectDataWeightInvalid = 452,
    InjectDataParamNameNotFound = 453,
    InjectDataParamControlledByOtherPlugin = 454,
    InjectDataModeUnknown = 455,
    ExpressionStateRequestInvalidFilename = 600,
    ExpressionStateRequestFileNotFound = 601,
    ExpressionActivationRequestInvalidFilename = 650,
    ExpressionActivationRequestFileNotFound = 651,
    ExpressionActivationRequestNoModelLoaded = 652,
    PostProcessingUpdateRequestCannotUpdateRightNow = 1200,
    PostProcessingUpdateRequestFadeTimeInvalid = 1201,
    PostProcessingUpdateRequestLoadingPresetAndValues = 1202,
    PostProcessingUpdateRequestPresetFileLoadFailed = 1203,
};
} // namespace ErrorID

// The tracking parameters VTube Studio offers by default; plugins may inject any of them.
const QSet<QString> &defaultParameters() {
    static const QSet<QString> names = {"FacePositionX",
                                        "FacePositionY",
                                        "FacePositionZ",
                                        "FaceAngleX",
                                        "FaceAngleY",
                                        "FaceAngleZ",
                                        "MouthSmile",
                                        "MouthOpen",
                                        "Brows",
                                        "TongueOut",
                                        "EyeOpenLeft",
                                        "EyeOpenRight",
                                        "EyeLeftX",
                                        "EyeLeftY",
                                        "EyeRightX",
                                        "EyeRightY",
                                        "CheekPuff",
                                        "FaceAngry",
                                        "BrowLeftY",
                                        "BrowRightY",
                                        "MouthX",
                                        "MousePositionX",
                                        "MousePositionY",
                                        "VoiceVolume",
                                        "VoiceFrequency",
                                        "VoiceVolumePlusMouthOpen",
                                        "VoiceFrequencyPlusMouthSmile",
                                        "MouthPucker",
                                        "MouthFunnel",
                                        "MouthPressLipOpen",
                                        "MouthShrug",
                                        "HandLeftFound",
                                        "HandRightFound",
                                        "BothHandsFound",
                                        "HandDistance"};
    return names;
}

constexpr qint64 kParameterHoldMs = 1000; // injected values fall back after a second

bool isAsciiId(const QString &s) {
    return !s.isEmpty() && s.size() <= 64 &&
           std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 128; });
}

QString str(const Json &obj, const char *key) {
    return toQt(kumopad::stringMember(obj, key).value_or(""));
}

Json hotkeyJson(const SimHotkey &h) {
    return {{"name", toStd(h.name)},
            {"type", toStd(h.type)},
            {"description", toStd(h.description)},
            {"file", toStd(h.file)},
            {"hotkeyID", toStd(h.hotkeyID)},
            {"keyCombination", Json::array()}, // always empty, as VTube Studio reports it
            {"onScreenButtonID", h.onScreenButtonID}};
}

} // namespace

std::optional<TokenPolicy> tokenPolicyFromName(const QString &name) {
    if (name == QLatin1String("allow"))
        return TokenPolicy::Allow;
    if (name == QLatin1String("deny"))
        return TokenPolicy::Deny;
    if (name == QLatin1String("never"))
        return TokenPolicy::Never;
    return std::nullopt;
}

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

Simulator::Outcome Simulator::Outcome::deferred() {
    Outcome o;
    o.kind = Kind::Deferred;
    return o;
}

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
};

Simulator::Simulator(Catalog catalog, MessageLog &log, QObject *parent)
    : QObject(parent), m_catalog(std::move(catalog)), m_log(log),
      m_server(new QWebSocketServer(QStringLiteral("VTube Studio"), QWebSocketServer::NonSecureMode,
                                    this)) {
    m_clock.start();
    m_hotkeyTimer.setSingleShot(true);
    connect(&m_hotkeyTimer, &QTimer::timeout, this, &Simulator::pumpHotkeys);
    connect(m_server, &QWebSocketServer::newConnection, this, &Simulator::onNewConnection);
    for (const auto &file : std::as_const(m_catalog.sceneItems))
        m_items << SceneItem{kumopad::makeUuid4().remove(QLatin1Char('-')), file};
    if (!m_catalog.loadedAtStart.isEmpty())
        loadModel(m_catalog.loadedAtStart);
}

Simulator::~Simulator() { close(); }

bool Simulator::listen(quint16 port, QString *error) {
    // IPv4 loopback only: clients that resolve localhost to ::1 first must still get here.
    if (!m_server->listen(QHostAddress(QHostAddress::LocalHost), port)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    m_port = m_server->serverPort();
    return true;
}

quint16 Simulator::port() const { return m_server->serverPort(); }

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
    for (const auto &t : *json)
        m_tokens.insert(str(t, "token"), {str(t, "pluginName"), str(t, "pluginDeveloper")});
    return kumopad::succeeded();
}

void Simulator::saveTokens() const {
    if (m_tokenStore.isEmpty())
        return;
    Json list = Json::array();
    for (auto it = m_tokens.begin(); it != m_tokens.end(); ++it)
        list.push_back({{"token", toStd(it.key())},
                        {"pluginName", toStd(it.value().first)},
                        {"pluginDeveloper", toStd(it.value().second)}});
    QSaveFile file(m_tokenStore);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QByteArray::fromStdString(list.dump(2)));
    file.commit();
}

kumopad::Status Simulator::loadModel(const QString &modelID) {
    const SimModel *model = m_catalog.model(modelID);
    if (!model)
        return kumopad::failed(QStringLiteral("unknown model %1").arg(modelID));
    m_model = *model; // expressions start from the states the description gives
    m_modelLoadedAtMs = m_clock.elapsed();
    m_tintedBy.reset();
    m_log.event(0, QStringLiteral("modelLoaded"), {{"modelID", toStd(modelID)}});
    return kumopad::succeeded();
}

void Simulator::unloadModel() {
    m_model.reset();
    m_tintedBy.reset();
    m_log.event(0, QStringLiteral("modelUnloaded"));
}

void Simulator::dropClients() {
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

void Simulator::revokeTokens() {
    m_tokens.clear();
    saveTokens();
    for (auto &[id, session] : m_sessions)
        session.authenticated = false;
    m_log.event(0, QStringLiteral("tokensRevoked"));
}

void Simulator::setReplyDelay(int ms) { m_delayMs = std::max(0, ms); }

void Simulator::setEffectsWindowOpen(bool open) { m_effectsWindowOpen = open; }

void Simulator::close() {
    dropClients();
    m_server->close();
}

void Simulator::onNewConnection() {
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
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

void Simulator::onDisconnected(int sessionId) {
    auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end())
        return;
    it->second.socket->deleteLater();
    m_sessions.erase(it);
    if (m_prompt && m_prompt->session == sessionId)
        m_prompt.reset(); // the popup closes with its plugin
    for (auto p = m_parameterOwners.begin(); p != m_parameterOwners.end();)
        p = p->session == sessionId ? m_parameterOwners.erase(p) : std::next(p);
    if (m_tintedBy == sessionId) {
        m_tintedBy.reset(); // VTube Studio resets the tints a plugin set when it leaves
        m_log.event(sessionId, QStringLiteral("tintReset"));
    }
    m_log.event(sessionId, QStringLiteral("disconnected"));
}

Json Simulator::envelope(const QString &requestID, const QString &messageType, Json data) const {
    return {{"apiName", kApiName},
            {"apiVersion", kApiVersion},
            {"timestamp", QDateTime::currentMSecsSinceEpoch()},
            {"requestID", toStd(requestID)},
            {"messageType", toStd(messageType)},
            {"data", data.is_object() ? std::move(data) : Json::object()}};
}

void Simulator::onMessage(int sessionId, const QString &text) {
    auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end())
        return;
    Session &session = it->second;
    m_log.received(sessionId, text);

    Request request;
    request.requestID = kumopad::makeUuid4(); // VTube Studio makes one up when none is given
    const auto fail = [&](int errorID, const QString &message) {
        respond(sessionId, request, Outcome::error(errorID, message));
    };

    const auto parsed = kumopad::parseJson(text);
    if (!parsed || !parsed->is_object())
        return fail(ErrorID::JSONInvalid, QStringLiteral("The JSON payload is invalid."));
    const Json &msg = *parsed;
    if (const Json *id = kumopad::member(msg, "requestID")) {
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
    if (type->needsAuth && !session.authenticated)
        return fail(ErrorID::RequestRequiresAuthentication,
                    QStringLiteral("This request requires authentication."));

    const Json *data = kumopad::member(msg, "data");
    request.data = data && data->is_object() ? *data : Json::object();
    const Outcome outcome = (this->*(type->handler))(session, request);
    if (outcome.kind != Outcome::Kind::Deferred)
        respond(sessionId, request, outcome);
}

void Simulator::respond(int sessionId, const Request &request, const Outcome &outcome) {
    // Every known request type ends in "Request"; its answer ends in "Response".
    const Json message =
        outcome.kind == Outcome::Kind::Error
            ? envelope(request.requestID, QStringLiteral("APIError"),
                       {{"errorID", outcome.errorID}, {"message", toStd(outcome.message)}})
            : envelope(request.requestID,
                       request.messageType.chopped(7) + QStringLiteral("Response"), outcome.data);
    if (m_faults && deliverWithFault(sessionId, request, message))
        return;
    deliver(sessionId, message);
}

void Simulator::deliver(int sessionId, const Json &message) {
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

// --- session and model -----------------------------------------------------------------------

Simulator::Outcome Simulator::apiState(Session &session, const Request &) {
    return Outcome::reply({{"active", true},
                           {"vTubeStudioVersion", toStd(m_catalog.vtsVersion)},
                           {"currentSessionAuthenticated", session.authenticated},
                           // not documented for this answer; clients must skip members they
                           // do not know
                           {"sessionNumber", session.id}});
}

Simulator::Outcome Simulator::authenticationToken(Session &session, const Request &request) {
    const QString name = str(request.data, "pluginName");
    const QString developer = str(request.data, "pluginDeveloper");
    if (name.size() < 3 || name.size() > 32)
        return Outcome::error(ErrorID::TokenRequestPluginNameInvalid,
                              QStringLiteral("pluginName must be 3 to 32 characters long."));
    if (developer.size() < 3 || developer.size() > 32)
        return Outcome::error(ErrorID::TokenRequestDeveloperNameInvalid,
                              QStringLiteral("pluginDeveloper must be 3 to 32 characters long."));
    if (const Json *icon = kumopad::member(request.data, "pluginIcon"); icon && !icon->is_null()) {
        const QImage image = icon->is_string()
                                 ? QImage::fromData(QByteArray::fromBase64(
                                       QByteArray::fromStdString(icon->get<std::string>())))
                                 : QImage();
        if (image.size() != QSize(128, 128))
            return Outcome::error(ErrorID::TokenRequestPluginIconInvalid,
                                  QStringLiteral("pluginIcon must be a 128x128 PNG or JPG."));
    }
    if (m_prompt)
        return Outcome::error(ErrorID::TokenRequestCurrentlyOngoing,
                              QStringLiteral("A token request is already waiting for the user."));
    m_prompt = PendingPrompt{session.id, request, name, developer};
    m_log.event(session.id, QStringLiteral("tokenPopup"),
                {{"pluginName", toStd(name)}, {"pluginDeveloper", toStd(developer)}});
    if (m_faults && m_faults->leavePromptUnanswered()) {
        m_prompt->ignored = true;
        m_log.event(session.id, QStringLiteral("fault"), {{"kind", "promptIgnored"}});
    }
    resolvePrompt();
    return Outcome::deferred();
}

void Simulator::resolvePrompt() {
    if (!m_prompt || m_policy == TokenPolicy::Never || m_prompt->ignored)
        return;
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
    QString token = kumopad::makeUuid4() + kumopad::makeUuid4();
    token.remove(QLatin1Char('-')); // 64 hex digits, the most VTube Studio hands out
    m_tokens.insert(token, {pluginName, pluginDeveloper});
    saveTokens();
    return token;
}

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
    session.authenticated = it != m_tokens.cend() && it->first == name && it->second == developer;
    return Outcome::reply(
        {{"authenticated", session.authenticated},
         {"reason", session.authenticated
                        ? "Token valid. The plugin is authenticated for the duration of this "
                          "session."
                        : "Token invalid. The plugin is not authenticated."}});
}

Simulator::Outcome Simulator::currentModel(Session &, const Request &) {
    const bool loaded = m_model.has_value();
    const SimModel empty;
    const SimModel &m = loaded ? *m_model : empty;
    return Outcome::reply(
        {{"modelLoaded", loaded},
         {"modelName", toStd(m.modelName)},
         {"modelID", toStd(m.modelID)},
         {"vtsModelName", toStd(m.vtsModelName)},
         {"vtsModelIconName", toStd(m.vtsModelIconName)},
         {"live2DModelName", toStd(m.live2DModelName)},
         {"modelLoadTime", loaded ? 1840 : 0},
         {"timeSinceModelLoaded", loaded ? m_clock.elapsed() - m_modelLoadedAtMs : 0},
         {"numberOfLive2DParameters", loaded ? 64 : 0},
         {"numberOfLive2DArtmeshes", m.artMeshCount},
         {"hasPhysicsFile", loaded},
         {"numberOfTextures", loaded ? 2 : 0},
         {"textureResolution", loaded ? 4096 : 0},
         {"modelPosition",
          {{"positionX", 0.0},
           {"positionY", loaded ? -0.35 : 0.0},
           {"rotation", 0.0},
           {"size", loaded ? -52.5 : 0.0}}}});
}

Simulator::Outcome Simulator::hotkeysInCurrentModel(Session &, const Request &request) {
    const QString wanted = str(request.data, "modelID");
    const SimModel *model = m_model ? &*m_model : nullptr;
    if (!wanted.isEmpty()) {
        model = m_catalog.model(wanted);
        if (!model)
            return Outcome::error(ErrorID::ModelIDNotFound,
                                  QStringLiteral("No model with ID %1.").arg(wanted));
    }
    Json hotkeys = Json::array();
    if (model)
        for (const auto &h : model->hotkeys)
            hotkeys.push_back(hotkeyJson(h));
    // With an explicit id the hotkeys come even when that model is not the loaded one.
    const bool loaded = model && m_model && model->modelID == m_model->modelID;
    return Outcome::reply({{"modelLoaded", loaded},
                           {"modelName", model ? toStd(model->modelName) : ""},
                           {"modelID", model ? toStd(model->modelID) : ""},
                           {"availableHotkeys", std::move(hotkeys)}});
}

// --- hotkeys ---------------------------------------------------------------------------------

Simulator::Outcome Simulator::hotkeyTrigger(Session &session, const Request &request) {
    if (!str(request.data, "itemInstanceID").isEmpty())
        return Outcome::error(ErrorID::HotkeyExecutionFailedBecauseLive2DItemNotFound,
                              QStringLiteral("No Live2D item with that instance ID is loaded."));
    if (!m_model)
        return Outcome::error(ErrorID::HotkeyExecutionFailedBecauseNoModelLoaded,
                              QStringLiteral("No model is loaded."));
    const QString wanted = str(request.data, "hotkeyID");
    // By id first, then by name (case-insensitive, first in list order); nameless hotkeys can
    // only be triggered by id.
    const SimHotkey *hotkey = m_model->hotkeyById(wanted);
    if (!hotkey && !wanted.isEmpty())
        for (const auto &h : m_model->hotkeys)
            if (!h.name.isEmpty() && h.name.compare(wanted, Qt::CaseInsensitive) == 0) {
                hotkey = &h;
                break;
            }
    if (!hotkey)
        return Outcome::error(ErrorID::HotkeyIDNotFoundInModel,
                              QStringLiteral("No hotkey %1 in the current model.").arg(wanted));
    if (m_hotkeyQueue.size() >= kHotkeyQueueCapacity)
        return Outcome::error(ErrorID::HotkeyQueueFull,
                              QStringLiteral("The hotkey queue is full."));
    m_hotkeyQueue.push_back(QueuedTrigger{session.id, request, hotkey->hotkeyID});
    pumpHotkeys();
    return Outcome::deferred();
}

void Simulator::pumpHotkeys() {
    while (!m_hotkeyQueue.empty()) {
        const qint64 now = m_clock.elapsed();
        const qint64 wait = m_lastHotkeyMs + kHotkeyIntervalMs - now;
        if (wait > 0) {
            if (!m_hotkeyTimer.isActive())
                m_hotkeyTimer.start(int(wait));
            return;
        }
        const QueuedTrigger next = m_hotkeyQueue.front();
        m_hotkeyQueue.pop_front();
        m_lastHotkeyMs = now;
        respond(next.session, next.request, executeHotkey(next.hotkeyID));
    }
}

Simulator::Outcome Simulator::executeHotkey(const QString &hotkeyID) {
    // The model may have changed while the trigger waited in the queue.
    const SimHotkey *hotkey = m_model ? m_model->hotkeyById(hotkeyID) : nullptr;
    if (!hotkey)
        return Outcome::error(ErrorID::HotkeyIDNotFoundInModel,
                              QStringLiteral("No hotkey %1 in the current model.").arg(hotkeyID));
    const SimHotkey h = *hotkey;
    if (h.type == QLatin1String("ToggleExpression")) {
        SimExpression *e = m_model->expression(h.file);
        if (!e)
            return Outcome::error(ErrorID::HotkeyIDFoundButHotkeyDataInvalid,
                                  QStringLiteral("Expression file %1 not found.").arg(h.file));
        e->active = !e->active;
    } else if (h.type == QLatin1String("RemoveAllExpressions")) {
        for (auto &e : m_model->expressions)
            e.active = false;
    } else if (h.type == QLatin1String("ToggleItemScene")) {
        const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const SceneItem &i) {
            return i.instanceID == h.hotkeyID;
        });
        if (it != m_items.end())
            m_items.erase(it);
        else
            m_items << SceneItem{h.hotkeyID, h.name};
    } else if (h.type == QLatin1String("LoadEffectPreset")) {
        m_postProcessingOn = true;
        m_activePreset = h.file;
    }
    m_log.event(0, QStringLiteral("hotkeyExecuted"),
                {{"hotkeyID", toStd(h.hotkeyID)}, {"type", toStd(h.type)}});
    return Outcome::reply({{"hotkeyID", toStd(h.hotkeyID)}});
}

// --- expressions -----------------------------------------------------------------------------

Simulator::Outcome Simulator::expressionState(Session &, const Request &request) {
    if (!m_model)
        return Outcome::reply({{"modelLoaded", false},
                               {"modelName", ""},
                               {"modelID", ""},
                               {"expressions", Json::array()}});
    const QString file = str(request.data, "expressionFile");
    const bool details = kumopad::boolMember(request.data, "details");
    if (!file.isEmpty()) {
        if (!file.endsWith(kExpressionSuffix))
            return Outcome::error(ErrorID::ExpressionStateRequestInvalidFilename,
                                  QStringLiteral("Expression files end in .exp3.json."));
        if (!m_model->expression(file))
            return Outcome::error(ErrorID::ExpressionStateRequestFileNotFound,
                                  QStringLiteral("Expression %1 not found.").arg(file));
    }
    Json list = Json::array();
    for (const auto &e : m_model->expressions) {
        if (!file.isEmpty() && e.file != file)
            continue;
        Json used = Json::array();
        if (details)
            for (const auto &h : m_model->hotkeys)
                if (h.type == QLatin1String("ToggleExpression") && h.file == e.file)
                    used.push_back({{"name", toStd(h.name)}, {"id", toStd(h.hotkeyID)}});
        list.push_back({{"name", toStd(e.name)},
                        {"file", toStd(e.file)},
                        {"active", e.active},
                        {"deactivateWhenKeyIsLetGo", false},
                        {"autoDeactivateAfterSeconds", false},
                        {"secondsRemaining", 0},
                        {"usedInHotkeys", std::move(used)},
                        {"parameters", Json::array()}});
    }
    return Outcome::reply({{"modelLoaded", true},
                           {"modelName", toStd(m_model->modelName)},
                           {"modelID", toStd(m_model->modelID)},
                           {"expressions", std::move(list)}});
}

Simulator::Outcome Simulator::expressionActivation(Session &session, const Request &request) {
    const QString file = str(request.data, "expressionFile");
    if (!file.endsWith(kExpressionSuffix))
        return Outcome::error(ErrorID::ExpressionActivationRequestInvalidFilename,
                              QStringLiteral("Expression files end in .exp3.json."));
    if (!m_model)
        return Outcome::error(ErrorID::ExpressionActivationRequestNoModelLoaded,
                              QStringLiteral("No model is loaded."));
    SimExpression *e = m_model->expression(file);
    if (!e)
        return Outcome::error(ErrorID::ExpressionActivationRequestFileNotFound,
                              QStringLiteral("Expression %1 not found.").arg(file));
    e->active = kumopad::boolMember(request.data, "active");
    const double fade = std::clamp(kumopad::numberMember(request.data, "fadeTime", 0.25), 0.0, 2.0);
    m_log.event(session.id, QStringLiteral("expression"),
                {{"file", toStd(file)}, {"active", e->active}, {"fadeTime", fade}});
    return Outcome::reply();
}

// --- colours, effects, items, parameters -----------------------------------------------------

Simulator::Outcome Simulator::colorTint(Session &session, const Request &request) {
    if (!m_model)
        return Outcome::error(ErrorID::ColorTintRequestNoModelLoaded,
                              QStringLiteral("No model is loaded."));
    const Json *tint = kumopad::member(request.data, "colorTint");
    const Json *matcher = kumopad::member(request.data, "artMeshMatcher");
    if (!tint || !tint->is_object() || !matcher || !matcher->is_object())
        return Outcome::error(ErrorID::ColorTintRequestMatchOrColorMissing,
                              QStringLiteral("colorTint and artMeshMatcher are required."));
    bool white = true;
    for (const char *channel : {"colorR", "colorG", "colorB", "colorA"}) {
        const Json *v = kumopad::member(*tint, channel);
        if (!v || !v->is_number())
            return Outcome::error(ErrorID::ColorTintRequestMatchOrColorMissing,
                                  QStringLiteral("%1 is missing.").arg(QLatin1String(channel)));
        const double value = v->get<double>();
        if (value < 0 || value > 255)
            return Outcome::error(ErrorID::ColorTintRequestInvalidColorValue,
                                  QStringLiteral("Colour values are 0 to 255."));
        white = white && value == 255;
    }
    int matched = 0;
    if (kumopad::boolMember(*matcher, "tintAll")) {
        matched = m_model->artMeshCount;
    } else if (const Json *numbers = kumopad::member(*matcher, "artMeshNumber");
               numbers && numbers->is_array()) {
        for (const auto &n : *numbers)
            if (n.is_number_integer() && n.get<int>() >= 0 && n.get<int>() < m_model->artMeshCount)
                ++matched;
    }
    if (white)
        m_tintedBy.reset();
    else if (matched > 0)
        m_tintedBy = session.id;
    return Outcome::reply({{"matchedArtMeshes", matched}});
}

Simulator::Outcome Simulator::postProcessingUpdate(Session &, const Request &request) {
    if (m_effectsWindowOpen)
        return Outcome::error(ErrorID::PostProcessingUpdateRequestCannotUpdateRightNow,
                              QStringLiteral("Effect windows are open."));
    const double fade = kumopad::numberMember(request.data, "postProcessingFadeTime", 0);
    if (fade < 0 || fade > 2)
        return Outcome::error(ErrorID::PostProcessingUpdateRequestFadeTimeInvalid,
                              QStringLiteral("postProcessingFadeTime must be 0 to 2 seconds."));
    const bool setPreset = kumopad::boolMember(request.data, "setPostProcessingPreset");
    const bool setValues = kumopad::boolMember(request.data, "setPostProcessingValues");
    if (setPreset && setValues)
        return Outcome::error(ErrorID::PostProcessingUpdateRequestLoadingPresetAndValues,
                              QStringLiteral("Load a preset or set values, not both."));
    const QString preset = str(request.data, "presetToSet");
    if (setPreset && !m_catalog.effectPresets.contains(preset))
        return Outcome::error(ErrorID::PostProcessingUpdateRequestPresetFileLoadFailed,
                              QStringLiteral("Preset %1 not found.").arg(preset));

    m_postProcessingOn = kumopad::boolMember(request.data, "postProcessingOn");
    if (setPreset) {
        m_activePreset = preset;
        m_activeEffectCount = 3;
    } else if (setValues) {
        const Json *values = kumopad::member(request.data, "postProcessingValues");
        const int count = values && values->is_array() ? int(values->size()) : 0;
        if (kumopad::boolMember(request.data, "setAllOtherValuesToDefault")) {
            m_activePreset.clear();
            m_activeEffectCount = count;
        } else {
            m_activeEffectCount += count;
        }
    } else if (kumopad::boolMember(request.data, "setAllOtherValuesToDefault")) {
        m_activePreset.clear();
        m_activeEffectCount = 0;
    }
    const bool presetActive = m_postProcessingOn && !m_activePreset.isEmpty();
    return Outcome::reply({{"postProcessingActive", m_postProcessingOn},
                           {"presetIsActive", presetActive},
                           {"activePreset", presetActive ? toStd(m_activePreset) : ""},
                           {"activeEffectCount", m_postProcessingOn ? m_activeEffectCount : 0}});
}

Simulator::Outcome Simulator::itemUnload(Session &, const Request &request) {
    const bool all = kumopad::boolMember(request.data, "unloadAllInScene");
    QSet<QString> ids, files;
    for (const char *key : {"instanceIDs", "fileNames"})
        if (const Json *list = kumopad::member(request.data, key); list && list->is_array())
            for (const auto &e : *list)
                if (e.is_string())
                    (key[0] == 'i' ? ids : files).insert(toQt(e.get<std::string>()));
    // Every item here was put in the scene by the user, never by a plugin.
    const bool mayTouchUsers =
        kumopad::boolMember(request.data, "allowUnloadingItemsLoadedByUserOrOtherPlugins", true);
    Json unloaded = Json::array();
    for (auto it = m_items.begin(); it != m_items.end();) {
        const bool hit = all || (mayTouchUsers &&
                                 (ids.contains(it->instanceID) || files.contains(it->fileName)));
        if (!hit) {
            ++it;
            continue;
        }
        unloaded.push_back(
            {{"instanceID", toStd(it->instanceID)}, {"fileName", toStd(it->fileName)}});
        it = m_items.erase(it);
    }
    return Outcome::reply({{"unloadedItems", std::move(unloaded)}});
}

Simulator::Outcome Simulator::injectParameterData(Session &session, const Request &request) {
    const Json *values = kumopad::member(request.data, "parameterValues");
    if (!values || !values->is_array() || values->empty())
        return Outcome::error(ErrorID::InjectDataNoDataProvided,
                              QStringLiteral("parameterValues is missing or empty."));
    const QString mode = toQt(kumopad::stringMember(request.data, "mode").value_or("set"));
    if (mode != QLatin1String("set") && mode != QLatin1String("add"))
        return Outcome::error(ErrorID::InjectDataModeUnknown,
                              QStringLiteral("mode must be set or add."));
    const qint64 now = m_clock.elapsed();
    QStringList ids;
    for (const auto &v : *values) {
        const QString id = str(v, "id");
        if (!defaultParameters().contains(id))
            return Outcome::error(ErrorID::InjectDataParamNameNotFound,
                                  QStringLiteral("Parameter %1 not found.").arg(id));
        const Json *value = kumopad::member(v, "value");
        if (!value || !value->is_number() || std::abs(value->get<double>()) > 1000000)
            return Outcome::error(ErrorID::InjectDataValueInvalid,
                                  QStringLiteral("Values are numbers within ±1000000."));
        if (const Json *weight = kumopad::member(v, "weight");
            weight &&
            (!weight->is_number() || weight->get<double>() < 0 || weight->get<double>() > 1))
            return Outcome::error(ErrorID::InjectDataWeightInvalid,
                                  QStringLiteral("Weights are numbers from 0 to 1."));
        if (mode == QLatin1String("set")) {
            const auto owner = m_parameterOwners.constFind(id);
            if (owner != m_parameterOwners.cend() && owner->session != session.id &&
                now - owner->lastMs < kParameterHoldMs)
                return Outcome::error(
                    ErrorID::InjectDataParamControlledByOtherPlugin,
                    QStringLiteral("Parameter %1 is controlled by another plugin.").arg(id));
        }
        ids << id;
    }
    if (mode == QLatin1String("set"))
        for (const auto &id : std::as_const(ids))
            m_parameterOwners.insert(id, ParameterOwner{session.id, now});
    return Outcome::reply();
}

} // namespace fakevts
