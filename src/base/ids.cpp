/*
 * Makes record ids from wall-clock time and UUIDs at random.
 */
#include "base/ids.h"

#include "base/clock.h"

#include <QUuid>

#include <algorithm>

namespace kumopad {

QString makeRecordId(QChar prefix, const Clock &clock) {
    static qint64 last = 0;
    // With 1000 last used, a clock at 1000 gives 1001.
    const qint64 ms = std::max(clock.wallMs(), last + 1);
    last = ms;
    return QString(prefix) + QString::number(ms);
}

QString makeUuid4() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

} // namespace kumopad
