// The simulator's model requests: the loaded model, its hotkeys and their queue, expressions.

#include "messagelog.h"
#include "simulator.h"
#include "simulatorshared.h"

#include <algorithm>

using kumopad::Json;
using kumopad::toQt;
using kumopad::toStd;

namespace fakevts {

namespace {

// Builds one entry of the availableHotkeys list for hotkeysInCurrentModel. Strings go through
// toStd because Json holds std::string while the simulator keeps QString.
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

// --- model -----------------------------------------------------------------------------------

Simulator::Outcome Simulator::currentModel(Session &, const Request &) {
    // A default SimModel stands in when nothing is loaded, so the reply has the same fields either
    // way. m is a reference, so empty has to stay declared before it and outlive it.
    const bool loaded = m_model.has_value();
    const SimModel empty;
    const SimModel &m = loaded ? *m_model : empty;
    // Names, IDs, the art mesh count and the elapsed time come from state; the other figures are
    // fixed and the same for any loaded model. With m_clock at 5000 and the load stamped at 1200,
    // timeSinceModelLoaded is 3800.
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

// An empty or missing modelID asks for the loaded model. If none is loaded either, the answer is
// an empty list with modelLoaded false, not an error.
Simulator::Outcome Simulator::hotkeysInCurrentModel(Session &, const Request &request) {
    const QString wanted = str(request.data, "modelID");
    const SimModel *model = m_model ? &*m_model : nullptr;
    // The loaded model as it is now (its settings may have changed since it was loaded).
    if (!wanted.isEmpty() && !(m_model && m_model->modelID == wanted)) {
        // Reached only for an ID that is not the loaded model's. The model then comes from the
        // catalog, and an ID unknown there is the one case this request refuses.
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
    // This handler checks and queues; pumpHotkeys executes the trigger and sends its answer. Any
    // non-empty itemInstanceID is refused, and this comes before the model check, so it gets the
    // item error even with no model loaded.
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
    // An empty hotkeyID skips the name search and ends in the not-found error below.
    if (!hotkey && !wanted.isEmpty())
        for (const auto &h : m_model->hotkeys)
            if (!h.name.isEmpty() && h.name.compare(wanted, Qt::CaseInsensitive) == 0) {
                hotkey = &h;
                break;
            }
    if (!hotkey)
        return Outcome::error(ErrorID::HotkeyIDNotFoundInModel,
                              QStringLiteral("No hotkey %1 in the current model.").arg(wanted));
    // Tested before the push, so a trigger arriving when the queue is at capacity is refused and
    // leaves no entry behind.
    if (m_hotkeyQueue.size() >= kHotkeyQueueCapacity)
        return Outcome::error(ErrorID::HotkeyQueueFull,
                              QStringLiteral("The hotkey queue is full."));
    // The entry keeps the hotkey's ID, not the pointer, because the model may be replaced or
    // unloaded before its turn. It also keeps the request, which respond needs later.
    m_hotkeyQueue.push_back(QueuedTrigger{session.id, request, hotkey->hotkeyID});
    // With no wait pending, this executes and answers the trigger before returning. The outcome is
    // deferred in either case, since the answer goes out through respond and not through this
    // return value.
    pumpHotkeys();
    return Outcome::deferred();
}

// Runs queued triggers in arrival order, spaced by kHotkeyIntervalMs. It loops until the queue is
// empty or the next trigger is too early, in which case it arms m_hotkeyTimer for the remainder.
void Simulator::pumpHotkeys() {
    while (!m_hotkeyQueue.empty()) {
        const qint64 now = m_clock.elapsed();
        // Time left until the next trigger may run. For an interval of 100, a last run at 1000 and
        // now at 1030, that is 70 ms; zero or less means run now.
        const qint64 wait = m_lastHotkeyMs + kHotkeyIntervalMs - now;
        if (wait > 0) {
            // A timer that is already running is left alone, so triggers arriving during the wait
            // do not start it again.
            if (!m_hotkeyTimer.isActive())
                m_hotkeyTimer.start(int(wait));
            return;
        }
        // The entry is copied because pop_front destroys the original. Popping and stamping the
        // time come before execution, so any pump reached from within it would see the shorter
        // queue and the new interval.
        const QueuedTrigger next = m_hotkeyQueue.front();
        m_hotkeyQueue.pop_front();
        m_lastHotkeyMs = now;
        Json event;
        // Session 0 marks a trigger that did not come from an API session: its hotkey runs and its
        // event goes out, but nobody is answered.
        const Outcome outcome = executeHotkey(next.hotkeyID, next.session != 0, event);
        // m_eventsAfterAnswer decides whether the event goes out before or after the answer. A
        // failed hotkey leaves event null, so it is answered without an event.
        if (!m_eventsAfterAnswer && !event.is_null())
            emitEvent(QStringLiteral("HotkeyTriggeredEvent"), event);
        if (next.session != 0)
            respond(next.session, next.request, outcome);
        if (m_eventsAfterAnswer && !event.is_null())
            emitEvent(QStringLiteral("HotkeyTriggeredEvent"), event);
    }
}

// Applies the hotkey to the simulator's state and returns the answer for pumpHotkeys to send.
// event is filled only on success; both error returns leave it null.
Simulator::Outcome Simulator::executeHotkey(const QString &hotkeyID, bool byApi, Json &event) {
    event = Json();
    // The model may have changed while the trigger waited in the queue.
    const SimHotkey *hotkey = m_model ? m_model->hotkeyById(hotkeyID) : nullptr;
    if (!hotkey)
        return Outcome::error(ErrorID::HotkeyIDNotFoundInModel,
                              QStringLiteral("No hotkey %1 in the current model.").arg(hotkeyID));
    const SimHotkey h = *hotkey;
    // A type that none of the branches handles changes no state, but is still logged, reported as
    // an event and answered as a success.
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
        // The item is identified by the hotkey's own ID: if present it is removed, otherwise it is
        // added. Two triggers in a row therefore cancel out.
        const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const SceneItem &i) {
            return i.instanceID == h.hotkeyID;
        });
        if (it != m_items.end())
            m_items.erase(it);
        else
            m_items << SceneItem{h.hotkeyID, h.name};
    } else if (h.type == QLatin1String("LoadEffectPreset")) {
        // Loading a preset also switches post-processing on, through the same fields that
        // postProcessingUpdate changes.
        m_postProcessingOn = true;
        m_activePreset = h.file;
    }
    m_log.event(0, QStringLiteral("hotkeyExecuted"),
                {{"hotkeyID", toStd(h.hotkeyID)}, {"type", toStd(h.type)}, {"byAPI", byApi}});
    event = hotkeyEvent(h, byApi);
    return Outcome::reply({{"hotkeyID", toStd(h.hotkeyID)}});
}

// --- expressions -----------------------------------------------------------------------------

Simulator::Outcome Simulator::expressionState(Session &, const Request &request) {
    // Having no model is a normal answer here and is tested first, so even a malformed
    // expressionFile gets the empty list. expressionActivation checks the file name first and
    // treats a missing model as an error.
    if (!m_model)
        return Outcome::reply({{"modelLoaded", false},
                               {"modelName", ""},
                               {"modelID", ""},
                               {"expressions", Json::array()}});
    const QString file = str(request.data, "expressionFile");
    const bool details = kumopad::boolMember(request.data, "details");
    // An empty name selects all expressions. Otherwise the suffix is checked before the lookup:
    // smile.json is an invalid filename, while an unknown smile.exp3.json is not found.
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
        // The link runs from hotkey to expression by file name, so one expression may list several
        // hotkeys. Without details the usedInHotkeys key is still sent, as an empty array.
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

// Sets the expression to the requested state, where the ToggleExpression hotkey flips it, so
// repeating the same request changes nothing further.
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
    // An out-of-range fade is clamped, not refused: 5 becomes 2 and -1 becomes 0. It only reaches
    // the log; the expression has already switched at once.
    const double fade = std::clamp(kumopad::numberMember(request.data, "fadeTime", 0.25), 0.0, 2.0);
    m_log.event(session.id, QStringLiteral("expression"),
                {{"file", toStd(file)}, {"active", e->active}, {"fadeTime", fade}});
    return Outcome::reply();
}

} // namespace fakevts
