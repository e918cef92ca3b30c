/*
 * Builds the JSON that requests carry and reads answers and events back into plain structs. On the
 * way out a toJson() makes the payload and envelope() wraps it; on the way in dataOf() finds the
 * payload and a parse() reads it. Missing members fall back to defaults, and the parsers that
 * return a VtsResult return success whatever they find, so an error answer has to be told apart
 * before its payload is parsed. No state is kept between calls.
 */
#include "vts/protocol.h"

#include <algorithm>
#include <cmath>

namespace kumopad::vtsapi {

namespace {

// Treats an empty string as absent, so a caller tests the optional alone: an authenticationToken
// of "" reads as no token instead of one that could be stored and sent.
std::optional<QString> nonEmptyString(const Json &obj, const char *key) {
    auto s = stringMember(obj, key);
    if (!s || s->empty())
        return std::nullopt;
    return toQt(*s);
}

// Unlike nonEmptyString(), keeps an empty string as a value: a modelID of "" gives an optional
// that holds "", which is not the same as none.
std::optional<QString> optionalString(const Json &obj, const char *key) {
    auto s = stringMember(obj, key);
    return s ? std::optional<QString>(toQt(*s)) : std::nullopt;
}

QString stringOf(const Json &obj, const char *key) {
    return toQt(stringMember(obj, key).value_or(""));
}

template <class R> VtsResult<R> parsed(R r) { return VtsResult<R>::success(std::move(r)); }

} // namespace

Json envelope(const QString &requestId, const QString &messageType, Json data) {
    Json j = Json::object();
    j["apiName"] = apiName;
    j["apiVersion"] = apiVersion;
    j["requestID"] = toStd(requestId);
    j["messageType"] = toStd(messageType);
    j["data"] = data.is_null() ? Json::object() : std::move(data);
    return j;
}

const Json &dataOf(const Json &message) {
    // Static because the function returns a reference, which a local object would leave dangling.
    // The other result points into `message`, so the caller must keep that alive for as long as it
    // uses the data.
    static const Json empty = Json::object();
    const Json *d = member(message, "data");
    return (d && d->is_object()) ? *d : empty;
}

VtsResult<APIState::Response> APIState::Response::parse(const Json &data) {
    return parsed(Response{boolMember(data, "currentSessionAuthenticated")});
}

Json AuthenticationToken::Request::toJson() const {
    Json j = Json::object();
    j["pluginName"] = pluginName;
    j["pluginDeveloper"] = pluginDeveloper;
    j["pluginIcon"] = nullptr;
    return j;
}

VtsResult<AuthenticationToken::Response> AuthenticationToken::Response::parse(const Json &data) {
    return parsed(Response{nonEmptyString(data, "authenticationToken")});
}

Json Authentication::Request::toJson() const {
    Json j = Json::object();
    j["pluginName"] = pluginName;
    j["pluginDeveloper"] = pluginDeveloper;
    j["authenticationToken"] = toStd(authenticationToken);
    return j;
}

VtsResult<Authentication::Response> Authentication::Response::parse(const Json &data) {
    // A refused token is still a successful result here: success says that the answer was read,
    // and the caller has to look at `authenticated` as well.
    return parsed(Response{boolMember(data, "authenticated")});
}

VtsResult<CurrentModel::Response> CurrentModel::Response::parse(const Json &data) {
    Response r;
    r.modelLoaded = boolMember(data, "modelLoaded");
    r.modelId = optionalString(data, "modelID");
    r.modelName = optionalString(data, "modelName");
    r.vtsModelName = nonEmptyString(data, "vtsModelName");
    r.vtsModelIconName = nonEmptyString(data, "vtsModelIconName");
    return parsed(std::move(r));
}

Json HotkeysInCurrentModel::Request::toJson() const {
    Json j = Json::object();
    j["modelID"] = toStd(modelId.value_or(QString()));
    return j;
}

VtsResult<HotkeysInCurrentModel::Response>
HotkeysInCurrentModel::Response::parse(const Json &data) {
    const Json *list = member(data, "availableHotkeys");
    // Only a missing list is caught here, since there is nothing to dereference; a member of
    // another type is passed on for listFromJson() to deal with.
    return parsed(Response{list ? VtsHotkey::listFromJson(*list) : QList<VtsHotkey>{}});
}

Json EventSubscription::Request::toJson() const {
    Json j = Json::object();
    j["eventName"] = toStd(eventName);
    j["subscribe"] = subscribe;
    j["config"] = Json::object();
    return j;
}

VtsResult<EventSubscription::Response> EventSubscription::Response::parse(const Json &data) {
    Response r;
    // Elements that are not strings are skipped before get() could fail on them, so the result may
    // be shorter than the list: ["A", 5, "B"] gives A and B.
    if (const Json *list = member(data, "subscribedEvents"); list && list->is_array())
        for (const auto &e : *list)
            if (e.is_string())
                r.subscribedEvents << toQt(e.get<std::string>());
    return parsed(std::move(r));
}

ModelLoadedEvent::Data ModelLoadedEvent::Data::parse(const Json &data) {
    // The values are matched to the fields of Data by position. The id and the name are both
    // QString, so swapping them, here or in the struct, would still compile.
    return {boolMember(data, "modelLoaded"), stringOf(data, "modelID"),
            stringOf(data, "modelName")};
}

HotkeyTriggeredEvent::Data HotkeyTriggeredEvent::Data::parse(const Json &data) {
    Data d;
    d.hotkeyId = stringOf(data, "hotkeyID");
    // The name is stored as shortenedName() returns it, which need not be the text that was sent;
    // the id is kept as received, so match hotkeys by that.
    d.hotkeyName = VtsHotkey::shortenedName(stringOf(data, "hotkeyName"));
    d.hotkeyAction = stringOf(data, "hotkeyAction");
    d.hotkeyFile = stringOf(data, "hotkeyFile");
    d.triggeredByApi = boolMember(data, "hotkeyTriggeredByAPI");
    d.modelId = stringOf(data, "modelID");
    d.modelName = stringOf(data, "modelName");
    d.isLive2DItem = boolMember(data, "isLive2DItem");
    return d;
}

ModelConfigChangedEvent::Data ModelConfigChangedEvent::Data::parse(const Json &data) {
    return {stringOf(data, "modelID"), stringOf(data, "modelName"),
            boolMember(data, "hotkeyConfigChanged")};
}

Json HotkeyTrigger::Request::toJson() const {
    Json j = Json::object();
    j["hotkeyID"] = toStd(hotkeyId);
    return j;
}

Json ExpressionActivation::Request::toJson() const {
    Json j = Json::object();
    j["expressionFile"] = toStd(expressionFile);
    j["active"] = active;
    j["fadeTime"] = fadeTime;
    return j;
}

Json ExpressionState::Request::toJson() const {
    Json j = Json::object();
    j["details"] = true;
    j["expressionFile"] = "";
    return j;
}

VtsResult<ExpressionState::Response> ExpressionState::Response::parse(const Json &data) {
    Response r;
    // An object with members missing keeps its place, while other elements are dropped:
    // [{"file":"a"}, 7, {"active":true}] gives "a" off and "" on.
    if (const Json *list = member(data, "expressions"); list && list->is_array())
        for (const auto &e : *list)
            if (e.is_object())
                r.expressions.push_back(
                    {toQt(stringMember(e, "file").value_or("")), boolMember(e, "active")});
    return parsed(std::move(r));
}

Json ColorTintReset::Request::toJson() const {
    Json tint = Json::object();
    tint["colorR"] = 255;
    tint["colorG"] = 255;
    tint["colorB"] = 255;
    tint["colorA"] = 255;
    tint["mixWithSceneLightingColor"] = 0;
    Json matcher = Json::object();
    matcher["tintAll"] = true;
    Json j = Json::object();
    j["colorTint"] = std::move(tint);
    j["artMeshMatcher"] = std::move(matcher);
    return j;
}

Json PostProcessingReset::Request::toJson() const {
    Json j = Json::object();
    j["postProcessingOn"] = false;
    j["setPostProcessingPreset"] = false;
    j["presetToSet"] = "";
    j["postProcessingFadeTime"] = 0.3;
    // "Other" means the values not listed in postProcessingValues. That list is left empty below,
    // so the default reaches all of them; an entry added there would be exempt.
    j["setAllOtherValuesToDefault"] = true;
    j["postProcessingValues"] = Json::array();
    return j;
}

Json ItemUnloadAll::Request::toJson() const {
    Json j = Json::object();
    j["unloadAllInScene"] = true;
    j["unloadAllLoadedByThisPlugin"] = false;
    j["allowUnloadingItemsLoadedByUserOrOtherPlugins"] = true;
    // Needed next to unloadAllInScene because the items to remove include ones this plugin did not
    // load. The two lists below stay empty, as no item is picked out singly.
    j["instanceIDs"] = Json::array();
    j["fileNames"] = Json::array();
    return j;
}

Json InjectParameterData::Request::toJson() const {
    // VTube Studio refuses values outside ±1000000, and NaN would go out as null.
    constexpr double limit = 1'000'000;
    Json list = Json::array();
    for (const auto &v : values) {
        Json p = Json::object();
        p["id"] = toStd(v.id);
        // Finiteness is tested first because clamp() would hand NaN straight back. Infinity also
        // becomes 0 and not the limit: 2500000 goes out as 1000000, infinity as 0.
        p["value"] = std::isfinite(v.value) ? std::clamp(v.value, -limit, limit) : 0.0;
        list.push_back(std::move(p));
    }
    Json j = Json::object();
    j["faceFound"] = faceFound;
    j["mode"] = "set";
    j["parameterValues"] = std::move(list);
    return j;
}

} // namespace kumopad::vtsapi
