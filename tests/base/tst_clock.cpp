/*
 * Checks virtual and real-time clocks against one timer contract, then the shape of ids. The
 * ManualClock cases move time only through advance(), so they compare exact instants and firing
 * orders. The SystemClock and PreciseClock cases run in real time: they wait with Qt's retrying
 * checks or an event loop and then compare order, counts or the schedule grid. Where a precise
 * duration matters, the armed QTimer is inspected instead of being timed. The Linux-only case also
 * compares the thread's scheduling policy and nice value before, during and after a PreciseClock's
 * life.
 */
#include "base/clock.h"
#include "base/ids.h"

#include "testmain.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>

#ifdef __linux__
#include <sched.h>
#include <sys/resource.h>
#endif

using namespace kumopad;

namespace {
// Nanoseconds on the steady clock, compared directly with Delivery::dueNs below, so both must stay
// on the same time line.
std::int64_t steadyNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}
#ifdef __linux__
// Pid 0 means the calling thread, so this must be called on the thread whose policy is in
// question.
bool realtimePolicy() {
    // The kernel reports the reset-on-fork flag within the policy value. Without the mask,
    // SCHED_RR with that flag would equal neither constant.
    const int policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    return policy == SCHED_FIFO || policy == SCHED_RR;
}
// A process started from the raised thread does not inherit the raise.
bool resetsOnFork() { return sched_getscheduler(0) & SCHED_RESET_ON_FORK; }
#endif
} // namespace

// Qt Test runs each private slot as a test, and a slot named with the suffix _data supplies the
// rows for its namesake. The names of such a pair must change together.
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
        // Lands exactly on 100, so a timer is due when the time equals its deadline. The tie goes
        // to b100 because it was armed before c100.
        clock.advance(1);
        QCOMPARE(fired, QStringList({"a50", "b100", "c100"}));
        QCOMPARE(clock.now(), 100);
    }

    void timersArmedWhileFiringRunInTheSameAdvance() {
        ManualClock clock;
        QList<qint64> at;
        clock.singleShot(10, [&] {
            at << clock.now();
            // Armed at 10, so due at 15. The zero-delay timer below is due at 10 and overtakes it
            // although it is armed later. Inside a callback now() reads that timer's due time, not
            // the target of 20.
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
        // The callback captures id by reference and reads it only once advance() runs, when the
        // assignment is complete.
        id = clock.periodic(33, [&] {
            if (++ticks == 3)
                clock.cancel(id); // cancelling itself from inside its own callback
        });
        // Ticks come at 33, 66 and 99. Without the cancel, 1000 ms would hold 30 of them.
        clock.advance(1000);
        QCOMPARE(ticks, 3);
        QVERIFY(!clock.isActive(id));
        clock.cancel(id); // twice is harmless
        // An id that was never handed out is ignored as well.
        clock.cancel(12345);
        QCOMPARE(clock.pendingTimers(), std::size_t(0));
    }

    void timerHandleReplacesAndCancelsOnDestruction() {
        ManualClock clock;
        int a = 0, b = 0;
        {
            // The clock is declared outside this block and so outlives the handle, whose
            // destruction cancels on it.
            TimerHandle h(&clock);
            h.singleShot(10, [&] { ++a; });
            h.singleShot(10, [&] { ++b; }); // re-arming drops the first
            clock.advance(10);
            // Armed at 10, so due at 20. The advance to 110 would run it if the handle's
            // destructor had left it pending.
            h.singleShot(10, [&] { ++a; });
        } // goes out of scope before it is due
        clock.advance(100);
        QCOMPARE(a, 0);
        QCOMPARE(b, 1);
    }

    void sleepResumesCoroutineInVirtualTime() {
        ManualClock clock;
        QList<qint64> marks;
        // The closure must outlive the coroutine: after a suspension the captures are still
        // reached through this lambda object.
        auto task = [&]() -> QCoro::Task<> {
            marks << clock.now();
            co_await clock.sleep(250);
            marks << clock.now();
            co_await clock.sleep(0);
            marks << clock.now();
        };
        auto running = task();
        // The body has already run up to its first sleep, before any advance.
        QCOMPARE(marks, QList<qint64>({0}));
        clock.advance(249);
        QCOMPARE(marks.size(), 1);
        clock.advance(1);
        // The zero sleep also ends within this advance, hence the second 250.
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
        // Well past the 5 ms delay, so a timer that survived its cancel would have raised the
        // count to 2.
        QTest::qWait(30);
        QCOMPARE(fired, 1);
    }

    void systemPeriodicKeepsTicking() {
        SystemClock clock;
        int ticks = 0;
        const auto id = clock.periodic(10, [&] { ++ticks; });
        QTRY_VERIFY(ticks >= 3);
        clock.cancel(id);
        // Taken after the cancel with no event turn between, so a later tick can only come from a
        // timer still alive. The wait covers four periods.
        const int after = ticks;
        QTest::qWait(40);
        QCOMPARE(ticks, after);
    }

    // The timer type is what decides whether Qt may let a timer slip by 5 %: it is read off the
    // QTimer the clock armed, not timed.
    void systemTimerTypeFollowsThePrecisionNotTheLength_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<bool>("periodic");
        QTest::addColumn<bool>("coarse");
        QTest::addColumn<int>("expected");
        // Held as int to match the column, and compared with an int cast of the timer's type.
        const int precise = Qt::PreciseTimer, coarse = Qt::CoarseTimer;
        QTest::newRow("motion tick") << qint64(33) << true << false << precise;
        QTest::newRow("just under 2 s") << qint64(1999) << false << false << precise;
        QTest::newRow("2 s") << qint64(2000) << false << false << precise;
        QTest::newRow("5 s auto-revert") << qint64(5000) << false << false << precise;
        QTest::newRow("5 s cycle gap, periodic") << qint64(5000) << true << false << precise;
        // The cast comes first so that the product is 64-bit: 3,596,400,000 ms does not fit an
        // int.
        QTest::newRow("999 h") << qint64(999) * 3600 * 1000 << false << false << precise;
        QTest::newRow("poll asked coarse") << qint64(2500) << true << true << coarse;
        QTest::newRow("short one asked coarse") << qint64(50) << false << true << coarse;
    }
    void systemTimerTypeFollowsThePrecisionNotTheLength() {
        QFETCH(qint64, ms);
        QFETCH(bool, periodic);
        QFETCH(bool, coarse);
        QFETCH(int, expected);
        SystemClock clock;
        const auto precision = coarse ? Clock::Precision::Coarse : Clock::Precision::Precise;
        const auto id = periodic ? clock.periodic(ms, [] {}, precision)
                                 : clock.singleShot(ms, [] {}, precision);
        // Finds the QTimer as a child of the clock. Exactly one is expected, so a helper timer
        // parented there would break this lookup.
        const auto timers = clock.findChildren<QTimer *>();
        QCOMPARE(timers.size(), 1);
        QVERIFY(timers.front()->isActive());
        QCOMPARE(int(timers.front()->timerType()), expected);
        // Armed through a handle, with the default precision, the same holds.
        clock.cancel(id);
        // A cancelled QTimer waiting for its deferred delete would still be listed as a child, and
        // no event loop runs here to remove it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TimerHandle handle(&clock);
        // No precision is passed, so the coarse rows must give a precise timer here too.
        handle.singleShot(ms, [] {});
        const auto viaHandle = clock.findChildren<QTimer *>();
        QCOMPARE(viaHandle.size(), 1);
        QCOMPARE(viaHandle.front()->timerType(), Qt::PreciseTimer);
    }

    // The kernel may let a poll run 0.1 % past its timeout (0.5 % at a positive nice value): a
    // precise wait of a few seconds must be armed to end that much before its due time (it then
    // finishes with a short wait), while short and coarse ones are armed as asked. Read off the
    // QTimer the clock armed, not timed.
    void systemPreciseLongWaitLeavesRoomForTheKernelsSlack_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<bool>("periodic");
        QTest::addColumn<bool>("coarse");
        QTest::addColumn<bool>("early");
        QTest::newRow("motion tick") << qint64(33) << true << false << false;
        QTest::newRow("end of a cycle's pass") << qint64(60) << false << false << false;
        // Together with the 60 ms row this brackets where early arming begins. The exact threshold
        // is not pinned.
        QTest::newRow("half a second") << qint64(500) << false << false << true;
        QTest::newRow("5 s auto-revert") << qint64(5000) << false << false << true;
        QTest::newRow("8.06 s pass, periodic") << qint64(8060) << true << false << true;
        QTest::newRow("999 h, armed in pieces")
            << qint64(999) * 3600 * 1000 << false << false << false;
        QTest::newRow("poll asked coarse") << qint64(2500) << true << true << false;
    }
    void systemPreciseLongWaitLeavesRoomForTheKernelsSlack() {
        QFETCH(qint64, ms);
        QFETCH(bool, periodic);
        QFETCH(bool, coarse);
        QFETCH(bool, early);
        SystemClock clock;
        const auto precision = coarse ? Clock::Precision::Coarse : Clock::Precision::Precise;
        const Clock::Callback nothing = [] {};
        if (periodic)
            clock.periodic(ms, nothing, precision);
        else
            clock.singleShot(ms, nothing, precision);
        const auto timers = clock.findChildren<QTimer *>();
        QCOMPARE(timers.size(), 1);
        const qint64 armed = timers.front()->interval();
        // A QTimer interval is an int here, so the 999 h wait is first armed for INT_MAX ms and
        // the rest has to follow later.
        const qint64 wanted = std::min<qint64>(ms, INT_MAX);
        if (!early) {
            QCOMPARE(armed, wanted);
            return;
        }
        // Adds the 0.5 % slack to the armed time and requires the sum to stay below the due time.
        // For 5000 ms, 4975 passes (4975 + 24 = 4999) and 4976 fails (4976 + 24 = 5000).
        QVERIFY2(armed + armed / 200 < wanted,
                 qPrintable(QStringLiteral("armed %1 ms for %2 ms").arg(armed).arg(wanted)));
        // The lower bound, 4950 for a 5000 ms wait, keeps the remainder short.
        QVERIFY(armed >= wanted * 99 / 100); // one short wait after it, not many
    }

    void preciseClockIsHandedOutByRealTimeOnly() {
        ManualClock manual;
        QCOMPARE(&manual.preciseClock(), static_cast<Clock *>(&manual)); // tests stay virtual
        SystemClock system;
        Clock &precise = system.preciseClock();
        // Repeated calls must hand out the same object, since timer ids are used with the clock
        // that issued them.
        QCOMPARE(&system.preciseClock(), &precise);
        // Always a timing thread of its own that runs the callbacks itself, privileged or not:
        // a busy UI thread must not hold them up.
        auto *own = dynamic_cast<PreciseClock *>(&precise);
        QVERIFY(own);
        QCOMPARE(own->callbacks(), PreciseClock::Callbacks::OnTimingThread);
        // Atomic because the timing thread writes it while this thread polls it.
        std::atomic<QThread *> ranOn{nullptr};
        precise.singleShot(1, [&] { ranOn = QThread::currentThread(); });
        QTRY_VERIFY(ranOn.load() != nullptr);
        QVERIFY(ranOn.load() != QThread::currentThread());
        // One monotonic time line, so a flow may read either clock.
        const qint64 before = system.monotonicMs();
        const qint64 mid = precise.monotonicMs();
        // The precise reading lies between two system readings, so clocks with different origins
        // would fail here.
        QVERIFY(before <= mid && mid <= system.monotonicMs());
    }

    void preciseTimersFireInDueOrderOnTheOwnerThread() {
        PreciseClock clock;
        QStringList fired;
        bool elsewhere = false;
        // Builds a callback that logs its label. The label is captured by value because the
        // parameter is gone when the timer fires; the test's locals are captured by reference.
        auto note = [&](const char *name) {
            return [&, name] {
                elsewhere = elsewhere || QThread::currentThread() != clock.thread();
                fired << QString::fromLatin1(name);
            };
        };
        // Armed out of order (6, 2, 3, 4) to show that due time decides. No event turn happens
        // before the cancels and the isActive checks, so nothing can have been delivered yet,
        // however slow the machine.
        const auto late = clock.singleShot(6, note("6"));
        clock.singleShot(2, note("2"));
        const auto cancelled = clock.singleShot(3, note("3"));
        clock.singleShot(4, note("4"));
        clock.cancel(cancelled);
        clock.cancel(cancelled); // twice, and an unknown id, are harmless
        clock.cancel(98765);
        QVERIFY(clock.isActive(late));
        QVERIFY(!clock.isActive(cancelled));
        QTRY_COMPARE(fired, QStringList({"2", "4", "6"}));
        QVERIFY(!elsewhere);
        QVERIFY(!clock.isActive(late));
    }

    void precisePeriodicCancelledFromItsCallback() {
        PreciseClock clock;
        int ticks = 0;
        Clock::TimerId id = 0;
        id = clock.periodic(2, [&] {
            if (++ticks == 3)
                clock.cancel(id);
        });
        bool later = false;
        // Due twenty periods in, which leaves ample room for a fourth tick to show up if the
        // cancel failed.
        clock.singleShot(40, [&] { later = true; });
        QTRY_VERIFY(later);
        QCOMPARE(ticks, 3);
        QVERIFY(!clock.isActive(id));
    }

    // Slots that fall due while the owner thread is busy are not queued up to run back to back:
    // one delivery stands for them, and the schedule stays on its grid from the first due time.
    void preciseSlotsMissedByABusyOwnerComeAsOne() {
        PreciseClock clock;
        constexpr std::int64_t periodNs = 2'000'000;
        std::vector<std::int64_t> dues;
        // Installed before the timer is armed so that the first due time, the origin of the grid,
        // is recorded.
        clock.setDeliveryObserver(
            [&](const PreciseClock::Delivery &d) { dues.push_back(d.dueNs); });
        const auto id = clock.periodic(2, [] {});
        QTRY_VERIFY(!dues.empty());
        QThread::msleep(60); // thirty periods without an event turn
        // Read after the stall: recorded slots due before this instant were missed while the
        // thread slept.
        const std::int64_t resumed = steadyNs();
        // Index of the first delivery made after the stall. The three further deliveries awaited
        // below give a wrongly queued backlog time to appear.
        const std::size_t first = dues.size();
        QTRY_VERIFY(dues.size() >= first + 3);
        clock.cancel(id);
        const auto dueWhileBusy = std::count_if(dues.begin() + std::ptrdiff_t(first), dues.end(),
                                                [&](std::int64_t due) { return due < resumed; });
        QCOMPARE(dueWhileBusy, 1);
        for (std::size_t i = 1; i < dues.size(); ++i) {
            QVERIFY(dues[i] > dues[i - 1]);
            // A schedule restarted from the moment of delivery would drift off the grid: from a
            // first due time T, T + 60 ms is on it and T + 60.3 ms is not.
            QCOMPARE((dues[i] - dues[0]) % periodNs, std::int64_t(0));
        }
    }

#ifdef __linux__
    void preciseOwnerRaisedOnlyWhileItsCallbackRuns_data() {
        QTest::addColumn<int>("best");
        QTest::newRow("best the process may take") << int(PreciseClock::Priority::Realtime);
        QTest::newRow("nice at best") << int(PreciseClock::Priority::RaisedNice);
        QTest::newRow("normal policy asked for") << int(PreciseClock::Priority::Normal);
    }
    void preciseOwnerRaisedOnlyWhileItsCallbackRuns() {
        QFETCH(int, best);
        const int policyBefore = sched_getscheduler(0);
        const int niceBefore = getpriority(PRIO_PROCESS, 0);
        bool raisedInCallback = false;
        bool childrenStartNormal = false;
        bool demotedWhileRunning = false;
        {
            PreciseClock::Options options;
            options.best = PreciseClock::Priority(best);
            // A short limit of 2 ms, so that the busy callback below soon exceeds it.
            options.boostLimitUs = 2000;
            PreciseClock clock(options);
            const bool realtime = clock.priority() == PreciseClock::Priority::Realtime;
            QVERIFY(!clock.priorityText().isEmpty());
            // The process may lack the right to the level asked for. The clock may then settle on
            // a higher enumerator value, never a lower one.
            QVERIFY(int(clock.priority()) >= best);
            // A lower nice value holds for the clock's lifetime, on the owner thread too.
            QCOMPARE(getpriority(PRIO_PROCESS, 0) < niceBefore,
                     clock.priority() == PreciseClock::Priority::RaisedNice);
            // A plain event loop: QTRY's waits sleep between event turns, past the limit.
            QEventLoop loop;
            // Ends the loop if the callback never comes, so the test fails on done instead of
            // hanging.
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            bool done = false;
            clock.singleShot(1, [&] {
                raisedInCallback = realtimePolicy();
                childrenStartNormal = !raisedInCallback || resetsOnFork();
                // A callback that runs past the limit goes back to its own policy meanwhile.
                const std::int64_t giveUp = steadyNs() + 2'000'000'000;
                // Spins without returning, since the demotion has to happen while the callback is
                // still running. After 2 s it gives up, and the flag below stays false. Without a
                // realtime policy the loop ends at once.
                while (realtimePolicy() && steadyNs() < giveUp) {
                }
                demotedWhileRunning = !realtimePolicy();
                done = true;
                loop.quit();
            });
            loop.exec();
            QVERIFY(done);
            // Only the realtime level changes the policy; the nice and normal levels must leave it
            // alone.
            QCOMPARE(raisedInCallback, realtime);
            QVERIFY(childrenStartNormal);
            QVERIFY(demotedWhileRunning);
            QCOMPARE(sched_getscheduler(0), policyBefore);
        }
        QCOMPARE(sched_getscheduler(0), policyBefore);
        // Checked after the block has destroyed the clock, which must give back the nice value it
        // held throughout its life.
        QCOMPARE(getpriority(PRIO_PROCESS, 0), niceBefore);
    }
#endif

    void recordIdsAreUniqueAndShaped() {
        // A 13-digit start value, matching the digit count the pattern below expects.
        ManualClock clock(1'734'000'000'000);
        const QString a = makeRecordId('c', clock);
        const QString b = makeRecordId('c', clock); // same millisecond
        QVERIFY(QRegularExpression("^c\\d{13}$").match(a).hasMatch());
        // The virtual clock has not moved, so the time alone cannot make the two ids differ.
        QVERIFY(a != b);
        // The fixed 4 is the UUID version, and the digit from 8 to b carries the variant bits.
        QVERIFY(QRegularExpression(
                    "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(makeUuid4())
                    .hasMatch());
    }
};

KUMOPAD_TEST(ClockTest)
#include "tst_clock.moc"
