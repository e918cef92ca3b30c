#include "engine/hotkeyengine.h"

#include "state/services.h"
#include "vts/vtsclient.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace kumopad {

namespace {

const QLatin1String toggleExpressionType("ToggleExpression");

// Expression hotkeys with a file are set explicitly; everything else can only be toggled.
bool setsExpression(const QString &type, const QString &file) {
    return type == toggleExpressionType && !file.isEmpty();
}

// What a request for one hotkey needs, copied out of the state before anything is awaited.
struct Target {
    QString id;
    QString type;
    QString file;
};

} // namespace

bool conditionHolds(const State &state, const Condition &condition) {
    bool on = false;
    if (condition.kind == QLatin1String("combo")) {
        const Combo *combo = state.combo(condition.hotkeyId);
        if (!combo)
            return true;
        on = combo->active;
    } else {
        const HotkeyEntry *hotkey = state.hotkey(condition.hotkeyId);
        if (!hotkey)
            return true;
        on = hotkey->enabled;
    }
    if (condition.state == QLatin1String("on"))
        return on;
    if (condition.state == QLatin1String("off"))
        return !on;
    return false;
}

bool conditionsMet(const State &state, const HotkeyEntry &hotkey) {
    for (const auto &c : hotkey.conditions)
        if (!conditionHolds(state, c))
            return false;
    return true;
}

bool isCooling(const HotkeyEntry &hotkey, qint64 nowMs) {
    return hotkey.cooldownUntil && nowMs < *hotkey.cooldownUntil;
}

int activeButtonsCount(const State &state) {
    int count = 0;
    for (const auto &h : state.hotkeys)
        count += h.enabled ? 1 : 0;
    for (const auto &c : state.combos)
        count += c.active ? 1 : 0;
    return count;
}

std::optional<FireOutcome> hotkeyRefusal(const State &state, const QString &hotkeyId,
                                         qint64 nowMs) {
    const HotkeyEntry *entry = state.hotkey(hotkeyId);
    if (!entry)
        return FireOutcome::Unknown;
    if (entry->locked)
        return FireOutcome::Locked;
    if (isCooling(*entry, nowMs))
        return FireOutcome::Cooling;
    if (!conditionsMet(state, *entry))
        return FireOutcome::ConditionsUnmet;
    return std::nullopt;
}

std::optional<FireOutcome> comboRefusal(const State &state, const QString &comboId) {
    const Combo *combo = state.combo(comboId);
    if (!combo)
        return FireOutcome::Unknown;
    if (combo->locked.value_or(false))
        return FireOutcome::Locked;
    return std::nullopt;
}

HotkeyEngine::HotkeyEngine(Services &services)
    : m_store(services.store()), m_services(services), m_reverts(services.clock()) {}

std::optional<FireOutcome> HotkeyEngine::refusal(const QString &hotkeyId) const {
    return hotkeyRefusal(m_store.state(), hotkeyId, m_services.clock().wallMs());
}

QCoro::Task<FireOutcome> HotkeyEngine::triggerHotkey(QString hotkeyId) {
    if (const auto refused = refusal(hotkeyId))
        co_return *refused;
    // Copy what the rules read now: the flip and the timers follow the state at the start.
    const HotkeyEntry *entry = m_store.state().hotkey(hotkeyId);
    Clock &clock = m_services.clock();
    // A hotkey that is on in one instance and off in another is turned on everywhere: the
    // instances where it is off are triggered (an expression is set on in all of them).
    const bool mixed = entry->mixed;
    const bool newOn = mixed || !entry->enabled;
    const double cooldown = entry->cooldown;
    const double autorevert = entry->autorevert;
    const bool expression = setsExpression(entry->type, entry->file);
    const QString file = entry->file;

    QList<std::shared_ptr<VtsClient>> sessions = m_services.instances().connectedSessions();
    if (mixed && !expression)
        sessions.removeIf([&](const std::shared_ptr<VtsClient> &session) {
            return instanceHotkeyOn(m_store.state(), session->port(), hotkeyId);
        });
    std::weak_ptr<bool> alive = m_alive;
    const int generation = m_services.generation();
    std::vector<QCoro::Task<VtsStatus>> inFlight;
    inFlight.reserve(sessions.size());
    for (const auto &session : sessions)
        inFlight.push_back(mixed && expression ? session->setExpressionActive(file, true, 0)
                                               : session->triggerHotkey(hotkeyId));
    bool accepted = false;
    for (auto &request : inFlight)
        accepted = (co_await request).ok() || accepted;
    // A restart meanwhile rebuilt the deck from the store: this fire no longer applies to it.
    if (alive.expired() || m_services.generation() != generation || !accepted)
        co_return FireOutcome::NotDelivered;

    // From here on nothing is awaited, so the rest of the fire cannot interleave with others.
    std::optional<qint64> cooldownUntil;
    if (cooldown > 0) {
        const qint64 ms = secondsToTimerMs(cooldown);
        cooldownUntil = clock.wallMs() + ms;
        clock.singleShot(ms, [this, alive, generation, hotkeyId, until = *cooldownUntil] {
            if (alive.expired() || m_services.generation() != generation)
                return;
            // A newer cooldown of the same hotkey is left to its own timer.
            m_store.setState([&](State &s) {
                for (auto &h : s.hotkeys)
                    if (h.id == hotkeyId && h.cooldownUntil == until)
                        h.cooldownUntil.reset();
            });
        });
    }

    m_store.setState([&](State &s) {
        const ExclusiveGroup *group = nullptr;
        if (newOn)
            for (const auto &g : std::as_const(s.exclusiveGroups))
                if (g.members.contains(hotkeyId)) {
                    group = &g;
                    break;
                }
        for (auto &h : s.hotkeys) {
            if (h.id == hotkeyId) {
                h.enabled = newOn;
                if (cooldownUntil)
                    h.cooldownUntil = cooldownUntil;
            } else if (group && h.enabled && group->members.contains(h.id)) {
                h.enabled = false;
            }
        }
        if (mixed)
            clearInstanceHotkey(s, hotkeyId);
    });

    if (newOn && autorevert > 0)
        for (const auto &session : sessions)
            armRevert(session, hotkeyId, autorevert);

    sweepConditions();
    m_services.profiles().saveCurrentProfile();
    co_return FireOutcome::Fired;
}

void HotkeyEngine::armRevert(const std::shared_ptr<VtsClient> &session, const QString &hotkeyId,
                             double seconds) {
    std::weak_ptr<bool> alive = m_alive;
    std::weak_ptr<VtsClient> weakSession = session;
    // The revert is out of the table before this runs.
    m_reverts.arm(session, hotkeyId, seconds, [this, alive, weakSession, hotkeyId] {
        if (alive.expired())
            return;
        if (auto s = weakSession.lock())
            s->triggerHotkey(hotkeyId); // not awaited; a failure changes nothing here
        m_store.setState([&](State &st) {
            for (auto &h : st.hotkeys)
                if (h.id == hotkeyId)
                    h.enabled = false;
        });
        sweepConditions();
        m_services.profiles().saveCurrentProfile();
    });
}

void HotkeyEngine::sweepConditions() {
    const QList<std::shared_ptr<VtsClient>> sessions = m_services.instances().connectedSessions();
    constexpr int maxPasses = 6; // chains longer than this carry on at the next sweep
    for (int pass = 0; pass < maxPasses; ++pass) {
        const State &state = m_store.state();
        QList<Target> off;
        QSet<QString> offIds;
        for (const auto &h : state.hotkeys)
            if (h.enabled && !h.conditions.isEmpty() && !conditionsMet(state, h)) {
                off.push_back({h.id, h.type, h.file});
                offIds.insert(h.id);
            }
        if (off.isEmpty())
            return;
        for (const auto &t : off)
            for (const auto &session : sessions) {
                if (setsExpression(t.type, t.file))
                    session->setExpressionActive(t.file, false, 0);
                else
                    session->triggerHotkey(t.id);
            }
        m_store.setState([&](State &s) {
            for (auto &h : s.hotkeys)
                if (offIds.contains(h.id))
                    h.enabled = false;
            // An expression was set off in every instance: they agree now.
            for (const auto &t : off)
                if (setsExpression(t.type, t.file))
                    clearInstanceHotkey(s, t.id);
        });
    }
}

QCoro::Task<FireOutcome> HotkeyEngine::toggleCombo(QString comboId) {
    if (const auto refused = comboRefusal(m_store.state(), comboId))
        co_return *refused;
    const Combo *combo = m_store.state().combo(comboId);
    const QStringList memberIds = combo->members;
    const bool newOn = !combo->active;
    const QList<std::shared_ptr<VtsClient>> sessions = m_services.instances().connectedSessions();

    // The combo shows its new state before anything is sent.
    m_store.setState([&](State &s) {
        for (auto &c : s.combos)
            if (c.id == comboId)
                c.active = newOn;
    });

    QList<Target> members;
    for (const auto &id : memberIds)
        if (const HotkeyEntry *h = m_store.state().hotkey(id))
            members.push_back({h->id, h->type, h->file});

    std::weak_ptr<bool> alive = m_alive;
    const int generation = m_services.generation();
    std::vector<QCoro::Task<VtsStatus>> inFlight;
    inFlight.reserve(members.size() * sessions.size());
    for (const auto &m : members)
        for (const auto &session : sessions)
            inFlight.push_back(setsExpression(m.type, m.file)
                                   ? session->setExpressionActive(m.file, newOn, 0)
                                   : session->triggerHotkey(m.id));
    for (auto &request : inFlight)
        co_await request; // failures are ignored: the deck shows the combo's state regardless
    if (alive.expired() || m_services.generation() != generation)
        co_return FireOutcome::Fired;

    QSet<QString> memberSet;
    for (const auto &m : members)
        memberSet.insert(m.id);
    m_store.setState([&](State &s) {
        for (auto &h : s.hotkeys)
            if (memberSet.contains(h.id))
                h.enabled = newOn;
        // Expressions were set in every instance: they agree now (toggled ones keep what each
        // instance reports).
        for (const auto &m : members)
            if (setsExpression(m.type, m.file))
                clearInstanceHotkey(s, m.id);
    });
    sweepConditions();
    m_services.profiles().saveCurrentProfile();
    co_return FireOutcome::Fired;
}

} // namespace kumopad
