#pragma once

#include <functional>

namespace kumopad {

class AppStore;
class Services;
class Engine;
class Host;
class WindowOps;
class StoreObject;
class SaveRetry;

// What the application hands to the views before it loads the QML: the QML singletons and view
// models find the services with their state container, the engine, the host and the window
// operations here. Set once per interface load (a restart of the interface sets it anew).
struct UiContext {
    Services *services = nullptr;
    AppStore *store = nullptr; // the services' container
    Engine *engine = nullptr;
    Host *host = nullptr;
    WindowOps *window = nullptr;
    StoreObject *storeObject = nullptr;
    // Whether changes reach the disk; unset means they always do.
    SaveRetry *saves = nullptr;
    // Restarts the interface after an import or after clearing a model's settings: sessions,
    // runs and state are rebuilt from the store in the same window. The application may wire
    // its own (e.g. to reload QML as well); unset, the state container restarts in place.
    std::function<void()> restartInterface;

    static UiContext &current();
    // Runs restartInterface, or the state container's restart when none is wired.
    static void restart();
};

} // namespace kumopad
