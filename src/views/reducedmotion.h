#pragma once

#include <functional>

class QObject;

namespace kumopad {

// Whether the desktop asks applications to keep motion to a minimum: on Windows the "show
// animations" setting (client-area animation) switched off, on Linux GNOME's / GTK's
// enable-animations switched off. False when the platform has no such setting or it cannot be
// read.
//
// GNOME's setting is read through a helper program, which is not waited for: until it answers,
// platformPrefersReducedMotion() gives what the GTK settings files say, and
// readPlatformReducedMotion() calls `answer` (on `context`'s thread, unless `context` is gone)
// once the platform's final answer is in, at once when it already is. The platform is asked
// once per process.
bool platformPrefersReducedMotion();
void readPlatformReducedMotion(QObject *context, std::function<void(bool)> answer);

} // namespace kumopad
