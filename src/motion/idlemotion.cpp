#include "motion/idlemotion.h"

#include "motion/motionmath.h"
#include "store/appstore.h"
#include "vts/vtsclient.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kumopad {

namespace {

constexpr qint64 tickMs = 33; // about thirty injections a second

const QString eyeOpenLeft = QStringLiteral("EyeOpenLeft");
const QString eyeOpenRight = QStringLiteral("EyeOpenRight");
const QString mouthSmile = QStringLiteral("MouthSmile");

struct MotionLayer {
    double ampFrac = 0;
    double minDur = 1; // seconds
    double maxDur = 1;
    double from = 0;
    double to = 0;
    double tStart = 0; // monotonic seconds
    double duration = 1;
};

struct MotionParam {
    QString id;
    double amp = 0; // the table amplitude; the amplitude factor is applied per segment
    std::array<MotionLayer, motionLayerCount> layers;
};

} // namespace

struct IdleMotion::Private {
    AppStore &store;
    Clock *clock;
    Runtime &runtime;
    TimerHandle timer{clock};
    UniformSource uniform = defaultUniformSource();

    QList<MotionParam> params;
    double speed = 1;
    double ampMul = 1;
    bool random = true;
    std::optional<EyeOptions> eye; // only when its cycle is on
    BlinkCycle blink;

    // The tick and the times it reads come from the precise clock: with every core busy the
    // store's clock lets the period slip by tens of milliseconds.
    explicit Private(AppStore &s)
        : store(s), clock(&s.clock().preciseClock()), runtime(s.runtime()) {}

    double uniformIn(double a, double b) { return a + uniform() * (b - a); }
    double drawDuration(const MotionLayer &l) {
        return uniformIn(l.minDur, l.maxDur) / std::max(0.1, speed);
    }
    double nowSeconds() const { return static_cast<double>(clock->monotonicMs()) / 1000.0; }

    double layerValue(MotionLayer &l, double amp, double t) {
        double e = t - l.tStart;
        if (e >= l.duration) {
            // Targets and durations are drawn only here, when a segment ends.
            l.from = l.to;
            l.to = nextSegmentTarget(amp * ampMul * l.ampFrac, l.from, random, uniform);
            l.tStart = t;
            l.duration = drawDuration(l);
            e = 0;
        }
        return l.from + (l.to - l.from) * smootherstep(e / l.duration);
    }

    void inject(const QList<VtsClient::ParameterValue> &values, bool faceFound) {
        // Never awaited: a slow instance must not slow the motion, and a dropped injection is
        // replaced by the next one. The frame goes on the wire now, while the tick is on time,
        // not when the event loop next turns.
        for (const auto &session : store.connectedRegistrySessions()) {
            session->injectParameterData(values, faceFound);
            session->flush();
        }
    }

    void tick() {
        if (!runtime.motionRunning) {
            timer.cancel();
            return;
        }
        const qint64 nowMs = clock->monotonicMs();
        const double t = static_cast<double>(nowMs) / 1000.0;
        QList<VtsClient::ParameterValue> values;
        values.reserve(params.size() + 3);
        for (auto &p : params) {
            double sum = 0;
            for (auto &l : p.layers)
                sum += layerValue(l, p.amp, t);
            values.push_back({p.id, sum});
        }
        if (eye) {
            const BlinkValues b = blink.tick(*eye, nowMs);
            values.push_back({eyeOpenLeft, b.eyeOpen});
            values.push_back({eyeOpenRight, b.eyeOpen});
            values.push_back({mouthSmile, b.smile});
        }
        if (!values.isEmpty())
            inject(values, true);
    }
};

IdleMotion::IdleMotion(AppStore &store) : d(new Private(store)) {}

IdleMotion::~IdleMotion() {
    // The container is going away: nothing more is sent, only the timer and the flag end.
    if (d->timer.isActive())
        d->runtime.motionRunning = false;
    delete d;
}

void IdleMotion::setRandomSource(std::function<double()> uniform) {
    d->uniform = uniform ? std::move(uniform) : defaultUniformSource();
}

void IdleMotion::setTickClock(Clock &clock) {
    if (running())
        stopIdleMotion();
    d->clock = &clock;
    d->timer.setClock(&clock);
}

bool IdleMotion::running() const { return d->timer.isActive(); }

void IdleMotion::startIdleMotion(const IdleMotionOptions &options) {
    stopIdleMotion();

    d->speed = std::isfinite(options.speed) && options.speed != 0 ? options.speed : 1;
    d->ampMul = std::isfinite(options.ampMul) ? options.ampMul : 1;
    d->random = options.random;
    d->eye.reset();
    if (options.eye && options.eye->enabled)
        d->eye = options.eye;

    const double now = d->nowSeconds();
    for (const auto &row : motionParamTable()) {
        if (!options.paramIds.contains(row.id) || (d->eye && isBlinkParam(row.id)))
            continue;
        MotionParam p;
        p.id = row.id;
        p.amp = row.amplitude;
        const double a = row.amplitude * d->ampMul;
        for (int i = 0; i < motionLayerCount; ++i) {
            MotionLayer &l = p.layers[i];
            const DurationRange range = layerDurationRange(row, i);
            l.ampFrac = motionLayerShares[i];
            l.minDur = range.min;
            l.maxDur = range.max;
            l.from = 0;
            l.to = nextSegmentTarget(a * l.ampFrac, 0, d->random, d->uniform);
            // Each layer starts part-way into its first segment, out of step with the others.
            l.tStart = now - d->uniformIn(0, 0.8 * l.minDur);
            l.duration = d->drawDuration(l);
        }
        d->params.push_back(std::move(p));
    }
    if (d->eye)
        d->blink.enter(BlinkCycle::Phase::Blinking, d->clock->monotonicMs());

    if (d->params.isEmpty() && !d->eye)
        return;
    d->runtime.motionRunning = true;
    d->timer.periodic(tickMs, [p = d] { p->tick(); });
}

void IdleMotion::stopIdleMotion() {
    d->runtime.motionRunning = false;
    d->timer.cancel();

    // Eyes open, mouth and head neutral.
    QList<VtsClient::ParameterValue> resting;
    for (const auto &p : std::as_const(d->params))
        resting.push_back({p.id, p.id == eyeOpenLeft || p.id == eyeOpenRight ? 1.0 : 0.0});
    if (d->eye) {
        resting.push_back({eyeOpenLeft, 1});
        resting.push_back({eyeOpenRight, 1});
        resting.push_back({mouthSmile, 0});
    }
    if (!resting.isEmpty())
        d->inject(resting, false);

    d->params.clear();
    d->eye.reset();
}

} // namespace kumopad
