#pragma once

#include <QString>

namespace kumopad {

class Clock;

// Record ids: a one-letter prefix ("i" instance, "c" combo, "s" schedule, "g" group) followed by
// the creation time in milliseconds since the Unix epoch. Two ids made in the same millisecond
// would collide, so a later call never returns a time at or below an earlier one.
QString makeRecordId(QChar prefix, const Clock &clock);

// A random version-4 UUID in its canonical 36-character form.
QString makeUuid4();

} // namespace kumopad
