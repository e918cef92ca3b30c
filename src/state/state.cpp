/*
 * Answers lookups on a state, reconciles what instances report about hotkeys with the deck,
 * compares two states and derives the profile to save. A report is first kept in its instance's
 * hotkeyOn; settling then either folds it into the deck's on/off or keeps it and marks the hotkey
 * mixed. The functions hold no data of their own and work on the state they are given.
 */
#include "state/state.h"

#include <QSet>

#include <algorithm>

namespace kumopad {

// ---------------------------------------------------------------------------------------------
// State helpers

const HotkeyEntry *State::hotkey(const QString &id) const {
    // The pointer returned here, as in the other lookups, points into the state's own list, so it
    // must not be kept across a change of that list.
    for (const auto &h : hotkeys)
        if (h.id == id)
            return &h;
    return nullptr;
}

const Combo *State::combo(const QString &id) const {
    for (const auto &c : combos)
        if (c.id == id)
            return &c;
    return nullptr;
}

const InstanceState *State::instanceByPort(int port) const {
    for (const auto &i : instances)
        if (i.config.port == port)
            return &i;
    return nullptr;
}

const InstanceState *State::currentInstance() const {
    for (const auto &i : instances)
        if (i.status == SessionStatus::Connected)
            return &i;
    return nullptr;
}

bool showsDeckModel(const State &state, const InstanceState &instance) {
    // A deck without a current model matches no instance, whatever the instance's modelId holds.
    return instance.status == SessionStatus::Connected && state.currentModelId &&
           instance.modelId == state.currentModelId;
}

bool instanceHotkeyOn(const State &state, int port, const QString &hotkeyId) {
    const InstanceState *inst = state.instanceByPort(port);
    const HotkeyEntry *h = state.hotkey(hotkeyId);
    // A hotkey the deck does not hold defaults to off.
    const bool deck = h && h->enabled;
    return inst ? inst->hotkeyOn.value(hotkeyId, deck) : deck;
}

bool reportInstanceHotkeys(State &state, int port, const QHash<QString, bool> &on) {
    // Merges by id: hotkeys missing from `on` keep their earlier report. An unknown port records
    // nothing, but settling still runs.
    for (auto &inst : state.instances)
        if (inst.config.port == port)
            for (auto it = on.cbegin(); it != on.cend(); ++it)
                inst.hotkeyOn.insert(it.key(), it.value());
    return settleInstanceHotkeys(state);
}

bool settleInstanceHotkeys(State &state) {
    // First pass: drop the reports that no longer count and collect the ids that still have one.
    QSet<QString> reported;
    for (auto &inst : state.instances) {
        if (!showsDeckModel(state, inst)) {
            inst.hotkeyOn.clear();
            continue;
        }
        for (auto it = inst.hotkeyOn.cbegin(); it != inst.hotkeyOn.cend(); ++it)
            reported.insert(it.key());
    }
    bool changed = false;
    for (auto &h : state.hotkeys) {
        // Without a report, all instances follow the deck's value, so nothing can disagree.
        if (!reported.contains(h.id)) {
            h.mixed = false;
            continue;
        }
        std::optional<bool> agreed;
        bool disagree = false;
        for (const auto &inst : std::as_const(state.instances)) {
            if (!showsDeckModel(state, inst))
                continue;
            // A silent instance counts with the deck's value. Deck off, A reports on, B silent:
            // true meets false, so the hotkey is mixed, stays off and A's report is kept. Once B
            // reports on too, the deck turns on and both reports go.
            const bool on = inst.hotkeyOn.value(h.id, h.enabled);
            if (agreed && *agreed != on)
                disagree = true;
            // Comparing each value only with the one before is enough: if two values differ
            // anywhere, some neighbouring pair differs.
            agreed = on;
        }
        h.mixed = disagree;
        if (disagree || !agreed)
            continue;
        // Must come before the assignment below, which would hide the difference. A change of
        // `mixed` alone does not count.
        changed = changed || h.enabled != *agreed;
        h.enabled = *agreed;
        // The deck's value now speaks for these instances; a report left behind would override it
        // after the deck's next change.
        for (auto &inst : state.instances)
            inst.hotkeyOn.remove(h.id);
    }
    // Reports for hotkeys the deck does not hold are of no use.
    for (auto &inst : state.instances)
        inst.hotkeyOn.removeIf([&](const auto &entry) { return !state.hotkey(entry.key()); });
    return changed;
}

// Leaves `enabled` alone, so it must already hold the state the press gave the hotkey.
void clearInstanceHotkey(State &state, const QString &hotkeyId) {
    for (auto &inst : state.instances)
        inst.hotkeyOn.remove(hotkeyId);
    for (auto &h : state.hotkeys)
        if (h.id == hotkeyId)
            h.mixed = false;
}

Fields diffFields(const State &a, const State &b) {
    // Equal states give an empty set. A state field without a check here would change without
    // setting a bit.
    Fields f;
    auto check = [&f](bool differs, Field field) {
        if (differs)
            f |= field;
    };
#define KUMOPAD_SETTING_DIFF(member, Bit, Type, fallback, nullable)                                \
    check(a.member != b.member, Field::Bit);
    KUMOPAD_SETTINGS(KUMOPAD_SETTING_DIFF)
#undef KUMOPAD_SETTING_DIFF
    check(a.instances != b.instances, Field::Instances);
    check(a.currentModelId != b.currentModelId, Field::CurrentModelId);
    check(a.currentModelIcon != b.currentModelIcon, Field::CurrentModelIcon);
    check(a.categories != b.categories, Field::Categories);
    check(a.hotkeys != b.hotkeys, Field::Hotkeys);
    check(a.combos != b.combos, Field::Combos);
    check(a.exclusiveGroups != b.exclusiveGroups, Field::ExclusiveGroups);
    check(a.schedules != b.schedules, Field::Schedules);
    check(a.resetColorIds != b.resetColorIds, Field::ResetColorIds);
    check(a.permaLoop != b.permaLoop, Field::PermaLoop);
    check(a.runningSchedules != b.runningSchedules, Field::RunningSchedules);
    check(a.pinnedIds != b.pinnedIds, Field::PinnedIds);
    check(a.actionOrder != b.actionOrder, Field::ActionOrder);
    check(a.hotkeyOrder != b.hotkeyOrder, Field::HotkeyOrder);
    check(a.activeTab != b.activeTab, Field::ActiveTab);
    check(a.searchQuery != b.searchQuery, Field::SearchQuery);
    check(a.scanning != b.scanning, Field::Scanning);
    check(a.scanConfig != b.scanConfig, Field::ScanConfigField);
    check(a.dialog != b.dialog, Field::Dialog);
    check(a.ctxMenu != b.ctxMenu, Field::CtxMenu);
    check(a.gearMenu != b.gearMenu, Field::GearMenu);
    check(a.compactOpen != b.compactOpen, Field::CompactOpen);
    return f;
}

QStringList moveId(const QStringList &list, const QString &moved, const QString &target) {
    const qsizetype from = list.indexOf(moved);
    const qsizetype to = list.indexOf(target);
    if (from < 0 || to < 0)
        return list;
    // `to` is the index from before the removal. In [a, b, c, d], moving a to c gives [b, c, a,
    // d], after the target; moving d to b gives [a, d, b, c], before it.
    QStringList out = list;
    out.removeAt(from);
    out.insert(std::min(to, out.size()), moved);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Profile of the state

ModelProfile buildProfile(const State &state) {
    ModelProfile p;
    p.categories = state.categories;
    for (const auto &h : state.hotkeys)
        p.hotkeyMeta.insert(h.id, h.toMeta());
    // An empty list does not mean nothing is pinned: hotkeys still flagged as pinned are saved.
    if (!state.pinnedIds.isEmpty()) {
        p.pinned = state.pinnedIds;
    } else {
        for (const auto &h : state.hotkeys)
            if (h.pinned)
                p.pinned << h.id;
    }
    p.combos = state.combos;
    p.exclusiveGroups = state.exclusiveGroups;
    p.schedules = state.schedules;
    p.permaLoop = state.permaLoop;
    p.actionOrder = state.actionOrder;
    p.hotkeyOrder = state.hotkeyOrder;
    return p;
}

} // namespace kumopad
