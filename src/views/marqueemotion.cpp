#include "views/marqueemotion.h"

#include "state/services.h"
#include "views/uicontext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kumopad {

namespace marquee {

namespace {

// Sine ease-in-out over [0, 1], and its inverse.
double ease(double p) { return (1 - std::cos(std::numbers::pi * p)) / 2; }
double uneased(double f) { return std::acos(std::clamp(1 - 2 * f, -1.0, 1.0)) / std::numbers::pi; }

} // namespace

double position(qint64 ms, double distance) {
    if (ms <= kDelayMs || distance <= 0)
        return 0;
    const qint64 inCycle = (ms - kDelayMs) % (2 * kLegMs);
    const bool back = inCycle >= kLegMs;
    const double p = double(back ? inCycle - kLegMs : inCycle) / double(kLegMs);
    return distance * ease(back ? 1 - p : p);
}

int offset(qint64 ms, double distance) { return int(std::lround(position(ms, distance))); }

qint64 nextChange(qint64 ms, double distance) {
    if (ms < kDelayMs)
        return kDelayMs + 1; // the first pixel comes soon after; found from there
    const qint64 cycleStart = kDelayMs + (ms - kDelayMs) / (2 * kLegMs) * (2 * kLegMs);
    const bool back = ms - cycleStart >= kLegMs;
    const qint64 legStart = cycleStart + (back ? kLegMs : 0);
    const qint64 legEnd = legStart + kLegMs;
    if (distance <= 0)
        return legEnd;
    const int now = offset(ms, distance);
    // The position where the rounding turns to the next pixel in the leg's direction.
    const double boundary = back ? now - 0.5 : now + 0.5;
    if ((back && boundary < 0) || (!back && boundary > distance))
        return legEnd;
    const double f = boundary / distance;
    const double p = back ? 1 - uneased(f) : uneased(f);
    qint64 at = std::max(ms + 1, legStart + qint64(std::floor(p * double(kLegMs))));
    // Rounding of the inverse: step on to the first whole millisecond that shows the change.
    while (at < legEnd && offset(at, distance) == now)
        ++at;
    return at;
}

} // namespace marquee

MarqueeMotion::MarqueeMotion(QObject *parent)
    : MarqueeMotion(UiContext::current().services ? &UiContext::current().services->clock()
                                                  : nullptr,
                    parent) {}

MarqueeMotion::MarqueeMotion(Clock *clock, QObject *parent) : QObject(parent), m_clock(clock) {
    if (!m_clock) {
        m_ownClock = std::make_unique<SystemClock>();
        m_clock = m_ownClock.get();
    }
    m_timer.setClock(m_clock);
}

MarqueeMotion::~MarqueeMotion() { m_timer.cancel(); }

void MarqueeMotion::setRunning(bool on) {
    if (on == m_running)
        return;
    m_running = on;
    m_timer.cancel();
    if (on) {
        m_start = m_clock->monotonicMs();
        step();
    } else {
        setOffset(0);
    }
    Q_EMIT runningChanged();
}

void MarqueeMotion::setDistance(qreal d) {
    if (d == m_distance)
        return;
    m_distance = d;
    Q_EMIT distanceChanged();
    if (m_running) {
        m_timer.cancel();
        step();
    }
}

void MarqueeMotion::setOffset(int value) {
    if (value == m_offset)
        return;
    m_offset = value;
    Q_EMIT offsetChanged();
}

void MarqueeMotion::step() {
    const qint64 now = m_clock->monotonicMs() - m_start;
    setOffset(marquee::offset(now, m_distance));
    // A late step shows where the name is by now; the next one never comes sooner than the
    // minimum step after this one.
    const qint64 next = std::max(marquee::nextChange(now, m_distance), now + marquee::kMinStepMs);
    m_timer.singleShot(next - now, [this] { step(); });
}

} // namespace kumopad
