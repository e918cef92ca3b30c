#pragma once

// The arithmetic of the idle motion, kept apart from the injector so that each rule can be
// checked on its own: the parameter table, segment durations and targets, easing and the
// blink-and-smile cycle.

#include "motion/idlemotion.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>

namespace kumopad {

// Draws a number uniformly from [0, 1).
using UniformSource = std::function<double()>;
// A source seeded from the system's entropy.
UniformSource defaultUniformSource();

// One row of the parameters the injector can drive.
struct MotionParamRow {
    QString id;
    double amplitude;  // in the parameter's own units
    double basePeriod; // seconds; sets the segment durations of all but the head angles
};
// In the order the injector sends them.
const QList<MotionParamRow> &motionParamTable();
const MotionParamRow *findMotionParam(const QString &id);
bool isHeadAngle(const QString &id);
// Driven by the blink cycle when it is on.
bool isBlinkParam(const QString &id);

constexpr int motionLayerCount = 4;
// Each layer's share of a parameter's amplitude; they add up to 1.
constexpr std::array<double, motionLayerCount> motionLayerShares{0.46, 0.27, 0.17, 0.10};

struct DurationRange {
    double min; // seconds
    double max;
};
DurationRange layerDurationRange(const MotionParamRow &param, int layer);

// The end value of a layer's next segment, `a` being the layer's amplitude. Without random the
// targets alternate +a, -a, ...; with it they are mostly small and usually cross zero.
double nextSegmentTarget(double a, double previous, bool random, const UniformSource &u);

// Starts and ends with zero speed and acceleration; p is clamped to [0, 1].
double smootherstep(double p);

// Eyes and smile of the blink-and-smile cycle at one tick.
struct BlinkValues {
    double eyeOpen; // EyeOpenLeft and EyeOpenRight
    double smile;   // MouthSmile
};

class BlinkCycle {
public:
    enum class Phase { Blinking, Closed, SmileClosed, Open, SmileOpen };

    void enter(Phase phase, qint64 nowMs) {
        m_phase = phase;
        m_enteredMs = nowMs;
    }
    // The values of one tick at `nowMs`; moves on to the next phase when the current one is over.
    BlinkValues tick(const EyeOptions &eye, qint64 nowMs);
    Phase phase() const { return m_phase; }
    qint64 enteredMs() const { return m_enteredMs; }

private:
    Phase m_phase = Phase::Blinking;
    qint64 m_enteredMs = 0;
};

} // namespace kumopad
