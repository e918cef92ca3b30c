// The simulator's Event API, checked message by message with a bare WebSocket peer: what a
// subscription answers, which session gets which event with which requestID, key presses and
// hotkey renames from the control channel, and where a trigger's event goes against its answer.

#include "fakevtsprocess.h"

#include "testmain.h"

#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

// Filters what the peer has collected so far, in order of arrival, and leaves the messages in
// place. It does not wait for anything, so a check on an event still under way has to repeat the
// call, as the QTRY_COMPARE lines do.
QList<Json> eventsOf(const RawPeer &peer, const char *type) {
    QList<Json> out;
    for (const auto &m : peer.messages)
        if (stringMember(m, "messageType") == type)
            out << m;
    return out;
}

// A missing key reads as an empty string, so the comparison fails and prints both values.
QString text(const Json &message, const char *key) {
    return toQt(stringMember(message, key).value_or(""));
}

// Returns a reference into the message, which has to outlive its use. A result taken from a
// temporary is therefore copied into a Json value before the statement ends. Without a "data"
// member, at() throws.
const Json &dataOf(const Json &message) { return message.at("data"); }

// Only sends, and returns the request's id. The caller passes the id to waitFor for the answer, or
// keeps it to compare with the requestID of later events. With `on` false the same request ends
// the subscription.
QString subscribe(RawPeer &peer, const char *event, bool on = true) {
    return peer.post("EventSubscriptionRequest",
                     {{"eventName", event}, {"subscribe", on}, {"config", Json::object()}});
}

} // namespace

// Each test and each data row starts its own simulator and opens its own peers, so subscriptions,
// the loaded model and the event order never carry over from one to the next.
class FakeVtsEventsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void subscriptionsAnswerWithTheListOrAnError() {
        FakeVtsProcess sim;
        QVERIFY(sim.start());
        RawPeer peer;
        QVERIFY(peer.open(QStringLiteral("ws://127.0.0.1:%1").arg(sim.port())));
        // Before authentication a subscription is refused like any request that needs it.
        Json answer = peer.waitFor(subscribe(peer, "ModelLoadedEvent"));
        // The default of 0 makes an answer without an errorID fail here.
        QCOMPARE(dataOf(answer).value("errorID", 0), 8);
        peer.authenticate();

        answer = peer.waitFor(subscribe(peer, "ModelLoadedEvent"));
        QCOMPARE(text(answer, "messageType"), QStringLiteral("EventSubscriptionResponse"));
        answer = peer.waitFor(subscribe(peer, "HotkeyTriggeredEvent"));
        // The count covers the whole session, not this request: one subscription from the step
        // before and one from this make 2.
        QCOMPARE(dataOf(answer).value("subscribedEventCount", 0), 2);
        // Compared as dumped text, so the order in which the events were subscribed is checked
        // too.
        QCOMPARE(dataOf(answer)["subscribedEvents"].dump(),
                 std::string(R"(["ModelLoadedEvent","HotkeyTriggeredEvent"])"));
        answer = peer.waitFor(subscribe(peer, "NoSuchEvent"));
        QCOMPARE(text(answer, "messageType"), QStringLiteral("APIError"));
        QCOMPARE(dataOf(answer).value("errorID", 0), 950);
        // Going from 2 to 1 also shows that the unknown name added nothing to the session's list.
        answer = peer.waitFor(subscribe(peer, "ModelLoadedEvent", false));
        QCOMPARE(dataOf(answer).value("subscribedEventCount", 0), 1);
        // No name and subscribe false: every subscription ends.
        answer = peer.waitFor(peer.post("EventSubscriptionRequest", {{"subscribe", false}}));
        // The default is -1 because 0 is the expected value: a missing count must not pass.
        QCOMPARE(dataOf(answer).value("subscribedEventCount", -1), 0);
    }

    // Model loads and unloads go to the subscribed session only, with its subscription's id.
    void modelEventsGoToSubscribersWithTheirRequestId() {
        FakeVtsProcess sim;
        QVERIFY(sim.start());
        // Both sessions authenticate and differ only in the subscription, so that alone decides
        // who gets the event.
        RawPeer subscribed, other;
        for (RawPeer *p : {&subscribed, &other}) {
            QVERIFY(p->open(QStringLiteral("ws://127.0.0.1:%1").arg(sim.port())));
            p->authenticate();
        }
        const QString id = subscribe(subscribed, "ModelLoadedEvent");
        // The subscription must stand before the load is commanded: the command takes another
        // channel, and nothing else orders the two.
        QVERIFY(!subscribed.waitFor(id).is_null());

        QCOMPARE(sim.command("load bbbb0000bbbb0000bbbb0000bbbb0002"), QStringLiteral("ok"));
        QTRY_COMPARE(eventsOf(subscribed, "ModelLoadedEvent").size(), 1);
        Json event = eventsOf(subscribed, "ModelLoadedEvent").first();
        QCOMPARE(text(event, "requestID"), id);
        QCOMPARE(dataOf(event).value("modelLoaded", false), true);
        QCOMPARE(text(dataOf(event), "modelID"),
                 QStringLiteral("bbbb0000bbbb0000bbbb0000bbbb0002"));
        QCOMPARE(sim.command("unload"), QStringLiteral("ok"));
        // The total is 2, the load's event and the unload's, since eventsOf counts from the start
        // of the connection.
        QTRY_COMPARE(eventsOf(subscribed, "ModelLoadedEvent").size(), 2);
        event = eventsOf(subscribed, "ModelLoadedEvent").last();
        QCOMPARE(dataOf(event).value("modelLoaded", true), false);
        // The unload event still names the model that has just gone.
        QCOMPARE(text(dataOf(event), "modelName"), QStringLiteral("Beta"));
        // An event that must not come cannot be waited for, so a stray one gets 100 ms to arrive.
        // qWait keeps the event loop running, without which the other peer would read nothing.
        QTest::qWait(100);
        QVERIFY(eventsOf(other, "ModelLoadedEvent").isEmpty());
    }

    // A key press executes through the queue like a trigger but answers nobody and says it did
    // not come from the API; a trigger's event says it did, before or after its answer.
    void keyPressesAndTriggers_data() {
        QTest::addColumn<QString>("order");
        QTest::newRow("event first") << "event-first";
        QTest::newRow("answer first") << "answer-first";
    }
    void keyPressesAndTriggers() {
        QFETCH(QString, order);
        FakeVtsProcess sim;
        QVERIFY(sim.start());
        // Set before the trigger is sent, since it decides on which side of the answer the event
        // goes out.
        QCOMPARE(sim.command("event-order " + order), QStringLiteral("ok"));
        RawPeer peer;
        QVERIFY(peer.open(QStringLiteral("ws://127.0.0.1:%1").arg(sim.port())));
        peer.authenticate();
        QVERIFY(!peer.waitFor(subscribe(peer, "HotkeyTriggeredEvent")).is_null());

        QCOMPARE(sim.command("press hk-smile"), QStringLiteral("ok"));
        QTRY_COMPARE(eventsOf(peer, "HotkeyTriggeredEvent").size(), 1);
        const Json pressed = dataOf(eventsOf(peer, "HotkeyTriggeredEvent").first());
        QCOMPARE(text(pressed, "hotkeyID"), QStringLiteral("hk-smile"));
        QCOMPARE(text(pressed, "hotkeyAction"), QStringLiteral("ToggleExpression"));
        QCOMPARE(text(pressed, "hotkeyFile"), QStringLiteral("Smile.exp3.json"));
        // The default is the opposite of what is expected, so a missing field fails as well.
        QCOMPARE(pressed.value("hotkeyTriggeredByAPI", true), false);
        QCOMPARE(text(pressed, "modelID"), QStringLiteral("aaaa0000aaaa0000aaaa0000aaaa0001"));
        // The press toggled the expression.
        Json state = peer.request("ExpressionStateRequest", {{"details", false}});
        // Looks at the first listed expression only, so this depends on the order in which the
        // model lists them.
        QCOMPARE(dataOf(state)["expressions"][0].value("active", false), true);

        QTest::qWait(100); // one hotkey every 83 ms
        // Messages from this index on belong to the trigger: the press's event and the state
        // answer are already in.
        const qsizetype before = peer.messages.size();
        const QString id = peer.post("HotkeyTriggerRequest", {{"hotkeyID", "hk-wave"}});
        // Both waits are needed. With "event-first" the answer may still be out when the event is
        // seen, and the sequence below must not be read with one message missing.
        QTRY_COMPARE(eventsOf(peer, "HotkeyTriggeredEvent").size(), 2);
        QVERIFY(!peer.waitFor(id).is_null());
        QStringList sequence;
        for (qsizetype i = before; i < peer.messages.size(); ++i)
            sequence << text(peer.messages[i], "messageType");
        // The whole list is compared, so a second event or a repeated answer would fail too.
        QCOMPARE(sequence, order == "event-first"
                               ? QStringList({"HotkeyTriggeredEvent", "HotkeyTriggerResponse"})
                               : QStringList({"HotkeyTriggerResponse", "HotkeyTriggeredEvent"}));
        // The last event is the trigger's; the first one is still that of the key press.
        QCOMPARE(dataOf(eventsOf(peer, "HotkeyTriggeredEvent").last())
                     .value("hotkeyTriggeredByAPI", false),
                 true);

        QVERIFY(sim.command("press nope").startsWith("error "));
        QVERIFY(sim.command("event-order sideways").startsWith("error "));
    }

    // The new name contains a space, so the command has to take everything after the hotkey's id
    // as the name.
    void renamingAHotkeyIsAConfigChange() {
        FakeVtsProcess sim;
        QVERIFY(sim.start());
        RawPeer peer;
        QVERIFY(peer.open(QStringLiteral("ws://127.0.0.1:%1").arg(sim.port())));
        peer.authenticate();
        QVERIFY(!peer.waitFor(subscribe(peer, "ModelConfigChangedEvent")).is_null());
        QCOMPARE(sim.command("rename-hotkey hk-wave Big Wave"), QStringLiteral("ok"));
        QTRY_COMPARE(eventsOf(peer, "ModelConfigChangedEvent").size(), 1);
        const Json changed = dataOf(eventsOf(peer, "ModelConfigChangedEvent").first());
        QCOMPARE(changed.value("hotkeyConfigChanged", false), true);
        QCOMPARE(text(changed, "modelID"), QStringLiteral("aaaa0000aaaa0000aaaa0000aaaa0001"));
        // The list, asked for this model by id, has the new name.
        const Json list = peer.request("HotkeysInCurrentModelRequest",
                                       {{"modelID", "aaaa0000aaaa0000aaaa0000aaaa0001"}});
        // Stays empty when the hotkey is not in the list, and the comparison below then fails.
        QString name;
        for (const auto &h : dataOf(list)["availableHotkeys"])
            if (text(h, "hotkeyID") == "hk-wave")
                name = text(h, "name");
        QCOMPARE(name, QStringLiteral("Big Wave"));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output is included after it, where the
// class is fully defined.
KUMOPAD_TEST(FakeVtsEventsTest)
#include "tst_fakevts_events.moc"
