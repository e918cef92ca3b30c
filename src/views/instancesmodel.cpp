#include "views/instancesmodel.h"

#include "resources/texts.h"
#include "state/services.h"
#include "views/uicontext.h"

#include <algorithm>
#include <limits>

namespace kumopad {

namespace instances {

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
    if (!port || *port < kMinPort || *port > kMaxPort)
        return std::nullopt;
    for (const InstanceState &inst : existing)
        if (inst.config.port == *port)
            return std::nullopt;
    return int(*port);
}

QString steppedPort(QStringView text, int delta) {
    const std::optional<qint64> current = leadingInteger(text);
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
    return QStringLiteral("plain");
}

QString statusDot(SessionStatus status) { return statusDot(sessionStatusName(status)); }

} // namespace instances

InstancesModel::InstancesModel(QObject *parent)
    : InstancesModel(UiContext::current().services, parent) {}

InstancesModel::InstancesModel(Services *services, QObject *parent)
    : RowDiffModel(parent), m_store(services ? &services->store() : nullptr), m_services(services) {
    if (!m_store)
        return;
    m_rows = m_store->state().instances;
    m_subscription = m_store->subscribe([this](const State &now, const State &, Fields fields) {
        if (fields.testFlag(Field::Instances))
            sync(now.instances);
    });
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
        return instances::statusDot(inst.status);
    default:
        return {};
    }
}

QHash<int, QByteArray> InstancesModel::roleNames() const {
    return {{IdRole, "instanceId"},
            {PortRole, "port"},
            {LabelRole, "label"},
            {StatusRole, "status"},
            {DotRole, "dot"}};
}

// Instances are appended and removed (a reorder would be followed by moves); the rows that
// stayed announce only the roles that changed.
void InstancesModel::sync(const QList<InstanceState> &now) {
    const int before = count();
    applyRows(
        now, [](const InstanceState &inst) { return inst.config.id; },
        [](const InstanceState &old, const InstanceState &next) {
            QList<int> roles;
            if (old.config.port != next.config.port)
                roles << PortRole;
            if (old.config.label != next.config.label)
                roles << LabelRole;
            if (old.status != next.status) {
                roles << StatusRole;
                if (instances::statusDot(old.status) != instances::statusDot(next.status))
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
    m_portText = text;
    Q_EMIT portTextChanged();
    updateCanAdd();
}

bool InstancesModel::canAdd() const { return m_canAdd; }

void InstancesModel::updateCanAdd() {
    const bool can = m_store && instances::portToAdd(m_portText, m_store->state().instances);
    if (can == m_canAdd)
        return;
    m_canAdd = can;
    Q_EMIT canAddChanged();
}

bool InstancesModel::add() {
    if (!m_store)
        return false;
    const std::optional<int> port = instances::portToAdd(m_portText, m_store->state().instances);
    if (!port)
        return false;
    m_services->instances().addInstance(*port,
                                        newInstanceLabel(m_services->translator().cur(), *port));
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

} // namespace kumopad
