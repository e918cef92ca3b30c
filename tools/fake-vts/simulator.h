#pragma once

#include "base/json.h"
#include "base/result.h"
#include "faults.h"
#include "modelcatalog.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QTimer>

#include <deque>
#include <map>
#include <memory>
#include <optional>

class QWebSocket;
class QWebSocketServer;

namespace fakevts {

class MessageLog;

// What the simulated user does when a plugin asks for a token: allow at once, deny at once, or
// never answer the popup.
enum class TokenPolicy { Allow, Deny, Never };
std::optional<TokenPolicy> tokenPolicyFromName(const QString &name);

// A simulated VTube Studio: the Public API over a WebSocket server on 127.0.0.1 (IPv4 only, as the
// real application listens), with the answer shapes and error ids of its documentation.
class Simulator : public QObject {
    Q_OBJECT
public:
    Simulator(Catalog catalog, MessageLog &log, QObject *parent = nullptr);
    ~Simulator() override;

    bool listen(quint16 port, QString *error);
    quint16 port() const;

    // Issued tokens are kept in this file, so a restarted simulator still knows them. Without
    // one, tokens live as long as the process.
    kumopad::Status setTokenStore(const QString &path);

    // Control operations.
    kumopad::Status loadModel(const QString &modelID);
    void unloadModel();
    void dropClients();
    void setTokenPolicy(TokenPolicy policy);
    // The user revokes every plugin's access: issued tokens are forgotten and connected plugins
    // lose their authentication, so their requests are refused until they authenticate again.
    void revokeTokens();
    void setReplyDelay(int ms);
    // While the effect windows are open, post-processing updates are refused.
    void setEffectsWindowOpen(bool open);
    void close();

    // The simulated user at VTube Studio (simulatorevents.cpp). A key press queues the hotkey
    // as the API does and executes it the same way, but its event says it did not come from the
    // API and nobody gets an answer.
    kumopad::Status pressHotkey(const QString &hotkeyID);
    // Renames a hotkey of the loaded model in its settings (a hotkey config change).
    kumopad::Status renameHotkey(const QString &hotkeyID, const QString &name);
    // Whether the event of an executed API trigger goes out after its answer (true) or before.
    void setEventsAfterAnswer(bool after) { m_eventsAfterAnswer = after; }

    // From now on misbehaves on the plan's schedule (drops, late and lost answers, garbage,
    // binary frames, random errors, unanswered prompts, restarts); null behaves again.
    void setFaults(std::unique_ptr<FaultPlan> plan);
    bool faultsOn() const { return m_faults != nullptr; }

    // One hotkey is executed every five frames of a 60 fps render loop.
    static constexpr int kHotkeyIntervalMs = 83;
    static constexpr int kHotkeyQueueCapacity = 32;

private:
    struct Session {
        int id = 0;
        QWebSocket *socket = nullptr;
        bool authenticated = false;
        QHash<QString, QString> subscriptions; // event name -> requestID of the subscription
    };
    struct Request {
        QString requestID;
        QString messageType;
        kumopad::Json data;
    };
    // A handler's decision: an answer, an error, or an answer that comes later.
    struct Outcome {
        enum class Kind { Reply, Error, Deferred } kind = Kind::Reply;
        kumopad::Json data = kumopad::Json::object();
        int errorID = 0;
        QString message;
        static Outcome reply(kumopad::Json data = kumopad::Json::object());
        static Outcome error(int errorID, QString message);
        static Outcome deferred();
    };
    using Handler = Outcome (Simulator::*)(Session &, const Request &);
    struct RequestType {
        const char *name;
        bool needsAuth;
        Handler handler;
    };
    static const RequestType kRequestTypes[];

    struct QueuedTrigger {
        int session; // 0: a key press, answered to nobody
        Request request;
        QString hotkeyID;
    };
    struct PendingPrompt {
        int session;
        Request request;
        QString pluginName;
        QString pluginDeveloper;
        bool ignored = false; // the user never answers this popup
    };
    struct SceneItem {
        QString instanceID;
        QString fileName;
    };
    struct ParameterOwner {
        int session;
        qint64 lastMs;
    };

    void onNewConnection();
    void onMessage(int sessionId, const QString &text);
    void onDisconnected(int sessionId);
    void respond(int sessionId, const Request &request, const Outcome &outcome);
    void deliver(int sessionId, const kumopad::Json &message);
    kumopad::Json envelope(const QString &requestID, const QString &messageType,
                           kumopad::Json data) const;

    Outcome apiState(Session &, const Request &);
    Outcome authenticationToken(Session &, const Request &);
    Outcome authentication(Session &, const Request &);
    Outcome currentModel(Session &, const Request &);
    Outcome hotkeysInCurrentModel(Session &, const Request &);
    Outcome hotkeyTrigger(Session &, const Request &);
    Outcome expressionState(Session &, const Request &);
    Outcome expressionActivation(Session &, const Request &);
    Outcome colorTint(Session &, const Request &);
    Outcome postProcessingUpdate(Session &, const Request &);
    Outcome itemUnload(Session &, const Request &);
    Outcome injectParameterData(Session &, const Request &);
    Outcome eventSubscription(Session &, const Request &);

    // Sends an event to every session subscribed to it (simulatorevents.cpp).
    void emitEvent(const QString &eventName, const kumopad::Json &data);
    kumopad::Json hotkeyEvent(const SimHotkey &hotkey, bool byApi) const;

    QString issueToken(const QString &pluginName, const QString &pluginDeveloper);
    void resolvePrompt();
    void pumpHotkeys();
    // Executes one queued hotkey; the event of its execution is left in `event` (null when it
    // failed).
    Outcome executeHotkey(const QString &hotkeyID, bool byApi, kumopad::Json &event);
    void saveTokens() const;

    // Fault mode (simulatorfaults.cpp).
    bool deliverWithFault(int sessionId, const Request &request, const kumopad::Json &message);
    void sendFrame(int sessionId, const kumopad::Json &message);
    void dropOne();
    void restart();

    Catalog m_catalog;
    MessageLog &m_log;
    QWebSocketServer *m_server;
    std::map<int, Session> m_sessions;
    int m_nextSession = 1;

    std::optional<SimModel> m_model; // the loaded model with its live expression states
    qint64 m_modelLoadedAtMs = 0;
    QList<SceneItem> m_items;
    bool m_postProcessingOn = false;
    QString m_activePreset;
    int m_activeEffectCount = 0;
    bool m_effectsWindowOpen = false;
    std::optional<int> m_tintedBy; // session whose colour tint is on the model
    QHash<QString, ParameterOwner> m_parameterOwners;

    TokenPolicy m_policy = TokenPolicy::Allow;
    std::optional<PendingPrompt> m_prompt;            // one token popup at a time
    QHash<QString, QPair<QString, QString>> m_tokens; // token -> (plugin name, developer)
    QString m_tokenStore;

    int m_delayMs = 0;
    std::deque<QueuedTrigger> m_hotkeyQueue;
    QTimer m_hotkeyTimer;
    QElapsedTimer m_clock;
    qint64 m_lastHotkeyMs = -kHotkeyIntervalMs;
    bool m_eventsAfterAnswer = false;

    std::unique_ptr<FaultPlan> m_faults;
    QTimer m_dropTimer;
    QTimer m_restartTimer;
    quint16 m_port = 0; // kept over restarts
};

} // namespace fakevts
