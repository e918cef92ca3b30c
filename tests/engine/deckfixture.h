#pragma once

// A state container with connected fake instances and the deck set up directly in the state,
// for driving the hotkey rules and reset all in virtual time.

#include "sessionharness.h"
#include "storeharness.h"

#include <QTest>

namespace kumopad::testing {

inline Condition onCondition(const QString &target, const QString &kind = QStringLiteral("hotkey"),
                             const QString &state = QStringLiteral("on")) {
    Condition c;
    c.hotkeyId = target;
    c.kind = kind;
    c.state = state;
    return c;
}

struct DeckFixture {
    StoreHarness h;

    // The default instance on 8001 plus `extraPorts`, all connected and serving `hotkeys`.
    explicit DeckFixture(const Json &hotkeys, const QList<int> &extraPorts = {}) {
        h.startConnected(hotkeys, extraPorts);
        h.clearSent();
    }
    AppStore &store() { return *h.store; }
    Services &services() { return *h.services; }
    const State &state() { return h.store->state(); }

    void edit(const QString &id, const std::function<void(HotkeyEntry &)> &fn) {
        h.store->setState([&](State &s) {
            for (auto &hk : s.hotkeys)
                if (hk.id == id)
                    fn(hk);
        });
    }
    void setOn(const QStringList &ids) {
        h.store->setState([&](State &s) {
            for (auto &hk : s.hotkeys)
                hk.enabled = ids.contains(hk.id);
        });
    }
    QStringList onIds() {
        QStringList out;
        for (const auto &hk : state().hotkeys)
            if (hk.enabled)
                out << hk.id;
        return out;
    }
    const HotkeyEntry &hotkey(const QString &id) { return *state().hotkey(id); }

    FakePeer &peer(int port = 8001) { return h.peers.at(port); }
    // What one instance was asked, as "Type:detail" (hotkey id, or file and active flag).
    QStringList requests(int port = 8001, bool withModelPolls = false) {
        QStringList out;
        for (const auto &s : peer(port).sent()) {
            const QString type = s.type();
            if (type == QLatin1String("HotkeyTriggerRequest"))
                out << QStringLiteral("trigger:") + toQt(s.data().value("hotkeyID", ""));
            else if (type == QLatin1String("ExpressionActivationRequest"))
                out << QStringLiteral("expression:%1:%2")
                           .arg(toQt(s.data().value("expressionFile", "")),
                                s.data().value("active", false) ? QStringLiteral("on")
                                                                : QStringLiteral("off"));
            else if (withModelPolls || type != QLatin1String("CurrentModelRequest"))
                out << type;
        }
        return out;
    }
    // The stored on/off of a hotkey in the current model's profile.
    std::optional<bool> storedEnabled(const QString &id) {
        const auto profile = h.config.getModelProfile(*state().currentModelId);
        if (!profile)
            return std::nullopt;
        const Json meta = profile->value("hotkey_meta", Json::object()).value(toStd(id), Json());
        if (!meta.is_object())
            return std::nullopt;
        return meta.value("enabled", false);
    }
};

} // namespace kumopad::testing
