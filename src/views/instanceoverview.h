#pragma once

#include "base/clock.h"
#include "base/host.h"
#include "base/vtssocket.h"
#include "host/windowops.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace kumopad {

class ConfigStore;
class VtsClient;

// The start page's list of configured VTube Studio instances: one session per instance, with
// its port, session status and loaded model. A token VTube Studio grants is stored in the
// instance record at once, so the next start does not ask the user again. The window bar's
// buttons go through the host like the real window shell's will.
class InstanceOverview final : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the application")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int connectedCount READ connectedCount NOTIFY connectedCountChanged)
    Q_PROPERTY(bool storeAvailable READ storeAvailable CONSTANT)

public:
    enum Role { IdRole = Qt::UserRole + 1, LabelRole, PortRole, StatusRole, ModelNameRole };

    // `config` may be null when the settings could not be opened: the default instance is then
    // shown and nothing is written. `host` and `window` may be null (the buttons do nothing).
    InstanceOverview(ConfigStore *config, Host *host, WindowOps *window, Clock &clock,
                     VtsSocketFactory sockets, QObject *parent = nullptr);
    ~InstanceOverview() override;

    // Reads the instances and connects one session to each.
    void start();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    int connectedCount() const;
    bool storeAvailable() const { return m_config != nullptr; }

    Q_INVOKABLE void hideToTray();
    Q_INVOKABLE void toggleMaximize();
    Q_INVOKABLE void startMove();
    // 0..7: north, south, west, east, north-west, north-east, south-west, south-east.
    Q_INVOKABLE void startResize(int direction);

Q_SIGNALS:
    void countChanged();
    void connectedCountChanged();

private:
    struct Row {
        QString id;
        QString label;
        int port = 0;
        QString status;
        QString modelName;
        std::shared_ptr<VtsClient> client;
    };
    void onEvent(const QString &id, const QString &event, const Json &payload);
    void storeToken(const QString &id, const Json &token);
    int rowOf(const QString &id) const;
    void syncTrayLabels();

    ConfigStore *m_config;
    Host *m_host;
    WindowOps *m_window;
    Clock &m_clock;
    VtsSocketFactory m_sockets;
    std::vector<Row> m_rows;
};

} // namespace kumopad
