#pragma once

#include <QObject>

#include <memory>

namespace kumopad {

class AppStore;
class Services;
class Clock;
class ConfigStore;
class DiscoveryListener;
class Engine;
class Host;
class KvStore;
class SaveRetry;
class StoreObject;
class Translator;
class WindowOps;
struct Runtime;

// The interface layer of one process: the configuration store, the state container with its
// services and sessions, the action engine and the store object QML reads, all on one clock.
// Restarting it (after an import or clearing a model's settings) keeps the objects and rebuilds
// their state.
class Interface final : public QObject {
    Q_OBJECT
public:
    Interface(KvStore &kv, Clock &clock, Host &host, WindowOps *window, QObject *parent = nullptr);
    ~Interface() override;

    Services &services() const { return *m_services; }
    AppStore &store() const;
    Engine &engine() const { return *m_engine; }
    StoreObject &storeObject() const { return *m_storeObject; }

private:
    std::unique_ptr<ConfigStore> m_config;
    std::unique_ptr<SaveRetry> m_saves;
    std::unique_ptr<Runtime> m_runtime;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<StoreObject> m_storeObject;
    std::unique_ptr<DiscoveryListener> m_discovery;
};

} // namespace kumopad
