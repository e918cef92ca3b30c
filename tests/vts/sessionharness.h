#pragma once

// A session wired to a fake peer on one ManualClock, with every report it made recorded.

#include "fakepeer.h"
#include "vts/vtsclient.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <memory>
#include <optional>

namespace kumopad::testing {

// The message types the session tests look for, spelled out here rather than taken from the
// protocol table, so a misspelt name in the table fails them.
inline const QString stateReq = QStringLiteral("APIStateRequest");
inline const QString tokenReq = QStringLiteral("AuthenticationTokenRequest");
inline const QString authReq = QStringLiteral("AuthenticationRequest");
inline const QString modelReq = QStringLiteral("CurrentModelRequest");
inline const QString hotkeysReq = QStringLiteral("HotkeysInCurrentModelRequest");
inline const QString triggerReq = QStringLiteral("HotkeyTriggerRequest");
inline const QString subscribeReq = QStringLiteral("EventSubscriptionRequest");
inline const QString expressionsReq = QStringLiteral("ExpressionStateRequest");

struct SessionHarness {
    ManualClock clock;
    FakePeer peer{clock};
    std::shared_ptr<VtsClient> client;
    QList<QPair<QString, Json>> events;

    explicit SessionHarness(std::optional<QString> token = std::nullopt, int port = 8001) {
        if (token)
            peer.validTokens.insert(*token);
        client = VtsClient::create(port, std::move(token), clock, peer.factory());
        record(*client, events);
    }

    // Records every signal of `session` as (signal name, payload as JSON) in `into`: the status
    // by its name, a token as a string or null, a model as {"modelId", "modelName"}, a hotkey
    // list as the members the program reads.
    static void record(VtsClient &session, QList<QPair<QString, Json>> &into) {
        const auto nullable = [](const std::optional<QString> &s) {
            return s ? Json(toStd(*s)) : Json(nullptr);
        };
        QObject::connect(&session, &VtsClient::statusChanged, [&into](SessionStatus s) {
            into.push_back({QStringLiteral("statusChanged"), toStd(sessionStatusName(s))});
        });
        QObject::connect(&session, &VtsClient::tokenChanged,
                         [&into, nullable](const std::optional<QString> &t) {
                             into.push_back({QStringLiteral("tokenChanged"), nullable(t)});
                         });
        QObject::connect(&session, &VtsClient::modelChanged,
                         [&into, nullable](const std::optional<QString> &id,
                                           const std::optional<QString> &name) {
                             Json model = Json::object();
                             model["modelId"] = nullable(id);
                             model["modelName"] = nullable(name);
                             into.push_back({QStringLiteral("modelChanged"), model});
                         });
        QObject::connect(&session, &VtsClient::hotkeysLoaded,
                         [&into](const QList<VtsHotkey> &list) {
                             into.push_back({QStringLiteral("hotkeysLoaded"), hotkeysJson(list)});
                         });
    }

    // A hotkey list as the members the program reads, in VTube Studio's names.
    static Json hotkeysJson(const QList<VtsHotkey> &list) {
        Json out = Json::array();
        for (const auto &h : list) {
            Json j = Json::object();
            j["name"] = toStd(h.name);
            j["type"] = toStd(h.type);
            j["file"] = toStd(h.file);
            j["hotkeyID"] = toStd(h.hotkeyID);
            j["keyCombination"] = h.keyCombination;
            out.push_back(std::move(j));
        }
        return out;
    }
    // What the session makes of a list VTube Studio reports.
    static Json asRead(const Json &reported) {
        return hotkeysJson(VtsHotkey::listFromJson(reported));
    }

    // Ends the session and lets every request still waiting run into its time-out, so no
    // coroutine is left holding the session when the clock goes away.
    ~SessionHarness() {
        client->disconnect();
        clock.advance(13000);
        client.reset();
        clock.runDue();
    }

    void settle() { clock.runDue(); }
    void connectAndSettle() {
        client->connect();
        settle();
    }

    QStringList eventNames() const {
        QStringList out;
        for (const auto &e : events)
            out << e.first;
        return out;
    }
    QList<Json> payloadsOf(const QString &event) const {
        QList<Json> out;
        for (const auto &e : events)
            if (e.first == event)
                out << e.second;
        return out;
    }
    QStringList statuses() const {
        QStringList out;
        for (const auto &p : payloadsOf(QStringLiteral("statusChanged")))
            out << toQt(p.get<std::string>());
        return out;
    }
};

// Runs a task to completion in the background and keeps its result for the test to inspect.
template <typename T> std::shared_ptr<std::optional<T>> track(QCoro::Task<T> task) {
    auto out = std::make_shared<std::optional<T>>();
    [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> o) -> QCoro::Task<> {
        o->emplace(co_await t);
    }(std::move(task), out);
    return out;
}

inline std::shared_ptr<bool> track(QCoro::Task<> task) {
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<> t, std::shared_ptr<bool> d) -> QCoro::Task<> {
        co_await t;
        *d = true;
    }(std::move(task), done);
    return done;
}

} // namespace kumopad::testing
