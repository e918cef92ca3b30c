/*
 * Builds the JSON objects that go to VTube Studio and picks out the hotkeys that look like colour
 * resets. A data builder fills a fresh object with the fields of one request, and envelope() wraps
 * such an object with the API name, version, request id and message type. Nothing is sent here and
 * no error is reported: null data, a missing model id and unusable numbers are replaced while
 * building. The only state is two constant word lists, built on first use and shared by later
 * calls.
 */
#include "vts/vtsrequests.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kumopad::vtsrequest {

Json envelope(const QString &requestId, const QString &messageType, Json data) {
    Json j = Json::object();
    j["apiName"] = apiName;
    j["apiVersion"] = apiVersion;
    j["requestID"] = toStd(requestId);
    j["messageType"] = toStd(messageType);
    // Null data becomes {}, so the member is there as an object even for a request without fields.
    j["data"] = data.is_null() ? Json::object() : std::move(data);
    return j;
}

Json tokenRequest() {
    Json j = Json::object();
    j["pluginName"] = pluginName;
    j["pluginDeveloper"] = pluginDeveloper;
    j["pluginIcon"] = nullptr;
    return j;
}

// VTube Studio ties a token to the plugin name and developer it was granted to, so both must equal
// those in tokenRequest(); changing either constant makes stored tokens useless.
Json authentication(const QString &token) {
    Json j = Json::object();
    j["pluginName"] = pluginName;
    j["pluginDeveloper"] = pluginDeveloper;
    j["authenticationToken"] = toStd(token);
    return j;
}

Json hotkeysInCurrentModel(const std::optional<QString> &modelId) {
    Json j = Json::object();
    j["modelID"] = toStd(modelId.value_or(QString()));
    return j;
}

Json hotkeyTrigger(const QString &hotkeyId) {
    Json j = Json::object();
    j["hotkeyID"] = toStd(hotkeyId);
    return j;
}

Json expressionActivation(const QString &file, bool active, double fadeTime) {
    Json j = Json::object();
    j["expressionFile"] = toStd(file);
    j["active"] = active;
    j["fadeTime"] = fadeTime;
    return j;
}

Json expressionStateAll() {
    Json j = Json::object();
    j["details"] = true;
    j["expressionFile"] = "";
    return j;
}

// The reset is itself a tint: opaque white on every mesh leaves the texture colours as they are,
// where a channel of 128 would darken them.
Json colorTintReset() {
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

Json postProcessingReset() {
    Json j = Json::object();
    j["postProcessingOn"] = false;
    j["setPostProcessingPreset"] = false;
    j["presetToSet"] = "";
    j["postProcessingFadeTime"] = 0.3;
    j["setAllOtherValuesToDefault"] = true;
    j["postProcessingValues"] = Json::array();
    return j;
}

Json itemUnloadAll() {
    Json j = Json::object();
    j["unloadAllInScene"] = true;
    j["unloadAllLoadedByThisPlugin"] = false;
    j["allowUnloadingItemsLoadedByUserOrOtherPlugins"] = true;
    j["instanceIDs"] = Json::array();
    j["fileNames"] = Json::array();
    return j;
}

Json injectParameters(const QList<ParameterValue> &values, bool faceFound) {
    // VTube Studio refuses values outside ±1000000, and NaN would go out as null.
    constexpr double limit = 1'000'000;
    Json list = Json::array();
    for (const auto &v : values) {
        Json p = Json::object();
        p["id"] = toStd(v.id);
        // Finiteness is tested first because std::clamp hands NaN back unchanged. 2500000 goes out
        // as 1000000, but infinity goes out as 0, not as the limit.
        p["value"] = std::isfinite(v.value) ? std::clamp(v.value, -limit, limit) : 0.0;
        list.push_back(std::move(p));
    }
    Json j = Json::object();
    j["faceFound"] = faceFound;
    j["mode"] = "set";
    j["parameterValues"] = std::move(list);
    return j;
}

namespace {
// Entries must be lower case and free of spaces, as the name is before it is compared. The array
// size must equal the number of words: a spare element would be an empty QString, which every text
// contains.
const std::array<QString, 14> &resetWords() {
    static const std::array<QString, 14> words = {
        QStringLiteral("原色"),  QStringLiteral("还原"),    QStringLiteral("還原"),
        QStringLiteral("复原"),  QStringLiteral("復原"),    QStringLiteral("重置"),
        QStringLiteral("默认"),  QStringLiteral("預設"),    QStringLiteral("预设"),
        QStringLiteral("reset"), QStringLiteral("default"), QStringLiteral("clear"),
        QStringLiteral("none"),  QStringLiteral("normal")};
    return words;
}
const std::array<QString, 3> &colorTypeWords() {
    static const std::array<QString, 3> words = {QStringLiteral("color"), QStringLiteral("colour"),
                                                 QStringLiteral("tint")};
    return words;
}
template <typename Words> bool containsAny(const QString &text, const Words &words) {
    return std::any_of(words.begin(), words.end(),
                       [&](const QString &w) { return text.contains(w); });
}
} // namespace

// Type "ColorTint" with name "Re Set" gives "reset" and matches; type "TriggerAnimation" fails at
// the first test, whatever the name.
bool isColorResetHotkey(const QString &name, const QString &type) {
    if (!containsAny(type.toLower(), colorTypeWords()))
        return false;
    QString squeezed;
    squeezed.reserve(name.size());
    for (const QChar c : name.toLower())
        if (!c.isSpace())
            squeezed.append(c);
    return containsAny(squeezed, resetWords());
}

QList<VtsHotkey> colorResetHotkeys(const QList<VtsHotkey> &hotkeys) {
    QList<VtsHotkey> out;
    for (const auto &h : hotkeys)
        if (isColorResetHotkey(h.name, h.type))
            out.push_back(h);
    return out;
}

} // namespace kumopad::vtsrequest
