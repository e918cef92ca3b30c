#pragma once

#include "base/json.h"
#include "storage/records.h"
#include "storage/settingslist.h"

#include <QFlags>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace kumopad {

// The whole interface state. Containers are implicitly shared, so an unchanged field keeps its
// identity from one state to the next; an action builds the next state from the current one.
struct State {
#define KUMOPAD_SETTING_MEMBER(member, Bit, Type, fallback, nullable) Type member = fallback;
    KUMOPAD_SETTINGS(KUMOPAD_SETTING_MEMBER)
#undef KUMOPAD_SETTING_MEMBER
    QList<InstanceState> instances;
    std::optional<QString> currentModelId;
    QString currentModelIcon;
    QList<Category> categories;
    QList<HotkeyEntry> hotkeys;
    QList<Combo> combos;
    QList<ExclusiveGroup> exclusiveGroups;
    QList<Schedule> schedules;
    QStringList resetColorIds;
    std::optional<Schedule> permaLoop;
    QStringList runningSchedules;
    QStringList pinnedIds;
    QStringList actionOrder;
    QStringList hotkeyOrder;
    QString activeTab = QStringLiteral("all");
    QString searchQuery;
    bool scanning = false;
    ScanConfig scanConfig;
    Json dialog;   // a dialog request, or null
    Json ctxMenu;  // a context-menu request, or null
    Json gearMenu; // a gear-menu request, or null
    bool compactOpen = false;

    const HotkeyEntry *hotkey(const QString &id) const;
    const Combo *combo(const QString &id) const;
    const InstanceState *instanceByPort(int port) const;
    // The first instance in list order whose session is connected, or null.
    const InstanceState *currentInstance() const;
};

// clang-format off
namespace detail {
// The position of each state field's bit: the settings first, in their list's order.
enum FieldIndex : int {
#define KUMOPAD_SETTING_INDEX(member, Bit, Type, fallback, nullable) Bit##Index,
    KUMOPAD_SETTINGS(KUMOPAD_SETTING_INDEX)
#undef KUMOPAD_SETTING_INDEX
    InstancesIndex,
    CurrentModelIdIndex,
    CurrentModelIconIndex,
    CategoriesIndex,
    HotkeysIndex,
    CombosIndex,
    ExclusiveGroupsIndex,
    SchedulesIndex,
    ResetColorIdsIndex,
    PermaLoopIndex,
    RunningSchedulesIndex,
    PinnedIdsIndex,
    ActionOrderIndex,
    HotkeyOrderIndex,
    ActiveTabIndex,
    SearchQueryIndex,
    ScanningIndex,
    ScanConfigFieldIndex,
    DialogIndex,
    CtxMenuIndex,
    GearMenuIndex,
    CompactOpenIndex,
    FieldCount
};
static_assert(FieldCount <= 32, "the state's change bits fit in 32 bits");
} // namespace detail

// One bit per state field, so views can redraw exactly what changed.
enum class Field : quint32 {
#define KUMOPAD_SETTING_BIT(member, Bit, Type, fallback, nullable) Bit = 1u << detail::Bit##Index,
    KUMOPAD_SETTINGS(KUMOPAD_SETTING_BIT)
#undef KUMOPAD_SETTING_BIT
    Instances = 1u << detail::InstancesIndex,
    CurrentModelId = 1u << detail::CurrentModelIdIndex,
    CurrentModelIcon = 1u << detail::CurrentModelIconIndex,
    Categories = 1u << detail::CategoriesIndex,
    Hotkeys = 1u << detail::HotkeysIndex,
    Combos = 1u << detail::CombosIndex,
    ExclusiveGroups = 1u << detail::ExclusiveGroupsIndex,
    Schedules = 1u << detail::SchedulesIndex,
    ResetColorIds = 1u << detail::ResetColorIdsIndex,
    PermaLoop = 1u << detail::PermaLoopIndex,
    RunningSchedules = 1u << detail::RunningSchedulesIndex,
    PinnedIds = 1u << detail::PinnedIdsIndex,
    ActionOrder = 1u << detail::ActionOrderIndex,
    HotkeyOrder = 1u << detail::HotkeyOrderIndex,
    ActiveTab = 1u << detail::ActiveTabIndex,
    SearchQuery = 1u << detail::SearchQueryIndex,
    Scanning = 1u << detail::ScanningIndex,
    ScanConfigField = 1u << detail::ScanConfigFieldIndex,
    Dialog = 1u << detail::DialogIndex,
    CtxMenu = 1u << detail::CtxMenuIndex,
    GearMenu = 1u << detail::GearMenuIndex,
    CompactOpen = 1u << detail::CompactOpenIndex,
};
// clang-format on
Q_DECLARE_FLAGS(Fields, Field)
Q_DECLARE_OPERATORS_FOR_FLAGS(Fields)

// -- each instance's own hotkey state ------------------------------------------------------------
//
// The deck shows one on/off per hotkey; VTube Studio keeps one per instance. What an instance
// reports (an executed hotkey, its active expressions) is kept for it in
// InstanceState::hotkeyOn only while it disagrees with another instance: where every instance that
// shows the deck's model agrees, the deck takes that state; where they disagree, the hotkey is
// mixed and the deck's own on/off stays as it was.

// Whether the instance's state counts for the deck: connected, with the deck's model.
bool showsDeckModel(const State &state, const InstanceState &instance);
// The hotkey's state in the instance on `port`: what it reported, else the deck's.
bool instanceHotkeyOn(const State &state, int port, const QString &hotkeyId);
// Records what the instance on `port` reports for these hotkeys, then settles. Whether the on/off
// of any hotkey of the deck changed.
bool reportInstanceHotkeys(State &state, int port, const QHash<QString, bool> &on);
// Settles every hotkey after instances left, reconnected or changed model: what instances that no
// longer show the deck's model reported is dropped. Whether any on/off changed.
bool settleInstanceHotkeys(State &state);
// A press brought every instance to the deck's state of this hotkey.
void clearInstanceHotkey(State &state, const QString &hotkeyId);

// Which fields differ between two states (shared containers compare in constant time).
Fields diffFields(const State &a, const State &b);

// Moves `moved` to the index that `target` had before the move; unchanged when either is missing.
QStringList moveId(const QStringList &list, const QString &moved, const QString &target);

// The profile a save of the current model stores, built from the state: the deck's settings,
// the pinned list (the state's, else the deck's pinned flags in deck order) and the state's
// lists as they stand.
ModelProfile buildProfile(const State &state);

} // namespace kumopad

Q_DECLARE_METATYPE(kumopad::Fields)
