/*
 * Checks the arithmetic under the idle motion: the parameter table, the duration ranges of the
 * layers, the choice of the next target and the easing curve. The functions are called directly,
 * without a clock or a store, and randomness is passed in as a source of draws. The tests script
 * that source, so they pin down the result together with the number of draws a call takes and
 * their order.
 */
#include "motion/motionmath.h"

#include "testmain.h"

#include <QTest>

#include <cmath>
#include <memory>

using namespace kumopad;

namespace {

// Hands out the given draws in order and counts how many were taken.
struct Draws {
    // Past the end of the list the source gives 0.0 and still counts, so a draw too many shows up
    // in `taken`.
    QList<double> values;
    int taken = 0;
};
// The test and the returned source hold the same Draws, so `taken` can be read after the call.
UniformSource scripted(const std::shared_ptr<Draws> &draws) {
    return [draws] { return draws->values.value(draws->taken++, 0.0); };
}

// Size of a random target: a tenth of `a` for u = 0, nearly `a` close to u = 1, with small sizes
// favoured in between. For a = 2 and u = 0.5 it is 2 x (0.1 + 0.9 x 0.268) = 0.68.
double magnitudeFor(double a, double u) { return a * (0.1 + 0.9 * std::pow(u, 1.9)); }

} // namespace

class MotionMathTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The order matters beyond the table, since injected values are sent in it. The shares must
    // add up to 1 for the summed layers to stay within a parameter's amplitude.
    void tableOrderAndShares() {
        QStringList ids;
        for (const auto &row : motionParamTable())
            ids << row.id;
        QCOMPARE(ids, QStringList({"FaceAngleX", "FaceAngleY", "FaceAngleZ", "EyeLeftX", "EyeLeftY",
                                   "EyeRightX", "EyeRightY", "EyeOpenLeft", "EyeOpenRight",
                                   "MouthOpen", "MouthSmile", "Brows", "BrowLeftY", "BrowRightY",
                                   "FacePositionX", "FacePositionY", "FacePositionZ"}));
        double sum = 0;
        for (double share : motionLayerShares)
            sum += share;
        QCOMPARE(sum, 1.0);
    }

    // The duration ranges the rule gives, as the parameter table lists them.
    void layerDurations_data() {
        QTest::addColumn<QString>("param");
        QTest::addColumn<int>("layer");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        // Head angles keep their own ranges whatever their base period.
        QTest::newRow("FaceAngleX 1") << "FaceAngleX" << 0 << 3.0 << 10.0;
        QTest::newRow("FaceAngleZ 4") << "FaceAngleZ" << 3 << 0.12 << 0.4;
        // Away from the head angles the ranges keep fixed proportions: the longest first-layer
        // duration is 2.44 times the shortest for EyeLeftY (6.05 / 2.475) and for FacePositionZ
        // (14.3 / 5.85) alike.
        QTest::newRow("EyeLeftY 1") << "EyeLeftY" << 0 << 2.475 << 6.05;
        QTest::newRow("EyeLeftY 2") << "EyeLeftY" << 1 << 0.99 << 2.475;
        QTest::newRow("EyeLeftY 3") << "EyeLeftY" << 2 << 0.275 << 0.99;
        QTest::newRow("EyeLeftY 4") << "EyeLeftY" << 3 << 0.11 << 0.385;
        QTest::newRow("EyeOpenLeft 3") << "EyeOpenLeft" << 2 << 0.2 << 0.72;
        QTest::newRow("MouthOpen 1") << "MouthOpen" << 0 << 1.35 << 3.3;
        // 0.15 is also the floor that durationFloors() expects for this layer.
        QTest::newRow("MouthOpen 3 (floor ties)") << "MouthOpen" << 2 << 0.15 << 0.54;
        QTest::newRow("Brows 4") << "Brows" << 3 << 0.16 << 0.56;
        QTest::newRow("FacePositionY 2") << "FacePositionY" << 1 << 2.52 << 6.3;
        QTest::newRow("FacePositionZ 1") << "FacePositionZ" << 0 << 5.85 << 14.3;
    }
    void layerDurations() {
        QFETCH(QString, param);
        QFETCH(int, layer);
        QFETCH(double, min);
        QFETCH(double, max);
        const MotionParamRow *row = findMotionParam(param);
        QVERIFY(row);
        const DurationRange r = layerDurationRange(*row, layer);
        QCOMPARE(r.min, min);
        QCOMPARE(r.max, max);
    }

    void durationFloors() {
        // A short base period falls back to the floors of the rule.
        const MotionParamRow fast{QStringLiteral("Fast"), 1, 0.5};
        // Shortest and longest duration for each layer; a higher motionLayerCount needs more rows
        // here.
        const double floors[4][2] = {{1, 2}, {0.4, 0.8}, {0.15, 0.4}, {0.05, 0.12}};
        for (int i = 0; i < motionLayerCount; ++i) {
            QCOMPARE(layerDurationRange(fast, i).min, floors[i][0]);
            QCOMPARE(layerDurationRange(fast, i).max, floors[i][1]);
        }
    }

    void nextTarget_data() {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("previous");
        QTest::addColumn<bool>("random");
        QTest::addColumn<QList<double>>("draws");
        QTest::addColumn<double>("expected");
        QTest::addColumn<int>("drawsTaken");
        const double a = 2;
        QTest::newRow("regular from rest") << a << 0.0 << false << QList<double>{} << a << 0;
        QTest::newRow("regular inside zero band")
            << a << 0.00005 << false << QList<double>{} << a << 0;
        // The regular swing mirrors the previous value and does not jump to full size: from 1.5 it
        // goes to -1.5, not to -2.
        QTest::newRow("regular swings back") << a << 1.5 << false << QList<double>{} << -1.5 << 0;
        QTest::newRow("regular swings forth") << a << -2.0 << false << QList<double>{} << 2.0 << 0;
        // From rest the side is drawn: below one half goes up.
        QTest::newRow("rest, up, crosses")
            << a << 0.0 << true << QList<double>{0.0, 0.2, 0.5} << 0.1 * a << 3;
        QTest::newRow("rest, down, crosses")
            << a << 0.0 << true << QList<double>{0.0, 0.7, 0.5} << -0.1 * a << 3;
        // Staying is relative to the side aimed for: up was drawn, 0.72 is too high to cross, and
        // the target lands below zero. A later row still crosses with 0.71, so the limit lies
        // between the two.
        QTest::newRow("rest, up, stays")
            << a << 0.0 << true << QList<double>{0.0, 0.2, 0.72} << -0.1 * a << 3;
        QTest::newRow("inside zero band draws a side")
            << a << -0.00005 << true << QList<double>{0.0, 0.2, 0.1} << 0.1 * a << 3;
        // Away from zero the side is the other one, and no side is drawn.
        QTest::newRow("above crosses")
            << a << 1.0 << true << QList<double>{0.5, 0.1} << -magnitudeFor(a, 0.5) << 2;
        QTest::newRow("above stays")
            << a << 1.0 << true << QList<double>{0.5, 0.9} << magnitudeFor(a, 0.5) << 2;
        QTest::newRow("below crosses")
            << a << -1.0 << true << QList<double>{0.3, 0.71} << magnitudeFor(a, 0.3) << 2;
        QTest::newRow("near full size")
            << a << -1.0 << true << QList<double>{0.999, 0.0} << magnitudeFor(a, 0.999) << 2;
    }
    void nextTarget() {
        QFETCH(double, a);
        QFETCH(double, previous);
        QFETCH(bool, random);
        QFETCH(QList<double>, draws);
        QFETCH(double, expected);
        QFETCH(int, drawsTaken);
        auto d = std::make_shared<Draws>(Draws{draws});
        QCOMPARE(nextSegmentTarget(a, previous, random, scripted(d)), expected);
        QCOMPARE(d->taken, drawsTaken);
    }

    void smootherstepShape_data() {
        QTest::addColumn<double>("p");
        QTest::addColumn<double>("expected");
        QTest::newRow("before") << -0.5 << 0.0;
        QTest::newRow("start") << 0.0 << 0.0;
        // p cubed is 0.015625 and p squared 0.0625, so after a quarter of the time the curve has
        // covered 0.015625 x 6.625 = 0.1035 of the way.
        QTest::newRow("quarter") << 0.25 << 0.015625 * (6 * 0.0625 - 15 * 0.25 + 10);
        QTest::newRow("middle") << 0.5 << 0.5;
        QTest::newRow("end") << 1.0 << 1.0;
        QTest::newRow("after") << 3.0 << 1.0;
    }
    void smootherstepShape() {
        QFETCH(double, p);
        QFETCH(double, expected);
        QCOMPARE(smootherstep(p), expected);
        // Symmetric about the middle: eases in as it eases out.
        if (p >= 0 && p <= 1)
            QCOMPARE(smootherstep(1 - p) + smootherstep(p), 1.0);
    }
};

KUMOPAD_TEST(MotionMathTest)
#include "tst_motionmath.moc"
