/*
 * Answers host calls at once from memory, so text written to a path is what a later read of that
 * path returns.
 */
#include "fakehost.h"

namespace kumopad::testing {

Result<QString> FakeHost::readTextFile(const QString &path) {
    auto it = files.find(path);
    if (it == files.end())
        return Result<QString>::failure(QStringLiteral("No such file or directory"));
    return Result<QString>::success(it->second);
}

Status FakeHost::writeTextFile(const QString &path, const QString &contents) {
    files[path] = contents;
    return succeeded();
}

Status FakeHost::setTrayLabels(const QString &, const QString &, const QString &) {
    return succeeded();
}

Status FakeHost::hideToTray() { return succeeded(); }

// receivers() is protected in QObject, so the count must be taken inside the class.
int FakeHost::expandListenerCount() const { return receivers(SIGNAL(expandRequested())); }

} // namespace kumopad::testing
