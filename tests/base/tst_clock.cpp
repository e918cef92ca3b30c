#include "base/clock.h"
#include "base/ids.h"

#include "testmain.h"

#include <QRegularExpression>
#include <QTest>

using namespace kumopad;

class ClockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timersFireInTimeOrderTiesInArmingOrder() {
        ManualClock clock;
        QStringList fired;
        clock.singleShot(100, [&] { fired << "b100"; });
        clock.singleShot(50, [&] { fired << "a50"; });
        clock.singleShot(100, [&] { fired << "c100"; });
        clock.advance(99);
        QCOMPARE(fired, QStringList({"a50"}));
        clock.advance(1);
        QCOMPARE(fired, QStringList({"a50", "b100", "c100"}));
        QCOMPARE(clock.now(), 100);
    }

    void timersArmedWhileFiringRunInTheSameAdvance() {
        ManualClock clock;
        QList<qint64> at;
        clock.singleShot(10, [&] {
            at << clock.now();
            clock.singleShot(5, [&] { at << clock.now(); });
            clock.singleShot(0, [&] { at << clock.now(); });
        });
        clock.advance(20);
        QCOMPARE(at, QList<qint64>({10, 10, 15}));
    }

    void periodicAndCancel() {
        ManualClock clock;
        int ticks = 0;
        Clock::TimerId id = 0;
        id = clock.periodic(33, [&] {
            if (++ticks == 3)
                clock.cancel(id); // cancelling itself from inside its own callback
        });
        clock.advance(1000);
        QCOMPARE(ticks, 3);
        QVERIFY(!clock.isActive(id));
        clock.cancel(id); // twice is harmless
        clock.cancel(12345);
        QCOMPARE(clock.pendingTimers(), std::size_t(0));
    }

    void timerHandleReplacesAndCancelsOnDestruction() {
        ManualClock clock;
        int a = 0, b = 0;
        {
            TimerHandle h(&clock);
            h.singleShot(10, [&] { ++a; });
            h.singleShot(10, [&] { ++b; }); // re-arming drops the first
            clock.advance(10);
            h.singleShot(10, [&] { ++a; });
        } // goes out of scope before it is due
        clock.advance(100);
        QCOMPARE(a, 0);
        QCOMPARE(b, 1);
    }

    void sleepResumesCoroutineInVirtualTime() {
        ManualClock clock;
        QList<qint64> marks;
        auto task = [&]() -> QCoro::Task<> {
            marks << clock.now();
            co_await clock.sleep(250);
            marks << clock.now();
            co_await clock.sleep(0);
            marks << clock.now();
        };
        auto running = task();
        QCOMPARE(marks, QList<qint64>({0}));
        clock.advance(249);
        QCOMPARE(marks.size(), 1);
        clock.advance(1);
        QCOMPARE(marks, QList<qint64>({0, 250, 250}));
        QVERIFY(running.isReady());
    }

    void systemClockFiresOnTheEventLoop() {
        SystemClock clock;
        int fired = 0;
        const auto id = clock.singleShot(5, [&] { ++fired; });
        QVERIFY(clock.isActive(id));
        QTRY_COMPARE(fired, 1);
        QVERIFY(!clock.isActive(id));
        const auto cancelled = clock.singleShot(5, [&] { ++fired; });
        clock.cancel(cancelled);
        QTest::qWait(30);
        QCOMPARE(fired, 1);
    }

    void systemPeriodicKeepsTicking() {
        SystemClock clock;
        int ticks = 0;
        const auto id = clock.periodic(10, [&] { ++ticks; });
        QTRY_VERIFY(ticks >= 3);
        clock.cancel(id);
        const int after = ticks;
        QTest::qWait(40);
        QCOMPARE(ticks, after);
    }

    void recordIdsAreUniqueAndShaped() {
        ManualClock clock(1'734'000'000'000);
        const QString a = makeRecordId('c', clock);
        const QString b = makeRecordId('c', clock); // same millisecond
        QVERIFY(QRegularExpression("^c\\d{13}$").match(a).hasMatch());
        QVERIFY(a != b);
        QVERIFY(QRegularExpression(
                    "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(makeUuid4())
                    .hasMatch());
    }
};

KUMOPAD_TEST(ClockTest)
#include "tst_clock.moc"
