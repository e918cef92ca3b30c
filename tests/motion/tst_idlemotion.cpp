/*
 * Runs IdleMotion on virtual time and checks the parameter values it sends to connected instances.
 * MotionFixture starts a store with fake peers whose request handlers log what arrives; a test
 * starts the motion, moves the clock with settle() and then reads the log. Expected values come
 * from ReferenceMotion, which rebuilds the layered motion for a constant random draw, or from
 * phase times worked out with phaseEnd(). The flag runtime.motionRunning is shared with the
 * motion: it is set while a motion runs, and clearing it from outside ends the motion.
 */
#include "motion/idlemotion.h"
#include "motion/motionmath.h"

#include "storeharness.h"
#include "testmain.h"

#include <QTest>

#include <cmath>
#include <memory>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

using Values = QList<QPair<QString, double>>;

struct Injection {
    qint64 at;
    bool faceFound;
    QString mode;
    // A list and not a map, because the order in which parameters are sent is part of what the
    // tests compare.
    Values values;
    QStringList ids() const {
        QStringList out;
        for (const auto &v : values)
            out << v.first;
        return out;
    }
};

// A container with connected instances and one injector; every injection an instance receives
// is kept with its virtual time.
struct MotionFixture {
    StoreHarness h;
    QMap<int, QList<Injection>> received;
    std::unique_ptr<IdleMotion> motion; // after the harness: gone before the store

    // Ports in `refused` must be set to refuse before startConnected(), which is where the
    // connections are made.
    explicit MotionFixture(const QList<int> &extraPorts = {}, const QList<int> &refused = {}) {
        for (int port : refused)
            h.peers.at(port).setOpenMode(FakePeer::OpenMode::Refuse);
        h.startConnected(Json::array(), extraPorts + refused);
        // The handler keeps `this`, so the fixture has to stay at the address where it was built.
        // Port 8001 is in the list although no argument names it: the harness connects it by
        // itself.
        for (int port : QList<int>{8001} + extraPorts + refused)
            h.peers.at(port).on(
                QStringLiteral("InjectParameterDataRequest"), [this, port](const Json &request) {
                    const Json &data = request.at("data");
                    Injection in{h.clock.now(),
                                 data.value("faceFound", false),
                                 toQt(data.value("mode", "")),
                                 {}};
                    for (const auto &p : data.at("parameterValues"))
                        in.values.push_back({toQt(p.value("id", "")), p.value("value", 0.0)});
                    received[port].push_back(in);
                    return FakePeer::Reply::with(Json::object());
                });
        motion = std::make_unique<IdleMotion>(*h.services);
    }
    // Asking for a port that has received nothing adds an empty list for it, so isEmpty() works on
    // a silent port without looking for the key first.
    QList<Injection> &at(int port = 8001) { return received[port]; }
    // With the same number for every draw, ReferenceMotion can follow the motion without knowing
    // how many draws it takes or in which order.
    void setDraws(double constant) {
        motion->setRandomSource([constant] { return constant; });
    }
};

IdleMotionOptions options(const QStringList &ids, double speed = 1, double ampMul = 1,
                          bool random = true) {
    IdleMotionOptions o;
    o.paramIds = ids;
    o.speed = speed;
    o.ampMul = ampMul;
    o.random = random;
    return o;
}

// The blink speed is in milliseconds, the four holds are in seconds. The holds are given in the
// order in which the cycle runs through them: closed, smile closed, open, smile open.
EyeOptions eyes(int count, double speedMs, double closed, double smileClosed, double open,
                double smileOpen) {
    EyeOptions e;
    e.enabled = true;
    e.blinkCount = count;
    e.blinkSpeedMs = speedMs;
    e.closedSec = closed;
    e.smileClosedSec = smileClosed;
    e.staticSec = open;
    e.smileStaticSec = smileOpen;
    return e;
}

// The layered motion as the rules describe it, for a random source that always gives `u`.
class ReferenceMotion {
public:
    // Sets up each layer as if it were already under way at `startSec`. With u = 0.25 and speed 1,
    // the first layer of FaceAngleX (3 to 10 s) lasts 3 + 0.25 x 7 = 4.75 s and began 0.25 x 0.8 x
    // 3 = 0.6 s before the start, so its first segment ends 4.15 s in. Every id in `driven` must
    // be in the parameter table, since the pointer to its row is used unchecked.
    ReferenceMotion(const QStringList &driven, double speed, double ampMul, bool random, double u,
                    double startSec)
        : m_random(random), m_uniform([u] { return u; }) {
        // Speed 0 counts as 1, and anything below 0.1 is raised to 0.1: a speed of 0.02 makes
        // segments ten times as long, not fifty times.
        const double divisor = std::max(0.1, speed == 0 ? 1.0 : speed);
        for (const QString &id : driven) {
            const MotionParamRow &row = *findMotionParam(id);
            QList<Layer> layers;
            for (int i = 0; i < motionLayerCount; ++i) {
                const DurationRange r = layerDurationRange(row, i);
                Layer l;
                l.a = row.amplitude * ampMul * motionLayerShares[i];
                l.to = nextSegmentTarget(l.a, 0, random, m_uniform);
                l.tStart = startSec - u * (0.8 * r.min);
                l.duration = (r.min + u * (r.max - r.min)) / divisor;
                layers << l;
            }
            m_params << layers;
        }
    }
    // Moves the layers on while it computes, so it has to be called for each tick in rising order;
    // leaving one out would shift the start of later segments.
    QList<double> at(double t) {
        QList<double> out;
        for (auto &layers : m_params) {
            double sum = 0;
            for (auto &l : layers) {
                double e = t - l.tStart;
                if (e >= l.duration) {
                    l.from = l.to;
                    l.to = nextSegmentTarget(l.a, l.from, m_random, m_uniform);
                    // The next segment starts at the tick that noticed the end, and the time in
                    // excess is dropped: a segment due at 4.15 s is ended by the tick at 4.158 s,
                    // and the next one counts from there. The duration is kept, because the same
                    // constant draw would give it again.
                    l.tStart = t;
                    e = 0;
                }
                sum += l.from + (l.to - l.from) * smootherstep(e / l.duration);
            }
            out << sum;
        }
        return out;
    }

private:
    struct Layer {
        double a = 0, from = 0, to = 0, tStart = 0, duration = 1;
    };
    bool m_random;
    UniformSource m_uniform;
    QList<QList<Layer>> m_params;
};

constexpr qint64 tick = 33;

// The tick on which a phase entered at `entered` with a hold of `holdMs` is seen to be over.
qint64 phaseEnd(qint64 entered, double holdMs) {
    // Rounds up to the tick grid: three blinks of 2 x 140 ms end at 840 ms, 840 / 33 is 25.45, so
    // the tick at 26 x 33 = 858 ms is the one that sees it. `holdMs` being a double keeps the
    // division from rounding down before ceil().
    const auto due = static_cast<qint64>(std::ceil((entered + holdMs) / tick)) * tick;
    // With a hold of 0 `due` equals `entered`, yet the phase still takes one tick.
    return std::max(entered + tick, due);
}

} // namespace

class IdleMotionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingToDrive_data() {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("eyeOptionsOff");
        QTest::newRow("no parameters") << QStringList{} << false;
        QTest::newRow("only unknown names") << QStringList{"HeadSpin", "faceanglex"} << false;
        QTest::newRow("eye options switched off") << QStringList{} << true;
    }
    void nothingToDrive() {
        QFETCH(QStringList, ids);
        QFETCH(bool, eyeOptionsOff);
        MotionFixture f;
        IdleMotionOptions o = options(ids);
        if (eyeOptionsOff) {
            // Complete eye options are given and then disabled, so it is the flag, and not a
            // missing value, that leaves nothing to drive.
            o.eye = eyes(3, 140, 2, 1.5, 1, 2);
            o.eye->enabled = false;
        }
        f.motion->startIdleMotion(o);
        QVERIFY(!f.motion->running());
        QVERIFY(!f.h.runtime.motionRunning);
        f.h.settle(1000);
        f.motion->stopIdleMotion();
        f.h.settle(100);
        QVERIFY(f.at().isEmpty());
    }

    // The tick is timed on the clock it is given and on no other (real time gives the motion a
    // precise clock beside the store's); a change of clock stops a running motion.
    void ticksOnItsTickClockOnly() {
        MotionFixture f;
        ManualClock tick;
        f.motion->setTickClock(tick);
        f.motion->startIdleMotion(options({"FaceAngleX"}));
        f.h.settle(1000);
        QVERIFY(f.at().isEmpty());
        tick.advance(99);
        f.h.settle();
        QCOMPARE(f.at().size(), 3);
        QVERIFY(f.at().last().faceFound);
        ManualClock other;
        f.motion->setTickClock(other);
        QVERIFY(!f.motion->running());
        QVERIFY(!f.h.runtime.motionRunning);
        // The old clock runs on for another second, time for thirty ticks, and none of them may
        // reach the stopped motion.
        tick.advance(1000);
        f.h.settle();
        QCOMPARE(f.at().size(), 4); // the resting values, once
        QVERIFY(!f.at().last().faceFound);
    }

    // Every tick's values against the layered motion for a fixed random sequence.
    void valuesFollowTheLayers_data() {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("driven"); // in table order
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("ampMul");
        QTest::addColumn<bool>("random");
        QTest::addColumn<double>("u");
        QTest::newRow("regular head turn") << QStringList{"FaceAngleX"} << QStringList{"FaceAngleX"}
                                           << 1.0 << 1.0 << false << 0.25;
        // In the random rows `u` also picks the branch in nextSegmentTarget(): 0.25, 0.4 and 0.6
        // cross to the other side of zero, 0.9 stays on the side where it was.
        QTest::newRow("random, crossing, table order")
            << QStringList{"MouthOpen", "FaceAngleY", "Unknown", "EyeLeftX"}
            << QStringList{"FaceAngleY", "EyeLeftX", "MouthOpen"} << 1.5 << 0.5 << true << 0.25;
        QTest::newRow("random, staying on one side, slowest speed")
            << QStringList{"FacePositionZ", "Brows"} << QStringList{"Brows", "FacePositionZ"}
            << 0.02 << 2.0 << true << 0.9;
        QTest::newRow("speed 0 counts as 1")
            << QStringList{"EyeRightY"} << QStringList{"EyeRightY"} << 0.0 << 1.0 << true << 0.6;
        QTest::newRow("amplitude factor 0")
            << QStringList{"FaceAngleZ", "MouthOpen"} << QStringList{"FaceAngleZ", "MouthOpen"}
            << 1.0 << 0.0 << true << 0.4;
    }
    // Twelve seconds give 363 ticks. In the head turn row the first layer changes segment twice in
    // that time, at 4.158 s and at 8.910 s, so an error in the handover shows in every value after
    // it.
    void valuesFollowTheLayers() {
        QFETCH(QStringList, ids);
        QFETCH(QStringList, driven);
        QFETCH(double, speed);
        QFETCH(double, ampMul);
        QFETCH(bool, random);
        QFETCH(double, u);
        // 8003 never connects: its session is skipped at every tick.
        MotionFixture f({8002}, {8003});
        // Must come before the start, because starting already draws the first targets, durations
        // and time shifts.
        f.setDraws(u);
        const qint64 start = f.h.clock.now();
        f.motion->startIdleMotion(options(ids, speed, ampMul, random));
        QVERIFY(f.motion->running());
        QVERIFY(f.h.runtime.motionRunning);
        f.h.settle(12000);

        const QList<Injection> &got = f.at(8001);
        QCOMPARE(got.size(), 12000 / tick);
        ReferenceMotion reference(driven, speed, ampMul, random, u, start / 1000.0);
        for (int i = 0; i < got.size(); ++i) {
            const Injection &in = got[i];
            QCOMPARE(in.at, start + (i + 1) * tick);
            QVERIFY(in.faceFound);
            QCOMPARE(in.mode, QStringLiteral("set"));
            QCOMPARE(in.ids(), driven);
            const QList<double> want = reference.at(in.at / 1000.0);
            for (int p = 0; p < driven.size(); ++p) {
                const double value = in.values[p].second;
                // An absolute limit, because the values pass through zero, where a relative
                // comparison like the one QCOMPARE makes for doubles is too strict.
                if (std::abs(value - want[p]) > 1e-9)
                    QFAIL(qPrintable(QStringLiteral("%1 at %2 ms: %3, expected %4")
                                         .arg(driven[p])
                                         .arg(in.at - start)
                                         .arg(value)
                                         .arg(want[p])));
                // Never beyond the parameter's amplitude times the factor.
                const double bound = findMotionParam(driven[p])->amplitude * ampMul;
                QVERIFY(std::abs(value) <= bound + 1e-9);
                if (ampMul == 0)
                    QCOMPARE(value, 0.0);
            }
        }
        QCOMPARE(f.at(8002).size(), got.size());
        QCOMPARE(f.at(8002).last().values, got.last().values);
        QVERIFY(f.at(8003).isEmpty());
    }

    void blinkCycle_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("speedMs");
        QTest::addColumn<QList<double>>("holds"); // closed, smile closed, open, smile open (s)
        QTest::newRow("scan defaults") << 3 << 140.0 << QList<double>{2, 1.5, 1, 2};
        // Without blinks the blink phase is still entered and takes one tick: phaseEnd(0, 0) gives
        // 33, and the tick at 33 ms already shows closed eyes.
        QTest::newRow("no blinks") << 0 << 140.0 << QList<double>{0.5, 0.5, 0.5, 0.5};
        QTest::newRow("holds of 0 last one tick") << 1 << 100.0 << QList<double>{0, 0, 0, 0};
        // Every boundary falls on a tick: a phase ends when its time is reached, not after.
        QTest::newRow("boundaries on ticks")
            << 2 << 99.0 << QList<double>{0.33, 0.66, 0.099, 0.033};
    }
    void blinkCycle() {
        QFETCH(int, count);
        QFETCH(double, speedMs);
        QFETCH(QList<double>, holds);
        MotionFixture f;
        const qint64 start = f.h.clock.now();
        // MouthSmile and EyeOpenRight are asked for here and are driven by the blinking as well.
        // They must be sent once, with the blink values, in the block of three that follows the
        // other parameters.
        IdleMotionOptions o = options({"MouthSmile", "FaceAngleX", "EyeOpenRight"});
        o.eye = eyes(count, speedMs, holds[0], holds[1], holds[2], holds[3]);
        f.motion->startIdleMotion(o);

        // Landmarks relative to the start. The blinks end on the first tick with
        // k >= 2 x count and that tick already shows closed eyes; every later phase shows its
        // values from the tick after the one on which it was entered.
        const qint64 closedAt = phaseEnd(0, 2 * count * speedMs);
        const qint64 smileClosedAt = phaseEnd(closedAt, holds[0] * 1000);
        const qint64 openAt = phaseEnd(smileClosedAt, holds[1] * 1000);
        const qint64 smileOpenAt = phaseEnd(openAt, holds[2] * 1000);
        const qint64 blinkAgainAt = phaseEnd(smileOpenAt, holds[3] * 1000);
        // Up to the end of the next round of blinks.
        f.h.settle(blinkAgainAt + closedAt - 1);

        QVERIFY(!f.at().isEmpty());
        for (const Injection &in : f.at()) {
            QCOMPARE(in.ids(),
                     QStringList({"FaceAngleX", "EyeOpenLeft", "EyeOpenRight", "MouthSmile"}));
            const qint64 t = in.at - start;
            double eye = 0, smile = 0;
            if (t < closedAt) {
                // Blinks alternate in halves, open first: at 140 ms the eyes are open from 0 to
                // 139, closed from 140 to 279, and so on.
                eye = (t / static_cast<qint64>(speedMs)) % 2 == 0 ? 1 : 0;
            } else if (t <= smileClosedAt) {
            } else if (t <= openAt) {
                smile = 1;
            } else if (t <= smileOpenAt) {
                eye = 1;
            } else if (t <= blinkAgainAt) {
                eye = smile = 1;
            } else {
                // The second round is counted from its own start. The run ends 1 ms before the
                // tick that closes this round, because the formula does not hold there: 858 / 140
                // gives 6, an even number and so open, while the motion already shows the closed
                // phase.
                eye = ((t - blinkAgainAt) / static_cast<qint64>(speedMs)) % 2 == 0 ? 1 : 0;
            }
            const QString when = QStringLiteral(" at %1 ms").arg(t);
            QVERIFY2(in.values[1].second == eye, qPrintable(QStringLiteral("left eye") + when));
            QVERIFY2(in.values[2].second == eye, qPrintable(QStringLiteral("right eye") + when));
            QVERIFY2(in.values[3].second == smile, qPrintable(QStringLiteral("smile") + when));
        }
    }

    // Open eyes rest at 1, everything else at 0. Without eye options the order is that of the
    // parameter table; with them the three blink parameters come last, whether they were asked for
    // or not.
    void stopSendsRestingValues_data() {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("eye");
        QTest::addColumn<QStringList>("resting"); // "id=value", in the order sent
        QTest::newRow("parameters only")
            << QStringList{"EyeOpenLeft", "FaceAngleX", "MouthSmile"} << false
            << QStringList{"FaceAngleX=0", "EyeOpenLeft=1", "MouthSmile=0"};
        QTest::newRow("parameters and blinking")
            << QStringList{"FacePositionZ", "EyeOpenRight", "EyeLeftY"} << true
            << QStringList{"EyeLeftY=0", "FacePositionZ=0", "EyeOpenLeft=1", "EyeOpenRight=1",
                           "MouthSmile=0"};
        QTest::newRow("blinking only")
            << QStringList{} << true
            << QStringList{"EyeOpenLeft=1", "EyeOpenRight=1", "MouthSmile=0"};
    }
    void stopSendsRestingValues() {
        QFETCH(QStringList, ids);
        QFETCH(bool, eye);
        QFETCH(QStringList, resting);
        MotionFixture f({8002});
        IdleMotionOptions o = options(ids);
        if (eye)
            o.eye = eyes(3, 140, 2, 1.5, 1, 2);
        f.motion->startIdleMotion(o);
        f.h.settle(500);
        const qsizetype ticks = f.at().size();
        QCOMPARE(ticks, 500 / tick);

        f.motion->stopIdleMotion();
        QVERIFY(!f.motion->running());
        QVERIFY(!f.h.runtime.motionRunning);
        f.motion->stopIdleMotion(); // a second stop has nothing left to rest
        f.h.settle(1000);
        for (int port : {8001, 8002}) {
            const QList<Injection> &got = f.at(port);
            // One message more than there were ticks, after two stops and another second: the
            // resting values go out once and no tick follows them.
            QCOMPARE(got.size(), ticks + 1);
            QVERIFY(!got.last().faceFound);
            QStringList sent;
            for (const auto &v : got.last().values)
                sent << QStringLiteral("%1=%2").arg(v.first).arg(v.second);
            QCOMPARE(sent, resting);
        }
    }

    // The second motion does not drive FaceAngleX, so nothing but the resting message at the
    // restart would bring it back to 0.
    void restartRestsBeforeTheNewMotion() {
        MotionFixture f;
        const qint64 start = f.h.clock.now();
        f.motion->startIdleMotion(options({"FaceAngleX"}));
        f.h.settle(100); // ticks at 33, 66, 99
        IdleMotionOptions next = options({"MouthOpen"});
        next.eye = eyes(3, 140, 2, 1.5, 1, 2);
        f.motion->startIdleMotion(next);
        f.h.settle(40);

        const QList<Injection> &got = f.at();
        QCOMPARE(got.size(), 5);
        // The resting values go out at the moment of the restart, at 100 ms, and do not wait for a
        // tick. The new motion counts its ticks from there, so its first one comes at 133 ms and
        // not at 132, where the old grid had its next.
        QCOMPARE(got[3].at, start + 100);
        QVERIFY(!got[3].faceFound);
        QCOMPARE(got[3].values, Values({{"FaceAngleX", 0.0}}));
        QCOMPARE(got[4].at, start + 133);
        QVERIFY(got[4].faceFound);
        QCOMPARE(got[4].ids(),
                 QStringList({"MouthOpen", "EyeOpenLeft", "EyeOpenRight", "MouthSmile"}));
        QVERIFY(f.h.runtime.motionRunning);
    }

    // Clearing the shared flag is not the same as calling stopIdleMotion(): the next tick finds
    // the flag cleared and ends the motion without sending resting values, so the count stays at
    // 1.
    void clearedFlagEndsAtTheNextTick() {
        MotionFixture f;
        f.motion->startIdleMotion(options({"FaceAngleY"}));
        f.h.settle(tick);
        QCOMPARE(f.at().size(), 1);
        f.h.runtime.motionRunning = false;
        f.h.settle(10 * tick);
        QCOMPARE(f.at().size(), 1);
        QVERIFY(!f.motion->running());
    }
};

KUMOPAD_TEST(IdleMotionTest)
#include "tst_idlemotion.moc"
