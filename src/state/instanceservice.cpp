#include "state/instanceservice.h"

#include "base/ids.h"
#include "host/modelmetadata.h"
#include "resources/autoicon.h"
#include "state/appstore.h"
#include "state/profileservice.h"
#include "storage/configstore.h"
#include "storage/profile.h"
#include "vts/discovery.h"
#include "vts/vtsclient.h"

#include <QSet>

namespace kumopad {

namespace {
// Whether a hotkey's expression file is the expression VTube Studio lists as `file`: the same
// name, else the same file name without folders, in any case.
bool sameExpressionFile(const QString &hotkeyFile, const QString &file) {
    if (hotkeyFile == file)
        return true;
    const auto baseName = [](const QString &f) {
        return f.mid(std::max(f.lastIndexOf(QLatin1Char('/')), f.lastIndexOf(QLatin1Char('\\'))) +
                     1);
    };
    return baseName(hotkeyFile).compare(baseName(file), Qt::CaseInsensitive) == 0;
}

const QLatin1String toggleExpressionType("ToggleExpression");

// The stored "hotkey_meta" object of a profile; an empty object when there is none.
Json storedHotkeyMeta(const std::optional<Json> &profile) {
    const Json *meta = profile ? member(*profile, "hotkey_meta") : nullptr;
    return meta && meta->is_object() ? *meta : Json::object();
}
} // namespace

InstanceService::InstanceService(Deps deps) : m_deps(std::move(deps)) {}

InstanceService::~InstanceService() {
    m_alive.reset();
    for (const auto &[port, client] : m_sessions.entries()) {
        QObject::disconnect(client.get(), nullptr, &m_deps.store, nullptr);
        client->disconnect();
    }
}

void InstanceService::connectAll() {
    // A session reports its first status at once, which may replace the list: walk a copy.
    const QList<InstanceState> instances = m_deps.store.state().instances;
    for (const auto &inst : instances)
        connectInstance(inst.config.port, inst.config.authToken);
    applyAnnouncements(); // the state was built afresh
}

void InstanceService::closeAll() {
    m_alive = std::make_shared<bool>(true);
    for (const auto &[port, client] : m_sessions.entries()) {
        QObject::disconnect(client.get(), nullptr, &m_deps.store, nullptr);
        client->disconnect();
    }
    m_sessions = SessionRegistry();
    m_importsInFlight = 0;
    m_listModelByPort.clear();
}

QList<std::shared_ptr<VtsClient>> InstanceService::connectedSessions() const {
    QList<std::shared_ptr<VtsClient>> out;
    for (const auto &inst : m_deps.store.state().instances)
        if (inst.status == SessionStatus::Connected)
            if (auto client = m_sessions.find(inst.config.port))
                out.push_back(client);
    return out;
}

QList<std::shared_ptr<VtsClient>> InstanceService::connectedRegistrySessions() const {
    QList<std::shared_ptr<VtsClient>> out;
    for (const auto &[port, client] : m_sessions.entries())
        if (client->status() == SessionStatus::Connected)
            out.push_back(client);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Instances

void InstanceService::connectInstance(int port, const std::optional<QString> &token) {
    if (m_sessions.contains(port))
        return;
    auto client = VtsClient::create(port, token, m_deps.clock, m_deps.socketFactory);
    m_sessions.add(port, client);
    // The store is the context: a session that outlives it (a request in flight) reports to
    // nobody; closeAll() cuts the connections of the sessions it closes.
    QObject *context = &m_deps.store;
    QObject::connect(client.get(), &VtsClient::statusChanged, context,
                     [this, port](SessionStatus status) { _onInstanceStatusChange(port, status); });
    QObject::connect(client.get(), &VtsClient::tokenChanged, context,
                     [this, port](const std::optional<QString> &token) {
                         if (token) // a refused token is not forgotten in the store
                             _onInstanceToken(port, *token);
                     });
    QObject::connect(client.get(), &VtsClient::modelChanged, context,
                     [this, port](const std::optional<QString> &modelId,
                                  const std::optional<QString> &modelName) {
                         _onInstanceModelChanged(port, modelId.value_or(QString()),
                                                 modelName.value_or(QString()));
                     });
    QObject::connect(
        client.get(), &VtsClient::hotkeysLoaded, context,
        [this, port](const QList<VtsHotkey> &hotkeys) { _onInstanceHotkeysLoaded(port, hotkeys); });
    QObject::connect(client.get(), &VtsClient::hotkeyTriggered, context,
                     [this, port](const vtsapi::HotkeyTriggeredEvent::Data &event, bool own) {
                         _onInstanceHotkeyTriggered(port, event, own);
                     });
    QObject::connect(client.get(), &VtsClient::expressionsRead, context,
                     [this, port](const QList<vtsapi::ExpressionState::Expression> &list) {
                         _onInstanceExpressions(port, list);
                     });
    QObject::connect(client.get(), &VtsClient::modelLoadedEvent, context,
                     [this, port](const vtsapi::ModelLoadedEvent::Data &event) {
                         _onInstanceModelLoaded(port, event);
                     });
    client->connect();
}

void InstanceService::writeInstances() {
    Json list = Json::array();
    for (const auto &inst : m_deps.store.state().instances)
        list.push_back(inst.config.toJson());
    m_deps.config.mergeConfig(Json{{"instances", std::move(list)}});
}

void InstanceService::addInstance(int port, const std::optional<QString> &label) {
    // Sessions are keyed by port: a port outside 1-65535 or one already configured would give
    // an instance without a session, and a record the next start drops.
    if (port < 1 || port > 65535 || m_deps.store.state().instanceByPort(port))
        return;
    InstanceState inst;
    inst.config.id = makeRecordId(QLatin1Char('i'), m_deps.clock);
    inst.config.port = port;
    inst.config.label = label.value_or(QStringLiteral("Port %1").arg(port));
    m_deps.store.setState([&](State &s) { s.instances.push_back(inst); });
    connectInstance(port, std::nullopt);
    writeInstances();
    applyAnnouncements();
}

bool InstanceService::addDiscovered(const QString &instanceId, const QString &fallbackLabel) {
    const DiscoveredInstance *found = m_discovery ? m_discovery->findById(instanceId) : nullptr;
    if (!found || m_deps.store.state().instanceByPort(found->state.port))
        return false;
    const ApiStateBroadcast state = found->state; // adding may change the listener's list
    addInstance(state.port, state.windowTitle.isEmpty() ? fallbackLabel : state.windowTitle);
    return m_deps.store.state().instanceByPort(state.port) != nullptr;
}

void InstanceService::setDiscovery(DiscoveryListener *discovery) {
    if (m_discovery)
        QObject::disconnect(m_discovery, nullptr, &m_deps.store, nullptr);
    m_discovery = discovery;
    if (m_discovery)
        QObject::connect(m_discovery, &DiscoveryListener::changed, &m_deps.store,
                         [this] { applyAnnouncements(); });
    applyAnnouncements();
}

// Instances are on this computer, so an announcement belongs to the instance on its port.
void InstanceService::applyAnnouncements() {
    QSet<int> heardOn;
    m_deps.store.setState([&](State &s) {
        for (auto &inst : s.instances) {
            const DiscoveredInstance *heard =
                m_discovery ? m_discovery->findByPort(inst.config.port) : nullptr;
            inst.apiOff = heard && !heard->state.active;
            if (heard && heard->state.active)
                heardOn.insert(inst.config.port);
        }
    });
    // A session waiting out its retry connects as soon as its VTube Studio announces the API
    // on: switched on in the settings, or started.
    const QSet<int> newlyOn = heardOn - m_heardOn;
    m_heardOn = heardOn;
    for (int port : newlyOn) {
        const InstanceState *inst = m_deps.store.state().instanceByPort(port);
        if (!inst ||
            (inst->status != SessionStatus::Disconnected && inst->status != SessionStatus::Error))
            continue;
        if (auto client = m_sessions.find(port))
            client->reconnect();
    }
}

void InstanceService::removeInstance(const QString &id) {
    std::optional<int> port;
    for (const auto &inst : m_deps.store.state().instances)
        if (inst.config.id == id)
            port = inst.config.port;
    if (port) {
        if (auto client = m_sessions.take(*port))
            client->disconnect();
        m_listModelByPort.remove(*port);
    }
    m_deps.store.setState([&](State &s) {
        s.instances.removeIf([&](const InstanceState &i) { return i.config.id == id; });
    });
    writeInstances();
}

void InstanceService::reloadInstances() {
    // A reconnect reports its status at once, and that report replaces the list: walk a copy.
    const QList<InstanceState> instances = m_deps.store.state().instances;
    for (const auto &inst : instances)
        if (auto client = m_sessions.find(inst.config.port))
            client->reconnect();
}

void InstanceService::_onInstanceStatusChange(int port, SessionStatus status) {
    auto client = m_sessions.find(port);
    const std::optional<QString> token = client ? client->authToken() : std::nullopt;
    bool changed = false;
    m_deps.store.setState([&](State &s) {
        for (auto &inst : s.instances)
            if (inst.config.port == port) {
                inst.status = status;
                if (token)
                    inst.config.authToken = token;
            }
        // An instance that left no longer holds a hotkey mixed; one that came back reads its
        // expressions again.
        changed = settleInstanceHotkeys(s);
    });
    if (token && m_deps.store.state().instanceByPort(port))
        writeInstances();
    if (changed)
        m_deps.profiles.saveCurrentProfile();
}

void InstanceService::_onInstanceToken(int port, const QString &token) {
    m_deps.store.setState([&](State &s) {
        for (auto &inst : s.instances)
            if (inst.config.port == port)
                inst.config.authToken = token;
    });
    writeInstances();
}

void InstanceService::_onInstanceModelChanged(int port, const QString &modelId,
                                              const QString &modelName) {
    m_deps.store.setState([&](State &s) {
        for (auto &inst : s.instances)
            if (inst.config.port == port) {
                inst.modelId = modelId;
                inst.modelName = modelName;
                inst.hotkeyOn.clear(); // read again with the model's expressions
            }
        settleInstanceHotkeys(s);
    });
    const InstanceState *current = m_deps.store.state().currentInstance();
    if (!current || current->config.port != port)
        return;
    m_deps.store.setState([&](State &s) { s.currentModelId = modelId; });
    _loadModelProfile(modelId);
}

void InstanceService::_loadModelProfile(const QString &modelId) {
    const std::optional<Json> stored = m_deps.config.getModelProfile(modelId);
    const ModelProfile profile = stored ? ModelProfile::fromJson(*stored) : emptyProfile();

    // The list an instance holds for this model; until one is reported, the deck goes on
    // showing the list it had, with this model's settings, and does not count as this model's.
    QList<VtsHotkey> list;
    bool listOfModel = false;
    for (const auto &inst : m_deps.store.state().instances)
        if (inst.modelId == modelId && m_listModelByPort.value(inst.config.port) == modelId) {
            list = inst.hotkeys;
            listOfModel = true;
            break;
        }
    if (!listOfModel)
        for (const auto &inst : m_deps.store.state().instances)
            if (inst.modelId == modelId) {
                list = inst.hotkeys;
                break;
            }
    m_deps.profiles.setDeckAwaitsListOf(listOfModel ? std::nullopt : std::optional(modelId));

    if (m_stopPermaLoop)
        m_stopPermaLoop();

    m_deps.store.setState([&](State &s) {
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
            QStringList order;
            for (const auto &c : profile.combos)
                order << c.id;
            for (const auto &sc : profile.schedules)
                if (sc.playMode == QLatin1String("times"))
                    order << sc.id;
            s.actionOrder = order;
        }
        s.hotkeyOrder = profile.hotkeyOrder.value_or(QStringList{});
        settleInstanceHotkeys(s);
    });
}

void InstanceService::_onInstanceHotkeysLoaded(int port, const QList<VtsHotkey> &hotkeys) {
    m_deps.store.setState([&](State &s) {
        for (auto &inst : s.instances)
            if (inst.config.port == port)
                inst.hotkeys = hotkeys;
    });
    // The session reports a list only for the model it reported last.
    if (const InstanceState *inst = m_deps.store.state().instanceByPort(port);
        inst && inst->modelId)
        m_listModelByPort.insert(port, *inst->modelId);
    const InstanceState *current = m_deps.store.state().currentInstance();
    if (!current || current->config.port != port || !m_deps.store.state().currentModelId ||
        current->modelId != m_deps.store.state().currentModelId)
        return;
    const QString modelId = *m_deps.store.state().currentModelId;
    m_deps.profiles.setDeckAwaitsListOf(std::nullopt);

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

    m_deps.store.setState([&](State &s) {
        s.hotkeys = deck;
        // The folder tabs stay until the model file is read: if it cannot be found, the
        // hotkeys stay in the folders they were saved in.
        if (!folderTabs && !prefixTabs.isEmpty())
            s.categories = prefixTabs;
        settleCategories(s.categories, s.hotkeys, profile.categories);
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
        // The rebuilt deck is mixed where the instances still disagree.
        settleInstanceHotkeys(s);
    });

    // Automatic icons for hotkeys that have none, stored or live; saved once.
    bool anyIcon = false;
    m_deps.store.setState([&](State &s) {
        for (auto &h : s.hotkeys) {
            if (h.icon)
                continue;
            const HotkeyMeta *meta = profile.hotkeyMeta.find(h.id);
            if (meta && meta->icon)
                continue;
            if (auto icon = autoIcon(h.name)) {
                h.icon = *icon;
                anyIcon = true;
            }
        }
    });
    if (anyIcon)
        m_deps.profiles.saveCurrentProfile();

    if (auto client = m_sessions.find(port))
        if (auto name = client->vtsModelName(); name && !name->isEmpty())
            importMetadata(modelId, *name, client->vtsModelIconName().value_or(QString()),
                           folderTabs ? prefixTabs : std::optional<QList<Category>>());
}

QCoro::Task<> InstanceService::importMetadata(QString modelId, QString vtsModelName,
                                              QString iconName,
                                              std::optional<QList<Category>> tabsWithoutFolders) {
    std::weak_ptr<bool> alive = m_alive;
    ++m_importsInFlight;
    const ModelMetadata meta = co_await importModelMetadata(m_deps.host, vtsModelName, iconName);
    if (alive.expired())
        co_return;
    --m_importsInFlight;
    if (m_deps.store.state().currentModelId != modelId)
        co_return;

    const bool hasFolders = !meta.folders.isEmpty();

    m_deps.store.setState([&](State &s) {
        const QList<Category> before = s.categories;
        if (hasFolders) {
            QList<Category> cats;
            for (const auto &f : meta.folders) {
                Category c;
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
// What VTube Studio reports by itself

void InstanceService::reportHotkeys(int port, const QHash<QString, bool> &on) {
    if (on.isEmpty())
        return;
    bool changed = false;
    m_deps.store.setState([&](State &s) { changed = reportInstanceHotkeys(s, port, on); });
    if (changed)
        m_deps.profiles.saveCurrentProfile();
}

void InstanceService::_onInstanceHotkeyTriggered(int port,
                                                 const vtsapi::HotkeyTriggeredEvent::Data &event,
                                                 bool ownRequest) {
    // Kumopad's own triggers are counted where they are sent; an item's hotkeys are not the
    // deck's; expressions follow the state read after the event.
    if (ownRequest || event.isLive2DItem || event.hotkeyAction == toggleExpressionType ||
        event.hotkeyAction == QLatin1String("RemoveAllExpressions"))
        return;
    const State &state = m_deps.store.state();
    const InstanceState *inst = state.instanceByPort(port);
    if (!inst || !showsDeckModel(state, *inst) ||
        (!event.modelId.isEmpty() && inst->modelId != event.modelId))
        return;
    const HotkeyEntry *h = state.hotkey(event.hotkeyId);
    if (!h || (h->type == toggleExpressionType && !h->file.isEmpty()))
        return;
    reportHotkeys(port, {{h->id, !instanceHotkeyOn(state, port, h->id)}});
}

void InstanceService::_onInstanceExpressions(
    int port, const QList<vtsapi::ExpressionState::Expression> &expressions) {
    const State &state = m_deps.store.state();
    const InstanceState *inst = state.instanceByPort(port);
    if (!inst || !showsDeckModel(state, *inst))
        return;
    QHash<QString, bool> on;
    for (const auto &h : state.hotkeys) {
        if (h.type != toggleExpressionType || h.file.isEmpty())
            continue;
        for (const auto &e : expressions)
            if (sameExpressionFile(h.file, e.file)) {
                on.insert(h.id, e.active);
                break;
            }
    }
    reportHotkeys(port, on);
}

void InstanceService::_onInstanceModelLoaded(int port,
                                             const vtsapi::ModelLoadedEvent::Data &event) {
    if (event.modelLoaded)
        return; // the session reads the model and its expressions
    const State &state = m_deps.store.state();
    const InstanceState *inst = state.instanceByPort(port);
    if (!inst || !showsDeckModel(state, *inst) ||
        (!event.modelId.isEmpty() && inst->modelId != event.modelId))
        return;
    QHash<QString, bool> off;
    for (const auto &h : state.hotkeys)
        if (h.type == toggleExpressionType && !h.file.isEmpty())
            off.insert(h.id, false);
    reportHotkeys(port, off);
}

} // namespace kumopad
