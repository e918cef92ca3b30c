#pragma once

#include "storage/records.h"
#include "views/rowdiffmodel.h"
#include "vts/discovery.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace kumopad {

class AppStore;
class Services;
class DiscoveryListener;

namespace instances {

inline constexpr int kMinPort = 1;
inline constexpr int kMaxPort = 65535;

// The integer at the start of `text`, as a number field reads it: leading white space, an
// optional sign, then decimal digits ("8001abc" is 8001, " +12" is 12, "1.5" is 1). None when
// no digit follows. Values too large for the type come out larger than any port.
std::optional<qint64> leadingInteger(QStringView text);

// The port the add row would add for `text`: its leading integer, when that is a valid port
// that no instance has yet.
std::optional<int> portToAdd(QStringView text, const QList<InstanceState> &existing);

// `text`'s number moved by `delta` and kept within the port range; without a number the step
// starts just outside the range on the side it comes from (up gives 1, down gives 65535).
QString steppedPort(QStringView text, int delta);

// The status dot of a session status: "on", "plain", "warning" or "error".
QString statusDot(QStringView status);
QString statusDot(SessionStatus status);

// The instances VTube Studio announced on this computer whose port no configured instance uses,
// by port.
QList<DiscoveredInstance> notAdded(const QList<DiscoveredInstance> &heard,
                                   const QList<InstanceState> &configured);

} // namespace instances

// The card's "found on this computer" list: one row per announced instance that is not added
// yet (instanceId, port, title, apiOn). Kept by InstancesModel.
class FoundInstancesModel : public RowDiffModel<DiscoveredInstance> {
    Q_OBJECT
public:
    enum Role { InstanceIdRole = Qt::UserRole + 1, PortRole, TitleRole, ApiOnRole };
    Q_ENUM(Role)

    using RowDiffModel::RowDiffModel;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void sync(const QList<DiscoveredInstance> &rows);
    int count() const { return int(m_rows.size()); }
};

// The instances card: one row per configured instance in list order (id, port, label, status
// and its dot), the typed port text with the add rule, remove and reload. Only rows whose values
// changed are announced. QML creates one with `InstancesModel {}` (it finds the container in the
// UiContext); badge texts come from `Texts.statusLabel(status, Texts.lang)`.
class InstancesModel : public RowDiffModel<InstanceState> {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString portText READ portText WRITE setPortText NOTIFY portTextChanged)
    // The typed text would add an instance.
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY canAddChanged)
    Q_PROPERTY(int minPort READ minPort CONSTANT)
    Q_PROPERTY(int maxPort READ maxPort CONSTANT)
    // The instances announced on this computer that are not added yet (FoundInstancesModel).
    Q_PROPERTY(QAbstractItemModel *found READ found CONSTANT)
    Q_PROPERTY(int foundCount READ foundCount NOTIFY foundCountChanged)

public:
    // ApiOffRole: the instance's VTube Studio announces that its API is switched off.
    enum Role { IdRole = Qt::UserRole + 1, PortRole, LabelRole, StatusRole, DotRole, ApiOffRole };
    Q_ENUM(Role)

    // From the UiContext (QML).
    explicit InstancesModel(QObject *parent = nullptr);
    explicit InstancesModel(Services *services, QObject *parent = nullptr);
    ~InstancesModel() override;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    QString portText() const { return m_portText; }
    void setPortText(const QString &text);
    bool canAdd() const;
    int minPort() const { return instances::kMinPort; }
    int maxPort() const { return instances::kMaxPort; }
    QAbstractItemModel *found() const { return m_found; }
    int foundCount() const { return m_found->count(); }

    // Adds the typed port with the label `portLabel` + " " + port in the current language and
    // empties the field; otherwise nothing happens and the text stays. True when added.
    Q_INVOKABLE bool add();
    // Up and down in the field: the typed number moved by `delta` within the port range (an
    // empty field starts from the nearest end of the range).
    Q_INVOKABLE void stepPort(int delta);
    Q_INVOKABLE void remove(const QString &id);
    // Reconnects the session of every instance, in list order.
    Q_INVOKABLE void reload();
    // Adds the found instance `instanceId` the way the add row adds a port, labelled with its
    // window title (or `portLabel` and the port when it has none). True when added.
    Q_INVOKABLE bool addFound(const QString &instanceId);

Q_SIGNALS:
    void countChanged();
    void portTextChanged();
    void canAddChanged();
    void foundCountChanged();

private:
    void sync(const QList<InstanceState> &now);
    void syncFound();

    AppStore *m_store = nullptr;
    Services *m_services = nullptr;
    std::shared_ptr<void> m_subscription;
    QString m_portText;
    bool m_canAdd = false;
    void updateCanAdd();
    FoundInstancesModel *m_found;
};

} // namespace kumopad
