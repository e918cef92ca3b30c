// The simulator's Event API: subscriptions per session, the events they receive, and what the
// simulated user does at VTube Studio itself (key presses, hotkey settings).

#include "messagelog.h"
#include "simulator.h"
#include "simulatorshared.h"

using kumopad::Json;
using kumopad::toQt;
using kumopad::toStd;

namespace fakevts {

namespace {

// The events this simulator can send.
const QStringList &knownEvents() {
    // Built once, on the first call. A new event needs its name here, or eventSubscription refuses
    // it. The order is also the order of names in the answer.
    static const QStringList names = {QStringLiteral("ModelLoadedEvent"),
                                      QStringLiteral("HotkeyTriggeredEvent"),
                                      QStringLiteral("ModelConfigChangedEvent")};
    return names;
}

} // namespace

// An empty name is accepted only with subscribe false, where it clears everything; with subscribe
// true it fails as an unknown event type.
Simulator::Outcome Simulator::eventSubscription(Session &session, const Request &request) {
    const QString name = str(request.data, "eventName");
    const bool subscribe = kumopad::boolMember(request.data, "subscribe");
    if (!subscribe && name.isEmpty()) {
        session.subscriptions.clear(); // unsubscribes from every event
    } else {
        if (!knownEvents().contains(name))
            return Outcome::error(ErrorID::EventSubscriptionRequestEventTypeUnknown,
                                  QStringLiteral("Unknown API event type: %1").arg(name));
        // Subscribing again replaces the stored requestID, so later events carry the ID of the
        // newest subscription.
        if (subscribe)
            session.subscriptions.insert(name, request.requestID);
        else
            session.subscriptions.remove(name);
    }
    m_log.event(session.id, QStringLiteral("subscription"),
                {{"eventName", toStd(name)}, {"subscribe", subscribe}});
    Json names = Json::array();
    for (const auto &known : knownEvents())
        if (session.subscriptions.contains(known))
            names.push_back(toStd(known));
    // Elements of a braced list are evaluated left to right, so the size is read before names is
    // moved away. Swapping the two would risk a wrong count.
    return Outcome::reply(
        {{"subscribedEventCount", names.size()}, {"subscribedEvents", std::move(names)}});
}

// Uses deliver, so the reply delay applies to events as well, while the fault handling in respond
// does not.
void Simulator::emitEvent(const QString &eventName, const Json &data) {
    for (const auto &[id, session] : m_sessions) {
        const auto it = session.subscriptions.constFind(eventName);
        // Subscriptions outlast a revoked token, so authentication has to be checked for each
        // event.
        if (!session.authenticated || it == session.subscriptions.cend())
            continue;
        deliver(id, envelope(*it, eventName, data));
    }
}

// The model members describe the model loaded now and are empty strings when there is none.
Json Simulator::hotkeyEvent(const SimHotkey &hotkey, bool byApi) const {
    return {{"hotkeyID", toStd(hotkey.hotkeyID)},
            {"hotkeyName", toStd(hotkey.name)},
            {"hotkeyAction", toStd(hotkey.type)},
            {"hotkeyFile", toStd(hotkey.file)},
            {"hotkeyTriggeredByAPI", byApi},
            {"modelID", m_model ? toStd(m_model->modelID) : ""},
            {"modelName", m_model ? toStd(m_model->modelName) : ""},
            {"isLive2DItem", false}};
}

// Success means the key press was queued, not that the hotkey worked. With 32 triggers waiting,
// the next press is refused.
kumopad::Status Simulator::pressHotkey(const QString &hotkeyID) {
    if (!m_model)
        return kumopad::failed(QStringLiteral("no model is loaded"));
    if (!m_model->hotkeyById(hotkeyID))
        return kumopad::failed(QStringLiteral("no hotkey %1 in the current model").arg(hotkeyID));
    if (m_hotkeyQueue.size() >= kHotkeyQueueCapacity)
        return kumopad::failed(QStringLiteral("the hotkey queue is full"));
    m_log.event(0, QStringLiteral("keyPress"), {{"hotkeyID", toStd(hotkeyID)}});
    // Session 0 belongs to no client, so the empty Request is never needed for an answer.
    m_hotkeyQueue.push_back(QueuedTrigger{0, Request{}, hotkeyID});
    pumpHotkeys();
    return kumopad::succeeded();
}

kumopad::Status Simulator::renameHotkey(const QString &hotkeyID, const QString &name) {
    if (!m_model)
        return kumopad::failed(QStringLiteral("no model is loaded"));
    // Searches the list directly because hotkeyById returns a pointer to const, and the name has
    // to be changed.
    const auto it = std::find_if(m_model->hotkeys.begin(), m_model->hotkeys.end(),
                                 [&](const SimHotkey &h) { return h.hotkeyID == hotkeyID; });
    if (it == m_model->hotkeys.end())
        return kumopad::failed(QStringLiteral("no hotkey %1 in the current model").arg(hotkeyID));
    // Changes the loaded copy only; loading the model again brings back the catalogue's name.
    it->name = name;
    m_log.event(0, QStringLiteral("hotkeyRenamed"),
                {{"hotkeyID", toStd(hotkeyID)}, {"name", toStd(name)}});
    // The event says that the hotkey settings changed but not which hotkey, so a client has to ask
    // for the list again.
    emitEvent(QStringLiteral("ModelConfigChangedEvent"), {{"modelID", toStd(m_model->modelID)},
                                                          {"modelName", toStd(m_model->modelName)},
                                                          {"hotkeyConfigChanged", true}});
    return kumopad::succeeded();
}

} // namespace fakevts
