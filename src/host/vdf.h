#pragma once

#include <QString>
#include <QStringList>

namespace kumopad {

// The Steam library folders listed in a libraryfolders.vdf text, in file order.
//
// Only `"path"` lines are read; everything else (other keys, nesting, comments) is ignored, so a
// damaged or half-written file still yields the libraries it names. Doubled backslashes, as
// Steam writes Windows paths, become single ones.
QStringList vdfLibraryPaths(const QString &text);

} // namespace kumopad
