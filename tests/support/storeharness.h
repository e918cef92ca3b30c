#pragma once

// The services and their state container driven against in-process VTube Studio peers (one per
// port) in virtual time. Header-only: a test folder that uses it compiles tests/vts/fakepeer.cpp
// and adds tests/vts to its include path (see tests/CMakeLists.txt).

#include "base/host.h"
#include "fakepeer.h"
#include "resources/texts.h"
#include "state/services.h"
#include "storage/configstore.h"
#include "storage/kvstore.h"

#include <QList>
#include <QPair>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace kumopad::testing {

// Several simulated VTube Studio instances, one per port, behind one socket factory.
class Peers {
public:
    explicit Peers(ManualClock &clock) : m_clock(clock) {}
    FakePeer &at(int port) {
        auto &p = m_peers[port];
        if (!p)
            p = std::make_unique<FakePeer>(m_clock);
        return *p;
    }
    VtsSocketFactory factory() {
        return [this]() -> std::unique_ptr<VtsSocket> { return std::make_unique<Routed>(*this); };
    }

private:
    // Picks the peer of the port when the session opens its URL.
    class Routed : public VtsSocket {
    public:
        explicit Routed(Peers &peers) : m_peers(peers) {}
        void setHandlers(Handlers h) override {
            m_handlers = h;
            if (m_inner)
                m_inner->setHandlers(std::move(h));
        }
        void open(const QUrl &url) override {
            m_inner = m_peers.at(url.port()).factory()();
            if (!m_inner)
                return;
            m_inner->setHandlers(m_handlers);
            m_inner->open(url);
        }
        bool isOpen() const override { return m_inner && m_inner->isOpen(); }
        void sendText(const QString &text) override {
            if (m_inner)
                m_inner->sendText(text);
        }
        void close() override {
            if (m_inner)
                m_inner->close();
        }

    private:
        Peers &m_peers;
        Handlers m_handlers;
        std::unique_ptr<VtsSocket> m_inner;
    };

    ManualClock &m_clock;
    std::map<int, std::unique_ptr<FakePeer>> m_peers;
};

// Records every call of the host services under its host command's name with its arguments
// ("update_tray" {show, expand, quit}, "read_vts_model" {vtsModelName, vtsModelIconName, hint},
// ...) and answers like an idle desktop: the model search finds `modelLookup`, relabelling,
// hiding and writing succeed, reading finds nothing.
class RecordingHost : public Host {
public:
    QList<QPair<QString, Json>> calls;
    ModelLookupResult modelLookup;

    QCoro::Task<ModelLookupResult> readVtsModel(QString vtsModelName, QString vtsModelIconName,
                                                QString hint) override {
        calls.push_back(
            {QStringLiteral("read_vts_model"), Json{{"vtsModelName", toStd(vtsModelName)},
                                                    {"vtsModelIconName", toStd(vtsModelIconName)},
                                                    {"hint", toStd(hint)}}});
        ModelLookupResult answer = modelLookup; // a copy: g++ 12 moves a member in co_return
        co_return answer;
    }
    Result<QString> readTextFile(const QString &path) override {
        calls.push_back({QStringLiteral("read_text_file"), Json{{"path", toStd(path)}}});
        return Result<QString>::failure(QStringLiteral("No such file or directory"));
    }
    Status writeTextFile(const QString &path, const QString &contents) override {
        calls.push_back({QStringLiteral("write_text_file"),
                         Json{{"path", toStd(path)}, {"contents", toStd(contents)}}});
        return succeeded();
    }
    Status setTrayLabels(const QString &show, const QString &expand, const QString &quit) override {
        calls.push_back(
            {QStringLiteral("update_tray"),
             Json{{"show", toStd(show)}, {"expand", toStd(expand)}, {"quit", toStd(quit)}}});
        return succeeded();
    }
    Status hideToTray() override {
        calls.push_back({QStringLiteral("hide_to_tray"), Json::object()});
        return succeeded();
    }
    QList<Json> callsOf(const QString &command) const {
        QList<Json> out;
        for (const auto &c : calls)
            if (c.first == command)
                out << c.second;
        return out;
    }
};

// A hotkey as VTube Studio lists it.
inline Json vtsHotkey(const QString &id, const QString &name,
                      const QString &type = QStringLiteral("ToggleExpression"),
                      const QString &file = {}) {
    return Json{{"name", toStd(name)},
                {"type", toStd(type)},
                {"file", toStd(file)},
                {"hotkeyID", toStd(id)},
                {"keyCombination", Json::array()}};
}

// The data of a HotkeyTriggeredEvent for model m1; `byApi` says it came through the API.
inline Json hotkeyTriggeredEvent(const QString &id, const QString &action, bool byApi = false) {
    return {{"hotkeyID", toStd(id)},
            {"hotkeyName", "x"},
            {"hotkeyAction", toStd(action)},
            {"hotkeyFile", ""},
            {"modelID", "m1"},
            {"modelName", "Hiyori Model"},
            {"isLive2DItem", false},
            {"hotkeyTriggeredByAPI", byApi}};
}

struct StoreHarness {
    QTemporaryDir dir;
    std::unique_ptr<KvStore> kv = KvStore::open(dir.filePath(QStringLiteral("kumopad.sqlite3")));
    ConfigStore config{*kv};
    ManualClock clock;
    Peers peers{clock};
    RecordingHost host;
    Translator translator;
    Runtime runtime;
    std::unique_ptr<Services> services;
    AppStore *store = nullptr; // the container of `services`, set by start()

    // What the services of this harness are built from.
    ServiceDeps deps() { return {config, clock, peers.factory(), host, translator, runtime}; }
    void start() {
        services = std::make_unique<Services>(deps());
        store = &services->store();
    }
    // Lets every socket event, answer and deferred step that is due now run.
    void settle(qint64 ms = 0) {
        clock.advance(ms);
        clock.runDue();
    }
    FakePeer &peer(int port, const QString &modelId = QStringLiteral("m1"),
                   const QString &modelName = QStringLiteral("Hiyori Model"),
                   const QString &file = {}) {
        FakePeer &p = peers.at(port);
        p.model = FakePeer::makeModel(modelId, modelName, file);
        return p;
    }
    // Starts the container with the default instance on 8001 plus one instance for each further
    // port, all serving the same model and hotkeys, and lets every session connect.
    void startConnected(const Json &hotkeys, const QList<int> &extraPorts = {},
                        const QString &modelId = QStringLiteral("m1")) {
        peer(8001, modelId).hotkeys = hotkeys;
        for (int port : extraPorts)
            peer(port, modelId).hotkeys = hotkeys;
        start();
        for (int port : extraPorts)
            services->instances().addInstance(port);
        settle();
    }
    void clearSent() {
        for (int port : {8001, 8002, 8003, 8004})
            peers.at(port).clearSent();
    }
    Json storedConfig() const { return *parseJson(*config.storedConfigText()); }
    ~StoreHarness() {
        store = nullptr;
        services.reset();
        clock.advance(13000); // requests in flight run into their time-outs
    }
};

} // namespace kumopad::testing
