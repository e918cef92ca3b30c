#pragma once

namespace kumopad {

// Whether the desktop asks applications to keep motion to a minimum: on Windows the "show
// animations" setting (client-area animation) switched off, on Linux GNOME's / GTK's
// enable-animations switched off. False when the platform has no such setting or it cannot be
// read. Read once per process; animations that are skipped for it are skipped for the whole run.
bool platformPrefersReducedMotion();

} // namespace kumopad
