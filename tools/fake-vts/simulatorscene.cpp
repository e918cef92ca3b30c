// The simulator's scene requests: colour tints, post-processing, items, injected parameters.

#include "simulator.h"
#include "simulatorshared.h"

#include <QSet>

#include <algorithm>
#include <cmath>

using kumopad::Json;
using kumopad::toQt;
using kumopad::toStd;

namespace fakevts {

namespace {

// The tracking parameters VTube Studio offers by default; plugins may inject any of them.
const QSet<QString> &defaultParameters() {
    // Built on the first call and shared by later ones. injectParameterData looks up each
    // parameter here by exact, case-sensitive name, so "mouthopen" is not found.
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

// Counted from the owner's last "set" injection, so a plugin that sends more often than this keeps
// its parameter. The comparison is strict: at exactly 1000 ms another session may take over.
constexpr qint64 kParameterHoldMs = 1000; // injected values fall back after a second

} // namespace

// --- colours, effects, items, parameters -----------------------------------------------------

Simulator::Outcome Simulator::colorTint(Session &session, const Request &request) {
    // The checks all come before m_tintedBy is touched, so a refused request leaves the current
    // tint as it was.
    if (!m_model)
        return Outcome::error(ErrorID::ColorTintRequestNoModelLoaded,
                              QStringLiteral("No model is loaded."));
    const Json *tint = kumopad::member(request.data, "colorTint");
    const Json *matcher = kumopad::member(request.data, "artMeshMatcher");
    if (!tint || !tint->is_object() || !matcher || !matcher->is_object())
        return Outcome::error(ErrorID::ColorTintRequestMatchOrColorMissing,
                              QStringLiteral("colorTint and artMeshMatcher are required."));
    // Stays true only if all four channels are exactly 255; 255, 255, 255, 254 already counts as a
    // colour.
    bool white = true;
    for (const char *channel : {"colorR", "colorG", "colorB", "colorA"}) {
        const Json *v = kumopad::member(*tint, channel);
        // Channels are checked in the order R, G, B, A and the first bad one decides the error:
        // colorR 300 with colorG absent reports an invalid value, not a missing one. A channel
        // that is not a number is reported as missing.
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
    // tintAll takes precedence over artMeshNumber. These are the two matcher members read here;
    // with neither, nothing matches and the request still succeeds with a count of 0.
    if (kumopad::boolMember(*matcher, "tintAll")) {
        matched = m_model->artMeshCount;
    } else if (const Json *numbers = kumopad::member(*matcher, "artMeshNumber");
               numbers && numbers->is_array()) {
        // Valid numbers run from 0 to artMeshCount - 1, and other entries are passed over without
        // an error. With 10 art meshes, [0, 3, 10, -1, 2.5] matches 2.
        for (const auto &n : *numbers)
            if (n.is_number_integer() && n.get<int>() >= 0 && n.get<int>() < m_model->artMeshCount)
                ++matched;
    }
    // White means no tint, so it clears m_tintedBy whatever the match count. A colour that matched
    // nothing leaves the previous holder in place.
    if (white)
        m_tintedBy.reset();
    else if (matched > 0)
        m_tintedBy = session.id;
    return Outcome::reply({{"matchedArtMeshes", matched}});
}

Simulator::Outcome Simulator::postProcessingUpdate(Session &, const Request &request) {
    // The refusals in this handler all come before the first assignment to a member, so a rejected
    // update changes nothing.
    if (m_effectsWindowOpen)
        return Outcome::error(ErrorID::PostProcessingUpdateRequestCannotUpdateRightNow,
                              QStringLiteral("Effect windows are open."));
    // A missing fade time counts as 0. Both limits are accepted, so 2 passes and 2.5 is refused
    // rather than clamped as in expressionActivation. The value is only validated; the change
    // takes effect at once.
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
    // presetToSet matters only together with setPostProcessingPreset; without that flag an unknown
    // name is ignored.
    if (setPreset && !m_catalog.effectPresets.contains(preset))
        return Outcome::error(ErrorID::PostProcessingUpdateRequestPresetFileLoadFailed,
                              QStringLiteral("Preset %1 not found.").arg(preset));

    // Applied for each accepted request, even one that sets neither a preset nor values.
    m_postProcessingOn = kumopad::boolMember(request.data, "postProcessingOn");
    if (setPreset) {
        m_activePreset = preset;
        // The simulator reports the same effect count for whichever preset is loaded.
        m_activeEffectCount = 3;
    } else if (setValues) {
        const Json *values = kumopad::member(request.data, "postProcessingValues");
        // Only the number of entries matters, not their content; a missing or non-array
        // postProcessingValues counts as 0.
        const int count = values && values->is_array() ? int(values->size()) : 0;
        // With 3 effects active and 2 values sent, the reset flag drops the preset and leaves 2
        // effects; without it the preset stays and the count becomes 5.
        if (kumopad::boolMember(request.data, "setAllOtherValuesToDefault")) {
            m_activePreset.clear();
            m_activeEffectCount = count;
        } else {
            m_activeEffectCount += count;
        }
    } else if (kumopad::boolMember(request.data, "setAllOtherValuesToDefault")) {
        // A reset with neither preset nor values clears everything. When a preset is being set,
        // the reset flag is not looked at.
        m_activePreset.clear();
        m_activeEffectCount = 0;
    }
    // The preset and the count are kept while post-processing is off but reported as "" and 0.
    // Switching it on again without setting or resetting anything brings them back into the
    // answer.
    const bool presetActive = m_postProcessingOn && !m_activePreset.isEmpty();
    return Outcome::reply({{"postProcessingActive", m_postProcessingOn},
                           {"presetIsActive", presetActive},
                           {"activePreset", presetActive ? toStd(m_activePreset) : ""},
                           {"activeEffectCount", m_postProcessingOn ? m_activeEffectCount : 0}});
}

// First gathers the requested instance IDs and file names into sets, then sweeps the scene once
// and reports what was removed.
Simulator::Outcome Simulator::itemUnload(Session &, const Request &request) {
    const bool all = kumopad::boolMember(request.data, "unloadAllInScene");
    QSet<QString> ids, files;
    // The first letter of the key picks the target set: 'i' for instanceIDs, anything else for
    // files. A renamed or added key has to fit that test. Entries that are not strings are
    // skipped.
    for (const char *key : {"instanceIDs", "fileNames"})
        if (const Json *list = kumopad::member(request.data, key); list && list->is_array())
            for (const auto &e : *list)
                if (e.is_string())
                    (key[0] == 'i' ? ids : files).insert(toQt(e.get<std::string>()));
    // Every item here was put in the scene by the user, never by a plugin.
    const bool mayTouchUsers =
        kumopad::boolMember(request.data, "allowUnloadingItemsLoadedByUserOrOtherPlugins", true);
    Json unloaded = Json::array();
    // The iterator moves on only when an item stays, because erase already returns the next
    // position. An increment in the loop header would skip the item after each removed one.
    for (auto it = m_items.begin(); it != m_items.end();) {
        // unloadAllInScene takes every item without consulting mayTouchUsers. Otherwise either an
        // instance ID or a file name is enough, so one file name can remove several items.
        const bool hit = all || (mayTouchUsers &&
                                 (ids.contains(it->instanceID) || files.contains(it->fileName)));
        if (!hit) {
            ++it;
            continue;
        }
        // The item is recorded before erase, which invalidates the iterator it is read through.
        unloaded.push_back(
            {{"instanceID", toStd(it->instanceID)}, {"fileName", toStd(it->fileName)}});
        it = m_items.erase(it);
    }
    // IDs and names that match nothing are not an error; the list just comes back shorter or
    // empty.
    return Outcome::reply({{"unloadedItems", std::move(unloaded)}});
}

// Validates all entries first and records ownership afterwards, so one bad entry rejects the whole
// request without claiming any parameter. The injected values are not stored, only who controls
// which parameter and since when.
Simulator::Outcome Simulator::injectParameterData(Session &session, const Request &request) {
    const Json *values = kumopad::member(request.data, "parameterValues");
    if (!values || !values->is_array() || values->empty())
        return Outcome::error(ErrorID::InjectDataNoDataProvided,
                              QStringLiteral("parameterValues is missing or empty."));
    // A missing mode means "set". The comparison is case-sensitive, so "Set" is refused.
    const QString mode = toQt(kumopad::stringMember(request.data, "mode").value_or("set"));
    if (mode != QLatin1String("set") && mode != QLatin1String("add"))
        return Outcome::error(ErrorID::InjectDataModeUnknown,
                              QStringLiteral("mode must be set or add."));
    // One timestamp serves the whole request, so its parameters are all checked and claimed as of
    // the same moment.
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
        // weight is optional, but when present it must be a number from 0 to 1, both ends
        // included.
        if (const Json *weight = kumopad::member(v, "weight");
            weight &&
            (!weight->is_number() || weight->get<double>() < 0 || weight->get<double>() > 1))
            return Outcome::error(ErrorID::InjectDataWeightInvalid,
                                  QStringLiteral("Weights are numbers from 0 to 1."));
        // Only "set" competes for control. An "add" neither checks the owner nor becomes one, so
        // it can be layered on a parameter another plugin holds.
        if (mode == QLatin1String("set")) {
            // If session 1 set the parameter at 5000, session 2 is refused at 5400 and accepted
            // from 6000 on. A session is never blocked by its own earlier claim.
            const auto owner = m_parameterOwners.constFind(id);
            if (owner != m_parameterOwners.cend() && owner->session != session.id &&
                now - owner->lastMs < kParameterHoldMs)
                return Outcome::error(
                    ErrorID::InjectDataParamControlledByOtherPlugin,
                    QStringLiteral("Parameter %1 is controlled by another plugin.").arg(id));
        }
        ids << id;
    }
    // insert replaces an existing entry, so each accepted "set" renews the sender's hold or takes
    // over an expired one.
    if (mode == QLatin1String("set"))
        for (const auto &id : std::as_const(ids))
            m_parameterOwners.insert(id, ParameterOwner{session.id, now});
    return Outcome::reply();
}

} // namespace fakevts
