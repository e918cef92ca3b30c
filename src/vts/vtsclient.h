#pragma once

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"
#include "base/vtshotkey.h"
#include "base/vtssocket.h"
#include "vts/vtsrequests.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace kumopad {

enum class SessionStatus { Disconnected, Connecting, AwaitingAuth, Connected, Error, Denied };
// "disconnected", "connecting", "awaitingAuth", "connected", "error", "denied" (the user refused
// the plugin in VTube Studio; the session waits for reconnect() before it asks again)
QString sessionStatusName(SessionStatus status);

// One session with one VTube Studio instance. Always owned through std::shared_ptr (create()):
// coroutines in flight keep the session alive until they finish, so nothing resumes on a dead one.
class VtsClient : public std::enable_shared_from_this<VtsClient> {
public:
    // Events: "statusChange" (status name), "token" (string or null), "modelChanged"
    // ({"modelId", "modelName"}), "hotkeysLoaded" (array of hotkey objects as reported; only
    // ever a list VTube Studio gave for the model last reported, never one made up for a
    // failed request).
    using Listener = std::function<void(const QString &event, const Json &payload)>;

    using ParameterValue = vtsrequest::ParameterValue; // {id, value}

    // The clock must outlive the session. Construction opens nothing.
    static std::shared_ptr<VtsClient> create(int port, std::optional<QString> authToken,
                                             Clock &clock, VtsSocketFactory factory);
    ~VtsClient();
    VtsClient(const VtsClient &) = delete;
    VtsClient &operator=(const VtsClient &) = delete;

    void on(Listener listener);
    void connect();
    void disconnect();
    void reconnect();

    QCoro::Task<Result<Json>> send(QString messageType, Json data);
    // Puts the requests sent so far on the connection now (see VtsSocket::flush).
    void flush();

    QCoro::Task<> loadModelData();
    // The model's hotkeys afresh; an empty list when the request fails.
    QCoro::Task<QList<VtsHotkey>> getHotkeys();
    QCoro::Task<Status> triggerHotkey(QString hotkeyId);
    QCoro::Task<Status> setExpressionActive(QString file, bool active, double fadeTime = 0);
    QCoro::Task<> deactivateAllExpressions();
    QCoro::Task<Status> resetColorTint();
    QCoro::Task<> resetArtMeshColors();
    QCoro::Task<Status> resetPostProcessing();
    QCoro::Task<Status> unloadAllItems();
    QCoro::Task<Status> injectParameterData(QList<ParameterValue> values, bool faceFound = true);
    // A writer for frames nobody waits an answer for (the motion's), to the connection of now;
    // it writes nothing once that connection is replaced or gone. Usable from any thread: with a
    // socket that may be written from any thread the text goes straight to it, otherwise it is
    // written on this session's thread (queued there when called from another). nullptr when
    // there is no connection.
    std::shared_ptr<VtsTextWriter> frameWriter();
    // The text of an InjectParameterDataRequest, for a frame writer; pure, so any thread may
    // build it.
    static QString injectionFrame(const QList<ParameterValue> &values, bool faceFound);

    void startAutoRevert(const QString &hotkeyId, double seconds, std::function<void()> callback);

    int port() const;
    SessionStatus status() const;
    std::optional<QString> authToken() const;
    std::optional<QString> modelId() const;
    std::optional<QString> modelName() const;
    std::optional<QString> vtsModelName() const;
    std::optional<QString> vtsModelIconName() const;
    bool destroyed() const;
    std::size_t pendingRequestCount() const; // requests sent and not yet answered or timed out
    std::size_t pendingRevertCount() const;

private:
    VtsClient(int port, std::optional<QString> authToken, Clock &clock, VtsSocketFactory factory);
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace kumopad
