/*
 * Edits one rule of one hotkey, either a number of seconds or a list of conditions, as the kind
 * string selects. setRequest() takes the kind and the hotkey id from the QML request, open() loads
 * that hotkey's current values, and the edits then change m_seconds or the condition model. save()
 * writes the one field the kind names through setHotkeyMeta(). ConditionListModel holds the
 * condition rows and signals its own inserts, removals and changes.
 */
#include "editors/ruleeditor.h"

#include "dialogs/jsonvariant.h"
#include "editors/numberfield.h"
#include "resources/texts.h"
#include "state/services.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace kumopad {

namespace {

// Lower bound, upper bound and step. Clamping uses the bounds alone: 400 becomes 300 and -1
// becomes 0, but 0.3 stays 0.3.
const NumberRange kSeconds{0, 300, 0.5};

// Names sort as readers of the interface language expect.
QCollator collatorFor(const QString &language) {
    if (language == kLanguageChinese)
        return QCollator(
            QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
    if (language == kLanguageJapanese)
        return QCollator(QLocale(QLocale::Japanese, QLocale::Japan));
    // Also the fallback for a language that is neither of the two above.
    return QCollator(QLocale(QLocale::English, QLocale::UnitedStates));
}

Json conditionsJson(const QList<Condition> &conditions) {
    Json list = Json::array();
    for (const Condition &c : conditions)
        list.push_back(c.toJson());
    return list;
}

} // namespace

// ConditionListModel

int ConditionListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ConditionListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Condition &c = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return c.kind;
    case HotkeyIdRole:
        return c.hotkeyId;
    case StateRole:
        return c.state;
    case TargetValueRole:
        // Put together on each read, so it cannot drift from the kind and the id. It has the same
        // form as the values in targetOptions(), which lets a view find the selected entry.
        return conditionTargetValue(c.kind, c.hotkeyId);
    default:
        return {};
    }
}

QHash<int, QByteArray> ConditionListModel::roleNames() const {
    return {{KindRole, "kind"},
            {HotkeyIdRole, "hotkeyId"},
            {StateRole, "conditionState"},
            {TargetValueRole, "targetValue"}};
}

void ConditionListModel::setConditions(const QList<Condition> &conditions) {
    beginResetModel();
    m_rows = conditions;
    endResetModel();
    Q_EMIT countChanged();
}

void ConditionListModel::append(const Condition &condition) {
    // The new row's index is the old size, taken before the list grows, since the insert has to be
    // announced first.
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows << condition;
    endInsertRows();
    Q_EMIT countChanged();
}

void ConditionListModel::remove(int row) {
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    Q_EMIT countChanged();
}

void ConditionListModel::replace(int row, const Condition &condition) {
    // An equal condition ends here, so choosing the value already shown sends no signal.
    if (row < 0 || row >= m_rows.size() || m_rows[row] == condition)
        return;
    m_rows[row] = condition;
    // Without a list of roles the signal covers all of them; a new kind or id changes
    // TargetValueRole too.
    Q_EMIT dataChanged(index(row), index(row));
}

// Kind "hotkey" and id "h1" give "hotkey:h1". setConditionTarget() splits at the first colon, so
// the kind must not contain one, while the id may.
QString conditionTargetValue(const QString &kind, const QString &id) { return kind + u':' + id; }

// RuleEditor

RuleEditor::RuleEditor(QObject *parent) : RuleEditor(EditorContext(), parent) {}

RuleEditor::RuleEditor(EditorContext context, QObject *parent)
    : QObject(parent), m_context(context), m_conditions(std::make_unique<ConditionListModel>()) {
    if (AppStore *store = m_context.store())
        m_subscription = store->subscribe([this](const State &, const State &, Fields changed) {
            // The language matters here because it sets both the header labels and the sort order.
            if (changed & (Field::Hotkeys | Field::Combos | Field::Language))
                Q_EMIT targetOptionsChanged();
        });
}

RuleEditor::~RuleEditor() = default;

void RuleEditor::setRequest(const QVariant &request) {
    m_request = request;
    const Json req = variantToJson(request);
    // A missing type becomes an empty kind, for which save() stores nothing.
    const QString type = toQt(stringMember(req, "type").value_or(""));
    const Json *target = member(req, "target");
    const QString id = target ? toQt(stringMember(*target, "id").value_or("")) : QString();
    // Has to run first: it sets m_kind and, for a hotkey it cannot find, loads 0 and an empty
    // list, which the code below then replaces.
    open(type, id);
    // A hotkey the deck no longer has still shows the values the request carried.
    AppStore *store = m_context.store();
    if (target && (!store || !store->state().hotkey(id))) {
        // For these two kinds the kind is also the name of the JSON member that holds the number.
        if (m_kind == QLatin1String("cooldown") || m_kind == QLatin1String("autorevert"))
            setSeconds(numberMember(*target, m_kind.toUtf8().constData(), 0));
        else if (const Json *list = member(*target, "conditions"); list && list->is_array()) {
            QList<Condition> conditions;
            for (const Json &c : *list)
                conditions << Condition::fromJson(c);
            m_conditions->setConditions(conditions);
        }
    }
}

void RuleEditor::open(const QString &kind, const QString &hotkeyId) {
    m_kind = kind;
    m_hotkeyId = hotkeyId;
    const AppStore *store = m_context.store();
    const HotkeyEntry *h = store ? store->state().hotkey(hotkeyId) : nullptr;
    double seconds = 0;
    // Kinds other than "autorevert" load the cooldown. For "conditions" that number has no effect
    // on saving, because save() picks its field by kind.
    if (h)
        seconds = kind == QLatin1String("autorevert") ? h->autorevert : h->cooldown;
    // Assigned directly and not through setSeconds(), because the signal below goes out even when
    // the number is the same as before.
    m_seconds = seconds;
    m_conditions->setConditions(h ? h->conditions : QList<Condition>());
    Q_EMIT opened();
    Q_EMIT secondsChanged();
}

QVariantList RuleEditor::targetOptions() const {
    QVariantList out;
    const AppStore *store = m_context.store();
    if (!store)
        return out;
    QCollator collator = collatorFor(m_context.language());
    struct Named {
        QString id;
        QString name;
    };
    const auto sorted = [&](QList<Named> items) {
        // Stable, so entries whose names compare as equal keep their order from the store.
        std::stable_sort(items.begin(), items.end(), [&](const Named &a, const Named &b) {
            return collator.compare(a.name, b.name) < 0;
        });
        return items;
    };
    QList<Named> hotkeys, combos;
    for (const HotkeyEntry &h : store->state().hotkeys)
        hotkeys << Named{h.id, h.name};
    for (const Combo &c : store->state().combos)
        combos << Named{c.id, c.name};
    // Header rows have no value, which sets them apart from the choices. Hotkeys and combos are
    // sorted separately, and each header appears even when nothing follows it.
    out << QVariantMap{{"header", true}, {"label", m_context.text(u"secHotkeys")}};
    for (const Named &n : sorted(hotkeys))
        out << QVariantMap{{"value", conditionTargetValue(QStringLiteral("hotkey"), n.id)},
                           {"label", n.name}};
    out << QVariantMap{{"header", true}, {"label", m_context.text(u"secCombos")}};
    for (const Named &n : sorted(combos))
        out << QVariantMap{{"value", conditionTargetValue(QStringLiteral("combo"), n.id)},
                           {"label", n.name}};
    return out;
}

void RuleEditor::setSeconds(double v) {
    if (v == m_seconds)
        return;
    m_seconds = v;
    Q_EMIT secondsChanged();
}

void RuleEditor::typedSeconds(const QString &text) {
    // Takes the number without limiting it: typing 4000 holds 4000 until commitSeconds() or save()
    // brings it down to 300. Text that does not read as a number leaves the last value in place.
    if (const auto v = typedNumber(text))
        setSeconds(*v);
}

double RuleEditor::commitSeconds(const QString &text) {
    // Empty text keeps the last value, limited to the range, and other unreadable text stores 0.
    // For "400" the result is 300, returned so that the caller can show the value actually kept.
    setSeconds(committedNumber(text, m_seconds, kSeconds, 0, true));
    return m_seconds;
}

void RuleEditor::addCondition() {
    Condition c;
    const AppStore *store = m_context.store();
    // Starts with the first hotkey in store order, which need not be the first in the sorted
    // targetOptions(). Without hotkeys the id stays as Condition creates it.
    if (store && !store->state().hotkeys.isEmpty())
        c.hotkeyId = store->state().hotkeys.first().id;
    c.kind = QStringLiteral("hotkey");
    c.state = QStringLiteral("on");
    m_conditions->append(c);
}

void RuleEditor::removeCondition(int row) { m_conditions->remove(row); }

void RuleEditor::setConditionTarget(int row, const QString &value) {
    if (row < 0 || row >= m_conditions->count())
        return;
    const qsizetype colon = value.indexOf(u':');
    const QString kind = value.left(colon);
    // left(-1) returns the whole string, so a bare "hotkey" would pass the test of the kind; the
    // check for a missing colon is what rejects it.
    if (colon < 0 || (kind != QLatin1String("hotkey") && kind != QLatin1String("combo")))
        return;
    // Works on a copy, since replace() compares it with the stored row to decide whether to
    // signal.
    Condition c = m_conditions->conditions().at(row);
    c.kind = kind;
    c.hotkeyId = value.mid(colon + 1);
    m_conditions->replace(row, c);
}

void RuleEditor::setConditionState(int row, const QString &state) {
    if (row < 0 || row >= m_conditions->count())
        return;
    if (state != QLatin1String("on") && state != QLatin1String("off"))
        return;
    Condition c = m_conditions->conditions().at(row);
    c.state = state;
    m_conditions->replace(row, c);
}

void RuleEditor::save() {
    AppStore *store = m_context.store();
    if (!store || m_hotkeyId.isEmpty())
        return;
    Json fields = Json::object();
    // Limited here again, because typedSeconds() may have left a value outside the range if the
    // field was never committed.
    if (m_kind == QLatin1String("cooldown") || m_kind == QLatin1String("autorevert"))
        fields[toStd(m_kind)] = numberJson(kSeconds.clamp(m_seconds));
    else if (m_kind == QLatin1String("conditions"))
        fields["conditions"] = conditionsJson(m_conditions->conditions());
    else
        return;
    m_context.services()->profiles().setHotkeyMeta(m_hotkeyId, fields);
}

void RuleEditor::resetRules() {
    AppStore *store = m_context.store();
    if (!store || m_hotkeyId.isEmpty())
        return;
    // Clears all three rules whatever m_kind is, and acts on the stored hotkey directly; m_seconds
    // and the condition model keep their values.
    m_context.services()->profiles().setHotkeyMeta(
        m_hotkeyId, Json{{"cooldown", 0}, {"autorevert", 0}, {"conditions", Json::array()}});
}

} // namespace kumopad
