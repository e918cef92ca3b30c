/*
 * Finds a VTube Studio model's settings file by name and returns its text together with the icon
 * as a data URL. The search has two stages: the first builds an ordered list of folder paths where
 * models may be kept, without testing whether they exist, and the second walks that list and looks
 * one level below each folder until a matching file reads as UTF-8. Both stages reach the disk and
 * the environment variables through the Environment they are given, so they run unchanged against
 * a fake one. readVtsModel checks the names before either stage starts, and the asynchronous entry
 * point runs that same function on a worker thread.
 */
#include "host/modellookup.h"

#include "host/driveerrors.h"
#include "host/vdf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <array>

namespace kumopad {

namespace {

// Adds the separator only when the folder does not already end in one of either kind, so a hint
// typed with a trailing slash does not get a double one. An empty folder yields a path starting
// with the separator, which is why callers filter out empty home and library paths.
QString joinPath(const QString &folder, const QString &child, QChar sep) {
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder + child;
    return folder + sep + child;
}

// Joins relative parts written with '/' onto a folder, using the given separator throughout.
QString joinPath(QString folder, QStringView relative, QChar sep) {
    // The toString() picks the QString overload above. Passing the view itself would select this
    // overload again and recurse without end. Example: "D:" and "Games/Steam" with a backslash
    // give "D:\Games\Steam".
    for (QStringView part : relative.split(u'/'))
        folder = joinPath(folder, part.toString(), sep);
    return folder;
}

std::optional<QString> decodeUtf8(const QByteArray &bytes) {
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder(bytes);
    // The decoder works lazily: the conversion to QString on the line above does the decoding, so
    // the error flag means something only after it.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// An unreadable file and one that is not valid UTF-8 give the same nullopt; callers skip both
// alike.
std::optional<QString> readUtf8(const Environment &env, const QString &path) {
    const std::optional<QByteArray> bytes = env.readFile(path);
    if (!bytes)
        return std::nullopt;
    return decodeUtf8(*bytes);
}

// USERPROFILE first (Windows), then HOME. An empty value counts as unset: it would turn the
// home candidates into folders at the root of the drive.
std::optional<QString> homeFolder(const Environment &env) {
    for (const char *name : {"USERPROFILE", "HOME"}) {
        std::optional<QString> value = env.variable(QString::fromLatin1(name));
        if (value && !value->isEmpty())
            return value;
    }
    return std::nullopt;
}

// These relative paths are written with '/' on every platform; joinPath splits them there and
// inserts the separator of the platform being searched.
constexpr QStringView installModels = u"VTube Studio_Data/StreamingAssets/Live2DModels";
constexpr QStringView vtsInSteam = u"steamapps/common/VTube Studio";
constexpr QStringView libraryList = u"steamapps/libraryfolders.vdf";
// VTube Studio's Steam app id names its Proton prefix.
constexpr QStringView protonHome = u"steamapps/compatdata/1325860/pfx/drive_c/users/steamuser";

// The hint may name the VTube Studio install folder, the parent of a Live2DModels folder, or the
// models folder itself, so it is tried in all three readings. Callers add these first, which lets
// the user's hint win over every guessed place.
void addHintFolders(QStringList &out, const QString &hint, QChar sep) {
    if (hint.isEmpty())
        return;
    out << joinPath(hint, installModels, sep) << joinPath(hint, u"Live2DModels", sep) << hint;
}

void addHomeFolders(QStringList &out, const QString &home, QChar sep) {
    static constexpr std::array<QStringView, 7> below = {
        u"Documents/Live2DModels",
        u"Documents/VTube Studio/Live2DModels",
        u"Documents/VTube Studio/Models",
        u"AppData/Roaming/VTube Studio/Live2DModels",
        u"AppData/LocalLow/DenchiSoft/VTube Studio/Live2DModels",
        u"OneDrive/Documents/Live2DModels",
        u"Desktop/Live2DModels",
    };
    for (QStringView rel : below)
        out << joinPath(home, rel, sep);
}

QString vtsModelsInSteam(const QString &steam, QChar sep) {
    return joinPath(joinPath(steam, vtsInSteam, sep), installModels, sep);
}

void addLibraryFolders(QStringList &out, const Environment &env, const QString &vdfPath,
                       QChar sep) {
    const std::optional<QString> text = readUtf8(env, vdfPath);
    if (!text)
        return;
    for (const QString &library : vdfLibraryPaths(*text))
        if (!library.isEmpty()) // an empty path would mean the root of the current drive
            out << vtsModelsInSteam(library, sep);
}

} // namespace

std::optional<QString> SystemEnvironment::variable(const QString &name) const {
    const QByteArray key = name.toLocal8Bit();
    // The separate check tells a variable that is unset from one that is set but empty, which the
    // returned string's content alone would not show.
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

bool SystemEnvironment::isDirectory(const QString &path) const { return QFileInfo(path).isDir(); }

bool SystemEnvironment::isFile(const QString &path) const { return QFileInfo(path).isFile(); }

QStringList SystemEnvironment::entries(const QString &dir) const {
    // Hidden and system entries are listed too, and files are not filtered out here: findModel
    // tests each entry for being a directory. Without sorting, the file system's order decides
    // which folder wins when several hold the same file name.
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
}

std::optional<QByteArray> SystemEnvironment::readFile(const QString &path) const {
    // Regular files only: opening a FIFO or a device would block or never end.
    const QFileInfo info(path);
    // The size test refuses a huge file before any of it is read.
    if (!info.isFile() || info.size() > maxFileBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asks for one byte beyond the limit, so a file that grew after the size test shows up as too
    // long instead of being silently cut off at 64 MiB. A read error also discards whatever had
    // arrived, so callers never see partial content.
    QByteArray bytes = file.read(maxFileBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maxFileBytes)
        return std::nullopt;
    return bytes;
}

std::shared_ptr<const Environment> systemEnvironment() {
    // A function-local static is initialised once even when several threads arrive together.
    // Sharing the object is fine because it holds no state.
    static const auto env = std::make_shared<const SystemEnvironment>();
    return env;
}

// Both separators are refused on every platform, so the answer does not depend on where the
// program runs. Only the whole names "." and ".." are refused, so "a..b.json" passes, while
// "..\a.json" fails on the backslash and "C:a.json" on the colon.
bool isPlainFileName(const QString &name) {
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'\0')
            return false;
    return true;
}

// Judged by the extension alone, ignoring case; the bytes are not inspected. "Icon.JPG" gives
// image/jpeg, and a name without a known extension falls through to PNG.
QString iconMimeType(const QString &iconName) {
    const QString lower = iconName.toLower();
    if (lower.endsWith(u".jpg") || lower.endsWith(u".jpeg"))
        return QStringLiteral("image/jpeg");
    if (lower.endsWith(u".gif"))
        return QStringLiteral("image/gif");
    if (lower.endsWith(u".webp"))
        return QStringLiteral("image/webp");
    if (lower.endsWith(u".bmp"))
        return QStringLiteral("image/bmp");
    return QStringLiteral("image/png");
}

QStringList windowsCandidateFolders(const QString &hint, const Environment &env) {
    constexpr QChar sep = u'\\';
    static constexpr std::array<QStringView, 9> steamFolders = {
        u"Steam",         u"Program Files/Steam", u"Program Files (x86)/Steam", u"SteamLibrary",
        u"Steam Library", u"Games/Steam",         u"Games/Steam Library",       u"software/steam",
        u"SteamGames",
    };
    // Where Steam itself is usually installed, and so where its library list lives.
    static constexpr std::array<QStringView, 3> steamInstalls = {u"Program Files (x86)/Steam",
                                                                 u"Program Files/Steam", u"Steam"};

    QStringList out;
    addHintFolders(out, hint, sep);

    // Each of the 24 letters adds 13 paths, nine for Steam folders and four for others. Nothing
    // touches the disk in this loop; absent drives drop out later, when findModel tests each
    // folder.
    for (char16_t letter = u'C'; letter <= u'Z'; ++letter) {
        // "C:" alone has no root slash, but joinPath adds one, giving "C:\Steam". Without it,
        // Windows would resolve the path against the current directory of that drive.
        const QString drive = QString(QChar(letter)) + u':';
        for (QStringView steam : steamFolders)
            out << vtsModelsInSteam(joinPath(drive, steam, sep), sep);
        out << joinPath(joinPath(drive, u"VTube Studio", sep), installModels, sep)
            << joinPath(joinPath(drive, u"Games/VTube Studio", sep), installModels, sep)
            << joinPath(drive, u"Live2DModels", sep)
            << joinPath(drive, u"VTube Studio/Live2DModels", sep);
    }

    // A second pass, so the fixed places of all drives come before any library read from disk.
    // This loop does access the drives: it tries three library lists per letter, and a missing one
    // adds nothing.
    for (char16_t letter = u'C'; letter <= u'Z'; ++letter) {
        const QString drive = QString(QChar(letter)) + u':';
        for (QStringView steam : steamInstalls)
            addLibraryFolders(out, env, joinPath(joinPath(drive, steam, sep), libraryList, sep),
                              sep);
    }

    if (const std::optional<QString> home = homeFolder(env))
        addHomeFolders(out, *home, sep);
    return out;
}

QStringList unixCandidateFolders(const QString &hint, const Environment &env) {
    constexpr QChar sep = u'/';
    // Steam's own installer, Debian's steam-installer (which leaves ~/.steam/steam a symlink that
    // may be missing), Flatpak and Snap.
    static constexpr std::array<QStringView, 5> steamInstalls = {
        u".steam/steam", u".steam/debian-installation", u".local/share/Steam",
        u".var/app/com.valvesoftware.Steam/.local/share/Steam",
        u"snap/steam/common/.local/share/Steam"};

    QStringList out;
    addHintFolders(out, hint, sep);
    const std::optional<QString> home = homeFolder(env);
    // Everything below hangs off the home folder, so without one only the hint's folders are
    // searched.
    if (!home)
        return out;
    addHomeFolders(out, *home, sep);

    // Kept as a list because the roots are used three times: for their own models folder, for
    // finding library lists, and for their Proton prefixes.
    QStringList steamRoots;
    for (QStringView steam : steamInstalls)
        steamRoots << joinPath(*home, steam, sep);
    for (const QString &root : steamRoots)
        out << vtsModelsInSteam(root, sep);
    // Linux Steam keeps the library list in two places; either may be the only one present.
    // Library paths here are plain forward-slash paths.
    QStringList libraries;
    for (const QString &root : steamRoots) {
        for (QStringView list : {libraryList, QStringView(u"config/libraryfolders.vdf")}) {
            const std::optional<QString> text = readUtf8(env, joinPath(root, list, sep));
            if (!text)
                continue;
            // A list may name the Steam root itself, which then appears twice among the
            // candidates. That costs a repeated scan but cannot change which file is found first.
            for (const QString &library : vdfLibraryPaths(*text))
                if (!library.isEmpty())
                    libraries << library;
        }
    }
    for (const QString &library : libraries)
        out << vtsModelsInSteam(library, sep);
    // The Windows build run through Proton sees a Windows home folder inside its prefix, which
    // sits in the library VTube Studio is installed in: its Documents and AppData folders are
    // where such a user's models are.
    for (const QStringList &places : {steamRoots, libraries})
        for (const QString &place : places)
            addHomeFolders(out, joinPath(place, protonHome, sep), sep);
    return out;
}

QStringList candidateFolders(const QString &hint, const Environment &env) {
#ifdef Q_OS_WIN
    return windowsCandidateFolders(hint, env);
#else
    return unixCandidateFolders(hint, env);
#endif
}

ModelLookupResult findModel(const QStringList &candidates, const QString &modelName,
                            const QString &iconName, const Environment &env, QChar separator) {
    // Order is priority: the first match ends the search. A model file lying directly in a
    // candidate folder is not seen, only one inside a subfolder.
    for (const QString &folder : candidates) {
        if (!env.isDirectory(folder))
            continue;
        for (const QString &entry : env.entries(folder)) {
            const QString modelFolder = joinPath(folder, entry, separator);
            if (!env.isDirectory(modelFolder))
                continue;
            const QString modelFile = joinPath(modelFolder, modelName, separator);
            if (!env.isFile(modelFile))
                continue;
            // A file of the right name that is too large, unreadable or not UTF-8 does not end the
            // search; a good copy in a later folder can still be found.
            std::optional<QString> text = readUtf8(env, modelFile);
            if (!text)
                continue;

            ModelLookupResult result{true, modelFile, std::move(*text), QString()};
            // The icon is optional. When it is missing, empty or unreadable, the result still
            // counts as found and just carries no icon; later folders are not searched for it.
            if (!iconName.isEmpty()) {
                const QString iconFile = joinPath(modelFolder, iconName, separator);
                if (env.isFile(iconFile)) {
                    const std::optional<QByteArray> bytes = env.readFile(iconFile);
                    if (bytes && !bytes->isEmpty())
                        result.iconDataUrl = QStringLiteral("data:") + iconMimeType(iconName) +
                                             QStringLiteral(";base64,") +
                                             QString::fromLatin1(bytes->toBase64());
                }
            }
            return result;
        }
    }
    return {};
}

ModelLookupResult readVtsModel(const QString &vtsModelName, const QString &vtsModelIconName,
                               const QString &hint, const Environment &env) {
    // Has to come before anything is joined: findModel appends the name to folder paths as it
    // stands, so a name with separators could lead out of the model folder.
    if (!isPlainFileName(vtsModelName))
        return {};
    // An icon name that is not a plain name only loses the icon: the settings file beside it
    // still gives the folders, bindings and colour resets.
    const QString iconName = isPlainFileName(vtsModelIconName) ? vtsModelIconName : QString();
#ifdef Q_OS_WIN
    constexpr QChar sep = u'\\';
#else
    constexpr QChar sep = u'/';
#endif
    // Has to live until the return expression is evaluated, since both building the candidates and
    // scanning them probe drives. It is destroyed after the result exists, which restores the
    // thread's earlier error mode.
    [[maybe_unused]] const QuietDriveErrors quiet;
    return findModel(candidateFolders(hint, env), vtsModelName, iconName, env, sep);
}

QCoro::Task<ModelLookupResult> readVtsModelAsync(QString vtsModelName, QString vtsModelIconName,
                                                 QString hint,
                                                 std::shared_ptr<const Environment> env) {
    // The default argument covers only an omitted environment; a caller can still pass an explicit
    // null pointer, which the worker would otherwise dereference.
    if (!env)
        env = systemEnvironment();
    QFuture<ModelLookupResult> search =
        QtConcurrent::run([name = std::move(vtsModelName), icon = std::move(vtsModelIconName),
                           hint = std::move(hint), env = std::move(env)]() -> ModelLookupResult {
            // Caught on the worker, because QtConcurrent would otherwise carry the exception over
            // to whoever awaits the future.
            try {
                return readVtsModel(name, icon, hint, *env);
            } catch (...) {
                return {};
            }
        });
    co_return co_await search;
}

} // namespace kumopad
