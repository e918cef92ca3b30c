#pragma once

#include "base/clock.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kumopad {

namespace marquee {

inline constexpr qint64 kDelayMs = 250;  // before the name starts to move
inline constexpr qint64 kLegMs = 2400;   // each way
inline constexpr qint64 kMinStepMs = 33; // at most about 30 steps a second

// Where the name is (0 at rest, `distance` at the far end), `ms` after the scroll began: still for
// the delay, then to and fro by `distance`, each way on a sine ease-in-out.
double position(qint64 ms, double distance);
// The whole-pixel offset drawn at that moment.
int offset(qint64 ms, double distance);
// The first moment after `ms` at which offset() differs from offset(ms); the end of the current
// leg when nothing changes before it.
qint64 nextChange(qint64 ms, double distance);

} // namespace marquee

// The scrolling of a name too wide for its space, for MarqueeText. Instead of an animation, which
// makes the window draw at the display's full rate however little moves, it steps the offset by
// whole pixels, and only when the rounded position changes, at most every kMinStepMs: a frame per
// pixel moved and never more than about 30 a second (the display's rate would be 60 or more), and
// with the software renderer only the name's own rect is repainted. Runs on the state container's
// Clock (virtual time in tests); while not running no timer is armed and the offset is 0.
class MarqueeMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(qreal distance READ distance WRITE setDistance NOTIFY distanceChanged)
    Q_PROPERTY(int offset READ offset NOTIFY offsetChanged)

public:
    // The clock of the state container in the UiContext (QML); the system clock without one.
    explicit MarqueeMotion(QObject *parent = nullptr);
    MarqueeMotion(Clock *clock, QObject *parent = nullptr);
    ~MarqueeMotion() override;

    bool running() const { return m_running; }
    void setRunning(bool on);
    qreal distance() const { return m_distance; }
    void setDistance(qreal d);
    int offset() const { return m_offset; }

Q_SIGNALS:
    void runningChanged();
    void distanceChanged();
    void offsetChanged();

private:
    void step();
    void setOffset(int value);

    std::unique_ptr<SystemClock> m_ownClock;
    Clock *m_clock = nullptr;
    TimerHandle m_timer;
    bool m_running = false;
    qreal m_distance = 0;
    qint64 m_start = 0;
    int m_offset = 0;
};

} // namespace kumopad
