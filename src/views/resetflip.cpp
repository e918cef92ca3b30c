/*
 * Plays the flip as one immediate change plus three one-shot timers that all count from the start,
 * and reports progress through a single callback.
 */
#include "views/resetflip.h"

namespace kumopad {

ResetFlip::ResetFlip(Steps steps, std::function<void()> changed)
    : m_steps(steps), m_changed(std::move(changed)) {}

ResetFlip::~ResetFlip() { cancel(); }

void ResetFlip::setClock(Clock *clock) {
    for (auto &t : m_timers)
        t.setClock(clock);
}

void ResetFlip::start() {
    cancel();
    m_running = true;
    m_angle = 90;
    const struct {
        bool back;
        int angle;
    } later[] = {{true, 0}, {true, 90}, {false, 0}};
    for (size_t i = 0; i < m_timers.size(); ++i) {
        const bool last = i + 1 == m_timers.size();
        m_timers[i].singleShot(m_steps[i], [this, step = later[i], last] {
            // Cleared before show(), so a callback that reads running() at the last step already
            // gets false.
            if (last)
                m_running = false;
            show(step.back, step.angle);
        });
    }
    m_changed();
}

// Stops the timers only; face and angle stay as last shown.
void ResetFlip::cancel() {
    for (auto &t : m_timers)
        t.cancel();
    m_running = false;
}

void ResetFlip::show(bool back, int angle) {
    if (back == m_back && angle == m_angle)
        return;
    m_back = back;
    m_angle = angle;
    m_changed();
}

} // namespace kumopad
