/*
 * Converts the program's settings between stored JSON and typed records, in both directions.
 * ControllerConfig is the root: its fromJson and toJson call those of the instances, model
 * profiles and scan settings, and each profile does the same for its categories, hotkeys, combos,
 * groups and schedules. Reading is lenient: list elements of the wrong kind are skipped, and many
 * fields keep their initial value when nothing usable is stored. Most records also gather the
 * members they do not know into extra and write them back last, so a load followed by a save keeps
 * them.
 */
#include "storage/records.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <set>
#include <string_view>
#include <unordered_set>

namespace kumopad {

namespace {

// Callers whose field has a meaningful initial value pass it as the fallback, so the record's own
// default stands when the member is missing.
QString text(const Json &j, const char *key, const QString &fallback = {}) {
    const auto s = stringMember(j, key);
    return s ? toQt(*s) : fallback;
}

// Keeps "not stored" apart from an empty text, which lets toJson leave the member out again.
std::optional<QString> optionalText(const Json &j, const char *key) {
    const auto s = stringMember(j, key);
    return s ? std::optional<QString>(toQt(*s)) : std::nullopt;
}

// A value of another type, such as 1 or "true", counts as absent rather than being converted.
std::optional<bool> optionalBool(const Json &j, const char *key) {
    const Json *m = member(j, key);
    return (m && m->is_boolean()) ? std::optional<bool>(m->get<bool>()) : std::nullopt;
}

int integer(const Json &j, const char *key, int fallback) {
    const Json *m = member(j, key);
    if (!m || !m->is_number())
        return fallback;
    // Converting a double outside the range of int is undefined, so the value is limited first:
    // 3.9 gives 3, -3.9 gives -3 and 1e12 gives 1000000000.
    return static_cast<int>(std::clamp(std::trunc(m->get<double>()), -1e9, 1e9));
}

// Elements that are not strings are skipped and the rest keep their order: ["a", 1, "b"] gives a
// and b. Anything but an array gives an empty list.
QStringList stringList(const Json &array) {
    QStringList out;
    if (array.is_array())
        for (const Json &e : array)
            if (e.is_string())
                out << toQt(e.get<std::string>());
    return out;
}

// A missing member and an empty array read the same here; optionalStringList is for fields where
// the two differ.
QStringList stringListMember(const Json &j, const char *key) {
    const Json *m = member(j, key);
    return m ? stringList(*m) : QStringList();
}

// An empty array gives an empty list that is present, not nullopt.
std::optional<QStringList> optionalStringList(const Json &j, const char *key) {
    const Json *m = member(j, key);
    return (m && m->is_array()) ? std::optional<QStringList>(stringList(*m)) : std::nullopt;
}

Json toJsonList(const QStringList &list) {
    // Starting from an array makes an empty list come out as [] and not as null.
    Json out = Json::array();
    for (const QString &s : list)
        out.push_back(toStd(s));
    return out;
}

// Needs a static T::fromJson. Elements that are not objects are dropped, so the result can be
// shorter than the stored array; the order of the others is kept.
template <typename T> QList<T> recordList(const Json &j, const char *key) {
    QList<T> out;
    const Json *m = member(j, key);
    if (m && m->is_array())
        for (const Json &e : *m)
            if (e.is_object())
                out.push_back(T::fromJson(e));
    return out;
}

template <typename T> Json toJsonList(const QList<T> &list) {
    Json out = Json::array();
    for (const T &r : list)
        out.push_back(r.toJson());
    return out;
}

// nullopt means that no object was stored, while {} gives a map that is present but empty. Flags
// that are not booleans are skipped: {"a": true, "b": 1} keeps only a.
std::optional<FlagMap> optionalFlags(const Json &j, const char *key) {
    const Json *m = member(j, key);
    if (!m || !m->is_object())
        return std::nullopt;
    FlagMap out;
    for (auto it = m->begin(); it != m->end(); ++it)
        if (it.value().is_boolean())
            out.insert(toQt(it.key()), it.value().get<bool>());
    return out;
}

Json toJsonFlags(const FlagMap &flags) {
    // An empty map is written as {}, which optionalFlags reads back as present.
    Json out = Json::object();
    for (const auto &[k, v] : flags.entries())
        out[toStd(k)] = v;
    return out;
}

// Members of `j` that are not among `known`, in their stored order.
Json unknownMembers(const Json &j, std::initializer_list<std::string_view> known) {
    // The result is an object even when nothing is left over or `j` is no object, so it can go
    // straight into an extra field. The list in `known` has to name each member that fromJson
    // reads. Were "icon" left out, its old value would also sit in extra, and a save after
    // clearing the icon would bring it back through appendExtra.
    Json out = Json::object();
    if (!j.is_object())
        return out;
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find(known.begin(), known.end(), it.key()) == known.end())
            out[it.key()] = it.value();
    return out;
}

// Has to run after the record has written its own members, because it tells a known member only by
// its being in `out` already. An extra that is no object adds nothing.
void appendExtra(Json &out, const Json &extra) {
    if (!extra.is_object())
        return;
    for (auto it = extra.begin(); it != extra.end(); ++it)
        if (!out.contains(it.key())) // a known member always wins
            out[it.key()] = it.value();
}

} // namespace

// Gives a whole number as an integer, so 2.0 is stored as 2 and not 2.0. The limit is 2^53, below
// which a double holds each whole number exactly and the cast to int64 fits; larger values stay
// doubles.
Json numberJson(double v) {
    // JSON has no form for NaN or infinity, so they are stored as 0.
    if (!std::isfinite(v))
        return 0;
    if (v == std::trunc(v) && std::fabs(v) < 9007199254740992.0)
        return static_cast<std::int64_t>(v);
    return v;
}

// --- InstanceConfig ---------------------------------------------------------------------------

Json InstanceConfig::toJson() const {
    Json j = Json::object();
    j["id"] = toStd(id);
    j["port"] = port;
    j["label"] = toStd(label);
    // No token is written as null, so the member is there in each stored instance.
    j["authToken"] = authToken ? Json(toStd(*authToken)) : Json(nullptr);
    return j;
}

InstanceConfig InstanceConfig::fromJson(const Json &j) {
    InstanceConfig c;
    c.id = text(j, "id");
    if (const Json *p = member(j, "port"); p && p->is_number()) {
        const double v = p->get<double>();
        // A port that is not whole or is out of range is refused, not rounded or limited: 8001.5
        // and 70000 both leave c.port at its initial value. ControllerConfig::fromJson then skips
        // an instance whose port is 0.
        if (v == std::trunc(v) && v >= 1 && v <= 65535)
            c.port = static_cast<int>(v);
    }
    c.label = text(j, "label");
    c.authToken = optionalText(j, "authToken");
    return c;
}

// --- Condition --------------------------------------------------------------------------------

Json Condition::toJson() const {
    // Conditions and instances have no extra, so members unknown to them are not carried through a
    // load and save.
    return Json{{"hotkeyId", toStd(hotkeyId)}, {"kind", toStd(kind)}, {"state", toStd(state)}};
}

Condition Condition::fromJson(const Json &j) {
    Condition c;
    c.hotkeyId = text(j, "hotkeyId");
    // c.kind and c.state still hold their initial values here and serve as their own fallbacks.
    c.kind = text(j, "kind", c.kind);
    c.state = text(j, "state", c.state);
    return c;
}

// --- HotkeyMeta -------------------------------------------------------------------------------

Json HotkeyMeta::toJson() const {
    Json j = Json::object();
    j["enabled"] = enabled;
    j["locked"] = locked;
    j["pinned"] = pinned;
    j["cooldown"] = numberJson(cooldown);
    j["autorevert"] = numberJson(autorevert);
    j["conditions"] = toJsonList(conditions);
    // The three optional members are left out when unset, so a reload finds them unset again. For
    // catSource this carries meaning: storedCatSource treats a category without a source as coming
    // from an older record.
    if (icon)
        j["icon"] = toStd(*icon);
    if (cat)
        j["cat"] = toStd(*cat);
    if (catSource)
        j["catSource"] = toStd(*catSource);
    appendExtra(j, extra);
    return j;
}

HotkeyMeta HotkeyMeta::fromJson(const Json &j) {
    HotkeyMeta m;
    m.enabled = boolMember(j, "enabled");
    m.locked = boolMember(j, "locked");
    m.pinned = boolMember(j, "pinned");
    m.cooldown = numberMember(j, "cooldown");
    m.autorevert = numberMember(j, "autorevert");
    // Conditions that are not objects are dropped, and a missing list reads as no conditions.
    m.conditions = recordList<Condition>(j, "conditions");
    m.icon = optionalText(j, "icon");
    m.cat = optionalText(j, "cat");
    m.catSource = optionalText(j, "catSource");
    // A field added to this record has to be named here as well as in toJson and the reads above.
    m.extra = unknownMembers(j, {"enabled", "locked", "pinned", "cooldown", "autorevert",
                                 "conditions", "icon", "cat", "catSource"});
    return m;
}

// --- Category ---------------------------------------------------------------------------------

Json Category::toJson() const {
    Json j = Json::object();
    j["id"] = toStd(id);
    j["name"] = toStd(name);
    // No colour is stored as a missing member, which is how fromJson tells it from an empty text.
    if (color)
        j["color"] = toStd(*color);
    appendExtra(j, extra);
    return j;
}

Category Category::fromJson(const Json &j) {
    Category c;
    c.id = text(j, "id");
    c.name = text(j, "name");
    c.color = optionalText(j, "color");
    c.extra = unknownMembers(j, {"id", "name", "color"});
    return c;
}

// --- Combo ------------------------------------------------------------------------------------

Json Combo::toJson() const {
    Json j = Json::object();
    j["id"] = toStd(id);
    j["name"] = toStd(name);
    j["mode"] = toStd(mode);
    j["members"] = toJsonList(members);
    j["active"] = active;
    j["icon"] = toStd(icon);
    // Three states are kept: locked, not locked, and never set. Writing false for the last would
    // make it look like a stored setting after a reload.
    if (locked)
        j["locked"] = *locked;
    appendExtra(j, extra);
    return j;
}

Combo Combo::fromJson(const Json &j) {
    Combo c;
    c.id = text(j, "id");
    c.name = text(j, "name");
    // The mode, like the icon below, keeps its initial value when none is stored; id and name
    // become empty instead.
    c.mode = text(j, "mode", c.mode);
    c.members = stringListMember(j, "members");
    c.active = boolMember(j, "active");
    c.icon = text(j, "icon", c.icon);
    c.locked = optionalBool(j, "locked");
    c.extra = unknownMembers(j, {"id", "name", "mode", "members", "active", "icon", "locked"});
    return c;
}

// --- ScheduleStep -----------------------------------------------------------------------------

Json ScheduleStep::toJson() const {
    Json j = Json::object();
    j["action"] = toStd(action);
    j["target"] = toStd(target);
    j["mode"] = toStd(mode);
    j["delay"] = numberJson(delay);
    // stepSeconds counts a delay without a unit as seconds, so leaving the unit out does not
    // change the step's length.
    if (unit)
        j["unit"] = toStd(*unit);
    appendExtra(j, extra);
    return j;
}

// The step is taken as stored, even in the older form where any step carries its own delay;
// splitting that into a gap and a step is left to normalizeSteps.
ScheduleStep ScheduleStep::fromJson(const Json &j) {
    ScheduleStep s;
    s.action = text(j, "action");
    s.target = text(j, "target");
    s.mode = text(j, "mode", s.mode);
    s.delay = numberMember(j, "delay");
    s.unit = optionalText(j, "unit");
    s.extra = unknownMembers(j, {"action", "target", "mode", "delay", "unit"});
    return s;
}

// --- Schedule ---------------------------------------------------------------------------------

Json Schedule::toJson() const {
    Json j = Json::object();
    j["id"] = toStd(id);
    j["name"] = toStd(name);
    j["enabled"] = enabled;
    j["playMode"] = toStd(playMode);
    j["times"] = numberJson(times);
    // Each step writes its own extra members, so what is unknown inside a step survives as well as
    // what is unknown in the schedule.
    j["steps"] = toJsonList(steps);
    if (icon)
        j["icon"] = toStd(*icon);
    if (locked)
        j["locked"] = *locked;
    appendExtra(j, extra);
    return j;
}

// Serves the list of schedules and a profile's permaLoop alike, so a change to the stored form
// affects both.
Schedule Schedule::fromJson(const Json &j) {
    Schedule s;
    s.id = text(j, "id");
    s.name = text(j, "name");
    s.enabled = boolMember(j, "enabled");
    s.playMode = text(j, "playMode", s.playMode);
    // A missing count keeps the initial s.times rather than becoming 0.
    s.times = numberMember(j, "times", s.times);
    s.steps = recordList<ScheduleStep>(j, "steps");
    s.icon = optionalText(j, "icon");
    s.locked = optionalBool(j, "locked");
    s.extra = unknownMembers(
        j, {"id", "name", "enabled", "playMode", "times", "steps", "icon", "locked"});
    return s;
}

// --- ExclusiveGroup ---------------------------------------------------------------------------

Json ExclusiveGroup::toJson() const {
    Json j = Json::object();
    j["id"] = toStd(id);
    j["name"] = toStd(name);
    // Written even when the group has no members, as [].
    j["members"] = toJsonList(members);
    appendExtra(j, extra);
    return j;
}

ExclusiveGroup ExclusiveGroup::fromJson(const Json &j) {
    ExclusiveGroup g;
    g.id = text(j, "id");
    g.name = text(j, "name");
    g.members = stringListMember(j, "members");
    g.extra = unknownMembers(j, {"id", "name", "members"});
    return g;
}

// --- ScanConfig -------------------------------------------------------------------------------

FlagMap ScanConfig::defaultParamOn() {
    FlagMap m;
    m.insert(QStringLiteral("FaceAngleX"), true);
    m.insert(QStringLiteral("FaceAngleY"), true);
    m.insert(QStringLiteral("FaceAngleZ"), true);
    return m;
}

Json ScanConfig::toJson() const {
    Json j = Json::object();
    j["mode"] = toStd(mode);
    j["order"] = toStd(order);
    j["speedMode"] = toStd(speedMode);
    j["holdSec"] = numberJson(holdSec);
    j["intervalMs"] = numberJson(intervalMs);
    j["cycle"] = cycle;
    j["autoMotion"] = autoMotion;
    j["speed"] = numberJson(speed);
    j["ampl"] = numberJson(ampl);
    j["jitter"] = jitter;
    j["autoBlink"] = autoBlink;
    // Already an int, so it needs no numberJson, unlike the doubles around it.
    j["blinkCount"] = blinkCount;
    j["blinkSpeed"] = numberJson(blinkSpeed);
    j["closeStay"] = numberJson(closeStay);
    j["closeSmile"] = numberJson(closeSmile);
    j["staticStay"] = numberJson(staticStay);
    j["staticSmile"] = numberJson(staticSmile);
    // An unset map is left out, while an empty one is written as {}; the two stay distinct through
    // a reload.
    if (paramOn)
        j["paramOn"] = toJsonFlags(*paramOn);
    if (typeFilter)
        j["typeFilter"] = toJsonFlags(*typeFilter);
    if (catFilter)
        j["catFilter"] = toJsonFlags(*catFilter);
    appendExtra(j, extra);
    return j;
}

ScanConfig ScanConfig::fromJson(const Json &j) {
    // Each plain field passes its own initial value as the fallback, so a record stored before a
    // field existed loads with that field's default.
    ScanConfig c;
    c.mode = text(j, "mode", c.mode);
    c.order = text(j, "order", c.order);
    c.speedMode = text(j, "speedMode", c.speedMode);
    c.holdSec = numberMember(j, "holdSec", c.holdSec);
    c.intervalMs = numberMember(j, "intervalMs", c.intervalMs);
    c.cycle = boolMember(j, "cycle", c.cycle);
    c.autoMotion = boolMember(j, "autoMotion", c.autoMotion);
    c.speed = numberMember(j, "speed", c.speed);
    c.ampl = numberMember(j, "ampl", c.ampl);
    c.jitter = boolMember(j, "jitter", c.jitter);
    c.autoBlink = boolMember(j, "autoBlink", c.autoBlink);
    c.blinkCount = integer(j, "blinkCount", c.blinkCount);
    c.blinkSpeed = numberMember(j, "blinkSpeed", c.blinkSpeed);
    c.closeStay = numberMember(j, "closeStay", c.closeStay);
    c.closeSmile = numberMember(j, "closeSmile", c.closeSmile);
    c.staticStay = numberMember(j, "staticStay", c.staticStay);
    c.staticSmile = numberMember(j, "staticSmile", c.staticSmile);
    // The three maps take no fallback: whatever they held initially is replaced by nullopt when no
    // object is stored.
    c.paramOn = optionalFlags(j, "paramOn");
    c.typeFilter = optionalFlags(j, "typeFilter");
    c.catFilter = optionalFlags(j, "catFilter");
    c.extra =
        unknownMembers(j, {"mode",       "order",       "speedMode",  "holdSec",    "intervalMs",
                           "cycle",      "autoMotion",  "speed",      "ampl",       "jitter",
                           "autoBlink",  "blinkCount",  "blinkSpeed", "closeStay",  "closeSmile",
                           "staticStay", "staticSmile", "paramOn",    "typeFilter", "catFilter"});
    return c;
}

// --- ModelProfile -----------------------------------------------------------------------------

Json ModelProfile::toJson() const {
    Json j = Json::object();
    j["categories"] = toJsonList(categories);
    // Appended rather than looked up by key (a linear search in an ordered object, so quadratic
    // in the hotkeys); only two ids with one UTF-8 text take the look-up, the later one winning
    // in the earlier one's place.
    Json meta = Json::object();
    // Works on the object's underlying list of pairs, where emplace_back does not look for an
    // existing key. The set `seen` is what keeps keys unique, so an id must pass through it before
    // it is appended.
    Json::object_t &entries = meta.get_ref<Json::object_t &>();
    entries.reserve(std::size_t(hotkeyMeta.size()));
    std::unordered_set<std::string> seen;
    for (const auto &[id, m] : hotkeyMeta.entries()) {
        std::string key = toStd(id);
        // The set takes a copy of the key, and the key is moved away only in the first branch, so
        // the other branch can still use it.
        if (seen.insert(key).second)
            entries.emplace_back(std::move(key), m.toJson());
        else
            meta[key] = m.toJson();
    }
    // The reference `entries` must not be used after this move.
    j["hotkey_meta"] = std::move(meta);
    j["pinned"] = toJsonList(pinned);
    j["combos"] = toJsonList(combos);
    j["exclusive_groups"] = toJsonList(exclusiveGroups);
    j["schedules"] = toJsonList(schedules);
    // No loop is written as null, and fromJson leaves permaLoop unset for anything that is not an
    // object.
    j["permaLoop"] = permaLoop ? permaLoop->toJson() : Json(nullptr);
    // An unset order is written as [], the same as an empty one, so after a save and reload it is
    // present and empty instead of nullopt. The same holds for hotkeyOrder.
    j["actionOrder"] = toJsonList(actionOrder.value_or(QStringList()));
    j["hotkeyOrder"] = toJsonList(hotkeyOrder.value_or(QStringList()));
    appendExtra(j, extra);
    return j;
}

ModelProfile ModelProfile::fromJson(const Json &j) {
    ModelProfile p;
    p.categories = recordList<Category>(j, "categories");
    // A hotkey whose stored settings are not an object gets no record here, and mergeHotkeys then
    // gives it the defaults.
    if (const Json *meta = member(j, "hotkey_meta"); meta && meta->is_object())
        for (auto it = meta->begin(); it != meta->end(); ++it)
            if (it.value().is_object())
                p.hotkeyMeta.insert(toQt(it.key()), HotkeyMeta::fromJson(it.value()));
    p.pinned = stringListMember(j, "pinned");
    p.combos = recordList<Combo>(j, "combos");
    p.exclusiveGroups = recordList<ExclusiveGroup>(j, "exclusive_groups");
    p.schedules = recordList<Schedule>(j, "schedules");
    if (const Json *loop = member(j, "permaLoop"); loop && loop->is_object())
        p.permaLoop = Schedule::fromJson(*loop);
    p.actionOrder = optionalStringList(j, "actionOrder");
    p.hotkeyOrder = optionalStringList(j, "hotkeyOrder");
    // The names to leave out are kept in unknownOf, so a member read above has to be added there
    // too.
    p.extra = unknownOf(j);
    return p;
}

Json ModelProfile::unknownOf(const Json &j) {
    return unknownMembers(j, {"categories", "hotkey_meta", "pinned", "combos", "exclusive_groups",
                              "schedules", "permaLoop", "actionOrder", "hotkeyOrder"});
}

ModelProfile emptyProfile() { return ModelProfile{}; }

// --- HotkeyEntry ------------------------------------------------------------------------------

HotkeyMeta HotkeyEntry::toMeta() const {
    // The way back from mergeHotkeys: only the settings are taken. Name, type, file and key text
    // are left out because VTube Studio reports them anew.
    HotkeyMeta m;
    m.enabled = enabled;
    m.locked = locked;
    m.pinned = pinned;
    m.cooldown = cooldown;
    m.autorevert = autorevert;
    m.conditions = conditions;
    m.icon = icon;
    // The category shown now is always kept, so a hotkey stays in its folder while the model
    // file cannot be found; its source tells the next load whether the file may refile it.
    m.cat = cat;
    // User and Folder are stored even without a category. For a hotkey "[Face]x" whose category
    // the user cleared, "user" with no cat makes mergeHotkeys leave it unfiled instead of going
    // back to Face.
    switch (catSource) {
    case CatSource::User:
        m.catSource = QStringLiteral("user");
        break;
    case CatSource::Folder:
        m.catSource = QStringLiteral("folder");
        break;
    case CatSource::Name:
        // The source has to go with the category. If "[A]x" were stored with just A and then
        // renamed "[B]x", A would no longer match the prefix and would pass for the user's choice.
        // With no category there is nothing to mistake, and a missing source reads as Name anyway.
        if (cat)
            m.catSource = QStringLiteral("name");
        break;
    }
    // These are the unknown members mergeHotkeys put aside, handed back for HotkeyMeta::toJson to
    // write.
    m.extra = metaExtra;
    return m;
}

// --- ControllerConfig -------------------------------------------------------------------------

InstanceConfig ControllerConfig::defaultInstance() {
    // The values go in by position, so they must follow the order of InstanceConfig's fields: id,
    // port, label, authToken. There is no token yet.
    return InstanceConfig{QStringLiteral("i1"), 8001, QStringLiteral("主鏡頭 Main"), std::nullopt};
}

Json ControllerConfig::toJson() const {
    Json j = Json::object();
// KUMOPAD_SETTINGS applies this line to each setting in its list. The field's name is also its
// JSON key, so renaming a field makes its stored value unknown under the new name.
#define KUMOPAD_SETTING_WRITE(member, Bit, Type, fallback, nullable)                               \
    j[#member] = setting::toJson(member);
    KUMOPAD_SETTINGS(KUMOPAD_SETTING_WRITE)
#undef KUMOPAD_SETTING_WRITE
    j["instances"] = toJsonList(instances);
    // Ids that give the same UTF-8 key share one member, and the later profile replaces the
    // earlier.
    Json profiles = Json::object();
    for (const auto &[id, p] : modelProfiles.entries())
        profiles[toStd(id)] = p.toJson();
    j["modelProfiles"] = std::move(profiles);
    j["scanConfig"] = scanConfig.toJson();
    appendExtra(j, extra);
    return j;
}

ControllerConfig ControllerConfig::fromJson(const Json &j) {
    ControllerConfig c;
// Each setting passes its current value, the default at this point, as the fallback. Within the
// macro `member` is the parameter, not the lookup function used below.
#define KUMOPAD_SETTING_READ(member, Bit, Type, fallback, nullable)                                \
    c.member = setting::fromJson(j, #member, c.member);
    KUMOPAD_SETTINGS(KUMOPAD_SETTING_READ)
#undef KUMOPAD_SETTING_READ
    if (const Json *list = member(j, "instances"); list && list->is_array()) {
        // The initial instances are dropped only once a stored array is found. A missing
        // "instances" therefore keeps them, while a stored [] gives none.
        c.instances.clear();
        std::set<int> ports;
        for (const Json &e : *list) {
            if (!e.is_object())
                continue;
            InstanceConfig i = InstanceConfig::fromJson(e);
            // Each port is kept once and the first instance with it wins: ports 8001, 8001, 8002
            // give the first and the third. Testing for 0 first keeps instances without a usable
            // port out of the set as well.
            if (i.port != 0 && ports.insert(i.port).second)
                c.instances.push_back(std::move(i));
        }
    }
    // A profile that is not an object is skipped, and the others still load.
    if (const Json *profiles = member(j, "modelProfiles"); profiles && profiles->is_object())
        for (auto it = profiles->begin(); it != profiles->end(); ++it)
            if (it.value().is_object())
                c.modelProfiles.insert(toQt(it.key()), ModelProfile::fromJson(it.value()));
    // Otherwise the scan settings stay at their defaults.
    if (const Json *scan = member(j, "scanConfig"); scan && scan->is_object())
        c.scanConfig = ScanConfig::fromJson(*scan);
// The comma belongs to the macro, so the expanded names run straight on into the three written out
// below. A setting added to KUMOPAD_SETTINGS is thereby written, read and counted as known without
// a change here.
#define KUMOPAD_SETTING_KEY(member, Bit, Type, fallback, nullable) #member,
    c.extra = unknownMembers(
        j, {KUMOPAD_SETTINGS(KUMOPAD_SETTING_KEY) "instances", "modelProfiles", "scanConfig"});
#undef KUMOPAD_SETTING_KEY
    return c;
}

} // namespace kumopad
