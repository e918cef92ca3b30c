/*
 * Joins the hotkeys VTube Studio reports with the settings stored for them, files them under
 * categories, and works out step delays and duration texts. mergeHotkeys notes where each entry's
 * category came from, and settleCategories relies on that source to add or drop a category that
 * has no tab. bracketPrefix is the one rule for reading a category out of a name, so merging and
 * prefixCategories agree. The functions work on their arguments and keep no results between calls.
 */
#include "storage/profile.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace kumopad {

namespace {

// Without a stored source, "Face" on "[Face]smile" gives Name, while "Face" on plain "smile" gives
// User, since an absent prefix never equals a stored text.
CatSource storedCatSource(const HotkeyMeta &meta, const QString &name) {
    if (meta.catSource == u"user")
        return CatSource::User;
    if (meta.catSource == u"folder")
        return CatSource::Folder;
    // An unknown source text lands here too, so its stored category is not used.
    if (meta.catSource || !meta.cat)
        return CatSource::Name;
    // Written before the source was kept: then only a chosen category was stored, and earlier
    // still every category, so the name's own prefix is the one that cannot be told from
    // working it out.
    return meta.cat == bracketPrefix(name) ? CatSource::Name : CatSource::User;
}

} // namespace

QList<HotkeyEntry> mergeHotkeys(const QList<VtsHotkey> &hotkeys, const Json &hotkeyMeta,
                                const QStringList &pinned) {
    QList<HotkeyEntry> out;
    out.reserve(hotkeys.size());
    // Looked up by id once each: finding a member of the ordered object walks it from the start,
    // which over a whole deck would be quadratic.
    QHash<QString, const Json *> metaById;
    // The map points into hotkeyMeta, which must stay unchanged until the loop below is done.
    if (hotkeyMeta.is_object()) {
        metaById.reserve(qsizetype(hotkeyMeta.size()));
        for (auto it = hotkeyMeta.begin(); it != hotkeyMeta.end(); ++it)
            if (const QString id = toQt(it.key()); !metaById.contains(id))
                metaById.insert(id, &it.value()); // as a member lookup finds it: the first
    }
    const QSet<QString> pinnedIds(pinned.begin(), pinned.end());
    for (const VtsHotkey &h : hotkeys) {
        // An id with no stored record, or with one that is not an object, gets a default
        // HotkeyMeta.
        const Json *stored = metaById.value(h.hotkeyID, nullptr);
        const HotkeyMeta meta =
            (stored && stored->is_object()) ? HotkeyMeta::fromJson(*stored) : HotkeyMeta{};
        HotkeyEntry e;
        e.id = h.hotkeyID;
        e.name = h.name;
        e.type = h.type;
        e.file = h.file;
        e.key = hotkeyKeyText(h.keyCombination);
        e.enabled = meta.enabled;
        e.locked = meta.locked;
        // The list decides here, not the record's own pinned flag.
        e.pinned = pinnedIds.contains(h.hotkeyID);
        e.cooldown = meta.cooldown;
        e.autorevert = meta.autorevert;
        e.conditions = meta.conditions;
        e.icon = meta.icon;
        e.catSource = storedCatSource(meta, h.name);
        // A hotkey renamed from "[A]x" to "[B]x" moves to B here, even though A is still stored.
        e.cat = e.catSource == CatSource::Name ? bracketPrefix(h.name) : meta.cat;
        e.metaExtra = meta.extra;
        out.push_back(std::move(e));
    }
    return out;
}

QString hotkeyKeyText(const Json &keyCombination) {
    if (!keyCombination.is_array() || keyCombination.empty())
        return QStringLiteral("\u2014");
    QStringList keys;
    for (const Json &k : keyCombination) {
        QString piece = toQt(stringMember(k, "keyString").value_or(""));
        if (piece.isEmpty()) {
            // numberJson turns 65.0 into 65 first, so the text is "65" and not "65.0".
            if (const Json *id = member(k, "keyID"); id && id->is_string())
                piece = toQt(id->get<std::string>());
            else if (id && id->is_number())
                piece = toQt(numberJson(id->get<double>()).dump());
        }
        keys << piece;
    }
    return keys.join(QStringLiteral(" + "));
}

std::optional<QString> bracketPrefix(const QString &name) {
    // The lazy capture leaves trailing spaces outside, and neither closing bracket can be part of
    // it. With Unicode properties the white space also covers the full-width space.
    static const QRegularExpression re(QStringLiteral("^\\s*[【\\[]\\s*([^】\\]]+?)\\s*[】\\]]"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    // A pair holding only white space names no category.
    const QString prefix = m.captured(1).trimmed();
    return prefix.isEmpty() ? std::nullopt : std::optional<QString>(prefix);
}

QList<Category> prefixCategories(const QList<VtsHotkey> &hotkeys) {
    QList<Category> out;
    QSet<QString> seen;
    for (const VtsHotkey &h : hotkeys) {
        const auto prefix = bracketPrefix(h.name);
        if (!prefix || seen.contains(*prefix))
            continue;
        seen.insert(*prefix);
        // Id and name are both the prefix, so an entry's cat from bracketPrefix matches this id as
        // it stands.
        Category c;
        c.id = *prefix;
        c.name = *prefix;
        out.push_back(std::move(c));
    }
    return out;
}

void settleCategories(QList<Category> &categories, QList<HotkeyEntry> &hotkeys,
                      const QList<Category> &known) {
    QSet<QString> ids;
    for (const Category &c : categories)
        ids.insert(c.id);
    for (HotkeyEntry &h : hotkeys) {
        if (!h.cat || h.cat->isEmpty() || ids.contains(*h.cat))
            continue;
        if (h.catSource == CatSource::Name) {
            h.cat.reset();
            continue;
        }
        const auto was = std::find_if(known.begin(), known.end(),
                                      [&](const Category &k) { return k.id == *h.cat; });
        Category c;
        if (was != known.end()) {
            c = *was;
        } else {
            c.id = *h.cat;
            c.name = *h.cat;
        }
        // Later hotkeys with the same category find it here, so it is added only once.
        ids.insert(c.id);
        categories.push_back(std::move(c));
    }
}

QList<ScheduleStep> normalizeSteps(const QList<ScheduleStep> &steps) {
    QList<ScheduleStep> out;
    for (const ScheduleStep &s : steps) {
        // Written as a negation so that a NaN delay passes through unsplit as well. Steps already
        // split pass too, so a second run changes nothing.
        if (s.action == QLatin1String("gap") || !(s.delay > 0)) {
            out.push_back(s);
            continue;
        }
        ScheduleStep gap;
        gap.action = QStringLiteral("gap");
        gap.mode = QStringLiteral("toggle");
        gap.delay = s.delay;
        gap.unit = s.unit;
        out.push_back(std::move(gap));
        ScheduleStep step = s;
        // The gap took over both delay and unit, so 2 "m" stays 120 seconds in total; a delay left
        // here would count twice.
        step.delay = 0;
        step.unit.reset();
        out.push_back(std::move(step));
    }
    return out;
}

double stepSeconds(const ScheduleStep &step) {
    // NaN and infinity count 0 too, so one such step cannot spoil the sum in stepsTotalSeconds.
    if (!std::isfinite(step.delay) || step.delay <= 0)
        return 0;
    if (step.unit == QLatin1String("h"))
        return step.delay * 3600;
    if (step.unit == QLatin1String("m"))
        return step.delay * 60;
    return step.delay;
}

double stepsTotalSeconds(const QList<ScheduleStep> &steps) {
    double total = 0;
    for (const ScheduleStep &s : steps)
        total += stepSeconds(s);
    return total;
}

namespace {
// Whole numbers without decimals, others with one ("1.5"); a quotient that rounds to a whole
// number reads as one ("60", not "60.0").
QString oneDecimal(double q) {
    QString t = QString::number(q, 'f', 1);
    if (t.endsWith(QLatin1String(".0")))
        t.chop(2);
    return t;
}
} // namespace

QString formatDuration(double seconds) {
    if (!std::isfinite(seconds) || seconds == 0)
        seconds = 0; // also turns -0 into 0
    // The unit is picked before rounding: 5400 gives "1.5h", but 3599 still counts in minutes,
    // 59.98, and reads "60m".
    if (seconds >= 3600)
        return oneDecimal(seconds / 3600) + QLatin1Char('h');
    if (seconds >= 60)
        return oneDecimal(seconds / 60) + QLatin1Char('m');
    return QString::number(seconds, 'g', QLocale::FloatingPointShortest) + QLatin1Char('s');
}

} // namespace kumopad
