#pragma once

// Saving all settings to a file and loading them again: the export file, the checks an import
// makes, and the two flows the gear menu starts (file dialog, then reading or writing the file).

#include "base/host.h"
#include "base/json.h"
#include "base/result.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace kumopad {

class Clock;
class ConfigStore;

// The name the save dialog proposes.
inline constexpr auto kExportFileName = "vts-config.json";
// Both dialogs show one filter, "JSON", for *.json.
QList<Host::FileFilter> configFileFilters();

// UTC time in the export's form, "2024-05-01T12:30:05.123Z".
QString exportTimestamp(qint64 msSinceEpoch);

// Import's notion of a member that is set: present and none of null, false, 0 and "".
bool isSetMember(const Json &object, const char *key);

// The export file: {"__vtsExport": 1, "exportedAt", "config", "avatars"}, indented by two
// spaces. `config` is the stored record as stored ({} when nothing is), `avatars` every stored
// avatar record by its key, as its stored text. Fails when the stored record is not valid JSON.
Result<QString> buildExport(ConfigStore &config, qint64 nowMs);

// What an import came to. `error` is for the log only.
struct ImportOutcome {
    enum class Kind {
        Imported,
        InvalidFile, // not a configuration: nothing was written
        NotStored,   // the store refused the write: nothing was stored
    };
    Kind kind = Kind::Imported;
    QString error;

    bool ok() const { return kind == Kind::Imported; }
    explicit operator bool() const { return ok(); }
};

// Takes an export file (which replaces the configuration: the defaults overlaid with its
// `config`, and its avatar records stored) or a bare configuration record (merged at the top
// level over the current configuration). A text that is not a JSON object, or whose
// `instances` / `modelProfiles` are set but of the wrong kind, is refused before anything is
// written. Everything a file brings is written in one transaction: when the store refuses it,
// the store stays exactly as it was.
ImportOutcome applyImport(ConfigStore &config, const QString &text);

// The two messages an import can end with, in the user's language.
struct ImportMessages {
    QString invalidFile; // the file is not a configuration, or could not be read
    QString notStored;   // the store refused the imported settings
};

// The export flow: save dialog, export text, writing the file. Cancelling stops quietly; any
// failure is logged as "export failed" and shown as `failureMessage` in a message box.
// True when the file was written.
QCoro::Task<bool> exportConfig(Host &host, ConfigStore &config, qint64 nowMs,
                               QString failureMessage);

// The import flow: open dialog, reading the file, applyImport. Cancelling stops quietly; a failure
// shows the matching message and changes nothing. True only when the configuration was stored
// (the caller then restarts the interface).
QCoro::Task<bool> importConfig(Host &host, ConfigStore &config, ImportMessages messages);

} // namespace kumopad
