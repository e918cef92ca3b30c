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

struct SessionHarness {
    ManualClock clock;
    FakePeer peer{clock};
    std::shared_ptr<VtsClient> client;
    QList<QPair<QString, Json>> events;

    explicit SessionHarness(std::optional<QString> token = std::nullopt, int port = 8001) {
        if (token)
            peer.validTokens.insert(*token);
        client = VtsClient::create(port, std::move(token), clock, peer.factory());
        client->on([this](const QString &event, const Json &payload) {
            events.push_back({event, payload});
        });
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
        for (const auto &p : payloadsOf(QStringLiteral("statusChange")))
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
