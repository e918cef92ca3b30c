#pragma once

namespace kumopad {

class AppStore;
class Engine;
class Host;
class WindowOps;
class StoreObject;

// What the application hands to the views before it loads the QML: the QML singletons and view
// models find the state container, the engine, the host and the window operations here. Set
// once per interface load (a restart of the interface sets it anew).
struct UiContext {
    AppStore *store = nullptr;
    Engine *engine = nullptr;
    Host *host = nullptr;
    WindowOps *window = nullptr;
    StoreObject *storeObject = nullptr;

    static UiContext &current();
};

} // namespace kumopad
