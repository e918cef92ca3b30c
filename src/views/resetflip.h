#pragma once

#include "base/clock.h"

#include <array>
#include <functional>

namespace kumopad {

// The card flip that confirms a reset: turn away (90°) at once, show the back face and turn in
// (0°), turn away again, show the front face and turn in. Runs on the Clock, so the timeline is
// exact in virtual time; a new start cancels the pending steps and starts over.
class ResetFlip {
public:
    // When the three later steps happen, in ms after the start: back in, away, front in.
    using Steps = std::array<qint64, 3>;
    // `changed` runs after every change of the face or angle, and once at each start.
    ResetFlip(Steps steps, std::function<void()> changed);
    ~ResetFlip();
    ResetFlip(const ResetFlip &) = delete;
    ResetFlip &operator=(const ResetFlip &) = delete;

    void setClock(Clock *clock);
    void start();
    void cancel();

    bool backFace() const { return m_back; }
    int angle() const { return m_angle; }
    // From a start until its last step.
    bool running() const { return m_running; }

private:
    void show(bool back, int angle);

    Steps m_steps;
    std::function<void()> m_changed;
    std::array<TimerHandle, 3> m_timers;
    bool m_back = false;
    int m_angle = 0;
    bool m_running = false;
};

} // namespace kumopad
