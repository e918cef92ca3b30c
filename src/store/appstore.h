#pragma once

#include "base/clock.h"
#include "base/host.h"
#include "base/json.h"
#include "base/sessionstatus.h"
#include "base/vtssocket.h"
#include "state/records.h"
#include "store/runtime.h"
#include "store/sessionregistry.h"

#include <QFlags>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace kumopad {

class ConfigStore;
class Translator;
class VtsClient;

// The whole interface state. Containers are implicitly shared, so an unchanged field keeps its
// identity from one state to the next; an action builds the next state from the current one.
struct State {
    QString theme;
    QString accent;
    QString language;
    bool showBindings = true;
    bool pinnedTop = true;
    QString hotkeyView;
    QString comboView;
    QList<InstanceState> instances;
    std::optional<QString> currentModelId;
    QString currentModelIcon;
    QList<Category> categories;
    QList<HotkeyEntry> hotkeys;
    QList<Combo> combos;
    QList<ExclusiveGroup> exclusiveGroups;
    QList<Schedule> schedules;
    QStringList resetColorIds;
    std::optional<Schedule> permaLoop;
    QStringList runningSchedules;
    QStringList pinnedIds;
    QStringList actionOrder;
    QStringList hotkeyOrder;
    QString activeTab = QStringLiteral("all");
    QString searchQuery;
    bool scanning = false;
    ScanConfig scanConfig;
    Json dialog;   // a dialog request, or null
    Json ctxMenu;  // a context-menu request, or null
    Json gearMenu; // a gear-menu request, or null
    bool compactOpen = false;

    const HotkeyEntry *hotkey(const QString &id) const;
    const Combo *combo(const QString &id) const;
    const InstanceState *instanceByPort(int port) const;
    // The first instance in list order whose session is connected, or null.
    const InstanceState *currentInstance() const;
};

// One bit per state field, so views can redraw exactly what changed.
enum class Field : quint32 {
    Theme = 1u << 0,
    Accent = 1u << 1,
    Language = 1u << 2,
    ShowBindings = 1u << 3,
    PinnedTop = 1u << 4,
    HotkeyView = 1u << 5,
    ComboView = 1u << 6,
    Instances = 1u << 7,
    CurrentModelId = 1u << 8,
    CurrentModelIcon = 1u << 9,
    Categories = 1u << 10,
    Hotkeys = 1u << 11,
    Combos = 1u << 12,
    ExclusiveGroups = 1u << 13,
    Schedules = 1u << 14,
    ResetColorIds = 1u << 15,
    PermaLoop = 1u << 16,
    RunningSchedules = 1u << 17,
    PinnedIds = 1u << 18,
    ActionOrder = 1u << 19,
    HotkeyOrder = 1u << 20,
    ActiveTab = 1u << 21,
    SearchQuery = 1u << 22,
    Scanning = 1u << 23,
    ScanConfigField = 1u << 24,
    Dialog = 1u << 25,
    CtxMenu = 1u << 26,
    GearMenu = 1u << 27,
    CompactOpen = 1u << 28,
};
Q_DECLARE_FLAGS(Fields, Field)
Q_DECLARE_OPERATORS_FOR_FLAGS(Fields)

// Which fields differ between two states (shared containers compare in constant time).
Fields diffFields(const State &a, const State &b);

// Moves `moved` to the index that `target` had before the move; unchanged when either is missing.
QStringList moveId(const QStringList &list, const QString &moved, const QString &target);

// The profile a save of the current model stores, built from the state: the deck's settings,
// the pinned list (the state's, else the deck's pinned flags in deck order) and the state's
// lists as they stand.
ModelProfile buildProfile(const State &state);

// The single state container with its actions, including the instance manager: one session
// per configured port, their reports turned into state, the deck built from the current
// instance's model.
class AppStore : public QObject {
    Q_OBJECT
public:
    struct Deps {
        ConfigStore &config;
        Clock &clock;
        VtsSocketFactory socketFactory;
        Host &host;
        Translator &translator;
        Runtime &runtime;
    };
    using Subscriber = std::function<void(const State &now, const State &before, Fields changed)>;

    // Loads the stored configuration, applies its language and builds the state; the stored
    // instances are connected and the tray relabelled on the next turn of the event loop.
    explicit AppStore(Deps deps, QObject *parent = nullptr);
    ~AppStore() override;

    const State &state() const { return m_state; }
    // Applies `change` to a copy of the current state; notifies subscribers in order with the
    // new and the previous state when anything changed. Returns the changed fields.
    Fields setState(const std::function<void(State &)> &change);
    // The subscription lasts until the returned handle is destroyed.
    std::shared_ptr<void> subscribe(Subscriber subscriber);

    Clock &clock() const { return m_deps.clock; }
    Host &host() const { return m_deps.host; }
    Runtime &runtime() const { return m_deps.runtime; }
    ConfigStore &configStore() const { return m_deps.config; }
    Translator &translator() const { return m_deps.translator; }
    const SessionRegistry &sessions() const { return m_sessions; }
    int generation() const { return m_generation; }

    // Fan-out: the sessions of every instance whose status is Connected, in list order.
    QList<std::shared_ptr<VtsClient>> connectedSessions() const;
    // Idle motion: every registered session that is itself connected, in registry order.
    QList<std::shared_ptr<VtsClient>> connectedRegistrySessions() const;

    // Global settings: set the field, apply its effect, write that one field.
    void setTheme(const QString &theme);
    void setAccent(const QString &accent);
    void setLanguage(const QString &language);
    void setShowBindings(bool on);
    void setPinnedTop(bool on);
    void setHotkeyView(const QString &view);
    void setComboView(const QString &view);
    void setScanConfig(const ScanConfig &config);

    // Instances.
    void addInstance(int port, const std::optional<QString> &label = std::nullopt);
    void removeInstance(const QString &id);
    void reloadInstances();

    // Deck and profile.
    void togglePin(const QString &hotkeyId);
    void toggleLock(const QString &hotkeyId);
    // Copies the members present in `partial` (icon, cat, cooldown, autorevert, conditions) over
    // the hotkey; `icon` or `cat` given as null removes it.
    void setHotkeyMeta(const QString &hotkeyId, const Json &partial);
    void reorderPinned(const QString &moved, const QString &target);
    void reorderActions(const QString &moved, const QString &target);
    void reorderHotkeys(const QString &moved, const QString &target);
    void addCombo(const Combo &combo);
    // Copies the members present in `partial` (as the stored combo record names them).
    void updateCombo(const QString &comboId, const Json &partial);
    void removeCombo(const QString &comboId);
    void toggleComboLock(const QString &comboId);
    void setExclusiveGroups(const QList<ExclusiveGroup> &groups);
    void setSchedules(const QList<Schedule> &schedules);
    void toggleScheduleLock(const QString &scheduleId);
    void saveCurrentProfile();

    // View state.
    void setActiveTab(const QString &tab);
    void setSearchQuery(const QString &query);
    void setDialog(const Json &request);
    void setCtxMenu(const Json &request);
    void setGearMenu(const Json &request);
    void setCompactOpen(bool open);

    // Sends the tray labels of the current language.
    void syncTrayLabels();

    // Session reports (connected to the session's signals in connectInstance).
    void _onInstanceStatusChange(int port, SessionStatus status);
    void _onInstanceToken(int port, const QString &token);
    void _onInstanceModelChanged(int port, const QString &modelId, const QString &modelName);
    void _onInstanceHotkeysLoaded(int port, const QList<VtsHotkey> &hotkeys);
    void _loadModelProfile(const QString &modelId);

    // Restarts the interface after an import or after clearing a model's settings: every
    // session is closed, every run stops (restart hooks), the registries start afresh and the
    // state is built again from the stored configuration. Views keep their objects; they
    // follow the state and may reset their own view state on `restarted`.
    void restart();
    void addRestartHook(std::function<void()> hook) { m_restartHooks.push_back(std::move(hook)); }

    // The engine registers how to stop the perma loop, which loading another model does.
    void setPermaLoopStopper(std::function<void()> stop) { m_stopPermaLoop = std::move(stop); }

    // Completes when the model metadata import started by the last hotkey report has been
    // applied or dropped (for tests and for callers that need the full deck).
    bool metadataImportPending() const { return m_importsInFlight > 0; }

Q_SIGNALS:
    void stateChanged(kumopad::Fields changed);
    void restarted();

private:
    void initialize();
    void teardown();
    void connectInstance(int port, const std::optional<QString> &token);
    void writeInstances();
    // tabsWithoutFolders: the tabs to show instead of the profile's folder tabs when the file
    // turns out to have no folders any more; none when the tabs are not the folders.
    QCoro::Task<> importMetadata(QString modelId, QString vtsModelName, QString iconName,
                                 std::optional<QList<Category>> tabsWithoutFolders);

    Deps m_deps;
    State m_state;
    SessionRegistry m_sessions;
    struct SubscriberEntry;
    QList<std::weak_ptr<SubscriberEntry>> m_subscribers;
    std::function<void()> m_stopPermaLoop;
    QList<std::function<void()>> m_restartHooks;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_generation = 0;
    int m_importsInFlight = 0;
    // The model whose profile is loaded while the deck does not hold its hotkey list yet (the
    // list has not come, or its request failed): saves keep that model's stored deck settings.
    std::optional<QString> m_deckAwaitsListOf;
    // Port -> the model whose hotkey list that instance holds.
    QHash<int, QString> m_listModelByPort;
};

} // namespace kumopad

Q_DECLARE_METATYPE(kumopad::Fields)
