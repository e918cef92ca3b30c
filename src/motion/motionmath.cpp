/*
 * Computes the numbers behind the idle motion without reading a clock or touching a session:
 * callers pass in the time and the source of random draws. A layer's movement is put together from
 * a drawn target, a duration range and the easing between two targets. The blink cycle keeps a
 * phase and the time it began, and its tick moves on by at most one phase per call.
 */
#include "motion/motionmath.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace kumopad {

namespace {

// Below this a value counts as zero when picking the side of the next target.
constexpr double zeroBand = 0.0001;
// Share of targets that cross to the other side of zero.
constexpr double crossOdds = 0.72;
// Small magnitudes are the most likely: r = u^targetSkew.
constexpr double targetSkew = 1.9;

} // namespace

UniformSource defaultUniformSource() {
    // std::function must be copyable; holding the engine by shared pointer lets copies draw on
    // from one sequence instead of repeating each other's numbers.
    auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

const QList<MotionParamRow> &motionParamTable() {
    static const QList<MotionParamRow> table{
        {QStringLiteral("FaceAngleX"), 30, 5},      {QStringLiteral("FaceAngleY"), 15, 6},
        {QStringLiteral("FaceAngleZ"), 12, 7},      {QStringLiteral("EyeLeftX"), 0.8, 4},
        {QStringLiteral("EyeLeftY"), 0.5, 5.5},     {QStringLiteral("EyeRightX"), 0.8, 4},
        {QStringLiteral("EyeRightY"), 0.5, 5.5},    {QStringLiteral("EyeOpenLeft"), 0.15, 4},
        {QStringLiteral("EyeOpenRight"), 0.15, 4},  {QStringLiteral("MouthOpen"), 0.7, 3},
        {QStringLiteral("MouthSmile"), 0.5, 5},     {QStringLiteral("Brows"), 0.6, 8},
        {QStringLiteral("BrowLeftY"), 0.6, 9},      {QStringLiteral("BrowRightY"), 0.6, 9},
        {QStringLiteral("FacePositionX"), 0.4, 12}, {QStringLiteral("FacePositionY"), 0.3, 14},
        {QStringLiteral("FacePositionZ"), 3, 13},
    };
    return table;
}

// The pointer leads into the static table, so it stays valid after the call; an unknown id gives
// nullptr.
const MotionParamRow *findMotionParam(const QString &id) {
    for (const auto &row : motionParamTable())
        if (row.id == id)
            return &row;
    return nullptr;
}

bool isHeadAngle(const QString &id) {
    return id == QLatin1String("FaceAngleX") || id == QLatin1String("FaceAngleY") ||
           id == QLatin1String("FaceAngleZ");
}

bool isBlinkParam(const QString &id) {
    return id == QLatin1String("EyeOpenLeft") || id == QLatin1String("EyeOpenRight") ||
           id == QLatin1String("MouthSmile");
}

DurationRange layerDurationRange(const MotionParamRow &param, int layer) {
    // The head turns on its own slow rhythm; everything else scales with its base period.
    static constexpr std::array<DurationRange, motionLayerCount> head{
        {{3, 10}, {1, 3}, {0.3, 1}, {0.12, 0.4}}};
    struct Rule {
        double minFloor, minFactor, maxFloor, maxFactor;
    };
    static constexpr std::array<Rule, motionLayerCount> rules{{{1, 0.45, 2, 1.1},
                                                               {0.4, 0.18, 0.8, 0.45},
                                                               {0.15, 0.05, 0.4, 0.18},
                                                               {0.05, 0.02, 0.12, 0.07}}};
    layer = std::clamp(layer, 0, motionLayerCount - 1);
    if (isHeadAngle(param.id))
        return head[layer];
    const Rule &r = rules[layer];
    const double p = param.basePeriod;
    // For MouthSmile with base period 5, layer 0 runs from max(1, 2.25) to max(2, 5.5), so 2.25 to
    // 5.5 seconds; the floors take over only for short periods.
    return {std::max(r.minFloor, r.minFactor * p), std::max(r.maxFloor, r.maxFactor * p)};
}

double nextSegmentTarget(double a, double previous, bool random, const UniformSource &u) {
    // Flipping the last target keeps its size; only a start near zero takes a.
    if (!random)
        return std::abs(previous) > zeroBand ? -previous : a;
    const double r = std::pow(u(), targetSkew);
    // Sizes run from a tenth of a up to a: a draw of 0.5 gives r of about 0.27 and a size near
    // 0.34 a.
    const double magnitude = a * (0.1 + 0.9 * r);
    double side;
    if (previous > zeroBand)
        side = -1;
    else if (previous < -zeroBand)
        side = 1;
    else
        side = u() < 0.5 ? 1 : -1;
    return u() < crossOdds ? side * magnitude : -side * magnitude;
}

double smootherstep(double p) {
    p = std::clamp(p, 0.0, 1.0);
    return p * p * p * (6 * p * p - 15 * p + 10);
}

BlinkValues BlinkCycle::tick(const EyeOptions &eye, qint64 nowMs) {
    // Times are compared in whole milliseconds so that a phase ends exactly on its boundary.
    const double e = static_cast<double>(nowMs - m_enteredMs);
    switch (m_phase) {
    case Phase::Blinking: {
        // k counts half blinks, even ones open and odd ones shut: with 3 blinks at 140 ms the
        // phase ends at k = 6, after 840 ms.
        const qint64 k =
            eye.blinkSpeedMs > 0 ? static_cast<qint64>(std::floor(e / eye.blinkSpeedMs)) : 0;
        if (eye.blinkCount <= 0 || k >= 2 * static_cast<qint64>(eye.blinkCount)) {
            // The closed eyes show on the very tick the blinking ends.
            enter(Phase::Closed, nowMs);
            return {0, 0};
        }
        return {k % 2 == 0 ? 1.0 : 0.0, 0};
    }
    case Phase::Closed:
        // The held phases still answer with their own values on the tick that ends them; the next
        // phase shows one tick later.
        if (e >= eye.closedSec * 1000)
            enter(Phase::SmileClosed, nowMs);
        return {0, 0};
    case Phase::SmileClosed:
        if (e >= eye.smileClosedSec * 1000)
            enter(Phase::Open, nowMs);
        return {0, 1};
    case Phase::Open:
        if (e >= eye.staticSec * 1000)
            enter(Phase::SmileOpen, nowMs);
        return {1, 0};
    case Phase::SmileOpen:
        if (e >= eye.smileStaticSec * 1000)
            enter(Phase::Blinking, nowMs);
        return {1, 1};
    }
    return {1, 0};
}

} // namespace kumopad
