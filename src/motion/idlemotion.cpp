#include "motion/idlemotion.h"

#include "motion/motionmath.h"
#include "state/services.h"
#include "vts/vtsclient.h"

#include <QObject>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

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

// The tick may run on the precise clock's timing thread while the UI thread is busy: the frame
// is computed there (the motion math is pure) and written through each session's frame writer,
// which needs nothing of the UI thread. What the tick reads is guarded by `mutex`; what belongs
// to the UI thread (the sessions, the timer, the runtime flag) is only touched by ownerTurn() and
// the public calls, on the thread that made the motion.
struct IdleMotion::Private {
    InstanceService &instances;
    Clock *clock;
    Runtime &runtime;
    TimerHandle timer{clock};
    QThread *owner = QThread::currentThread();
    // Receives the tick's requests for the owner thread; goes with the motion, and with it every
    // request still queued.
    std::unique_ptr<QObject> ownerContext = std::make_unique<QObject>();

    std::mutex mutex;    // everything below
    bool active = false; // ticks send frames; cleared by a stop before its resting frame
    bool turnQueued = false;
    UniformSource uniform = defaultUniformSource();
    QList<MotionParam> params;
    double speed = 1;
    double ampMul = 1;
    bool random = true;
    std::optional<EyeOptions> eye; // only when its cycle is on
    BlinkCycle blink;
    QList<std::shared_ptr<VtsTextWriter>> writers; // of the connected sessions, as last seen

    // The tick and the times it reads come from the precise clock: with every core busy the
    // store's clock lets the period slip by tens of milliseconds.
    explicit Private(Services &s)
        : instances(s.instances()), clock(&s.clock().preciseClock()), runtime(s.runtime()) {}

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

    // Owner thread, mutex held.
    void refreshWriters() {
        writers.clear();
        for (const auto &session : instances.connectedRegistrySessions())
            if (auto w = session->frameWriter())
                writers.push_back(std::move(w));
    }

    // Mutex held. Never awaited: a slow instance must not slow the motion, and a dropped frame
    // is replaced by the next one. Each writer puts it on the wire now, not when the UI thread
    // next turns.
    void write(const QList<VtsClient::ParameterValue> &values, bool faceFound) {
        for (const auto &w : std::as_const(writers))
            w->write(VtsClient::injectionFrame(values, faceFound));
    }

    // On the owner thread, once per tick: a cleared runtime flag ends the motion, and sessions
    // that connected or went since are picked up.
    void ownerTurn() {
        std::lock_guard lock(mutex);
        turnQueued = false;
        if (!active)
            return;
        if (!runtime.motionRunning) {
            active = false;
            timer.cancel();
            return;
        }
        refreshWriters();
    }

    void tick() {
        if (QThread::currentThread() == owner) {
            ownerTurn();
        } else {
            std::lock_guard lock(mutex);
            if (active && !turnQueued) {
                turnQueued = true;
                QMetaObject::invokeMethod(
                    ownerContext.get(), [this] { ownerTurn(); }, Qt::QueuedConnection);
            }
        }
        std::lock_guard lock(mutex);
        if (!active)
            return;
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
            write(values, true);
    }
};

IdleMotion::IdleMotion(Services &services) : d(std::make_shared<Private>(services)) {}

IdleMotion::~IdleMotion() {
    // The container is going away: nothing more is sent, only the timer and the flag end.
    if (d->timer.isActive())
        d->runtime.motionRunning = false;
    d->timer.cancel();
    std::lock_guard lock(d->mutex); // a tick running on the timing thread finishes first
    d->active = false;
    d->ownerContext.reset(); // with the requests it had queued for this thread
}

void IdleMotion::setRandomSource(std::function<double()> uniform) {
    std::lock_guard lock(d->mutex);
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

    std::unique_lock lock(d->mutex);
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
    d->refreshWriters();
    d->active = true;
    lock.unlock();
    d->runtime.motionRunning = true;
    d->timer.periodic(tickMs, [p = std::weak_ptr<Private>(d)] {
        if (auto self = p.lock())
            self->tick();
    });
}

void IdleMotion::stopIdleMotion() {
    d->runtime.motionRunning = false;
    d->timer.cancel();

    // Eyes open, mouth and head neutral; after the last frame of a tick that was running.
    std::lock_guard lock(d->mutex);
    d->active = false;
    QList<VtsClient::ParameterValue> resting;
    for (const auto &p : std::as_const(d->params))
        resting.push_back({p.id, p.id == eyeOpenLeft || p.id == eyeOpenRight ? 1.0 : 0.0});
    if (d->eye) {
        resting.push_back({eyeOpenLeft, 1});
        resting.push_back({eyeOpenRight, 1});
        resting.push_back({mouthSmile, 0});
    }
    if (!resting.isEmpty()) {
        d->refreshWriters();
        d->write(resting, false);
    }
    d->writers.clear();
    d->params.clear();
    d->eye.reset();
}

} // namespace kumopad
