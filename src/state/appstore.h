#pragma once

#include "state/state.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace kumopad {

// The single state container: it holds the state, notifies subscribers of each change and
// restarts. It knows no service: the services (see state/services.h) are built around it and
// change the state through setState.
class AppStore : public QObject {
    Q_OBJECT
public:
    using Subscriber = std::function<void(const State &now, const State &before, Fields changed)>;

    explicit AppStore(QObject *parent = nullptr);
    ~AppStore() override;

    const State &state() const { return m_state; }
    // Applies `change` to a copy of the current state; notifies subscribers in order with the
    // new and the previous state when anything changed. Returns the changed fields.
    Fields setState(const std::function<void(State &)> &change);
    // The subscription lasts until the returned handle is destroyed.
    std::shared_ptr<void> subscribe(Subscriber subscriber);

    // Restarts the interface after an import or after clearing a model's settings: the restart
    // hooks run in the order they were added (every run stops), then the rebuild (the owner
    // closes every session and builds the state again from the stored configuration), then
    // `restarted` is emitted. Views keep their objects; they follow the state and may reset
    // their own view state on `restarted`.
    void restart();
    void addRestartHook(std::function<void()> hook) { m_restartHooks.push_back(std::move(hook)); }
    // What builds the state afresh on a restart, after the hooks; set once by the owner.
    void setRebuild(std::function<void()> rebuild) { m_rebuild = std::move(rebuild); }

Q_SIGNALS:
    void stateChanged(kumopad::Fields changed);
    void restarted();

private:
    State m_state;
    struct SubscriberEntry;
    QList<std::weak_ptr<SubscriberEntry>> m_subscribers;
    QList<std::function<void()>> m_restartHooks;
    std::function<void()> m_rebuild;
};

} // namespace kumopad
