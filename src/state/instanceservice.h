#pragma once

#include "base/vtshotkey.h"
#include "base/vtssocket.h"
#include "state/sessionregistry.h"
#include "storage/records.h"
#include "vts/discovery.h"
#include "vts/protocol.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace kumopad {

class AppStore;
class Clock;
class ConfigStore;
class Host;
class ProfileService;
class VtsClient;

// The instance manager: one session per configured port, their reports turned into state, the
// deck built from the current instance's model (its stored profile merged with the reported
// hotkey list and the model file's metadata).
class InstanceService {
public:
    struct Deps {
        AppStore &store;
        ProfileService &profiles;
        ConfigStore &config;
        Clock &clock;
        VtsSocketFactory socketFactory;
        Host &host;
    };

    explicit InstanceService(Deps deps);
    ~InstanceService();

    const SessionRegistry &sessions() const { return m_sessions; }
    // Fan-out: the sessions of every instance whose status is Connected, in list order.
    QList<std::shared_ptr<VtsClient>> connectedSessions() const;
    // Idle motion: every registered session that is itself connected, in registry order.
    QList<std::shared_ptr<VtsClient>> connectedRegistrySessions() const;

    void addInstance(int port, const std::optional<QString> &label = std::nullopt);
    // Adds the instance an announcement of this computer named, on its port and labelled with
    // its window title (`fallbackLabel` when it has none); false when it is no longer heard or
    // its port is already configured.
    bool addDiscovered(const QString &instanceId, const QString &fallbackLabel);

    // The announcements heard on this computer: they mark the instances whose API is off
    // (InstanceState::apiOff) and, when one announces the API on (switched on, or started), its
    // waiting session connects at once instead of at its next retry. A listener that goes away
    // counts as none.
    void setDiscovery(DiscoveryListener *discovery);
    DiscoveryListener *discovery() const { return m_discovery.data(); }
    void removeInstance(const QString &id);
    void reloadInstances();
    // Opens a session for every instance of the state.
    void connectAll();
    // Closes every session; callbacks of the old sessions and imports find their token gone.
    void closeAll();

    // Session reports (connected to the session's signals in connectInstance).
    void _onInstanceStatusChange(int port, SessionStatus status);
    void _onInstanceToken(int port, const QString &token);
    void _onInstanceModelChanged(int port, const QString &modelId, const QString &modelName);
    void _onInstanceHotkeysLoaded(int port, const QList<VtsHotkey> &hotkeys);
    void _loadModelProfile(const QString &modelId);
    // A hotkey executed in the instance: one Kumopad did not send flips that instance's state
    // of the hotkey as a press would, without sending anything and without the deck's rules
    // (lock, cooldown, groups, conditions). Expression hotkeys wait for the expression states.
    void _onInstanceHotkeyTriggered(int port, const vtsapi::HotkeyTriggeredEvent::Data &event,
                                    bool ownRequest);
    // The instance's active expressions set its state of every expression hotkey of the deck
    // whose file is among them.
    void _onInstanceExpressions(int port,
                                const QList<vtsapi::ExpressionState::Expression> &expressions);
    // An unloaded model takes its expressions with it.
    void _onInstanceModelLoaded(int port, const vtsapi::ModelLoadedEvent::Data &event);

    // The engine registers how to stop the perma loop, which loading another model does.
    void setPermaLoopStopper(std::function<void()> stop) { m_stopPermaLoop = std::move(stop); }

    // Whether the model metadata import started by the last hotkey report is still running
    // (for tests and for callers that need the full deck).
    bool metadataImportPending() const { return m_importsInFlight > 0; }

private:
    void connectInstance(int port, const std::optional<QString> &token);
    void writeInstances();
    void applyAnnouncements();
    // Records what an instance reports and settles the deck; saves when an on/off changed.
    void reportHotkeys(int port, const QHash<QString, bool> &on);
    // tabsWithoutFolders: the tabs to show instead of the profile's folder tabs when the file
    // turns out to have no folders any more; none when the tabs are not the folders.
    QCoro::Task<> importMetadata(QString modelId, QString vtsModelName, QString iconName,
                                 std::optional<QList<Category>> tabsWithoutFolders);

    Deps m_deps;
    SessionRegistry m_sessions;
    std::function<void()> m_stopPermaLoop;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_importsInFlight = 0;
    // Port -> the model whose hotkey list that instance holds.
    QHash<int, QString> m_listModelByPort;
    QPointer<DiscoveryListener> m_discovery;
    QSet<int> m_heardOn; // configured ports whose VTube Studio announces the API on
};

} // namespace kumopad
