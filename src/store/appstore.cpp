/*
 * Holds the application state and changes it in one way: setState() applies a change to a copy,
 * compares the copy with the old state and tells subscribers which fields differ. Sessions report
 * by port to the _onInstance handlers, and the first connected instance decides which model's
 * profile fills the deck; its hotkey list, then the model's files, refine it. User actions change
 * the state, then store it, settings as single members and deck changes as a whole profile.
 * initialize() and teardown() bound one life of the store, and replacing m_alive cuts off late
 * callbacks of the previous one.
 */
#include "store/appstore.h"

#include "base/ids.h"
#include "host/modelmetadata.h"
#include "resources/autoicon.h"
#include "resources/texts.h"
#include "state/configstore.h"
#include "state/profile.h"
#include "vts/vtsclient.h"

#include <QSet>

namespace kumopad {

namespace {
// The stored "hotkey_meta" object of a profile; an empty object when there is none.
Json storedHotkeyMeta(const std::optional<Json> &profile) {
    // No profile, no such member and a member of another type, such as an array, all end in the
    // same empty object, so mergeHotkeys() is handed an object in every case.
    const Json *meta = profile ? member(*profile, "hotkey_meta") : nullptr;
    return meta && meta->is_object() ? *meta : Json::object();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// State helpers

const HotkeyEntry *State::hotkey(const QString &id) const {
    // The pointer leads into this state's own list, so it must not be kept across a setState(),
    // which replaces the state.
    for (const auto &h : hotkeys)
        if (h.id == id)
            return &h;
    return nullptr;
}

const Combo *State::combo(const QString &id) const {
    for (const auto &c : combos)
        if (c.id == id)
            return &c;
    return nullptr;
}

// addInstance() and ControllerConfig::fromJson() both refuse a repeated port, so the first match
// is the only one.
const InstanceState *State::instanceByPort(int port) const {
    for (const auto &i : instances)
        if (i.config.port == port)
            return &i;
    return nullptr;
}

// List order decides, not the order of connecting: with A still connecting and B and C connected,
// B is current, and A takes over as soon as it connects.
const InstanceState *State::currentInstance() const {
    for (const auto &i : instances)
        if (i.status == SessionStatus::Connected)
            return &i;
    return nullptr;
}

// A member of State needs its line here to be seen as changed. If a member without one is all that
// a setState() call changes, the result is empty and the new state is thrown away.
Fields diffFields(const State &a, const State &b) {
    Fields f;
    auto check = [&f](bool differs, Field field) {
        if (differs)
            f |= field;
    };
    check(a.theme != b.theme, Field::Theme);
    check(a.accent != b.accent, Field::Accent);
    check(a.language != b.language, Field::Language);
    check(a.showBindings != b.showBindings, Field::ShowBindings);
    check(a.pinnedTop != b.pinnedTop, Field::PinnedTop);
    check(a.hotkeyView != b.hotkeyView, Field::HotkeyView);
    check(a.comboView != b.comboView, Field::ComboView);
    check(a.instances != b.instances, Field::Instances);
    check(a.currentModelId != b.currentModelId, Field::CurrentModelId);
    check(a.currentModelIcon != b.currentModelIcon, Field::CurrentModelIcon);
    check(a.categories != b.categories, Field::Categories);
    check(a.hotkeys != b.hotkeys, Field::Hotkeys);
    check(a.combos != b.combos, Field::Combos);
    check(a.exclusiveGroups != b.exclusiveGroups, Field::ExclusiveGroups);
    check(a.schedules != b.schedules, Field::Schedules);
    check(a.resetColorIds != b.resetColorIds, Field::ResetColorIds);
    check(a.permaLoop != b.permaLoop, Field::PermaLoop);
    check(a.runningSchedules != b.runningSchedules, Field::RunningSchedules);
    check(a.pinnedIds != b.pinnedIds, Field::PinnedIds);
    check(a.actionOrder != b.actionOrder, Field::ActionOrder);
    check(a.hotkeyOrder != b.hotkeyOrder, Field::HotkeyOrder);
    check(a.activeTab != b.activeTab, Field::ActiveTab);
    check(a.searchQuery != b.searchQuery, Field::SearchQuery);
    check(a.scanning != b.scanning, Field::Scanning);
    check(a.scanConfig != b.scanConfig, Field::ScanConfigField);
    check(a.dialog != b.dialog, Field::Dialog);
    check(a.ctxMenu != b.ctxMenu, Field::CtxMenu);
    check(a.gearMenu != b.gearMenu, Field::GearMenu);
    check(a.compactOpen != b.compactOpen, Field::CompactOpen);
    return f;
}

// `moved` takes the index `target` had before the removal, so it lands behind the target when
// moving down and in front of it when moving up. In a, b, c, d, moving a onto c gives b, c, a, d,
// and moving d onto b gives a, d, b, c. An id that is not in the list changes nothing.
QStringList moveId(const QStringList &list, const QString &moved, const QString &target) {
    const qsizetype from = list.indexOf(moved);
    const qsizetype to = list.indexOf(target);
    if (from < 0 || to < 0)
        return list;
    QStringList out = list;
    out.removeAt(from);
    out.insert(std::min(to, out.size()), moved);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Container

struct AppStore::SubscriberEntry {
    Subscriber fn;
};

AppStore::AppStore(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {
    initialize();
}

// Shared by the constructor and restart(). Only the global settings and the instances come from
// the stored record; model data, menus and view state start at their defaults until a session
// reports a model.
void AppStore::initialize() {
    m_generation = ++m_deps.runtime.storeGeneration;
    m_deckAwaitsListOf.reset();
    m_listModelByPort.clear();

    const ControllerConfig config = ControllerConfig::fromJson(m_deps.config.loadConfig());
    // Switched before setState(), so that subscribers told of the new language already read their
    // texts in it.
    m_deps.translator.use(config.language);

    State initial;
    initial.theme = config.theme;
    initial.accent = config.accent;
    initial.language = config.language;
    initial.showBindings = config.showBindings;
    initial.pinnedTop = config.pinnedTop;
    initial.hotkeyView = config.hotkeyView;
    initial.comboView = config.comboView;
    initial.scanConfig = config.scanConfig;
    for (const auto &inst : config.instances) {
        InstanceState s;
        s.config = inst;
        initial.instances.push_back(s);
    }
    // On a restart this passes through the same comparison as any change, so subscribers that are
    // still registered hear exactly which fields the restart reset.
    setState([&](State &s) { s = initial; });

    // Sessions start after the current start-up work, so the first frame is not held up.
    std::weak_ptr<bool> alive = m_alive;
    // The token is checked before `this` is used. If the store is destroyed or restarted before
    // the timer fires, the token has expired, and after a restart the newer call starts the
    // sessions instead.
    m_deps.clock.singleShot(0, [this, alive] {
        if (alive.expired())
            return;
        // A session reports its first status at once, which may replace the list: walk a copy.
        const QList<InstanceState> instances = m_state.instances;
        for (const auto &inst : instances)
            connectInstance(inst.config.port, inst.config.authToken);
        syncTrayLabels();
    });
}

void AppStore::teardown() {
    // Callbacks of the old sessions, imports and deferred steps find their token gone.
    m_alive = std::make_shared<bool>(true);
    for (const auto &[port, client] : m_sessions.entries()) {
        // The signals are cut first, so that nothing a session reports while closing reaches a
        // state that is about to be replaced.
        QObject::disconnect(client.get(), nullptr, this, nullptr);
        client->disconnect();
    }
    m_sessions = SessionRegistry();
    // An import of the old life returns before it reaches its own decrement, so the count has to
    // be set back here.
    m_importsInFlight = 0;
}

// The hooks run while the old sessions and state are still there to work with. restarted() comes
// last, when the new state is in place but its sessions are not yet connected: that waits for the
// event loop.
void AppStore::restart() {
    for (const auto &hook : m_restartHooks)
        hook();
    teardown();
    // Whatever the hooks left running ends here; the tokens and the generation keep counting,
    // so a run of the old interface never matches one of the new.
    m_deps.runtime.endRuns(m_deps.clock);
    initialize();
    Q_EMIT restarted();
}

AppStore::~AppStore() {
    // Dropped first, so that a deferred start or an import that resumes later finds the token
    // expired and leaves the members alone.
    m_alive.reset();
    for (const auto &[port, client] : m_sessions.entries())
        client->disconnect();
}

// The callback works on a copy, so its half-done steps are seen by nobody, and several fields
// changed in one call are announced together. A change that leaves all values equal returns an
// empty set and notifies no one.
Fields AppStore::setState(const std::function<void(State &)> &change) {
    State next = m_state;
    change(next);
    const Fields changed = diffFields(m_state, next);
    if (!changed)
        return changed;
    // The new state is in place before anyone is told, so a subscriber that reads the store sees
    // it. A subscriber may call setState() itself: the inner change is then announced in full
    // first, and the rest of the outer round gets the newest state together with the outer
    // `before` and `changed`.
    State before = std::move(m_state);
    m_state = std::move(next);
    // Copy the list: a subscriber may subscribe or unsubscribe while being notified.
    const auto subscribers = m_subscribers;
    // The locked pointer keeps an entry alive through its own call, even if the callback drops its
    // handle.
    for (const auto &weak : subscribers)
        if (auto entry = weak.lock())
            entry->fn(m_state, before, changed);
    // Ended subscriptions are swept only here; until the next real change they remain as expired
    // pointers, which the loop above skips.
    m_subscribers.removeIf([](const std::weak_ptr<SubscriberEntry> &w) { return w.expired(); });
    Q_EMIT stateChanged(changed);
    return changed;
}

// The returned handle is the only lasting owner of the entry, as m_subscribers holds it weakly: a
// caller that discards the result ends the subscription at once. The current state is not
// announced to a new subscriber.
std::shared_ptr<void> AppStore::subscribe(Subscriber subscriber) {
    auto entry = std::make_shared<SubscriberEntry>(SubscriberEntry{std::move(subscriber)});
    m_subscribers.push_back(entry);
    return entry;
}

// Goes by the status recorded in the state and follows the order of the instances. An instance
// whose port has no session is skipped.
QList<std::shared_ptr<VtsClient>> AppStore::connectedSessions() const {
    QList<std::shared_ptr<VtsClient>> out;
    for (const auto &inst : m_state.instances)
        if (inst.status == SessionStatus::Connected)
            if (auto client = m_sessions.find(inst.config.port))
                out.push_back(client);
    return out;
}

// Asks the sessions themselves instead of the state, so a status that has not gone through
// _onInstanceStatusChange() yet already counts.
QList<std::shared_ptr<VtsClient>> AppStore::connectedRegistrySessions() const {
    QList<std::shared_ptr<VtsClient>> out;
    for (const auto &[port, client] : m_sessions.entries())
        if (client->status() == SessionStatus::Connected)
            out.push_back(client);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Global settings

void AppStore::setTheme(const QString &theme) {
    // As in the setters below, the state changes first and only the one member is handed to
    // mergeConfig(). The write happens even when the value was the same and setState() told
    // nobody.
    setState([&](State &s) { s.theme = theme; });
    m_deps.config.mergeConfig(Json{{"theme", toStd(theme)}});
}

void AppStore::setAccent(const QString &accent) {
    setState([&](State &s) { s.accent = accent; });
    m_deps.config.mergeConfig(Json{{"accent", toStd(accent)}});
}

// The translator goes first, so that subscribers to the language field fetch the new texts. The
// tray labels do not follow the state and are set by hand at the end.
void AppStore::setLanguage(const QString &language) {
    m_deps.translator.use(language);
    setState([&](State &s) { s.language = language; });
    m_deps.config.mergeConfig(Json{{"language", toStd(language)}});
    syncTrayLabels();
}

void AppStore::setShowBindings(bool on) {
    setState([&](State &s) { s.showBindings = on; });
    m_deps.config.mergeConfig(Json{{"showBindings", on}});
}

void AppStore::setPinnedTop(bool on) {
    setState([&](State &s) { s.pinnedTop = on; });
    m_deps.config.mergeConfig(Json{{"pinnedTop", on}});
}

void AppStore::setHotkeyView(const QString &view) {
    setState([&](State &s) { s.hotkeyView = view; });
    m_deps.config.mergeConfig(Json{{"hotkeyView", toStd(view)}});
}

void AppStore::setComboView(const QString &view) {
    setState([&](State &s) { s.comboView = view; });
    m_deps.config.mergeConfig(Json{{"comboView", toStd(view)}});
}

void AppStore::setScanConfig(const ScanConfig &config) {
    setState([&](State &s) { s.scanConfig = config; });
    m_deps.config.mergeConfig(Json{{"scanConfig", config.toJson()}});
}

void AppStore::syncTrayLabels() {
    const Translator &t = m_deps.translator;
    // A failed relabelling keeps the previous labels.
    (void)m_deps.host.setTrayLabels(t.t(u"trayShow"), t.t(u"trayExpand"), t.t(u"trayQuit"));
}

// ---------------------------------------------------------------------------------------------
// Instances

void AppStore::connectInstance(int port, const std::optional<QString> &token) {
    // One session per port: a second call leaves the running session as it is and does not pass
    // the new token on.
    if (m_sessions.contains(port))
        return;
    auto client = VtsClient::create(port, token, m_deps.clock, m_deps.socketFactory);
    m_sessions.add(port, client);
    // The store is the context: a session that outlives it (a request in flight) reports to
    // nobody.
    connect(client.get(), &VtsClient::statusChanged, this,
            [this, port](SessionStatus status) { _onInstanceStatusChange(port, status); });
    connect(client.get(), &VtsClient::tokenChanged, this,
            [this, port](const std::optional<QString> &token) {
                if (token) // a refused token is not forgotten in the store
                    _onInstanceToken(port, *token);
            });
    // A missing id or name becomes an empty string here, so in the state a modelId without a value
    // means that this instance has not reported at all.
    connect(client.get(), &VtsClient::modelChanged, this,
            [this, port](const std::optional<QString> &modelId,
                         const std::optional<QString> &modelName) {
                _onInstanceModelChanged(port, modelId.value_or(QString()),
                                        modelName.value_or(QString()));
            });
    connect(
        client.get(), &VtsClient::hotkeysLoaded, this,
        [this, port](const QList<VtsHotkey> &hotkeys) { _onInstanceHotkeysLoaded(port, hotkeys); });
    // Connecting comes last because the first status may arrive during this call: by then the
    // handlers must be attached and the session must be in the registry, where
    // _onInstanceStatusChange() looks it up.
    client->connect();
}

// The list is stored as one member and so written whole, from the state; callers must have
// finished their setState() first. Only `config` is converted, which leaves status, model and
// hotkeys out of the record.
void AppStore::writeInstances() {
    Json list = Json::array();
    for (const auto &inst : m_state.instances)
        list.push_back(inst.config.toJson());
    m_deps.config.mergeConfig(Json{{"instances", std::move(list)}});
}

void AppStore::addInstance(int port, const std::optional<QString> &label) {
    // Sessions are keyed by port: a port outside 1-65535 or one already configured would give
    // an instance without a session, and a record the next start drops.
    if (port < 1 || port > 65535 || m_state.instanceByPort(port))
        return;
    InstanceState inst;
    inst.config.id = makeRecordId(QLatin1Char('i'), m_deps.clock);
    inst.config.port = port;
    // Without a label, an instance on port 8001 is called "Port 8001".
    inst.config.label = label.value_or(QStringLiteral("Port %1").arg(port));
    // The instance must be in the state before its session starts: the first status report finds
    // it by port and would otherwise change nothing.
    setState([&](State &s) { s.instances.push_back(inst); });
    connectInstance(port, std::nullopt);
    writeInstances();
}

void AppStore::removeInstance(const QString &id) {
    // Looked up before the record goes, because the session and the note of its list are keyed by
    // port, not by id.
    std::optional<int> port;
    for (const auto &inst : m_state.instances)
        if (inst.config.id == id)
            port = inst.config.port;
    if (port) {
        if (auto client = m_sessions.take(*port))
            client->disconnect();
        // A note left behind would vouch for a later instance on the same port: once that one
        // reported the same model, its still empty list would pass for the model's own.
        m_listModelByPort.remove(*port);
    }
    setState([&](State &s) {
        s.instances.removeIf([&](const InstanceState &i) { return i.config.id == id; });
    });
    writeInstances();
}

void AppStore::reloadInstances() {
    // A reconnect reports its status at once, and that report replaces the list: walk a copy.
    const QList<InstanceState> instances = m_state.instances;
    for (const auto &inst : instances)
        if (auto client = m_sessions.find(inst.config.port))
            client->reconnect();
}

// Takes the session's token along with the status. A session without one leaves the stored token
// in place, so a lost connection does not cost the user the authorisation.
void AppStore::_onInstanceStatusChange(int port, SessionStatus status) {
    auto client = m_sessions.find(port);
    const std::optional<QString> token = client ? client->authToken() : std::nullopt;
    setState([&](State &s) {
        for (auto &inst : s.instances)
            if (inst.config.port == port) {
                inst.status = status;
                if (token)
                    inst.config.authToken = token;
            }
    });
    // The lookup drops a report for an instance that is no longer configured. Otherwise each
    // report that comes with a token writes the list, changed or not.
    if (token && m_state.instanceByPort(port))
        writeInstances();
}

void AppStore::_onInstanceToken(int port, const QString &token) {
    setState([&](State &s) {
        for (auto &inst : s.instances)
            if (inst.config.port == port)
                inst.config.authToken = token;
    });
    writeInstances();
}

// The model is recorded for whichever instance reported it, but only the current one moves the
// deck. With ports 8001 and 8002 both connected and listed in that order, a new model on 8002
// updates its entry and ends at the check below.
void AppStore::_onInstanceModelChanged(int port, const QString &modelId, const QString &modelName) {
    setState([&](State &s) {
        for (auto &inst : s.instances)
            if (inst.config.port == port) {
                inst.modelId = modelId;
                inst.modelName = modelName;
            }
    });
    const InstanceState *current = m_state.currentInstance();
    if (!current || current->config.port != port)
        return;
    // Set before the profile is loaded, since saves go to this id and an import still running for
    // the previous model compares against it and drops its result.
    setState([&](State &s) { s.currentModelId = modelId; });
    _loadModelProfile(modelId);
}

void AppStore::_loadModelProfile(const QString &modelId) {
    const std::optional<Json> stored = m_deps.config.getModelProfile(modelId);
    const ModelProfile profile = stored ? ModelProfile::fromJson(*stored) : emptyProfile();

    // The list an instance holds for this model; until one is reported, the deck goes on
    // showing the list it had, with this model's settings, and does not count as this model's.
    QList<VtsHotkey> list;
    bool listOfModel = false;
    // Both conditions are needed, because modelId changes at once and the hotkeys only with the
    // next list. After a switch from model A to B the instance says B while m_listModelByPort
    // still says A, so its list is not taken for B's. Another instance that has already listed B
    // can supply it.
    for (const auto &inst : m_state.instances)
        if (inst.modelId == modelId && m_listModelByPort.value(inst.config.port) == modelId) {
            list = inst.hotkeys;
            listOfModel = true;
            break;
        }
    if (!listOfModel)
        for (const auto &inst : m_state.instances)
            if (inst.modelId == modelId) {
                list = inst.hotkeys;
                break;
            }
    // While this holds the model's id, saveCurrentProfile() keeps the stored categories, hotkey
    // settings, pins and hotkey order instead of those on screen.
    m_deckAwaitsListOf = listOfModel ? std::nullopt : std::optional(modelId);

    // The old loop is stopped before permaLoop is replaced, so that it does not run on under the
    // next model's deck.
    if (m_stopPermaLoop)
        m_stopPermaLoop();

    setState([&](State &s) {
        s.categories = profile.categories.isEmpty() ? prefixCategories(list) : profile.categories;
        s.hotkeys = mergeHotkeys(list, storedHotkeyMeta(stored), profile.pinned);
        settleCategories(s.categories, s.hotkeys, profile.categories);
        s.combos = profile.combos;
        s.schedules = profile.schedules;
        s.permaLoop = profile.permaLoop;
        s.exclusiveGroups = profile.exclusiveGroups;
        s.pinnedIds = profile.pinned;
        if (profile.actionOrder) {
            s.actionOrder = *profile.actionOrder;
        } else {
            // A profile without an order gets one made up: combos first, then the schedules that
            // play a number of times. Combo c1 with schedules s1 (times) and s2 (loop) gives c1,
            // s1. A stored order that is empty is taken as it is.
            QStringList order;
            for (const auto &c : profile.combos)
                order << c.id;
            for (const auto &sc : profile.schedules)
                if (sc.playMode == QLatin1String("times"))
                    order << sc.id;
            s.actionOrder = order;
        }
        s.hotkeyOrder = profile.hotkeyOrder.value_or(QStringList{});
    });
}

void AppStore::_onInstanceHotkeysLoaded(int port, const QList<VtsHotkey> &hotkeys) {
    setState([&](State &s) {
        for (auto &inst : s.instances)
            if (inst.config.port == port)
                inst.hotkeys = hotkeys;
    });
    // The session reports a list only for the model it reported last.
    if (const InstanceState *inst = m_state.instanceByPort(port); inst && inst->modelId)
        m_listModelByPort.insert(port, *inst->modelId);
    // Only the current instance, reporting on the model that is on the deck, may rebuild it. The
    // list of another instance stays in its entry, where _loadModelProfile() can pick it up later.
    const InstanceState *current = m_state.currentInstance();
    if (!current || current->config.port != port || !m_state.currentModelId ||
        current->modelId != m_state.currentModelId)
        return;
    const QString modelId = *m_state.currentModelId;
    // The deck now comes from the model's own list, so saves may write its hotkey settings again.
    m_deckAwaitsListOf.reset();

    const std::optional<Json> stored = m_deps.config.getModelProfile(modelId);
    const ModelProfile profile = stored ? ModelProfile::fromJson(*stored) : emptyProfile();

    QList<HotkeyEntry> deck = mergeHotkeys(hotkeys, storedHotkeyMeta(stored), profile.pinned);
    QStringList deckIds;
    bool folderTabs = false; // the profile was saved with the model file's folders as tabs
    for (const auto &h : deck) {
        deckIds << h.id;
        folderTabs = folderTabs || h.catSource == CatSource::Folder;
    }
    const QList<Category> prefixTabs = prefixCategories(hotkeys);
    const QSet<QString> inDeck(deckIds.begin(),
                               deckIds.end()); // the deck is large, the lookups many

    setState([&](State &s) {
        s.hotkeys = deck;
        // The folder tabs stay until the model file is read: if it cannot be found, the
        // hotkeys stay in the folders they were saved in.
        if (!folderTabs && !prefixTabs.isEmpty())
            s.categories = prefixTabs;
        settleCategories(s.categories, s.hotkeys, profile.categories);
        // Pins and order lose the ids that the model does not report: a, b, c with a deck of a and
        // c leaves a, c. The stored profile keeps b until the next save. A hotkey missing from a
        // stored order is not added to it here.
        QStringList pinned;
        for (const auto &id : profile.pinned)
            if (inDeck.contains(id))
                pinned << id;
        s.pinnedIds = pinned;
        const QStringList storedOrder = profile.hotkeyOrder.value_or(QStringList{});
        if (!storedOrder.isEmpty()) {
            QStringList order;
            for (const auto &id : storedOrder)
                if (inDeck.contains(id))
                    order << id;
            s.hotkeyOrder = order;
        } else {
            s.hotkeyOrder = deckIds;
        }
    });

    // Automatic icons for hotkeys that have none, stored or live; saved once.
    bool anyIcon = false;
    setState([&](State &s) {
        for (auto &h : s.hotkeys) {
            if (h.icon)
                continue;
            const HotkeyMeta *meta = profile.hotkeyMeta.find(h.id);
            if (meta && meta->icon)
                continue;
            // A hotkey whose name yields no icon stays without one and is tried again with the
            // next list, as nothing is stored for it.
            if (auto icon = autoIcon(h.name)) {
                h.icon = *icon;
                anyIcon = true;
            }
        }
    });
    if (anyIcon)
        saveCurrentProfile();

    // Needs the model's name to find its files; without one the deck stays as built above. The
    // prefix tabs go along only when folder tabs were kept, as their replacement in case the file
    // turns out to have no folders.
    if (auto client = m_sessions.find(port))
        if (auto name = client->vtsModelName(); name && !name->isEmpty())
            importMetadata(modelId, *name, client->vtsModelIconName().value_or(QString()),
                           folderTabs ? prefixTabs : std::optional<QList<Category>>());
}

// The parameters are taken by value because the coroutine outlives the caller's statement:
// references would dangle after the co_await.
QCoro::Task<> AppStore::importMetadata(QString modelId, QString vtsModelName, QString iconName,
                                       std::optional<QList<Category>> tabsWithoutFolders) {
    std::weak_ptr<bool> alive = m_alive;
    ++m_importsInFlight;
    const ModelMetadata meta = co_await importModelMetadata(m_deps.host, vtsModelName, iconName);
    if (alive.expired())
        co_return;
    --m_importsInFlight;
    // The user may have changed models during the wait; folders, keys and icon of the earlier one
    // must not land on the new deck.
    if (m_state.currentModelId != modelId)
        co_return;

    const bool hasFolders = !meta.folders.isEmpty();

    // Nothing is saved here. The next saveCurrentProfile() takes the result along, and the files
    // are read again with the next hotkey list anyway.
    setState([&](State &s) {
        const QList<Category> before = s.categories;
        if (hasFolders) {
            QList<Category> cats;
            for (const auto &f : meta.folders) {
                Category c;
                // The folder's name is also the tab's id, so a folder renamed in the model file
                // counts as a new tab.
                c.id = f.name;
                c.name = f.name;
                c.color = f.color;
                cats.push_back(c);
            }
            s.categories = cats;
        } else if (meta.found && tabsWithoutFolders) {
            // The folder tabs kept from the profile are gone from the file.
            s.categories = *tabsWithoutFolders;
        }
        for (auto &h : s.hotkeys) {
            // The user's choice wins over the model file. Without the file (not found, or
            // unreadable) every hotkey keeps the category it was loaded with.
            if (h.catSource != CatSource::User && meta.found) {
                // With folders in the file, a hotkey outside them ends up without a category, and
                // that is marked as a folder result too: its name is not consulted. Only a file
                // without folders lets the bracket prefix decide.
                if (auto it = meta.catById.constFind(h.id); it != meta.catById.constEnd()) {
                    h.cat = *it;
                    h.catSource = CatSource::Folder;
                } else if (hasFolders) {
                    h.cat.reset();
                    h.catSource = CatSource::Folder;
                } else {
                    h.cat = bracketPrefix(h.name);
                    h.catSource = CatSource::Name;
                }
            }
            // An empty binding in the file does not erase the text the entry already has.
            if (auto k = meta.keyById.constFind(h.id);
                k != meta.keyById.constEnd() && !k->isEmpty())
                h.key = *k;
        }
        settleCategories(s.categories, s.hotkeys, before);
        s.resetColorIds = meta.resetColorIds;
        if (!meta.iconDataUrl.isEmpty())
            s.currentModelIcon = meta.iconDataUrl;
    });
}

// ---------------------------------------------------------------------------------------------
// Profile

ModelProfile buildProfile(const State &state) {
    ModelProfile p;
    p.categories = state.categories;
    for (const auto &h : state.hotkeys)
        p.hotkeyMeta.insert(h.id, h.toMeta());
    // pinnedIds comes first because it carries the order the user gave the pins; the flags know
    // only the deck's order and serve when the list is empty. After the last unpin both are empty,
    // as togglePin() changes them together.
    if (!state.pinnedIds.isEmpty()) {
        p.pinned = state.pinnedIds;
    } else {
        for (const auto &h : state.hotkeys)
            if (h.pinned)
                p.pinned << h.id;
    }
    p.combos = state.combos;
    p.exclusiveGroups = state.exclusiveGroups;
    p.schedules = state.schedules;
    p.permaLoop = state.permaLoop;
    p.actionOrder = state.actionOrder;
    p.hotkeyOrder = state.hotkeyOrder;
    return p;
}

// Deck edits end here, and the profile is built anew from the state each time, so the state must
// be complete before the call. With no model loaded, an edit lives in the state only.
void AppStore::saveCurrentProfile() {
    if (!m_state.currentModelId)
        return;
    const QString &modelId = *m_state.currentModelId;
    ModelProfile profile = buildProfile(m_state);
    if (m_deckAwaitsListOf == modelId) {
        // The deck on screen was not built from this model's hotkey list (not read yet, or
        // the request failed): its settings would replace the model's own. Keep the stored ones.
        const std::optional<Json> stored = m_deps.config.getModelProfile(modelId);
        const ModelProfile kept = stored ? ModelProfile::fromJson(*stored) : emptyProfile();
        // These four depend on the hotkey list. Combos, groups, schedules, the loop and the action
        // order still come from the state, so edits to them are saved even while the list is
        // awaited.
        profile.categories = kept.categories;
        profile.hotkeyMeta = kept.hotkeyMeta;
        profile.pinned = kept.pinned;
        profile.hotkeyOrder = kept.hotkeyOrder;
    }
    m_deps.config.putModelProfile(modelId, profile);
}

// The flag and pinnedIds record the same fact and must change together. A new pin goes to the end
// of the list, and the check keeps an id from entering twice.
void AppStore::togglePin(const QString &hotkeyId) {
    setState([&](State &s) {
        for (auto &h : s.hotkeys)
            if (h.id == hotkeyId) {
                h.pinned = !h.pinned;
                if (h.pinned) {
                    if (!s.pinnedIds.contains(hotkeyId))
                        s.pinnedIds.push_back(hotkeyId);
                } else {
                    s.pinnedIds.removeAll(hotkeyId);
                }
            }
    });
    saveCurrentProfile();
}

void AppStore::toggleLock(const QString &hotkeyId) {
    setState([&](State &s) {
        for (auto &h : s.hotkeys)
            if (h.id == hotkeyId)
                h.locked = !h.locked;
    });
    saveCurrentProfile();
}

// Only members present in `partial` are applied. A null clears the icon or the category, whereas a
// cooldown that is not a number is ignored: {"icon": null, "cooldown": 5} removes the icon, sets 5
// seconds and leaves the rest alone.
void AppStore::setHotkeyMeta(const QString &hotkeyId, const Json &partial) {
    setState([&](State &s) {
        for (auto &h : s.hotkeys) {
            if (h.id != hotkeyId)
                continue;
            if (const Json *v = member(partial, "icon"))
                h.icon = v->is_string() ? std::optional<QString>(toQt(v->get<std::string>()))
                                        : std::nullopt;
            if (const Json *v = member(partial, "cat")) {
                h.cat = v->is_string() ? std::optional<QString>(toQt(v->get<std::string>()))
                                       : std::nullopt;
                h.catSource = CatSource::User; // also "no category": that stays too
            }
            if (const Json *v = member(partial, "cooldown"); v && v->is_number())
                h.cooldown = v->get<double>();
            if (const Json *v = member(partial, "autorevert"); v && v->is_number())
                h.autorevert = v->get<double>();
            // The conditions are replaced as a whole, so an empty array removes them and a caller
            // that adds one must send the others too.
            if (const Json *v = member(partial, "conditions"); v && v->is_array()) {
                QList<Condition> conditions;
                for (const auto &c : *v)
                    conditions.push_back(Condition::fromJson(c));
                h.conditions = conditions;
            }
        }
    });
    saveCurrentProfile();
}

// Here and in the two methods below, an unknown id makes moveId() return the list unchanged;
// nobody is notified, but the profile is still saved.
void AppStore::reorderPinned(const QString &moved, const QString &target) {
    setState([&](State &s) { s.pinnedIds = moveId(s.pinnedIds, moved, target); });
    saveCurrentProfile();
}

void AppStore::reorderActions(const QString &moved, const QString &target) {
    setState([&](State &s) { s.actionOrder = moveId(s.actionOrder, moved, target); });
    saveCurrentProfile();
}

void AppStore::reorderHotkeys(const QString &moved, const QString &target) {
    setState([&](State &s) { s.hotkeyOrder = moveId(s.hotkeyOrder, moved, target); });
    saveCurrentProfile();
}

// The combo gets its place in the action order in the same step, because an order is made up only
// for profiles that have none. The id is not checked against existing ones, so the caller must
// bring a new one.
void AppStore::addCombo(const Combo &combo) {
    setState([&](State &s) {
        s.combos.push_back(combo);
        s.actionOrder.push_back(combo.id);
    });
    saveCurrentProfile();
}

void AppStore::updateCombo(const QString &comboId, const Json &partial) {
    setState([&](State &s) {
        for (auto &c : s.combos)
            if (c.id == comboId && partial.is_object()) {
                // The way through JSON lets a caller set members by their stored names and carries
                // the unknown ones in `extra` along. {"name": "Wave"} changes the name alone;
                // {"icon": null} brings back the default icon. `partial` must not carry a
                // different id, as actionOrder refers to the old one.
                Json merged = c.toJson();
                for (auto it = partial.begin(); it != partial.end(); ++it)
                    merged[it.key()] = it.value();
                c = Combo::fromJson(merged);
            }
    });
    saveCurrentProfile();
}

// Only the combo and its place in the order go; schedule steps and conditions that name it by id
// are not touched.
void AppStore::removeCombo(const QString &comboId) {
    setState([&](State &s) {
        s.combos.removeIf([&](const Combo &c) { return c.id == comboId; });
        s.actionOrder.removeAll(comboId);
    });
    saveCurrentProfile();
}

// An absent flag counts as unlocked, so the first toggle locks the combo. toggleScheduleLock()
// treats schedules the same way.
void AppStore::toggleComboLock(const QString &comboId) {
    setState([&](State &s) {
        for (auto &c : s.combos)
            if (c.id == comboId)
                c.locked = !c.locked.value_or(false);
    });
    saveCurrentProfile();
}

void AppStore::setExclusiveGroups(const QList<ExclusiveGroup> &groups) {
    setState([&](State &s) { s.exclusiveGroups = groups; });
    saveCurrentProfile();
}

void AppStore::setSchedules(const QList<Schedule> &schedules) {
    setState([&](State &s) {
        auto timesIds = [](const QList<Schedule> &list) {
            QStringList ids;
            for (const auto &sc : list)
                if (sc.playMode == QLatin1String("times"))
                    ids << sc.id;
            return ids;
        };
        // Must be read before s.schedules is replaced below, as it tells a schedule that lost its
        // place from a combo's id.
        const QStringList oldTimes = timesIds(s.schedules);
        const QStringList newTimes = timesIds(schedules);
        QStringList order;
        // An id stays if it is a "times" schedule now or was not one before, which covers the
        // combos. With the order c1, s1, s2, turning s1 into a loop and adding s3 gives c1, s2,
        // s3.
        for (const auto &id : s.actionOrder)
            if (newTimes.contains(id) || !oldTimes.contains(id))
                order << id;
        for (const auto &id : newTimes)
            if (!order.contains(id))
                order << id;
        s.schedules = schedules;
        s.actionOrder = order;
    });
    saveCurrentProfile();
}

void AppStore::toggleScheduleLock(const QString &scheduleId) {
    setState([&](State &s) {
        for (auto &sc : s.schedules)
            if (sc.id == scheduleId)
                sc.locked = !sc.locked.value_or(false);
    });
    saveCurrentProfile();
}

// ---------------------------------------------------------------------------------------------
// View state

void AppStore::setActiveTab(const QString &tab) {
    // The view state from here on is kept in memory only: these setters write nothing, and a
    // restart brings back the defaults.
    setState([&](State &s) { s.activeTab = tab; });
}
void AppStore::setSearchQuery(const QString &query) {
    setState([&](State &s) { s.searchQuery = query; });
}
// Requests are compared by value, so setting the same one again while it is still in the state
// notifies nobody; it has to be replaced or cleared in between.
void AppStore::setDialog(const Json &request) {
    setState([&](State &s) { s.dialog = request; });
}
void AppStore::setCtxMenu(const Json &request) {
    setState([&](State &s) { s.ctxMenu = request; });
}
void AppStore::setGearMenu(const Json &request) {
    setState([&](State &s) { s.gearMenu = request; });
}
void AppStore::setCompactOpen(bool open) {
    setState([&](State &s) { s.compactOpen = open; });
}

} // namespace kumopad
