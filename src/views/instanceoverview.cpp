/*
 * Builds a list model from the stored instances and runs one VTube Studio session per row. start()
 * fills the rows, attaches a listener to each session and then connects them; after that, events
 * come back through onEvent(), which finds the row by id and announces just the role that changed.
 * A token event goes to storeToken(), which writes it to the settings and leaves the row alone.
 * Window requests are passed on to the host or window object when there is one.
 */
#include "views/instanceoverview.h"

#include "resources/texts.h"
#include "state/configstore.h"
#include "vts/vtsclient.h"

#include <QDebug>
#include <QPointer>

namespace kumopad {

InstanceOverview::InstanceOverview(ConfigStore *config, Host *host, WindowOps *window, Clock &clock,
                                   VtsSocketFactory sockets, QObject *parent)
    : QAbstractListModel(parent), m_config(config), m_host(host), m_window(window), m_clock(clock),
      m_sockets(std::move(sockets)) {}

InstanceOverview::~InstanceOverview() {
    // The sessions are shared and may outlive the rows, so each is told to disconnect; releasing
    // the pointer alone need not end it.
    for (Row &row : m_rows) {
        if (row.client)
            row.client->disconnect();
    }
}

void InstanceOverview::start() {
    const Json config = m_config ? m_config->loadConfig() : ConfigStore::defaults();
    const Json *instances = member(config, "instances");
    // The language is set before the tray labels are synced, because those are translated with it.
    if (auto language = stringMember(config, "language"))
        Translator::instance().use(toQt(*language));
    syncTrayLabels();
    beginResetModel();
    m_rows.clear();
    if (instances && instances->is_array()) {
        for (const Json &inst : *instances) {
            const std::optional<std::string> id = stringMember(inst, "id");
            const Json *port = member(inst, "port");
            // An entry without a string id or a whole-number port gets no row and no session. A
            // port stored as text is skipped too.
            if (!id || !port || !port->is_number_integer())
                continue;
            Row row;
            row.id = toQt(*id);
            row.port = port->get<int>();
            row.label = toQt(stringMember(inst, "label").value_or(std::string()));
            row.status = sessionStatusName(SessionStatus::Connecting);
            // The token stays unset, rather than an empty string, when the record holds none.
            std::optional<QString> token;
            if (auto t = stringMember(inst, "authToken"))
                token = toQt(*t);
            row.client = VtsClient::create(row.port, token, m_clock, m_sockets);
            m_rows.push_back(std::move(row));
        }
    }
    endResetModel();
    // Both counts are announced after the reset has ended, so whoever reads them in response sees
    // the finished rows.
    Q_EMIT countChanged();
    Q_EMIT connectedCountChanged();

    // The listener captures the id by value instead of a row reference or index, and onEvent()
    // looks the row up again for each event.
    for (const Row &row : m_rows) {
        // The session may outlive this page by a little (its coroutines hold it), so the
        // listener checks that the page is still there.
        row.client->on([guard = QPointer(this), id = row.id](const QString &event, const Json &p) {
            if (guard)
                guard->onEvent(id, event, p);
        });
    }
    // A separate loop, so that every listener is in place before any session connects and can
    // report its first status.
    for (const Row &row : m_rows)
        row.client->connect();
}

void InstanceOverview::syncTrayLabels() {
    if (!m_host)
        return;
    const Translator &tr = Translator::instance();
    // A failed relabelling keeps the previous labels; nothing else depends on it.
    m_host->invoke(QStringLiteral("update_tray"), Json{{"show", toStd(tr.t(u"trayShow"))},
                                                       {"expand", toStd(tr.t(u"trayExpand"))},
                                                       {"quit", toStd(tr.t(u"trayQuit"))}});
}

int InstanceOverview::rowOf(const QString &id) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].id == id)
            return int(i);
    }
    return -1;
}

// An event for an id without a row is dropped. So is a statusChange whose payload is not a string,
// since it matches none of the later branches.
void InstanceOverview::onEvent(const QString &id, const QString &event, const Json &payload) {
    const int i = rowOf(id);
    if (i < 0)
        return;
    Row &row = m_rows[std::size_t(i)];
    if (event == QLatin1String("statusChange") && payload.is_string()) {
        const QString status = toQt(payload.get<std::string>());
        if (status == row.status)
            return;
        row.status = status;
        Q_EMIT dataChanged(index(i), index(i), {StatusRole});
        // Sent for every change of status, even one that leaves the number as it was, such as from
        // connecting to an error.
        Q_EMIT connectedCountChanged();
    } else if (event == QLatin1String("modelChanged")) {
        // A payload without a model name clears the shown name.
        const QString name = toQt(stringMember(payload, "modelName").value_or(std::string()));
        if (name == row.modelName)
            return;
        row.modelName = name;
        Q_EMIT dataChanged(index(i), index(i), {ModelNameRole});
    } else if (event == QLatin1String("token")) {
        // Any payload that is not a string becomes null, which overwrites the stored token.
        storeToken(id, payload.is_string() ? payload : Json(nullptr));
    }
}

void InstanceOverview::storeToken(const QString &id, const Json &token) {
    if (!m_config)
        return;
    // Read afresh: only this instance's token changes, and every record keeps its four fields.
    const Json config = m_config->loadConfig();
    const Json *instances = member(config, "instances");
    if (!instances || !instances->is_array())
        return;
    Json out = Json::array();
    for (const Json &inst : *instances) {
        // Each record is rebuilt from these four fields; one that is absent in the stored record
        // is written as null.
        Json record{{"id", inst.value("id", Json())},
                    {"port", inst.value("port", Json())},
                    {"label", inst.value("label", Json())},
                    {"authToken", inst.value("authToken", Json())}};
        // Compared as optionals: a record without a string id yields an empty one, which never
        // equals the id on the right.
        if (stringMember(inst, "id") == std::optional(toStd(id)))
            record["authToken"] = token;
        out.push_back(std::move(record));
    }
    // The array goes in whole, with the other instances' records included, because it stands for
    // the complete list.
    if (!m_config->mergeConfig(Json{{"instances", out}}))
        qWarning() << "[store] the new token could not be stored; it is asked for again next time";
}

int InstanceOverview::rowCount(const QModelIndex &parent) const {
    // A flat list has no children, so any valid parent reports zero rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant InstanceOverview::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[std::size_t(index.row())];
    switch (role) {
    case IdRole:
        return row.id;
    case LabelRole:
        return row.label;
    case PortRole:
        return row.port;
    case StatusRole:
        return row.status;
    case ModelNameRole:
        return row.modelName;
    default:
        return {};
    }
}

QHash<int, QByteArray> InstanceOverview::roleNames() const {
    return {{IdRole, "instanceId"},
            {LabelRole, "label"},
            {PortRole, "port"},
            {StatusRole, "status"},
            {ModelNameRole, "modelName"}};
}

int InstanceOverview::connectedCount() const {
    // Rows keep the status as text, so the enum value is turned into its name once and compared
    // with each row.
    const QString connected = sessionStatusName(SessionStatus::Connected);
    int n = 0;
    for (const Row &row : m_rows)
        n += row.status == connected ? 1 : 0;
    return n;
}

void InstanceOverview::hideToTray() {
    if (m_host)
        m_host->invoke(QStringLiteral("hide_to_tray"), nullptr); // failures are ignored
}

void InstanceOverview::toggleMaximize() {
    if (m_window)
        m_window->toggleMaximize();
}

void InstanceOverview::startMove() {
    if (m_window)
        m_window->startSystemMove();
}

void InstanceOverview::startResize(int direction) {
    // The number is checked before the cast because QML can pass any int: 0 to 7 go through, while
    // -1 or 8 do nothing.
    if (m_window && direction >= 0 && direction <= int(ResizeDirection::SouthEast))
        m_window->startSystemResize(ResizeDirection(direction));
}

} // namespace kumopad
