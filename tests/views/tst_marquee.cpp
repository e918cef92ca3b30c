/*
 * Tests a scrolling text at three levels: the pure timeline functions in marquee, the
 * MarqueeMotion object that steps along that timeline, and the MarqueeText item that shows it.
 * Slots ending in _data fill a table, and Qt Test runs the slot of the same base name once per
 * row. Time comes from clocks the tests advance by hand, so every step falls on a known
 * millisecond. The later tests take the timeline functions or the item's own overflow as the
 * expected value, instead of fixed pixel counts.
 */
#include "views/marqueemotion.h"

#include "testmain.h"
#include "viewharness.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

// One round trip, out and back. The starting delay is not part of it, since it passes once and not
// before each round.
constexpr qint64 kCycle = 2 * marquee::kLegMs;

} // namespace

class MarqueeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void positionOnTheTimeline_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<double>("distance");
        QTest::addColumn<int>("offset");
        const qint64 d = marquee::kDelayMs, leg = marquee::kLegMs;
        QTest::newRow("at rest at the start") << qint64(0) << 80.0 << 0;
        QTest::newRow("still during the delay") << d << 80.0 << 0;
        QTest::newRow("halfway out") << d + leg / 2 << 80.0 << 40;
        // A linear motion would be at 8 of 80 pixels after a tenth of the leg; easing leaves it at
        // 2.
        QTest::newRow("eased: slow at first") << d + leg / 10 << 80.0 << 2;
        QTest::newRow("at the far end") << d + leg << 80.0 << 80;
        QTest::newRow("halfway back") << d + leg + leg / 2 << 80.0 << 40;
        QTest::newRow("back at rest") << d + 2 * leg << 80.0 << 0;
        QTest::newRow("second round, far end") << d + 3 * leg << 80.0 << 80;
        // 80.6 has to give 81, so the offset rounds to the nearest pixel; truncating would give
        // 80.
        QTest::newRow("exactly the overflow, rounded") << d + leg << 80.6 << 81;
        QTest::newRow("no overflow") << d + leg << 0.0 << 0;
    }
    void positionOnTheTimeline() {
        QFETCH(qint64, ms);
        QFETCH(double, distance);
        QFETCH(int, offset);
        QCOMPARE(marquee::offset(ms, distance), offset);
    }

    // The next change is never missed nor early: between a moment and its next change every
    // millisecond shows the same pixel, and the next change shows another (or ends the leg).
    void nextChangeFindsEveryPixel_data() {
        QTest::addColumn<double>("distance");
        QTest::newRow("2.5 px") << 2.5;
        QTest::newRow("37 px") << 37.0;
        QTest::newRow("312.4 px") << 312.4;
        QTest::newRow("1500 px, more pixels than milliseconds at the fastest") << 1500.0;
    }
    void nextChangeFindsEveryPixel() {
        QFETCH(double, distance);
        int changes = 0;
        // The loop has no increment: t jumps from one predicted change to the next. That ends only
        // if each prediction lies after t, which is checked first, and a failed check leaves the
        // slot.
        for (qint64 t = 0; t < 2 * kCycle + marquee::kDelayMs;) {
            const qint64 next = marquee::nextChange(t, distance);
            QVERIFY2(next > t, qPrintable(QStringLiteral("at %1").arg(t)));
            const int here = marquee::offset(t, distance);
            for (qint64 u = t + 1; u < next; ++u)
                QVERIFY2(
                    marquee::offset(u, distance) == here,
                    qPrintable(
                        QStringLiteral("%1 -> %2 missed a change at %3").arg(t).arg(next).arg(u)));
            // End of the leg that contains t. The clamp counts the delay as part of the first leg,
            // and a t exactly on a boundary belongs to the leg that follows: one and a half legs
            // after the delay gives (1 + 1) legs.
            const qint64 legEnd =
                marquee::kDelayMs +
                ((std::max<qint64>(t - marquee::kDelayMs, 0) / marquee::kLegMs) + 1) *
                    marquee::kLegMs;
            if (marquee::offset(next, distance) != here)
                ++changes;
            else
                QVERIFY2(next == legEnd || t < marquee::kDelayMs,
                         qPrintable(QStringLiteral("%1 -> %2 shows no change").arg(t).arg(next)));
            t = next;
        }
        // Two round trips: every whole pixel out and back, twice (fewer when several pixels
        // fall in one millisecond).
        const int pixels = int(std::lround(distance));
        // Up to 600 pixels both bounds are equal, so the count must be exact: 2.5 rounds to 3
        // pixels and needs 12 changes. At 1500 pixels anything from 2400 to 6000 passes.
        QVERIFY2(changes <= 4 * pixels && changes >= std::min(4 * pixels, 4 * 600),
                 qPrintable(QString::number(changes)));
    }

    // On the clock: whole-pixel steps no closer than the minimum step, only while running, and
    // back at rest (no timer left) when it stops.
    void stepsOnTheClock_data() {
        QTest::addColumn<double>("distance");
        QTest::addColumn<int>("maxStepsPerSecond");
        QTest::newRow("short overflow: a step per pixel") << 20.0 << 31;
        QTest::newRow("long overflow: capped rate") << 400.0 << 31;
    }
    void stepsOnTheClock() {
        QFETCH(double, distance);
        QFETCH(int, maxStepsPerSecond);
        // Declared before the motion, which keeps a pointer to it, so that it is destroyed after
        // it.
        ManualClock clock;
        MarqueeMotion motion(&clock);
        motion.setDistance(distance);
        QCOMPARE(clock.pendingTimers(), std::size_t(0)); // nothing runs until told
        QList<qint64> at;
        QList<int> offsets;
        // Connected before the start so that the first step is recorded too. Both lists grow
        // together, one entry per signal.
        connect(&motion, &MarqueeMotion::offsetChanged, this, [&] {
            at << clock.now();
            offsets << motion.offset();
        });
        motion.setRunning(true);
        // The division drops the fraction, and the added second makes the span longer than two
        // round trips.
        const qint64 seconds = 2 * kCycle / 1000 + 1;
        // The position is looked up by clock time, so this relies on nothing advancing the clock
        // before the motion starts. The allowed lag is 2.2 pixels for a distance of 20 and 25 for
        // 400.
        for (qint64 ms = 0; ms < seconds * 1000; ms += 1) {
            clock.advance(1);
            // Never further than the rate cap lets it lag from where the name should be.
            QVERIFY(std::abs(motion.offset() - marquee::position(clock.now(), distance)) <=
                    distance * 0.06 + 1);
        }
        // Also guards the dereference of max_element below, which needs a non-empty list.
        QVERIFY(!at.isEmpty());
        for (qsizetype i = 1; i < at.size(); ++i)
            QVERIFY2(at[i] - at[i - 1] >= marquee::kMinStepMs,
                     qPrintable(QStringLiteral("steps at %1 and %2").arg(at[i - 1]).arg(at[i])));
        QVERIFY(at.size() <= maxStepsPerSecond * seconds);
        // The rate cap may skip pixels on the way, but not the far end.
        QCOMPARE(*std::max_element(offsets.begin(), offsets.end()), int(std::lround(distance)));
        // For 20 pixels this asks for 78 steps, two short of the full 80; for 400 pixels the fixed
        // floor of 240 applies.
        QVERIFY(at.size() >= std::min<qsizetype>(4 * qsizetype(distance) - 2, 4 * 60));

        motion.setRunning(false);
        QCOMPARE(motion.offset(), 0);
        QCOMPARE(clock.pendingTimers(), std::size_t(0));
        // Counted after the stop, because the return to 0 can itself signal a step.
        const qsizetype steps = at.size();
        clock.advance(kCycle);
        QCOMPARE(at.size(), steps); // at rest, nothing more
    }

    // The name in a tile-sized MarqueeText: moves only while running, by whole pixels, by exactly
    // the overflow, and rests again when the pointer leaves.
    void marqueeTextScrollsByWholePixels() {
        UiHarness ui;
        ui.configure(Json{{"language", "English"}, {"instances", Json::array()}});
        ui.start();
        ui.settle();
        QuickSnippet view;
        QVERIFY2(
            view.load(QStringLiteral("MarqueeText { objectName: 'name'; width: 80; centred: true; "
                                     "font.pixelSize: 13; text: 'A rather long hotkey name that "
                                     "scrolls' }"),
                      QSize(120, 40)),
            qPrintable(view.errors().join(u'\n')));
        QQuickItem *marqueeItem = view.find(QStringLiteral("name"));
        QVERIFY(marqueeItem);
        // There is no break, so the last visible child is taken as the moving label.
        QQuickItem *label = nullptr;
        for (QQuickItem *child : marqueeItem->childItems())
            if (child->isVisible())
                label = child;
        QVERIFY(label);
        // The text width depends on the font, so the overflow is read from the item. A missing
        // property would read as 0 and fail the next check.
        const double overflow = marqueeItem->property("overflow").toDouble();
        QVERIFY(overflow > 50);
        // Although centred is set, text that overflows starts at the left edge.
        QCOMPARE(label->x(), 0.0);
        ui.clock.advance(marquee::kLegMs);
        QCOMPARE(label->x(), 0.0); // not hovered: nothing moves

        marqueeItem->setProperty("running", true);
        double furthest = 0;
        // Covers the delay and one full leg, with 50 ms to spare, so the far end is reached. The
        // label moves left, which makes its furthest point the smallest x.
        for (qint64 ms = 0; ms < marquee::kDelayMs + marquee::kLegMs + 50; ms += 5) {
            ui.clock.advance(5);
            QCOMPARE(label->x(), std::round(label->x()));
            furthest = std::min(furthest, label->x());
        }
        QCOMPARE(furthest, -std::round(overflow));
        // The clock is not advanced before the check: the label has to be back at once, without
        // scrolling home.
        marqueeItem->setProperty("running", false);
        QCOMPARE(label->x(), 0.0);

        // Set before running, so that the start itself is what must not move the label.
        marqueeItem->setProperty("reducedMotion", true);
        marqueeItem->setProperty("running", true);
        ui.clock.advance(marquee::kLegMs);
        QCOMPARE(label->x(), 0.0);
    }
};

KUMOPAD_TEST(MarqueeTest)
#include "tst_marquee.moc"
