#pragma once

#include "remote/firequeue.h"
#include "remote/namematch.h"
#include "remote/remoteprotocol.h"

#include <QObject>

#include <functional>
#include <memory>
#include <variant>

namespace kumopad {

class AppStore;
class Services;
class Engine;
struct State;

namespace remote {

// Every hotkey, combo and cycle of the current deck that a command can name.
QList<Candidate> deckCandidates(const State &state);
// The deck as `list --json` prints it, and the figures of `status --json` (README: their
// members are stable; new ones may be added).
Json deckJson(const State &state, qint64 nowMs);
Json statusJson(const State &state);

// Carries out the commands from outside in the running program, through the same engine calls
// a press in the window makes, so every rule (lock, cooldown, conditions, groups) applies. Fires
// wait in a bounded queue (FireQueue); everything else acts at once.
class RemoteExecutor final : public QObject {
    Q_OBJECT
public:
    struct Window {
        std::function<void()> show; // shows the main window, as a second start does
    };
    using Reply = std::function<void(Response)>;

    RemoteExecutor(Services &services, Engine &engine, Window window, FireQueue::Limits limits = {},
                   QObject *parent = nullptr);
    ~RemoteExecutor() override;

    // Answers through `reply` exactly once: at once, or when the fire has settled.
    void execute(const Request &request, Reply reply);

    const FireQueue &queue() const { return m_queue; }

Q_SIGNALS:
    // The deck changed: another model, hotkeys or actions added, removed or switched, a cycle
    // started or stopped. Coalesced: once per turn of the event loop at most.
    void deckChanged();

private:
    void trigger(const QString &name, Reply reply);
    // The answer a trigger gets at once (a refusal, a cycle, a bad name), or the hotkey or
    // combo to queue.
    std::variant<Response, Candidate> triggerNow(const QString &name);
    Response cycle(const QString &verb, const QString &name);
    Response loop(const QString &verb);
    Response scan(const QString &verb);
    Response reset();
    Response window(const QString &command);
    // Queues the fire of a hotkey or a combo; answers when it settled.
    void queueFire(const Candidate &item, Reply reply);

    Services &m_services;
    AppStore &m_store;
    Engine &m_engine;
    Window m_window;
    FireQueue m_queue;
    std::shared_ptr<void> m_subscription;
    bool m_deckChangePending = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace remote
} // namespace kumopad
