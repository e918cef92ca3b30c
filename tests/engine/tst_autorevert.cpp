/*
 * Arms callbacks against sessions in a table of pending auto-reverts, moves a manual clock and
 * compares which callbacks ran and when. The callbacks append a tag, often with the clock's
 * reading, to a local list, so order and time are checked together. The table is built on the
 * harness's clock and declared after it, so it is destroyed first. Sessions matter as much as time
 * here: pending counts are read per session and in total, before and after one ends.
 */
#include "engine/autorevert.h"
#include "sessionharness.h"

#include "testmain.h"

#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;

class AutoRevertTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timers_data() {
        // Steps "<at ms> <hotkey> <seconds> <tag>", in time order; fired: "<at ms> <tag>".
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("fired");
        QTest::newRow("fires after its seconds")
            << QStringList{"0 h1 2 A"} << QStringList{"2000 A"};
        // A would be due at 2000; the second arm at 1000 drops it and counts its own 2 s from
        // there, giving 3000.
        QTest::newRow("re-arming replaces the pending one")
            << QStringList{"0 h1 2 A", "1000 h1 2 B"} << QStringList{"3000 B"};
        // h2 is armed later but due sooner: 500 + 250 = 750, ahead of h1 at 2000.
        QTest::newRow("hotkeys are independent")
            << QStringList{"0 h1 2 A", "500 h2 0.25 B"} << QStringList{"750 B", "2000 A"};
        // Only A runs, at its original 1000, so a refused arm must return before it touches what
        // is pending for h1.
        QTest::newRow("zero or less arms nothing and keeps the pending one")
            << QStringList{"0 h1 1 A", "100 h1 0 B", "200 h1 -3 C", "300 h2 0 D"}
            << QStringList{"1000 A"};
        QTest::newRow("a fired revert can be armed again")
            << QStringList{"0 h1 1 A", "1500 h1 1 B"} << QStringList{"1000 A", "2500 B"};
    }

    void timers() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, fired);
        SessionHarness h(QStringLiteral("tok"));
        AutoReverts reverts(h.clock);
        QStringList got;
        for (const QString &step : steps) {
            const QStringList f = step.split(' ');
            // Step times are absolute, so the clock moves by the difference; a step out of time
            // order would ask for a negative advance.
            h.clock.advance(f[0].toLongLong() - h.clock.now());
            const QString tag = f[3];
            // The tag is captured by value because the callback runs after this loop pass has
            // ended; got and h outlive the table and can be references.
            reverts.arm(h.client, f[1], f[2].toDouble(),
                        [&got, &h, tag] { got << QString::number(h.clock.now()) + " " + tag; });
        }
        // Runs well past the last due time in the table, so a replaced or refused revert that was
        // still alive would show up in got.
        h.clock.advance(10000);
        QCOMPARE(got, fired);
        QCOMPARE(reverts.pendingCount(), std::size_t(0));
    }

    // Each session has its own reverts: the same hotkey armed on two sessions fires on both, and
    // re-arming it on one leaves the other's alone.
    void sessionsKeepTheirOwn() {
        SessionHarness a(QStringLiteral("tok"), 8001);
        ManualClock &clock = a.clock;
        // The second session shares a's clock and peer factory, so one table and one timeline
        // serve both.
        auto b = VtsClient::create(8002, std::nullopt, clock, a.peer.factory());
        AutoReverts reverts(clock);
        QStringList got;
        reverts.arm(a.client, "h1", 1, [&] { got << "a" + QString::number(clock.now()); });
        reverts.arm(b, "h1", 1, [&] { got << "b" + QString::number(clock.now()); });
        clock.advance(500);
        // Moves a's revert to 500 + 1000 = 1500, while b's stays due at 1000.
        reverts.arm(a.client, "h1", 1, [&] { got << "a" + QString::number(clock.now()); });
        QCOMPARE(reverts.pendingCount(a.client.get()), std::size_t(1));
        QCOMPARE(reverts.pendingCount(b.get()), std::size_t(1));
        clock.advance(2000);
        QCOMPARE(got, QStringList({"b1000", "a1500"}));
        b->disconnect();
    }

    // A revert belongs to its session: disconnect() drops it unfired at once, a session that
    // has ended arms nothing, and one that goes away takes its reverts with it.
    void endedSessionsDropTheirReverts_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("disconnect") << "disconnect";
        QTest::newRow("disconnect, then reconnect") << "reconnect";
        QTest::newRow("session object gone") << "gone";
    }

    void endedSessionsDropTheirReverts() {
        QFETCH(QString, ending);
        SessionHarness h(QStringLiteral("tok"));
        // Connected first, so that disconnect() ends a live session and the reconnect row can
        // reach Connected again.
        h.connectAndSettle();
        auto other = VtsClient::create(8002, std::nullopt, h.clock, h.peer.factory());
        AutoReverts reverts(h.clock);
        QStringList got;
        // h1 is due at 3000 and h2 at 1000, so the expected "h2", "h1" is the order of due times
        // and not of arming.
        reverts.arm(h.client, "h1", 3, [&] { got << "h1"; });
        reverts.arm(h.client, "h2", 1, [&] { got << "h2"; });
        // Uses the same hotkey id as h.client, so dropping by id alone would lose the wrong
        // session's revert.
        reverts.arm(other, "h1", 3, [&] { got << "other"; });
        QCOMPARE(reverts.pendingCount(), std::size_t(3));

        if (ending == "gone") {
            other.reset(); // nothing else holds it
        } else {
            h.client->disconnect();
            // Read before the clock moves: the entries must go within disconnect() itself, not
            // when their timers come due.
            QCOMPARE(reverts.pendingCount(h.client.get()), std::size_t(0));
            reverts.arm(h.client, "h3", 1, [&] { got << "h3"; }); // ended: arms nothing
            QCOMPARE(reverts.pendingCount(h.client.get()), std::size_t(0));
            if (ending == "reconnect") {
                // Coming back must not revive h1, h2 or h3; they stay absent from the expected
                // list.
                h.client->reconnect();
                h.settle();
                QCOMPARE(h.client->status(), SessionStatus::Connected);
            }
        }
        h.clock.advance(10000);
        // When other is gone its revert is the one lost; in the remaining rows h.client's are lost
        // and other's still fires.
        QCOMPARE(got, ending == "gone" ? QStringList({"h2", "h1"}) : QStringList({"other"}));
        QCOMPARE(reverts.pendingCount(), std::size_t(0));
        if (other)
            other->disconnect();
    }

    // The table going first leaves no timer that calls into it.
    void destroyedTableCancelsItsTimers() {
        SessionHarness h(QStringLiteral("tok"));
        bool fired = false;
        // The harness may have timers of its own, so the checks compare with this count rather
        // than with zero.
        const auto timersBefore = h.clock.pendingTimers();
        {
            // The inner scope destroys the table while the clock and the session live on.
            AutoReverts reverts(h.clock);
            reverts.arm(h.client, "h1", 1, [&] { fired = true; });
            QCOMPARE(h.clock.pendingTimers(), timersBefore + 1);
        }
        QCOMPARE(h.clock.pendingTimers(), timersBefore);
        // Passes the 1 s due time; a timer left behind would set fired or call into the destroyed
        // table.
        h.clock.advance(2000);
        QVERIFY(!fired);
    }
};

KUMOPAD_TEST(AutoRevertTest)
#include "tst_autorevert.moc"
