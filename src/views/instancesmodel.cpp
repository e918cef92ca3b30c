/*
 * Presents the configured instances and the discovered ones not yet added as two list models,
 * together with the port text used to add one. Adding and removing go through the instance service
 * and do not touch the rows; these change when the store reports new instances to the
 * subscription, which runs sync() and syncFound(). A change in discovery runs syncFound() as well.
 * The free functions hold the port and status rules, so the models and the text field share them.
 */
#include "views/instancesmodel.h"

#include "resources/texts.h"
#include "state/services.h"
#include "views/uicontext.h"

#include <algorithm>
#include <limits>

namespace kumopad {

namespace instances {

// Reads white space, an optional sign and then digits, and ignores what follows: " 8001abc" gives
// 8001, while "abc", "-" and empty text give nothing.
std::optional<qint64> leadingInteger(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    qint64 value = 0;
    // Any value below the cap can be multiplied by ten and take another digit without overflowing.
    // Once it is reached, further digits are consumed but not added, so the result stays huge and
    // fails a range check.
    constexpr qint64 cap = std::numeric_limits<qint64>::max() / 10 - 10;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        if (value < cap) // beyond this the value is far outside any range that matters
            value = value * 10 + (text[i].unicode() - u'0');
    if (i == digitsStart)
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<int> portToAdd(QStringView text, const QList<InstanceState> &existing) {
    const std::optional<qint64> port = leadingInteger(text);
    // The range is checked on the 64-bit value, before the narrowing to int, so a huge number
    // cannot wrap into a valid port.
    if (!port || *port < kMinPort || *port > kMaxPort)
        return std::nullopt;
    for (const InstanceState &inst : existing)
        if (inst.config.port == *port)
            return std::nullopt;
    return int(*port);
}

QString steppedPort(QStringView text, int delta) {
    const std::optional<qint64> current = leadingInteger(text);
    // Text without a number starts one step outside the range, so that a step of 1 lands on
    // kMinPort and a step of -1 on kMaxPort. The clamp also pulls a typed number that is out of
    // range back to the nearest end.
    const qint64 base = current ? *current : (delta > 0 ? kMinPort - 1 : kMaxPort + 1);
    return QString::number(std::clamp<qint64>(base + delta, kMinPort, kMaxPort));
}

QString statusDot(QStringView status) {
    if (status == u"connected")
        return QStringLiteral("on");
    if (status == u"awaitingAuth")
        return QStringLiteral("warning");
    if (status == u"disconnected" || status == u"error" || status == u"denied")
        return QStringLiteral("error");
    // Every status name not listed above ends here, including one this function does not know.
    return QStringLiteral("plain");
}

QString statusDot(SessionStatus status) { return statusDot(sessionStatusName(status)); }

QList<DiscoveredInstance> notAdded(const QList<DiscoveredInstance> &heard,
                                   const QList<InstanceState> &configured) {
    QList<DiscoveredInstance> out;
    for (const DiscoveredInstance &d : heard) {
        // Matching goes by port and not by instance id. With 8003, 8001 and 8002 heard and 8002
        // configured, the result is 8001, 8003.
        const bool added = std::any_of(configured.begin(), configured.end(), [&](const auto &i) {
            return i.config.port == d.state.port;
        });
        if (!added)
            out << d;
    }
    // Sorting makes the row order independent of the order in which the instances were heard.
    std::sort(out.begin(), out.end(),
              [](const auto &a, const auto &b) { return a.state.port < b.state.port; });
    return out;
}

} // namespace instances

InstancesModel::InstancesModel(QObject *parent)
    : InstancesModel(UiContext::current().services, parent) {}

InstancesModel::InstancesModel(Services *services, QObject *parent)
    : RowDiffModel(parent), m_store(services ? &services->store() : nullptr), m_services(services),
      m_found(new FoundInstancesModel(this)) {
    // Without services the model stays empty, and the methods that need the store test m_store and
    // do nothing. The found list is created before this point, so it exists either way.
    if (!m_store)
        return;
    // The first rows are set directly, without row signals, since no view can be attached during
    // construction.
    m_rows = m_store->state().instances;
    m_subscription = m_store->subscribe([this](const State &now, const State &, Fields fields) {
        if (fields.testFlag(Field::Instances)) {
            sync(now.instances);
            syncFound(); // an added instance leaves the found list, a removed one may return
        }
    });
    // Discovery may be absent; the found list then stays empty.
    if (DiscoveryListener *discovery = m_services->instances().discovery())
        connect(discovery, &DiscoveryListener::changed, this, &InstancesModel::syncFound);
    syncFound();
}

InstancesModel::~InstancesModel() = default;

QVariant InstancesModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const InstanceState &inst = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return inst.config.id;
    case PortRole:
        return inst.config.port;
    case LabelRole:
        return inst.config.label;
    case StatusRole:
        return sessionStatusName(inst.status);
    case DotRole:
        // "API off" is a warning while the session cannot connect; a connected session wins
        // over an announcement that has not caught up yet.
        if (inst.apiOff && inst.status != SessionStatus::Connected)
            return QStringLiteral("warning");
        return instances::statusDot(inst.status);
    case ApiOffRole:
        return inst.apiOff && inst.status != SessionStatus::Connected;
    default:
        return {};
    }
}

QHash<int, QByteArray> InstancesModel::roleNames() const {
    return {{IdRole, "instanceId"}, {PortRole, "port"}, {LabelRole, "label"},
            {StatusRole, "status"}, {DotRole, "dot"},   {ApiOffRole, "apiOff"}};
}

// Instances are appended and removed (a reorder would be followed by moves); the rows that
// stayed announce only the roles that changed.
void InstancesModel::sync(const QList<InstanceState> &now) {
    // Taken before applyRows() changes the rows. One instance added and another removed in the
    // same update leave the count equal, and no count signal is sent.
    const int before = count();
    applyRows(
        now, [](const InstanceState &inst) { return inst.config.id; },
        [](const InstanceState &old, const InstanceState &next) {
            QList<int> roles;
            // The port can differ between two versions of a row because rows are matched by id.
            if (old.config.port != next.config.port)
                roles << PortRole;
            if (old.config.label != next.config.label)
                roles << LabelRole;
            // This is the same condition data() uses for ApiOffRole and DotRole. If the two drift
            // apart, a view keeps showing an old value.
            const auto shownOff = [](const InstanceState &i) {
                return i.apiOff && i.status != SessionStatus::Connected;
            };
            if (old.status != next.status)
                roles << StatusRole;
            if (shownOff(old) != shownOff(next))
                roles << ApiOffRole;
            // The dot depends on both the status and the API flag, so it is worked out only when
            // one of them changed. It may still be the same: going from disconnected to error
            // changes the status but leaves the dot at "error".
            if (old.status != next.status || shownOff(old) != shownOff(next)) {
                const auto dot = [&](const InstanceState &i) {
                    return shownOff(i) ? QStringLiteral("warning") : instances::statusDot(i.status);
                };
                if (dot(old) != dot(next))
                    roles << DotRole;
            }
            return roles;
        });
    if (count() != before)
        Q_EMIT countChanged();
    updateCanAdd(); // a port may have been taken or freed
}

void InstancesModel::setPortText(const QString &text) {
    if (text == m_portText)
        return;
    // The text is kept as typed, even when it holds no valid port; canAdd tells whether it can be
    // used.
    m_portText = text;
    Q_EMIT portTextChanged();
    updateCanAdd();
}

bool InstancesModel::canAdd() const { return m_canAdd; }

void InstancesModel::updateCanAdd() {
    // The result is cached in m_canAdd so that the signal is sent only when the answer flips, not
    // on each keystroke.
    const bool can = m_store && instances::portToAdd(m_portText, m_store->state().instances);
    if (can == m_canAdd)
        return;
    m_canAdd = can;
    Q_EMIT canAddChanged();
}

bool InstancesModel::add() {
    if (!m_store)
        return false;
    // Parsed again instead of relying on m_canAdd, because the port number itself is needed and
    // the check then uses the current instances.
    const std::optional<int> port = instances::portToAdd(m_portText, m_store->state().instances);
    if (!port)
        return false;
    m_services->instances().addInstance(*port,
                                        newInstanceLabel(m_services->translator().cur(), *port));
    // Clearing the text also runs updateCanAdd(), and empty text holds no port.
    setPortText(QString());
    return true;
}

void InstancesModel::stepPort(int delta) { setPortText(instances::steppedPort(m_portText, delta)); }

void InstancesModel::remove(const QString &id) {
    if (m_store)
        m_services->instances().removeInstance(id);
}

void InstancesModel::reload() {
    if (m_store)
        m_services->instances().reloadInstances();
}

bool InstancesModel::addFound(const QString &instanceId) {
    if (!m_store)
        return false;
    const DiscoveryListener *discovery = m_services->instances().discovery();
    // Looked up at the moment of the call: an instance that discovery no longer holds by then
    // gives false. The port found here serves only the label.
    const DiscoveredInstance *found = discovery ? discovery->findById(instanceId) : nullptr;
    if (!found)
        return false;
    return m_services->instances().addDiscovered(
        instanceId, newInstanceLabel(m_services->translator().cur(), found->state.port));
}

void InstancesModel::syncFound() {
    const DiscoveryListener *discovery = m_store ? m_services->instances().discovery() : nullptr;
    const int before = m_found->count();
    // Without discovery an empty list is passed, which clears any rows left over.
    m_found->sync(discovery
                      ? instances::notAdded(discovery->instances(), m_store->state().instances)
                      : QList<DiscoveredInstance>{});
    if (m_found->count() != before)
        Q_EMIT foundCountChanged();
}

// ---- found instances ----------------------------------------------------------------------------

QVariant FoundInstancesModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ApiStateBroadcast &s = m_rows.at(index.row()).state;
    switch (role) {
    case InstanceIdRole:
        return s.instanceId;
    case PortRole:
        return s.port;
    case TitleRole:
        // An announcement without a window title still gets a readable name.
        return s.windowTitle.isEmpty() ? QStringLiteral("VTube Studio") : s.windowTitle;
    case ApiOnRole:
        return s.active;
    default:
        return {};
    }
}

QHash<int, QByteArray> FoundInstancesModel::roleNames() const {
    return {{InstanceIdRole, "instanceId"},
            {PortRole, "port"},
            {TitleRole, "title"},
            {ApiOnRole, "apiOn"}};
}

// Keyed by port, as the list is: a restarted VTube Studio keeps its row.
void FoundInstancesModel::sync(const QList<DiscoveredInstance> &rows) {
    // The key must be unique within the list for rows to be matched one to one.
    applyRows(
        rows, [](const DiscoveredInstance &d) { return QString::number(d.state.port); },
        [](const DiscoveredInstance &old, const DiscoveredInstance &next) {
            // PortRole is not compared: the port is the key, so two versions of a row have the
            // same one. The instance id can change within a row and is therefore checked.
            QList<int> roles;
            if (old.state.instanceId != next.state.instanceId)
                roles << InstanceIdRole;
            if (old.state.windowTitle != next.state.windowTitle)
                roles << TitleRole;
            if (old.state.active != next.state.active)
                roles << ApiOnRole;
            return roles;
        });
}

} // namespace kumopad
