#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kumopad {

class Services;
class Clock;

// The blink-and-smile cycle.
struct EyeOptions {
    bool enabled = false;
    int blinkCount = 3;
    double blinkSpeedMs = 140;
    double closedSec = 2;
    double smileClosedSec = 1.5;
    double staticSec = 1;
    double smileStaticSec = 2;
};

struct IdleMotionOptions {
    QStringList paramIds;
    double speed = 1;
    double ampMul = 1;
    bool random = true;
    std::optional<EyeOptions> eye;
};

// Injects face, eye and mouth parameters every 33 ms on every connected session.
class IdleMotion {
public:
    explicit IdleMotion(Services &services);
    ~IdleMotion();
    IdleMotion(const IdleMotion &) = delete;
    IdleMotion &operator=(const IdleMotion &) = delete;

    // Where the random draws come from (uniform in [0, 1)); seeded from the system by default.
    void setRandomSource(std::function<double()> uniform);
    // Where the tick is timed and its time read: the precise clock of the store's clock unless
    // set here (measurements compare clocks). Stops a running motion first.
    void setTickClock(Clock &clock);

    void startIdleMotion(const IdleMotionOptions &options);
    // Stops and sends the resting values once; nothing is sent when nothing runs.
    void stopIdleMotion();
    bool running() const;

private:
    struct Private;
    std::shared_ptr<Private> d; // the tick holds it weakly, from whichever thread it runs on
};

} // namespace kumopad
