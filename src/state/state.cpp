#include "state/state.h"

#include <algorithm>

namespace kumopad {

// ---------------------------------------------------------------------------------------------
// State helpers

const HotkeyEntry *State::hotkey(const QString &id) const {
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

Fields diffFields(const State &a, const State &b) {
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
