#pragma once

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"
#include "base/sessionstatus.h"
#include "base/vtshotkey.h"
#include "base/vtssocket.h"
#include "vts/protocol.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace kumopad {

// One session with one VTube Studio instance: the socket, authentication, matching answers to
// requests, and reconnecting. Always owned through std::shared_ptr (create()): coroutines in
// flight keep the session alive until they finish, so nothing resumes on a dead one. Its signals
// are emitted on the session's thread, never after disconnect().
class VtsClient : public QObject, public std::enable_shared_from_this<VtsClient> {
    Q_OBJECT
public:
    using ParameterValue = vtsapi::InjectParameterData::ParameterValue; // {id, value}

    // The clock must outlive the session. Construction opens nothing.
    static std::shared_ptr<VtsClient> create(int port, std::optional<QString> authToken,
                                             Clock &clock, VtsSocketFactory factory);
    ~VtsClient() override;
    VtsClient(const VtsClient &) = delete;
    VtsClient &operator=(const VtsClient &) = delete;

    void connect();
    // Ends the session for good: nothing is reported or retried afterwards (ended() says so).
    void disconnect();
    // Drops the socket and connects again at once; revives a session ended by disconnect().
    void reconnect();

    // Sends one request of the table in vts/protocol.h and parses its answer. Fails at once when
    // the socket is not open, after 12 s without an answer, or with the APIError answered.
    // Inside a coroutine pass a named Request, never a braced temporary: g++ 12 destroys a braced
    // temporary of a co_await expression twice.
    template <class M>
    QCoro::Task<VtsResult<typename M::Response>> request(typename M::Request request) {
        auto self = shared_from_this(); // the session outlives every request it waits on
        const VtsResult<Json> answer =
            co_await sendMessage(QString::fromLatin1(M::name), request.toJson());
        if (!answer)
            co_return VtsResult<typename M::Response>::failure(answer.error());
        co_return M::Response::parse(vtsapi::dataOf(answer.value()));
    }

    // Puts the requests sent so far on the connection now (see VtsSocket::flush).
    void flush();

    QCoro::Task<> loadModelData();
    // The model's hotkeys afresh; an empty list when the request fails.
    QCoro::Task<QList<VtsHotkey>> getHotkeys();
    // The action requests; the answers are not read.
    QCoro::Task<VtsStatus> triggerHotkey(QString hotkeyId);
    QCoro::Task<VtsStatus> setExpressionActive(QString file, bool active, double fadeTime = 0);
    // Reads the model's expressions and switches each one off, all at once; completes when every
    // request has settled, whatever failed.
    QCoro::Task<> deactivateAllExpressions();
    QCoro::Task<VtsStatus> resetColorTint();
    QCoro::Task<VtsStatus> resetPostProcessing();
    QCoro::Task<VtsStatus> unloadAllItems();
    QCoro::Task<VtsStatus> injectParameterData(QList<ParameterValue> values, bool faceFound = true);
    // A writer for frames nobody waits an answer for (the motion's), to the connection of now;
    // it writes nothing once that connection is replaced or gone. Usable from any thread: with a
    // socket that may be written from any thread the text goes straight to it, otherwise it is
    // written on this session's thread (queued there when called from another). nullptr when
    // there is no connection.
    std::shared_ptr<VtsTextWriter> frameWriter();
    // The text of an InjectParameterDataRequest, for a frame writer; pure, so any thread may
    // build it.
    static QString injectionFrame(const QList<ParameterValue> &values, bool faceFound);

    int port() const;
    SessionStatus status() const;
    std::optional<QString> authToken() const;
    std::optional<QString> modelId() const;
    std::optional<QString> modelName() const;
    std::optional<QString> vtsModelName() const;
    std::optional<QString> vtsModelIconName() const;
    bool destroyed() const;
    std::size_t pendingRequestCount() const; // requests sent and not yet answered or timed out
    // The events this connection is subscribed to, as VTube Studio confirmed them.
    QStringList subscribedEvents() const;
    // Own triggers whose event has not come yet (for tests).
    std::size_t ownTriggersAwaitingEvent() const;

Q_SIGNALS:
    // Every status change but the one disconnect() makes.
    void statusChanged(kumopad::SessionStatus status);
    // A token was granted (a value), or the held one was refused (none).
    void tokenChanged(std::optional<QString> token);
    // A loaded model was read: at authentication, and when the watch sees another one.
    void modelChanged(std::optional<QString> modelId, std::optional<QString> modelName);
    // The hotkeys of the model reported last, as VTube Studio listed them; never sent for a list
    // that could not be read (that would read as a model without hotkeys).
    void hotkeysLoaded(QList<kumopad::VtsHotkey> hotkeys);
    // disconnect() ended the session; what others keep for it (auto-reverts) goes with it.
    void ended();

    // The events this connection is subscribed to (vtsapi::Events). A VTube Studio without the
    // Event API refuses the subscriptions and sends none of these; the model watch still runs.
    //
    // A model was loaded or unloaded in VTube Studio. On a load the session reads the model
    // at once (modelChanged, hotkeysLoaded and expressionsRead follow), also when it is the
    // model read last: loading a model again starts it without expressions.
    void modelLoadedEvent(const kumopad::vtsapi::ModelLoadedEvent::Data &event);
    // A hotkey was executed. ownRequest: the execution of a HotkeyTriggerRequest this session
    // sent (whether its answer came before or after the event), not someone else's.
    void hotkeyTriggered(const kumopad::vtsapi::HotkeyTriggeredEvent::Data &event, bool ownRequest);
    // The model's settings changed in VTube Studio; when its hotkeys changed, the session reads
    // the list again (hotkeysLoaded, then expressionsRead).
    void modelConfigChanged(const kumopad::vtsapi::ModelConfigChangedEvent::Data &event);
    // The expressions of the model reported last and which of them are active: after each
    // hotkey list, and after a hotkey that changes expressions was executed. Not sent when the
    // state could not be read.
    void expressionsRead(const QList<kumopad::vtsapi::ExpressionState::Expression> &expressions);

private:
    QCoro::Task<VtsResult<Json>> sendMessage(QString messageType, Json data);

    VtsClient(int port, std::optional<QString> authToken, Clock &clock, VtsSocketFactory factory);
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace kumopad
