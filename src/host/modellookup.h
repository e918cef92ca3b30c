#pragma once

#include "base/host.h"
#include "base/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace kumopad {

// What the model search may ask of the machine: environment variables and a read-only view of
// the file system. Tests fake it to stand in for drives and files. Implementations must be safe
// to call from a worker thread.
class Environment {
public:
    virtual ~Environment() = default;
    // nullopt when the variable is not set.
    virtual std::optional<QString> variable(const QString &name) const = 0;
    // Both follow symbolic links.
    virtual bool isDirectory(const QString &path) const = 0;
    virtual bool isFile(const QString &path) const = 0;
    // Names of the entries directly in a directory, in the order the file system gives them.
    virtual QStringList entries(const QString &dir) const = 0;
    // The whole content of a regular file; nullopt when it cannot be read.
    virtual std::optional<QByteArray> readFile(const QString &path) const = 0;
};

// The real machine.
class SystemEnvironment : public Environment {
public:
    // Larger files are treated as unreadable, so a stray huge file cannot exhaust memory.
    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;

    std::optional<QString> variable(const QString &name) const override;
    bool isDirectory(const QString &path) const override;
    bool isFile(const QString &path) const override;
    QStringList entries(const QString &dir) const override;
    std::optional<QByteArray> readFile(const QString &path) const override;
};
std::shared_ptr<const Environment> systemEnvironment();

// True for a bare file name as VTube Studio reports it: not empty, not "." or "..", and no
// path separator, drive prefix or NUL. Anything else must never be joined to a folder.
bool isPlainFileName(const QString &name);

// MIME type of an icon file by its extension ("image/png" unless a known other one).
QString iconMimeType(const QString &iconName);

// Candidate model folders, in search order (repeats kept). Both builders are pure apart from
// reading Steam's libraryfolders.vdf through `env`, and both are available on every platform;
// candidateFolders() picks the one of the running platform.
// Windows: hint, fixed places on drives C..Z, Steam libraries from libraryfolders.vdf, home.
QStringList windowsCandidateFolders(const QString &hint, const Environment &env);
// Other systems: hint, home, then the models folder of VTube Studio in each Steam installation
// under the home folder (native, Debian, Flatpak, Snap) and in each of their libraries, then the
// home folder inside VTube Studio's Proton prefix in each of those.
QStringList unixCandidateFolders(const QString &hint, const Environment &env);
QStringList candidateFolders(const QString &hint, const Environment &env);

// Searches one directory level below each candidate folder for `modelName`; the first file that
// reads as valid UTF-8 wins, and the icon is taken from the same folder. Names are not checked
// here (readVtsModel does that).
ModelLookupResult findModel(const QStringList &candidates, const QString &modelName,
                            const QString &iconName, const Environment &env, QChar separator);

// The model search, blocking. An unsafe model name gives the not-found value without any disk
// access; an unsafe icon name is searched as no icon at all.
ModelLookupResult readVtsModel(const QString &vtsModelName, const QString &vtsModelIconName,
                               const QString &hint, const Environment &env);

// The same on a worker thread, so the caller's thread stays free. Never fails: a search that
// ends abnormally answers with the not-found value.
QCoro::Task<ModelLookupResult>
readVtsModelAsync(QString vtsModelName, QString vtsModelIconName, QString hint,
                  std::shared_ptr<const Environment> env = systemEnvironment());

} // namespace kumopad
