#pragma once

#include "base/result.h"

#include <QString>

namespace kumopad {

// Whole-file text access for the settings export and import, restricted to *.json files.
// Errors are short texts for the caller; file contents never appear in them.
Result<QString> readTextFile(const QString &path);
Status writeTextFile(const QString &path, const QString &contents);
// True when the last component of `path` ends in ".json" (any case) after a non-empty stem.
bool hasJsonExtension(const QString &path);

} // namespace kumopad
