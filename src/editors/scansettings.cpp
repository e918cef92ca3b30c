/*
 * Holds the working copy of the scan settings while their dialog is open. open() fills it from the
 * stored configuration, the deck and the categories, and set(), setParam() and the toggles change
 * it. Numbers may stand outside their ranges until config() limits them. Nothing is stored before
 * start(), which writes config() and then starts the scanner. Edits that affect motion go through
 * followMotion(), which acts only while a scan runs, and finish() ends that link for good.
 */
#include "editors/scansettings.h"

#include "engine/engine.h"
#include "engine/scanner.h"
#include "resources/texts.h"
#include "state/services.h"

#include <cmath>

namespace kumopad {

namespace {

// Shares the key space of the category ids: open() reads the filter under this key and config()
// writes it back, so changing it loses the stored choice.
const QString kUncat = QStringLiteral("__uncat");

struct FieldRange {
    const char *field;
    NumberRange range;
};

// Lower bound, upper bound, step. The names must match those in numberField(): a field without a
// row here passes through limited() unchanged and cannot be committed.
const FieldRange kRanges[] = {
    {"holdSec", {0.1, 60, 0.1}},   {"intervalMs", {0, 3000, 25}}, {"speed", {0.1, 3, 0.05}},
    {"ampl", {0, 500, 5}},         {"blinkCount", {1, 10, 1}},    {"blinkSpeed", {50, 500, 10}},
    {"closeStay", {0.1, 10, 0.1}}, {"closeSmile", {0, 10, 0.1}},  {"staticStay", {0.1, 10, 0.1}},
    {"staticSmile", {0, 10, 0.1}},
};

// Settings whose change restarts a running motion (besides the parameter flags and the step
// between "hk" and the other modes).
const QStringList kMotionFields = {
    QStringLiteral("speed"),       QStringLiteral("ampl"),       QStringLiteral("autoMotion"),
    QStringLiteral("autoBlink"),   QStringLiteral("blinkCount"), QStringLiteral("blinkSpeed"),
    QStringLiteral("closeStay"),   QStringLiteral("closeSmile"), QStringLiteral("staticStay"),
    QStringLiteral("staticSmile"),
};

// A field that has no range comes back as it is.
double limited(const QString &field, double v) {
    const auto r = scanFieldRange(field);
    return r ? r->clamp(v) : v;
}

} // namespace

// This order is the one params() shows, and setParam() refuses any name not in it.
const QStringList &scanParamList() {
    static const QStringList list = {
        QStringLiteral("FaceAngleX"),    QStringLiteral("FaceAngleY"),
        QStringLiteral("FaceAngleZ"),    QStringLiteral("EyeLeftX"),
        QStringLiteral("EyeLeftY"),      QStringLiteral("EyeRightX"),
        QStringLiteral("EyeRightY"),     QStringLiteral("MouthOpen"),
        QStringLiteral("MouthSmile"),    QStringLiteral("Brows"),
        QStringLiteral("BrowLeftY"),     QStringLiteral("BrowRightY"),
        QStringLiteral("FacePositionX"), QStringLiteral("FacePositionY"),
        QStringLiteral("FacePositionZ"),
    };
    return list;
}

// Only the three FaceAngle parameters start on; MouthOpen, for example, starts off.
bool scanParamDefault(const QString &param) { return param.startsWith(u"FaceAngle"); }

// Empty for any field that is not a number setting, such as "mode"; callers have to test for that.
std::optional<NumberRange> scanFieldRange(const QString &field) {
    for (const FieldRange &r : kRanges)
        if (field == QLatin1String(r.field))
            return r.range;
    return std::nullopt;
}

ScanSettings::ScanSettings(QObject *parent) : ScanSettings(EditorContext(), parent) {}

ScanSettings::ScanSettings(EditorContext context, QObject *parent)
    : QObject(parent), m_context(context) {
    // Nothing can be connected to the signals yet, but with a scan running this call can already
    // start the motion.
    open();
}

// Harmless after an explicit finish(), since m_finished lets only one call through.
ScanSettings::~ScanSettings() { finish(); }

void ScanSettings::open() {
    const AppStore *store = m_context.store();
    // The whole record is kept, not only the fields copied below, because config() builds on it.
    // Without a store the defaults of ScanConfig apply.
    m_stored = store ? store->state().scanConfig : ScanConfig();
    const ScanConfig &c = m_stored;
    m_mode = c.mode;
    m_order = c.order;
    m_speedMode = c.speedMode;
    m_cycle = c.cycle;
    m_autoMotion = c.autoMotion;
    m_autoBlink = c.autoBlink;
    m_holdSec = c.holdSec;
    m_intervalMs = c.intervalMs;
    m_speed = c.speed;
    m_ampl = c.ampl;
    m_blinkCount = c.blinkCount;
    m_blinkSpeed = c.blinkSpeed;
    m_closeStay = c.closeStay;
    m_closeSmile = c.closeSmile;
    m_staticStay = c.staticStay;
    m_staticSmile = c.staticSmile;

    // Every offered parameter with its default, then what is stored over them.
    m_params = FlagMap();
    // Defaults go in first so that stored flags win. A stored name that is not offered also stays
    // in the map, and config() writes it back although params() does not show it.
    for (const QString &p : scanParamList())
        m_params.insert(p, scanParamDefault(p));
    if (c.paramOn)
        for (const auto &[name, on] : c.paramOn->entries())
            m_params.insert(name, on);

    const QString language = m_context.language();
    m_types.clear();
    m_cats.clear();
    if (store) {
        QStringList seen;
        for (const HotkeyEntry &h : store->state().hotkeys) {
            // One entry per type: hotkeys of types A, B, A give the entries A, B.
            if (seen.contains(h.type))
                continue;
            seen << h.type;
            // Only a stored false switches an entry off. A type the filter does not mention yields
            // an empty optional, which is not equal to false, so new types start on.
            const bool off = c.typeFilter && c.typeFilter->value(h.type) == false;
            m_types << Entry{h.type, hotkeyTypeLabel(language, h.type), !off};
        }
        for (const Category &cat : store->state().categories) {
            const bool off = c.catFilter && c.catFilter->value(cat.id) == false;
            m_cats << Entry{cat.id, cat.name, !off};
        }
    }
    const bool uncatOff = c.catFilter && c.catFilter->value(kUncat) == false;
    // Added outside the store check, so this entry exists even when there is no deck.
    m_cats << Entry{kUncat, textIn(language, u"uncategorized"), !uncatOff};

    Q_EMIT valuesChanged();
    Q_EMIT paramsChanged();
    Q_EMIT typesChanged();
    Q_EMIT catsChanged();
    // Has to come last, as it builds the motion from the values, flags and filters set above.
    followMotion(true);
}

// The keys are the field names that set() accepts.
QVariantMap ScanSettings::values() const {
    return {
        {"mode", m_mode},
        {"order", m_order},
        {"speedMode", m_speedMode},
        {"cycle", m_cycle},
        {"autoMotion", m_autoMotion},
        {"autoBlink", m_autoBlink},
        {"holdSec", m_holdSec},
        {"intervalMs", m_intervalMs},
        {"speed", m_speed},
        {"ampl", m_ampl},
        {"blinkCount", m_blinkCount},
        {"blinkSpeed", m_blinkSpeed},
        {"closeStay", m_closeStay},
        {"closeSmile", m_closeSmile},
        {"staticStay", m_staticStay},
        {"staticSmile", m_staticSmile},
    };
}

QVariantList ScanSettings::params() const {
    QVariantList out;
    // Walks the offered list rather than the map, which fixes the order and leaves out stored
    // names that are not offered.
    for (const QString &p : scanParamList())
        out << QVariantMap{{"id", p}, {"on", m_params.value(p).value_or(false)}};
    return out;
}

QVariantList ScanSettings::types() const {
    QVariantList out;
    for (const Entry &e : m_types)
        out << QVariantMap{{"type", e.key}, {"label", e.label}, {"on", e.on}};
    return out;
}

QVariantList ScanSettings::cats() const {
    QVariantList out;
    for (const Entry &e : m_cats)
        out << QVariantMap{{"id", e.key}, {"name", e.label}, {"on", e.on}};
    return out;
}

// Gives access to the member itself, so callers can read and write through the pointer; null means
// the field is not a number setting.
double *ScanSettings::numberField(const QString &field) {
    const std::pair<const char *, double *> fields[] = {
        {"holdSec", &m_holdSec},       {"intervalMs", &m_intervalMs},
        {"speed", &m_speed},           {"ampl", &m_ampl},
        {"blinkCount", &m_blinkCount}, {"blinkSpeed", &m_blinkSpeed},
        {"closeStay", &m_closeStay},   {"closeSmile", &m_closeSmile},
        {"staticStay", &m_staticStay}, {"staticSmile", &m_staticSmile},
    };
    for (const auto &[name, ptr] : fields)
        if (field == QLatin1String(name))
            return ptr;
    return nullptr;
}

// The field's name decides which kind of value is accepted: number, boolean or one of a fixed set
// of strings. A refused or equal value returns without a signal. Numbers are not limited here:
// holdSec set to 100 shows as 100 in values(), while config() gives 60.
void ScanSettings::set(const QString &field, const QVariant &value) {
    bool changed = false;
    // holdSec, intervalMs and cycle are not in the list, so they never touch the motion. For the
    // choices this is decided again below: "full" to "hk" counts, "full" to "model" does not.
    bool followsMotion = kMotionFields.contains(field);
    if (double *number = numberField(field)) {
        bool ok = false;
        const double v = value.toDouble(&ok);
        // The finite check is needed because NaN is unequal to everything and would pass as a
        // change.
        if (!ok || !std::isfinite(v) || v == *number)
            return;
        *number = v;
        changed = true;
    } else if (field == QLatin1String("cycle") || field == QLatin1String("autoMotion") ||
               field == QLatin1String("autoBlink")) {
        // No conversion is made: the number 1 or the string "true" is refused.
        if (value.typeId() != QMetaType::Bool)
            return;
        bool &flag = field == QLatin1String("cycle")        ? m_cycle
                     : field == QLatin1String("autoMotion") ? m_autoMotion
                                                            : m_autoBlink;
        // Compared before the assignment, which would otherwise hide the change.
        changed = flag != value.toBool();
        flag = value.toBool();
    } else {
        const QString v = value.toString();
        QString *choice = nullptr;
        QStringList allowed;
        if (field == QLatin1String("mode")) {
            choice = &m_mode;
            allowed = {QStringLiteral("full"), QStringLiteral("hk"), QStringLiteral("model")};
        } else if (field == QLatin1String("order")) {
            choice = &m_order;
            allowed = {QStringLiteral("sequential"), QStringLiteral("mixed")};
        } else if (field == QLatin1String("speedMode")) {
            choice = &m_speedMode;
            allowed = {QStringLiteral("fixed"), QStringLiteral("random")};
        }
        // An unknown field leaves choice null and ends here too.
        if (!choice || !allowed.contains(v) || *choice == v)
            return;
        // Only the step into or out of "hotkeys only" changes what the motion does.
        followsMotion =
            choice == &m_mode && ((*choice == QLatin1String("hk")) != (v == QLatin1String("hk")));
        *choice = v;
        changed = true;
    }
    if (!changed)
        return;
    Q_EMIT valuesChanged();
    if (followsMotion)
        followMotion();
}

// The namespace is spelled out because this method hides the free function of the same name. Text
// that yields no number leaves the value alone.
void ScanSettings::typedNumber(const QString &field, const QString &text) {
    if (!numberField(field))
        return;
    if (const auto v = kumopad::typedNumber(text))
        set(field, *v);
}

// Leaving holdSec with 75 gives 60, and with text that is no number 0.1. The result goes through
// set(), so an unchanged value sends no signal. An unknown field returns 0.
double ScanSettings::commitNumber(const QString &field, const QString &text) {
    double *number = numberField(field);
    const auto r = scanFieldRange(field);
    if (!number || !r)
        return 0;
    set(field, committedNumber(text, *number, *r, r->lo, true));
    // Points at the member set() has just written, so this is the new value.
    return *number;
}

QVariantMap ScanSettings::range(const QString &field) const {
    const auto r = scanFieldRange(field);
    if (!r)
        return {};
    return {{"lo", r->lo}, {"hi", r->hi}, {"step", r->step}};
}

void ScanSettings::setParam(const QString &param, bool on) {
    // A parameter without a flag compares unequal to both true and false, so its first setting is
    // always taken.
    if (!scanParamList().contains(param) || m_params.value(param) == on)
        return;
    m_params.insert(param, on);
    Q_EMIT paramsChanged();
    followMotion();
}

// The filters have no part in the motion, so followMotion() is not called; they take effect
// through config().
void ScanSettings::toggleType(const QString &type) {
    for (Entry &e : m_types)
        if (e.key == type) {
            e.on = !e.on;
            Q_EMIT typesChanged();
            return;
        }
}

void ScanSettings::toggleCat(const QString &id) {
    for (Entry &e : m_cats)
        if (e.key == id) {
            e.on = !e.on;
            Q_EMIT catsChanged();
            return;
        }
}

// Limits are applied here because typing can leave any number in the working values. blinkCount is
// limited before it is rounded, so 3.6 becomes 4 and the conversion to int cannot overflow.
ScanConfig ScanSettings::config() const {
    ScanConfig c = m_stored; // members this dialog does not know are carried over
    c.mode = m_mode;
    c.order = m_order;
    c.speedMode = m_speedMode;
    c.holdSec = limited(QStringLiteral("holdSec"), m_holdSec);
    c.intervalMs = limited(QStringLiteral("intervalMs"), m_intervalMs);
    c.cycle = m_cycle;
    c.autoMotion = m_autoMotion;
    c.speed = limited(QStringLiteral("speed"), m_speed);
    c.ampl = limited(QStringLiteral("ampl"), m_ampl);
    // Set whatever the stored record says.
    c.jitter = true;
    c.autoBlink = m_autoBlink;
    // The record keeps a whole number of blinks.
    c.blinkCount = int(std::lround(limited(QStringLiteral("blinkCount"), m_blinkCount)));
    c.blinkSpeed = limited(QStringLiteral("blinkSpeed"), m_blinkSpeed);
    c.closeStay = limited(QStringLiteral("closeStay"), m_closeStay);
    c.closeSmile = limited(QStringLiteral("closeSmile"), m_closeSmile);
    c.staticStay = limited(QStringLiteral("staticStay"), m_staticStay);
    c.staticSmile = limited(QStringLiteral("staticSmile"), m_staticSmile);
    c.paramOn = m_params;
    // Built afresh from the entries, on and off alike, so stored flags of types or categories that
    // are gone are dropped.
    FlagMap types, cats;
    for (const Entry &e : m_types)
        types.insert(e.key, e.on);
    for (const Entry &e : m_cats)
        cats.insert(e.key, e.on);
    c.typeFilter = types;
    c.catFilter = cats;
    return c;
}

void ScanSettings::start() {
    AppStore *store = m_context.store();
    Engine *engine = m_context.engine();
    if (!store || !engine)
        return;
    // Stored before the scan starts, so that the scan runs with these settings.
    m_context.services()->settings().setScanConfig(config());
    engine->scanner().startScan();
}

void ScanSettings::finish() {
    if (m_finished)
        return;
    m_finished = true;
    const AppStore *store = m_context.store();
    Engine *engine = m_context.engine();
    // While a scan runs the motion is left alone, so closing the dialog after start() does not
    // halt it.
    if (store && engine && !store->state().scanning)
        engine->motion().stopIdleMotion();
}

void ScanSettings::followMotion(bool opening) {
    const AppStore *store = m_context.store();
    Engine *engine = m_context.engine();
    // After finish() a late edit can no longer restart the motion.
    if (m_finished || !store || !engine || !store->state().scanning)
        return;
    // Either switch is enough: with autoMotion off and autoBlink on the motion still starts. In
    // mode "hk" neither counts.
    if (m_mode != QLatin1String("hk") && (m_autoMotion || m_autoBlink)) {
        // The values as they stand, kept inside the ranges the settings can hold.
        engine->motion().startIdleMotion(scanMotionOptions(config()));
    } else if (!opening) {
        // The dialog now says no motion: the preview follows it rather than leaving the head
        // moving until the scan ends.
        engine->motion().stopIdleMotion();
    }
}

} // namespace kumopad
