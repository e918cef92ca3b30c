#include "remote/firequeue.h"

#include "base/clock.h"

#include "testmain.h"

#include <QTest>

using namespace kumopad;
using namespace kumopad::remote;

namespace {

// Jobs that take `ms` of virtual time and note when they started and ended.
struct Recorder {
    ManualClock clock;
    QStringList log;
    int running = 0;
    int peak = 0;

    FireQueue::Job job(const QString &name, qint64 ms) {
        return [this, name, ms]() -> QCoro::Task<> {
            log << QStringLiteral("start %1 @%2").arg(name).arg(clock.monotonicMs());
            peak = std::max(peak, ++running);
            co_await clock.sleep(ms);
            --running;
            log << QStringLiteral("end %1 @%2").arg(name).arg(clock.monotonicMs());
        };
    }
    void settle(qint64 ms) {
        clock.advance(ms);
        clock.runDue();
    }
};

} // namespace

class FireQueueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Never more requests in flight than the limit; beyond the waiting room, refused at once.
    void boundsInFlightAndWaiting() {
        Recorder r;
        FireQueue q({3, 2});
        const qint64 t0 = r.clock.monotonicMs();
        QVERIFY(q.submit("a", 1, r.job("a", 100)));
        QVERIFY(q.submit("b", 1, r.job("b", 100)));
        QVERIFY(q.submit("c", 1, r.job("c", 100)));
        QVERIFY(q.submit("d", 1, r.job("d", 100)));  // waits
        QVERIFY(q.submit("e", 1, r.job("e", 100)));  // waits
        QVERIFY(!q.submit("f", 1, r.job("f", 100))); // the waiting room is full
        QCOMPARE(q.inFlightCost(), 3);
        QCOMPARE(q.waitingCount(), 2);
        r.settle(100);
        QCOMPARE(q.waitingCount(), 0);
        r.settle(100);
        QCOMPARE(r.peak, 3);
        QCOMPARE(q.inFlightCost(), 0);
        QVERIFY(!r.log.join(',').contains("start f"));
        QCOMPARE(r.log.filter("start d").first(), QStringLiteral("start d @%1").arg(t0 + 100));
        QVERIFY(q.submit("f", 1, r.job("f", 10))); // room again
        QCOMPARE(q.inFlightCost(), 1);
        r.settle(10);
    }

    // Two fires of one item never overlap: the second starts when the first has ended, while
    // another item passes it.
    void oneItemAtATime() {
        Recorder r;
        FireQueue q({4, 4});
        const qint64 t0 = r.clock.monotonicMs();
        q.submit("x", 1, r.job("x1", 100));
        q.submit("x", 1, r.job("x2", 100));
        q.submit("y", 1, r.job("y", 100));
        r.settle(100);
        r.settle(100);
        QCOMPARE(r.log, (QStringList{
                            QStringLiteral("start x1 @%1").arg(t0),
                            QStringLiteral("start y @%1").arg(t0),
                            QStringLiteral("end x1 @%1").arg(t0 + 100),
                            QStringLiteral("start x2 @%1").arg(t0 + 100),
                            QStringLiteral("end y @%1").arg(t0 + 100),
                            QStringLiteral("end x2 @%1").arg(t0 + 200),
                        }));
    }

    // A combo counts one request per member; one larger than every slot still runs, alone.
    void costs() {
        Recorder r;
        FireQueue q({4, 4});
        q.submit("combo", 3, r.job("combo", 100));
        q.submit("b", 2, r.job("b", 100)); // 3 + 2 > 4: waits
        q.submit("big", 50, r.job("big", 100));
        QCOMPARE(q.inFlightCost(), 3);
        r.settle(100); // b starts; big (cost capped to 4) waits for everything to end
        QCOMPARE(q.inFlightCost(), 2);
        r.settle(100);
        QCOMPARE(q.inFlightCost(), 4);
        QCOMPARE(r.running, 1);
        r.settle(100);
        QCOMPARE(q.inFlightCost(), 0);
        QCOMPARE(r.peak, 1); // combo alone, then b alone, then big alone
    }

    // Jobs that end at once (a refusal found when their turn came) let the rest through.
    void immediateJobs() {
        FireQueue q({1, 8});
        int ran = 0;
        ManualClock clock;
        q.submit("slow", 1, [&]() -> QCoro::Task<> {
            co_await clock.sleep(10);
            ++ran;
        });
        for (int i = 0; i < 5; ++i)
            QVERIFY(q.submit(QString::number(i), 1, [&]() -> QCoro::Task<> {
                ++ran;
                co_return;
            }));
        QCOMPARE(ran, 0);
        clock.advance(10);
        clock.runDue();
        QCOMPARE(ran, 6);
        QCOMPARE(q.waitingCount(), 0);
        QCOMPARE(q.inFlightCost(), 0);
    }
};

KUMOPAD_TEST(FireQueueTest)
#include "tst_firequeue.moc"
