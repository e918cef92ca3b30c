#pragma once

#include "base/json.h"
#include "base/sessionstatus.h"
#include "base/vtshotkey.h"
#include "storage/settingslist.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kumopad {

// A small map that keeps its insertion order, as the JSON objects it mirrors do.
template <typename V> class OrderedMap {
public:
    using Entry = std::pair<QString, V>;

    bool contains(const QString &key) const { return find(key) != nullptr; }
    // Looked up through an index by key, so that filling or reading a map of a whole deck's
    // hotkeys stays linear in the deck.
    const V *find(const QString &key) const {
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &m_entries[*it].second;
    }
    std::optional<V> value(const QString &key) const {
        const V *v = find(key);
        return v ? std::optional<V>(*v) : std::nullopt;
    }
    // Replaces the value in place, or appends a new entry.
    void insert(const QString &key, V value) {
        if (const auto it = m_index.constFind(key); it != m_index.cend()) {
            m_entries[*it].second = std::move(value);
            return;
        }
        m_index.insert(key, m_entries.size());
        m_entries.push_back({key, std::move(value)});
    }
    bool remove(const QString &key) {
        if (!m_index.contains(key))
            return false;
        m_entries.removeIf([&](const Entry &e) { return e.first == key; });
        m_index.clear();
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            m_index.insert(m_entries[i].first, i);
        return true;
    }
    const QList<Entry> &entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    bool operator==(const OrderedMap &other) const { return m_entries == other.m_entries; }

private:
    QList<Entry> m_entries;
    QHash<QString, qsizetype> m_index; // key -> its place in m_entries
};

// A JSON object of booleans (`paramOn`, `typeFilter`, `catFilter`).
using FlagMap = OrderedMap<bool>;

// Every record below has one pair of conversion functions. fromJson never throws: a missing
// member or one of the wrong JSON type reads as that field's default. Records that users edit
// keep members they do not know (written by a newer version) in `extra`, and toJson writes them
// back after the known members.

// One configured VTube Studio instance, stored with exactly these four members.
struct InstanceConfig {
    QString id;
    int port = 0; // 0 when the stored value is not a port (1-65535)
    QString label;
    std::optional<QString> authToken;

    bool operator==(const InstanceConfig &) const = default;
    Json toJson() const;
    static InstanceConfig fromJson(const Json &j);
};

// An instance as the state container holds it: the stored fields plus its live session.
struct InstanceState {
    InstanceConfig config;
    SessionStatus status = SessionStatus::Connecting;
    std::optional<QString> modelId;
    std::optional<QString> modelName;
    QList<VtsHotkey> hotkeys;
    // Its VTube Studio announces that the API is switched off in its settings (never stored).
    bool apiOff = false;
    // Runtime only: hotkey id -> on, where what this instance reported differs from the others.
    QHash<QString, bool> hotkeyOn;

    bool operator==(const InstanceState &) const = default;
};

struct Condition {
    QString hotkeyId; // a combo id when kind is "combo"
    QString kind = QStringLiteral("hotkey");
    QString state = QStringLiteral("on");

    bool operator==(const Condition &) const = default;
    Json toJson() const;
    static Condition fromJson(const Json &j);
};

struct HotkeyMeta {
    bool enabled = false;
    bool locked = false;
    bool pinned = false;
    double cooldown = 0;   // seconds, 0 = off
    double autorevert = 0; // seconds, 0 = off
    QList<Condition> conditions;
    std::optional<QString> icon;
    std::optional<QString> cat;
    // Where `cat` came from: "user", "folder" or "name" (see CatSource). Absent in profiles
    // written before it was kept; mergeHotkeys() decides for those.
    std::optional<QString> catSource;
    Json extra = Json::object();

    bool operator==(const HotkeyMeta &) const = default;
    Json toJson() const;
    static HotkeyMeta fromJson(const Json &j);
};

struct Category {
    QString id;
    QString name;
    std::optional<QString> color; // #rrggbb
    Json extra = Json::object();

    bool operator==(const Category &) const = default;
    Json toJson() const;
    static Category fromJson(const Json &j);
};

struct Combo {
    QString id;
    QString name;
    QString mode = QStringLiteral("toggle"); // "toggle" or "snapshot"
    QStringList members;
    bool active = false;
    QString icon = QStringLiteral("link");
    std::optional<bool> locked;
    Json extra = Json::object();

    bool operator==(const Combo &) const = default;
    Json toJson() const;
    static Combo fromJson(const Json &j);
};

struct ScheduleStep {
    QString action; // "hotkey", "combo", "schedule" or "gap"
    QString target;
    QString mode = QStringLiteral("toggle"); // "toggle", "set on" or "set off"
    double delay = 0;
    std::optional<QString> unit; // "s", "m" or "h"; absent means seconds
    Json extra = Json::object();

    bool operator==(const ScheduleStep &) const = default;
    Json toJson() const;
    static ScheduleStep fromJson(const Json &j);
};

struct Schedule {
    QString id;
    QString name;
    bool enabled = false;
    QString playMode = QStringLiteral("times"); // "times" or "loop"
    double times = 1; // passes; a fraction counts as one more pass, anything below 1 as one
    QList<ScheduleStep> steps;
    std::optional<QString> icon;
    std::optional<bool> locked;
    Json extra = Json::object();

    bool operator==(const Schedule &) const = default;
    Json toJson() const;
    static Schedule fromJson(const Json &j);
};

struct ExclusiveGroup {
    QString id;
    QString name;
    QStringList members;
    Json extra = Json::object();

    bool operator==(const ExclusiveGroup &) const = default;
    Json toJson() const;
    static ExclusiveGroup fromJson(const Json &j);
};

struct ScanConfig {
    QString mode = QStringLiteral("full");        // "full", "hk" or "model"
    QString order = QStringLiteral("sequential"); // "sequential" or "mixed"
    QString speedMode = QStringLiteral("fixed");  // "fixed" or "random"
    double holdSec = 2.5;
    double intervalMs = 400;
    bool cycle = false;
    bool autoMotion = true;
    double speed = 1;
    double ampl = 100;
    bool jitter = true;
    bool autoBlink = true;
    int blinkCount = 3;
    double blinkSpeed = 140;
    double closeStay = 2;
    double closeSmile = 1.5;
    double staticStay = 1;
    double staticSmile = 2;
    std::optional<FlagMap> paramOn = defaultParamOn();
    std::optional<FlagMap> typeFilter;
    std::optional<FlagMap> catFilter;
    Json extra = Json::object();

    static FlagMap defaultParamOn();

    bool operator==(const ScanConfig &) const = default;
    Json toJson() const;
    // A stored scanConfig is taken as it is: members it lacks read as the defaults above, and
    // a missing paramOn stays missing.
    static ScanConfig fromJson(const Json &j);
};

struct ModelProfile {
    QList<Category> categories;
    OrderedMap<HotkeyMeta> hotkeyMeta; // "hotkey_meta"
    QStringList pinned;
    QList<Combo> combos;
    QList<ExclusiveGroup> exclusiveGroups; // "exclusive_groups"
    QList<Schedule> schedules;
    std::optional<Schedule> permaLoop;
    std::optional<QStringList> actionOrder;
    std::optional<QStringList> hotkeyOrder;
    Json extra = Json::object();

    bool operator==(const ModelProfile &) const = default;
    // Always writes all nine members (permaLoop as null, missing orders as empty lists).
    Json toJson() const;
    static ModelProfile fromJson(const Json &j);
    // The members of a stored profile that this version does not read (what fromJson keeps in
    // `extra`), in their stored order.
    static Json unknownOf(const Json &j);
};

// The profile of a model that has none stored: everything empty, no orders.
ModelProfile emptyProfile();

// Where a hotkey's category came from. Only the user's choice (which may be "no category") is
// final; one worked out from the model file's folders or from the name's bracket prefix is
// worked out again whenever the model file is read, and kept as it was while it cannot be.
enum class CatSource : quint8 {
    Name,   // the name's bracket prefix, or none
    Folder, // the model file's hotkey folders (none: the file has folders, but not for this one)
    User,   // dropped on a tab by the user
};

// One button of the deck: a reported hotkey merged with its stored settings. Never stored as
// such; toMeta() gives the settings that a profile save writes.
struct HotkeyEntry {
    QString id;
    QString name;
    QString type;
    QString file;
    QString key; // binding text
    bool enabled = false;
    bool locked = false;
    bool pinned = false;
    double cooldown = 0;
    double autorevert = 0;
    QList<Condition> conditions;
    std::optional<QString> icon;
    std::optional<QString> cat;
    CatSource catSource = CatSource::Name;
    std::optional<qint64> cooldownUntil; // runtime only
    bool mixed = false;                  // runtime only: on in one instance, off in another
    Json metaExtra = Json::object();     // unknown members of the stored meta, kept for saves

    bool operator==(const HotkeyEntry &) const = default;
    HotkeyMeta toMeta() const;
};

// The typed view of the stored top-level record.
struct ControllerConfig {
#define KUMOPAD_SETTING_MEMBER(member, Bit, Type, fallback, nullable) Type member = fallback;
    KUMOPAD_SETTINGS(KUMOPAD_SETTING_MEMBER)
#undef KUMOPAD_SETTING_MEMBER
    QList<InstanceConfig> instances = {defaultInstance()};
    OrderedMap<ModelProfile> modelProfiles;
    ScanConfig scanConfig;
    Json extra = Json::object(); // unknown top-level members

    static InstanceConfig defaultInstance();

    bool operator==(const ControllerConfig &) const = default;
    Json toJson() const;
    // Null pinnedTop, hotkeyView and comboView fall back to true, "grid" and "list". Instances
    // that are not objects or have no valid port, and repeats of a port, are left out: sessions
    // are keyed by port.
    static ControllerConfig fromJson(const Json &j);
};

// Numbers are written as integers when they are whole (3, not 3.0), as the stored records
// have always had them.
Json numberJson(double v);

} // namespace kumopad
