#pragma once

#include <QString>

namespace kumopad {

// Routes every Qt message (qDebug … qFatal) to stderr and to the diagnostic log file, one line
// each: "<UTC time> <level> <text>", or "<UTC time> <level> [<area>] <text>" for the categories
// of base/logging.h. Callers keep tokens and file contents out of messages; the
// log holds what went wrong, never the user's data. The file is readable by its user only and
// is started afresh (the previous one kept as "<name>.1") once it grows past 1 MiB.
// Returns false when the file cannot be opened; messages then still reach stderr.
bool installDiagnosticLog(const QString &filePath);

// Restores Qt's default handler and closes the file (for tests and orderly exit).
void uninstallDiagnosticLog();

// The log file of this installation: kumopad.log in the application data folder.
QString defaultDiagnosticLogPath();

} // namespace kumopad
