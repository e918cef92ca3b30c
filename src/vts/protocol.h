#pragma once

// The VTube Studio Public API as Kumopad speaks it: one entry per message, each with its name,
// the request it sends (members in wire order) and what it reads from the answer.
//
// Every request travels in the envelope {apiName, apiVersion, requestID, messageType, data}, is
// answered by requestID alone, and fails with a VtsError: errorId is the errorID of an APIError
// answer, or -1 for a failure of the transport (the socket is not open, the answer did not come
// within the time-out, the socket went while the request waited). docs/PROTOCOL.md is written
// from the comments of this file.

#include "base/json.h"
#include "base/result.h"
#include "base/vtshotkey.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kumopad {

struct VtsError {
    int errorId = -1; // an APIError's errorID; -1 when the request never got an answer
    QString message;  // the failure text, e.g. "VTS API error: HotkeyQueueFull"

    bool operator==(const VtsError &) const = default;
};

template <class T> using VtsResult = Result<T, VtsError>;
using VtsStatus = VtsResult<Unit>;

namespace vtsapi {

inline constexpr char apiName[] = "VTubeStudioPublicAPI";
inline constexpr char apiVersion[] = "1.0";
inline constexpr char pluginName[] = "Kumopad";
inline constexpr char pluginDeveloper[] = "Tokinoya Studio";

// errorID values of APIError answers that the session acts on.
inline constexpr int errorRequiresAuthentication = 8;
inline constexpr int errorTokenRequestDenied = 50;

// The whole envelope of one request, members in wire order; a null `data` goes out as {}.
Json envelope(const QString &requestId, const QString &messageType, Json data);
// The `data` object of an answer, or an empty object when it has none.
const Json &dataOf(const Json &message);

// An answer whose contents are not read: any answer that is not an APIError succeeds.
struct NoContent {
    static VtsResult<NoContent> parse(const Json &) { return VtsResult<NoContent>::success({}); }
};

// -- the session's own requests ------------------------------------------------------------------

// Whether this connection is already authenticated. Sent first on every new connection.
// Reads data.currentSessionAuthenticated (false when missing).
struct APIState {
    static constexpr char name[] = "APIStateRequest";
    struct Request {
        Json toJson() const { return Json::object(); }
    };
    struct Response {
        bool currentSessionAuthenticated = false;
        static VtsResult<Response> parse(const Json &data);
    };
};

// Asks for a new plugin token: VTube Studio shows its prompt and answers when the user decides,
// so the session waits without a time-out until the answer or the end of the socket. Sent when
// the connection is not authenticated and no token is held. Reads data.authenticationToken
// (none when missing or empty). An APIError with errorID 50 is the user's Deny.
struct AuthenticationToken {
    static constexpr char name[] = "AuthenticationTokenRequest";
    struct Request {
        Json toJson() const; // pluginName, pluginDeveloper, pluginIcon null
    };
    struct Response {
        std::optional<QString> authenticationToken;
        static VtsResult<Response> parse(const Json &data);
    };
};

// Authenticates the connection with the held token. Reads data.authenticated (false when
// missing); false means the token is no longer valid.
struct Authentication {
    static constexpr char name[] = "AuthenticationRequest";
    struct Request {
        QString authenticationToken;
        Json toJson() const; // pluginName, pluginDeveloper, authenticationToken
    };
    struct Response {
        bool authenticated = false;
        static VtsResult<Response> parse(const Json &data);
    };
};

// The loaded model. Sent after authentication and at every tick of the model watch. Reads
// data.modelLoaded, modelID, modelName, and the model and icon file names (none when empty).
struct CurrentModel {
    static constexpr char name[] = "CurrentModelRequest";
    struct Request {
        Json toJson() const { return Json::object(); }
    };
    struct Response {
        bool modelLoaded = false;
        std::optional<QString> modelId;
        std::optional<QString> modelName;
        std::optional<QString> vtsModelName;     // the model file's name
        std::optional<QString> vtsModelIconName; // the icon file's name
        static VtsResult<Response> parse(const Json &data);
    };
};

// The hotkeys of a model (modelID, "" when the session has read no model). Sent after each model
// read and by the reset of art mesh colours. Reads data.availableHotkeys: its objects, in order;
// a missing list, or one that is not an array, is an empty list.
struct HotkeysInCurrentModel {
    static constexpr char name[] = "HotkeysInCurrentModelRequest";
    struct Request {
        std::optional<QString> modelId;
        Json toJson() const; // modelID
    };
    struct Response {
        QList<VtsHotkey> availableHotkeys;
        static VtsResult<Response> parse(const Json &data);
    };
};

// Subscribes this connection to one event (subscribe true) or ends the subscription (false),
// with the event's config ({} for the events Kumopad uses). Sent once per event after
// authentication, on every new connection (VTube Studio forgets the subscriptions of a closed
// one). An APIError answer (VTube Studio before the Event API) leaves the session polling.
// Reads data.subscribedEvents (names; a missing list is empty).
struct EventSubscription {
    static constexpr char name[] = "EventSubscriptionRequest";
    struct Request {
        QString eventName;
        bool subscribe = true;
        Json toJson() const; // eventName, subscribe, config {}
    };
    struct Response {
        QStringList subscribedEvents;
        static VtsResult<Response> parse(const Json &data);
    };
};

// -- actions --------------------------------------------------------------------------------------

// Fires one hotkey of the loaded model. The answer is not read.
struct HotkeyTrigger {
    static constexpr char name[] = "HotkeyTriggerRequest";
    struct Request {
        QString hotkeyId;
        Json toJson() const; // hotkeyID
    };
    using Response = NoContent;
};

// Switches one expression file on or off, fading over fadeTime seconds. The answer is not read.
struct ExpressionActivation {
    static constexpr char name[] = "ExpressionActivationRequest";
    struct Request {
        QString expressionFile;
        bool active = false;
        double fadeTime = 0;
        Json toJson() const; // expressionFile, active, fadeTime
    };
    using Response = NoContent;
};

// Every expression of the model with its state (details true, expressionFile ""). Sent after
// each model read, after a hotkey that changes expressions was executed, and by the switch-off
// of every expression. Reads `file` and `active` of each object in data.expressions,
// in order (a missing list is empty, a missing file reads as "", a missing state as off).
struct ExpressionState {
    static constexpr char name[] = "ExpressionStateRequest";
    struct Request {
        Json toJson() const; // details, expressionFile
    };
    struct Expression {
        QString file;
        bool active = false;
    };
    struct Response {
        QList<Expression> expressions;
        static VtsResult<Response> parse(const Json &data);
    };
};

// Tints every art mesh white and opaque, without the scene lighting colour. The answer is not
// read.
struct ColorTintReset {
    static constexpr char name[] = "ColorTintRequest";
    struct Request {
        Json toJson() const; // colorTint {colorR, colorG, colorB, colorA, mix...}, artMeshMatcher
    };
    using Response = NoContent;
};

// Turns post-processing off, loads no preset and sets every value to its default over 0.3 s.
// The answer is not read.
struct PostProcessingReset {
    static constexpr char name[] = "PostProcessingUpdateRequest";
    struct Request {
        Json toJson() const;
    };
    using Response = NoContent;
};

// Unloads every item in the scene, also those of the user and of other plugins. The answer is
// not read.
struct ItemUnloadAll {
    static constexpr char name[] = "ItemUnloadRequest";
    struct Request {
        Json toJson() const;
    };
    using Response = NoContent;
};

// Sets tracking parameters in mode "set" (the idle motion, every tick, and once with faceFound
// false when it stops). Values go out within ±1000000; one that is not finite goes out as 0.
// The answer is not read; the motion's frames are written without waiting for one.
struct InjectParameterData {
    static constexpr char name[] = "InjectParameterDataRequest";
    struct ParameterValue {
        QString id;
        double value = 0;
    };
    struct Request {
        QList<ParameterValue> values;
        bool faceFound = true;
        Json toJson() const; // faceFound, mode, parameterValues [{id, value}]
    };
    using Response = NoContent;
};

// -- events ---------------------------------------------------------------------------------------

// What VTube Studio sends by itself once subscribed: messageType is the event's name, requestID
// the one of the subscription request, and `data` what parse() reads (members Kumopad does not
// name are ignored; a missing one reads as empty or false).

// A model was loaded (modelLoaded true) or unloaded (false).
struct ModelLoadedEvent {
    static constexpr char name[] = "ModelLoadedEvent";
    struct Data {
        bool modelLoaded = false;
        QString modelId;
        QString modelName;
        static Data parse(const Json &data);
    };
};

// A hotkey was executed: by a key press or gesture in VTube Studio (triggeredByApi false), or by
// a HotkeyTriggerRequest of any plugin, this one included (true).
struct HotkeyTriggeredEvent {
    static constexpr char name[] = "HotkeyTriggeredEvent";
    struct Data {
        QString hotkeyId;
        QString hotkeyName;
        QString hotkeyAction; // the hotkey's type, e.g. "ToggleExpression"
        QString hotkeyFile;
        bool triggeredByApi = false;
        QString modelId;
        QString modelName;
        bool isLive2DItem = false; // a hotkey of an item, not of the model
        static Data parse(const Json &data);
    };
};

// The user changed the loaded model's settings in VTube Studio; hotkeyConfigChanged says
// whether its hotkeys were among them.
struct ModelConfigChangedEvent {
    static constexpr char name[] = "ModelConfigChangedEvent";
    struct Data {
        QString modelId;
        QString modelName;
        bool hotkeyConfigChanged = false;
        static Data parse(const Json &data);
    };
};

// Every event Kumopad subscribes to, in the order the subscriptions are sent.
template <class... E> struct EventList {};
using Events = EventList<ModelLoadedEvent, HotkeyTriggeredEvent, ModelConfigChangedEvent>;

// Every message above, for checks that range over the whole table.
template <class... M> struct MessageList {};
using Messages =
    MessageList<APIState, AuthenticationToken, Authentication, CurrentModel, HotkeysInCurrentModel,
                EventSubscription, HotkeyTrigger, ExpressionActivation, ExpressionState,
                ColorTintReset, PostProcessingReset, ItemUnloadAll, InjectParameterData>;

} // namespace vtsapi
} // namespace kumopad
