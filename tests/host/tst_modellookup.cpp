/*
 * Checks the model file search at three levels: the ordered list of candidate folders, the search
 * through such a list, and the complete lookup that starts from a model name. Candidate order is
 * tested most closely, because the first readable match wins. The tests swap the environment
 * behind the search: FakeDisk keeps files in a map and logs probes, so a test can prove what was
 * read, while TempHome uses the real disk but redirects the home folder. The table-driven tests
 * describe folder layouts as strings, which the test body turns into files before it runs the
 * lookup and compares the outcome.
 */
#include "host/modellookup.h"
#include "host/modelmetadata.h"
#include "host/vdf.h"

#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <stdexcept>

using namespace kumopad;
using namespace Qt::StringLiterals;

namespace kumopad {
// Readable failure messages for QCOMPARE.
char *toString(const ModelLookupResult &r) {
    // QCOMPARE finds this overload by argument-dependent lookup, so it has to live in the
    // namespace of ModelLookupResult. QTest::toString returns a heap copy, which QCOMPARE frees
    // after printing.
    return QTest::toString(QStringLiteral("{found %1, %2, %3, %4}")
                               .arg(r.found)
                               .arg(r.modelPath)
                               .arg(r.json)
                               .arg(r.iconDataUrl));
}
} // namespace kumopad

namespace {

// Relative to the VTube Studio folder. The Windows and Unix versions differ only in their
// separator, since candidate paths are compared as exact strings.
const QString winInstall = QStringLiteral("VTube Studio_Data\\StreamingAssets\\Live2DModels");
const QString unixInstall = QStringLiteral("VTube Studio_Data/StreamingAssets/Live2DModels");

// A file system made of a map from full path to content; folders are implied by the paths.
// Records every probe so tests can see what was touched, and on which thread.
class FakeDisk : public Environment {
public:
    // The separator must be the one the search under test joins paths with, because paths are
    // matched literally and never normalised.
    explicit FakeDisk(QChar sep = u'\\') : m_sep(sep) {}

    QHash<QString, QString> vars;
    // Must be a sorted map: isDirectory and entries jump to a folder's first key with lowerBound
    // and rely on its other keys following directly.
    QMap<QString, QByteArray> files;
    // Makes the next probe throw. It is read without the mutex, so set it before a search starts
    // on another thread.
    bool failEverything = false;

    // Returns a copy taken under the lock, so the caller can walk it without holding the mutex.
    QStringList calls() const {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    // Filters the log by probe kind and strips the kind and the space after it: "read C:\x" gives
    // "C:\x" for kind "read".
    QStringList callsOf(const QString &kind) const {
        QStringList out;
        for (const QString &c : calls())
            if (c.startsWith(kind + u' '))
                out << c.mid(kind.size() + 1);
        return out;
    }
    // The pointers serve only for comparing identity; a worker thread may be gone by the time they
    // are looked at.
    QSet<QThread *> threads() const {
        QMutexLocker lock(&m_mutex);
        return m_threads;
    }

    // A variable that is set but empty comes back as an engaged optional holding an empty string,
    // distinct from nullopt, so the caller has to decide what empty means.
    std::optional<QString> variable(const QString &name) const override {
        record(u"var", name);
        if (!vars.contains(name))
            return std::nullopt;
        return vars.value(name);
    }
    bool isDirectory(const QString &path) const override {
        record(u"dir", path);
        // The separator at the end keeps look-alike names apart: with only D:\SteamGames\x in the
        // map, D:\Steam is no folder, as no key starts with D:\Steam\.
        const QString prefix = path + m_sep;
        const auto it = files.lowerBound(prefix);
        return it != files.end() && it.key().startsWith(prefix);
    }
    bool isFile(const QString &path) const override {
        record(u"file", path);
        return files.contains(path);
    }
    // Returns the direct children, both files and folders. For folder a, the keys a\m1\x and
    // a\m1\y both yield m1, which is listed once; an unknown folder gives an empty list.
    QStringList entries(const QString &dir) const override {
        record(u"list", dir);
        const QString prefix = dir + m_sep;
        QStringList names;
        for (auto it = files.lowerBound(prefix); it != files.end() && it.key().startsWith(prefix);
             ++it) {
            // Cuts the folder prefix off the key and keeps what stands before the next separator,
            // so deeper levels collapse into their top folder.
            const QString name = it.key().mid(prefix.size()).section(m_sep, 0, 0);
            if (!names.contains(name))
                names << name;
        }
        return names;
    }
    std::optional<QByteArray> readFile(const QString &path) const override {
        // Logged before the lookup, so attempts on missing files count as reads too;
        // windowsCandidateOrder depends on that for its total.
        record(u"read", path);
        if (!files.contains(path))
            return std::nullopt;
        return files.value(path);
    }

private:
    // Runs first in every probe override. In failure mode it throws before taking the lock, so a
    // failed probe leaves neither a call nor a thread in the log.
    void record(QStringView kind, const QString &what) const {
        if (failEverything)
            throw std::runtime_error("disk gone");
        QMutexLocker lock(&m_mutex);
        m_calls << kind.toString() + u' ' + what;
        m_threads.insert(QThread::currentThread());
    }

    QChar m_sep;
    // The probes are const in the interface but still have to log, hence the mutable members. The
    // mutex is needed because the asynchronous search probes from another thread than the one
    // reading the log.
    mutable QMutex m_mutex;
    mutable QStringList m_calls;
    mutable QSet<QThread *> m_threads;
};

// The real disk with a home folder of the test's choosing.
class TempHome : public SystemEnvironment {
public:
    explicit TempHome(QString home) : m_home(std::move(home)) {}
    // Reports everything except HOME as unset, so a USERPROFILE on the machine running the tests
    // cannot take precedence over the temporary home.
    std::optional<QString> variable(const QString &name) const override {
        if (name == u"HOME")
            return m_home;
        return std::nullopt;
    }

private:
    QString m_home;
};

// Builds a minimal libraryfolders.vdf with one numbered block per path, counting from 0. An empty
// list gives a valid file without libraries.
QByteArray vdfWith(const QStringList &paths) {
    QByteArray text = "\"libraryfolders\"\n{\n";
    for (int i = 0; i < paths.size(); ++i) {
        QString escaped = paths[i];
        // Backslash is the escape character inside quoted VDF strings, so E:\Libraries\Steam has
        // to be written as E:\\Libraries\\Steam to be read back unchanged.
        escaped.replace(u"\\"_s, u"\\\\"_s);
        text += "\t\"" + QByteArray::number(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + escaped.toUtf8() +
                "\"\n\t}\n";
    }
    return text + "}\n";
}

// The byte C3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte, so strict decoding
// must reject the text.
const QByteArray invalidUtf8("{\"Name\": \"\xC3\x28\"}");

// Creates missing parent folders first. It returns void because the QVERIFY and QCOMPARE macros
// leave the enclosing function with a bare return.
void writeFile(const QString &path, const QByteArray &bytes) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data instead fills the
// table for its namesake, which then runs once per row and fetches the columns by name, so the
// names and types in addColumn and QFETCH have to agree.
class ModelLookupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Pins the entire Windows list: 3 hint folders, 13 places on each of the 24 drives C to Z, 2
    // libraries and 7 home folders, 324 entries in all.
    void windowsCandidateOrder() {
        FakeDisk disk;
        // HOME is set as well to show that it adds nothing when USERPROFILE is there; the size
        // check would catch extra entries.
        disk.vars = {{u"USERPROFILE"_s, u"C:\\Users\\ann"_s}, {u"HOME"_s, u"/ignored"_s}};
        disk.files[u"C:\\Program Files (x86)\\Steam\\steamapps\\libraryfolders.vdf"_s] =
            vdfWith({u"E:\\Libraries\\Steam"_s});
        disk.files[u"D:\\Steam\\steamapps\\libraryfolders.vdf"_s] = vdfWith({u"G:\\Lib"_s});
        // This list exists but cannot be decoded, so drive F must contribute no library and must
        // not stop the scan of the drives after it.
        disk.files[u"F:\\Steam\\steamapps\\libraryfolders.vdf"_s] = invalidUtf8; // unreadable

        const QStringList list = windowsCandidateFolders(u"X:\\Models"_s, disk);

        // A hint may be the folder that holds the installation data, the parent of Live2DModels,
        // or the models folder itself, so it is tried in these three ways, deepest first.
        const QStringList hint = {u"X:\\Models\\"_s + winInstall, u"X:\\Models\\Live2DModels"_s,
                                  u"X:\\Models"_s};
        const QString vts = u"\\steamapps\\common\\VTube Studio\\"_s + winInstall;
        const QStringList driveC = {
            u"C:\\Steam"_s + vts,
            u"C:\\Program Files\\Steam"_s + vts,
            u"C:\\Program Files (x86)\\Steam"_s + vts,
            u"C:\\SteamLibrary"_s + vts,
            u"C:\\Steam Library"_s + vts,
            u"C:\\Games\\Steam"_s + vts,
            u"C:\\Games\\Steam Library"_s + vts,
            u"C:\\software\\steam"_s + vts,
            u"C:\\SteamGames"_s + vts,
            u"C:\\VTube Studio\\"_s + winInstall,
            u"C:\\Games\\VTube Studio\\"_s + winInstall,
            u"C:\\Live2DModels"_s,
            u"C:\\VTube Studio\\Live2DModels"_s,
        };
        // Ordered by the drive whose list names them, not by their own letter: E:\Libraries\Steam
        // comes from the file on C and G:\Lib from the one on D.
        const QStringList libraries = {u"E:\\Libraries\\Steam"_s + vts, u"G:\\Lib"_s + vts};
        const QStringList home = {
            u"C:\\Users\\ann\\Documents\\Live2DModels"_s,
            u"C:\\Users\\ann\\Documents\\VTube Studio\\Live2DModels"_s,
            u"C:\\Users\\ann\\Documents\\VTube Studio\\Models"_s,
            u"C:\\Users\\ann\\AppData\\Roaming\\VTube Studio\\Live2DModels"_s,
            u"C:\\Users\\ann\\AppData\\LocalLow\\DenchiSoft\\VTube Studio\\Live2DModels"_s,
            u"C:\\Users\\ann\\OneDrive\\Documents\\Live2DModels"_s,
            u"C:\\Users\\ann\\Desktop\\Live2DModels"_s,
        };

        const qsizetype fixedPerDrive = driveC.size();
        QCOMPARE(list.size(), hint.size() + 24 * fixedPerDrive + libraries.size() + home.size());
        QCOMPARE(list.mid(0, 3), hint);
        QCOMPARE(list.mid(3, fixedPerDrive), driveC);
        // Every later drive repeats drive C's pattern, in letter order up to Z.
        for (int d = 1; d < 24; ++d) {
            QStringList expected = driveC;
            // Counts up from C, so d = 1 gives D and d = 23 gives Z. Only the first character of
            // each path changes.
            const QChar letter(char16_t(u'C' + d));
            for (QString &p : expected)
                p[0] = letter;
            // Drive d starts at 3 + d * 13, which puts the first entry of D at index 16.
            QCOMPARE(list.mid(3 + d * fixedPerDrive, fixedPerDrive), expected);
        }
        // Libraries follow the last drive, at indexes 315 and 316, and the seven home folders fill
        // the rest of the list.
        QCOMPARE(list.mid(3 + 24 * fixedPerDrive, libraries.size()), libraries);
        QCOMPARE(list.mid(list.size() - home.size()), home);

        // Library lists are read per drive, Program Files (x86) before Program Files before
        // the plain Steam folder.
        const QStringList reads = disk.callsOf(u"read"_s);
        // Three places on 24 drives make 72 reads although only three lists exist, so the search
        // tries to read a list without depending on an earlier hit.
        QCOMPARE(reads.size(), 24 * 3);
        QCOMPARE(reads.mid(0, 4),
                 QStringList({u"C:\\Program Files (x86)\\Steam\\steamapps\\libraryfolders.vdf"_s,
                              u"C:\\Program Files\\Steam\\steamapps\\libraryfolders.vdf"_s,
                              u"C:\\Steam\\steamapps\\libraryfolders.vdf"_s,
                              u"D:\\Program Files (x86)\\Steam\\steamapps\\libraryfolders.vdf"_s}));
    }

    // Checks the Unix order on the real disk: hint, home folder, Steam installations with the
    // listed libraries, then the Proton prefixes of the same roots. That makes 3 + 7 + 7 + 49 = 66
    // entries. Most of these folders are never created, so candidates are listed whether or not
    // they exist.
    void unixCandidateOrder() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString h = home.path();
        writeFile(h + u"/.local/share/Steam/steamapps/libraryfolders.vdf"_s,
                  vdfWith({u"/mnt/games/SteamLibrary"_s}));
        // One list sits under config and the other under steamapps, so both places have to be read
        // for the expected libraries to appear.
        writeFile(h + u"/.steam/steam/config/libraryfolders.vdf"_s, vdfWith({u"/opt/steam2"_s}));
        const TempHome env(h);

        const QStringList list = unixCandidateFolders(u"/models"_s, env);

        const QString vts = u"/steamapps/common/VTube Studio/"_s + unixInstall;
        // The Unix search looks for the same seven Windows-style subfolders in the real home and
        // in the user folder of a Proton prefix, so one helper builds both.
        const auto homeUnder = [](const QString &base) {
            return QStringList{
                base + u"/Documents/Live2DModels"_s,
                base + u"/Documents/VTube Studio/Live2DModels"_s,
                base + u"/Documents/VTube Studio/Models"_s,
                base + u"/AppData/Roaming/VTube Studio/Live2DModels"_s,
                base + u"/AppData/LocalLow/DenchiSoft/VTube Studio/Live2DModels"_s,
                base + u"/OneDrive/Documents/Live2DModels"_s,
                base + u"/Desktop/Live2DModels"_s,
            };
        };
        const QStringList steamRoots = {
            h + u"/.steam/steam"_s,
            h + u"/.steam/debian-installation"_s,
            h + u"/.local/share/Steam"_s,
            h + u"/.var/app/com.valvesoftware.Steam/.local/share/Steam"_s,
            h + u"/snap/steam/common/.local/share/Steam"_s,
        };
        // .steam/steam is visited first, so its library comes first.
        const QStringList libraries = {u"/opt/steam2"_s, u"/mnt/games/SteamLibrary"_s};

        QStringList expected = {u"/models/"_s + unixInstall, u"/models/Live2DModels"_s,
                                u"/models"_s};
        expected << homeUnder(h);
        for (const QString &root : steamRoots + libraries)
            expected << root + vts;
        // The prefixes come in a loop of their own, because every installation has to precede the
        // first prefix, even that of an earlier root.
        for (const QString &root : steamRoots + libraries)
            expected << homeUnder(root +
                                  u"/steamapps/compatdata/1325860/pfx/drive_c/users/steamuser"_s);
        QCOMPARE(list, expected);
#ifndef Q_OS_WIN
        // Off Windows the platform-neutral entry point must give exactly the Unix list.
        QCOMPARE(candidateFolders(u"/models"_s, env), expected);
#endif
    }

    // Runs the same four variable settings through both searches. The home value is taken as it
    // stands and only the search's own separator is appended, which explains mixed results such as
    // C:\Users\ann/Documents/Live2DModels.
    void homeFolderChoice_data() {
        QTest::addColumn<bool>("windows");
        QTest::addColumn<QVariantMap>("vars");
        QTest::addColumn<QString>("firstHomeCandidate"); // "" = no home candidates

        const QVariantMap both{{u"USERPROFILE"_s, u"C:\\Users\\ann"_s}, {u"HOME"_s, u"/h"_s}};
        const QVariantMap homeOnly{{u"HOME"_s, u"/h"_s}};
        const QVariantMap emptyProfile{{u"USERPROFILE"_s, QString()}, {u"HOME"_s, u"/h"_s}};
        for (bool windows : {true, false}) {
            const char *os = windows ? "windows" : "unix";
            const QString hHome =
                windows ? u"/h\\Documents\\Live2DModels"_s : u"/h/Documents/Live2DModels"_s;
            QTest::addRow("%s: USERPROFILE before HOME", os)
                << windows << both
                << (windows ? u"C:\\Users\\ann\\Documents\\Live2DModels"_s
                            : u"C:\\Users\\ann/Documents/Live2DModels"_s);
            QTest::addRow("%s: HOME alone", os) << windows << homeOnly << hHome;
            QTest::addRow("%s: empty USERPROFILE counts as unset", os)
                << windows << emptyProfile << hHome;
            QTest::addRow("%s: neither", os) << windows << QVariantMap() << QString();
        }
    }
    void homeFolderChoice() {
        QFETCH(bool, windows);
        QFETCH(QVariantMap, vars);
        QFETCH(QString, firstHomeCandidate);

        // The disk holds no files, so no library list adds candidates and the separator plays no
        // part in the result.
        FakeDisk disk;
        for (auto it = vars.cbegin(); it != vars.cend(); ++it)
            disk.vars.insert(it.key(), it.value().toString());
        const QStringList list =
            windows ? windowsCandidateFolders({}, disk) : unixCandidateFolders({}, disk);
        // Without a home folder or a hint, Windows still has its 24 * 13 = 312 fixed places, while
        // Unix has nothing, as its Steam roots also hang off the home folder.
        const qsizetype withoutHome = windows ? 24 * 13 : 0;
        if (firstHomeCandidate.isEmpty()) {
            QCOMPARE(list.size(), withoutHome);
        } else {
            // Unix: the home folder, then five Steam installations, each with its Proton prefix.
            QCOMPARE(list.size(), withoutHome + 7 + (windows ? 0 : 5 + 5 * 7));
            // The first home candidate directly follows the fixed places, so its index equals the
            // size of the list without a home: 312 on Windows, 0 on Unix.
            QCOMPARE(list.at(withoutHome), firstHomeCandidate);
        }
    }

    // A search over a real folder tree: each file spec is "<relative path>=<kind>" with kind
    // json (valid), bad (invalid UTF-8) or dir (a folder of that name).
    void searchOverFolderTree_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QString>("expected"); // relative path of the winner, "" = not found

        const QStringList twoCopies{u"a/m1/model.json=json"_s, u"b/m2/model.json=json"_s};
        QTest::newRow("earlier candidate wins")
            << twoCopies << QStringList{u"a"_s, u"b"_s} << u"a/m1/model.json"_s;
        QTest::newRow("order is the list's, not the alphabet's")
            << twoCopies << QStringList{u"b"_s, u"a"_s} << u"b/m2/model.json"_s;
        QTest::newRow("missing candidate skipped")
            << twoCopies << QStringList{u"missing"_s, u"b"_s} << u"b/m2/model.json"_s;
        // A model must lie exactly one folder below a candidate, as in a/m1/model.json. This row
        // and the one with two levels fix that depth from both sides.
        QTest::newRow("file directly in a candidate is not found")
            << QStringList{u"a/model.json=json"_s} << QStringList{u"a"_s} << QString();
        QTest::newRow("direct file ignored, later subfolder found")
            << QStringList{u"a/model.json=json"_s, u"b/m/model.json=json"_s}
            << QStringList{u"a"_s, u"b"_s} << u"b/m/model.json"_s;
        QTest::newRow("two levels down is not searched")
            << QStringList{u"a/x/y/model.json=json"_s} << QStringList{u"a"_s} << QString();
        QTest::newRow("invalid UTF-8 skipped, next candidate used")
            << QStringList{u"a/bad/model.json=bad"_s, u"b/good/model.json=json"_s}
            << QStringList{u"a"_s, u"b"_s} << u"b/good/model.json"_s;
        QTest::newRow("invalid UTF-8 skipped, next entry used")
            << QStringList{u"a/bad/model.json=bad"_s, u"a/good/model.json=json"_s}
            << QStringList{u"a"_s} << u"a/good/model.json"_s;
        // The name matches but the entry is a folder, so checking for existence alone would not be
        // enough.
        QTest::newRow("a folder named like the model is no model")
            << QStringList{u"a/m/model.json=dir"_s} << QStringList{u"a"_s} << QString();
    }
    void searchOverFolderTree() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, candidates);
        QFETCH(QString, expected);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (const QString &spec : files) {
            const QString path = root.filePath(spec.section(u'=', 0, 0));
            const QString kind = spec.section(u'=', 1);
            if (kind == u"dir")
                QVERIFY(QDir().mkpath(path));
            else
                writeFile(path, kind == u"bad" ? invalidUtf8
                                               : QByteArray("{\"at\": \"") + path.toUtf8() + "\"}");
        }
        // The rows hold relative paths because the temporary folder is not known when the table is
        // built.
        for (QString &c : candidates)
            c = root.filePath(c);

        const ModelLookupResult r =
            findModel(candidates, u"model.json"_s, {}, SystemEnvironment(), u'/');
        if (expected.isEmpty()) {
            // Compares the whole result with a default one, so a failed search must not leave a
            // path or text from a rejected file behind.
            QCOMPARE(r, ModelLookupResult());
            return;
        }
        const QString path = root.filePath(expected);
        QVERIFY(r.found);
        QCOMPARE(r.modelPath, path);
        QCOMPARE(r.json, u"{\"at\": \""_s + path + u"\"}"_s);
        QCOMPARE(r.iconDataUrl, QString());
    }

    void icon_data() {
        QTest::addColumn<QString>("iconName");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mime"); // "" = no data URL expected

        // The explicit length is needed because the data contains a zero byte, at which the
        // constructor taking a plain C string would stop.
        const QByteArray picture("\x89PNG\r\n\x1a\n\0\x01\xfe", 11);
        // The rows share the same bytes and differ in name only, so the expected type can come
        // only from the extension. Case is ignored, and an unknown or missing extension falls back
        // to image/png.
        QTest::newRow("upper-case .PNG") << u"icon.PNG"_s << true << picture << u"image/png"_s;
        QTest::newRow(".JPEG") << u"face.JPEG"_s << true << picture << u"image/jpeg"_s;
        QTest::newRow(".jpg") << u"face.jpg"_s << true << picture << u"image/jpeg"_s;
        QTest::newRow(".gif") << u"a.gif"_s << true << picture << u"image/gif"_s;
        QTest::newRow(".webp") << u"a.webp"_s << true << picture << u"image/webp"_s;
        QTest::newRow(".bmp") << u"a.bmp"_s << true << picture << u"image/bmp"_s;
        QTest::newRow("unknown extension") << u"a.tiff"_s << true << picture << u"image/png"_s;
        QTest::newRow("short name") << u"x"_s << true << picture << u"image/png"_s;
        QTest::newRow("missing file") << u"icon.png"_s << false << QByteArray() << QString();
        // An icon that is missing or has no content gives an empty string instead of a data URL
        // without data, and the model still counts as found.
        QTest::newRow("empty file") << u"icon.png"_s << true << QByteArray() << QString();
        QTest::newRow("no icon wanted") << QString() << false << QByteArray() << QString();
    }
    void icon() {
        QFETCH(QString, iconName);
        QFETCH(bool, exists);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mime);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        // The icon is looked for beside the model file, so both go into the same folder.
        writeFile(root.filePath(u"models/Ann/ann.vtube.json"_s), "{}");
        if (exists)
            writeFile(root.filePath(u"models/Ann/"_s + iconName), bytes);
        const ModelLookupResult r = findModel({root.filePath(u"models"_s)}, u"ann.vtube.json"_s,
                                              iconName, SystemEnvironment(), u'/');
        QVERIFY(r.found);
        QCOMPARE(r.iconDataUrl, mime.isEmpty() ? QString()
                                               : u"data:"_s + mime + u";base64,"_s +
                                                     QString::fromLatin1(bytes.toBase64()));
    }

    // The whole Windows search against a fake machine.
    void windowsSearch_data() {
        QTest::addColumn<QStringList>("modelFiles");
        QTest::addColumn<QString>("expected");

        const QString steamC =
            u"C:\\Program Files (x86)\\Steam\\steamapps\\common\\VTube Studio\\"_s + winInstall +
            u"\\Ann\\ann.vtube.json"_s;
        const QString rootD = u"D:\\Live2DModels\\Ann\\ann.vtube.json"_s;
        const QString library = u"E:\\Libraries\\Steam\\steamapps\\common\\VTube Studio\\"_s +
                                winInstall + u"\\Ann\\ann.vtube.json"_s;
        const QString home = u"C:\\Users\\ann\\Documents\\Live2DModels\\Ann\\ann.vtube.json"_s;
        // Without a hint, the Steam folder on C is candidate 2 and D:\Live2DModels is candidate 13
        // + 11 = 24, so C wins although its file is listed second in the row.
        QTest::newRow("Steam on C before Live2DModels on D")
            << QStringList{rootD, steamC} << steamC;
        // The library comes after all fixed places, at index 312, and therefore loses to
        // D:\Live2DModels at 24; the next row shows it still beats the home folder.
        QTest::newRow("library from libraryfolders.vdf after fixed drive places")
            << QStringList{library, rootD} << rootD;
        QTest::newRow("library from libraryfolders.vdf before home")
            << QStringList{home, library} << library;
        QTest::newRow("home") << QStringList{home} << home;
        QTest::newRow("nowhere") << QStringList{} << QString();
    }
    void windowsSearch() {
        QFETCH(QStringList, modelFiles);
        QFETCH(QString, expected);

        FakeDisk disk;
        disk.vars = {{u"USERPROFILE"_s, u"C:\\Users\\ann"_s}};
        // Present in every row, so the library on E is always a candidate, even when no model lies
        // there.
        disk.files[u"C:\\Program Files (x86)\\Steam\\steamapps\\libraryfolders.vdf"_s] =
            "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"E:\\\\Libraries\\\\Steam\"\n\t}"
            "\n}\n";
        for (const QString &f : modelFiles)
            disk.files[f] = "{\"Name\": \"Ann\"}";

        const ModelLookupResult r =
            findModel(windowsCandidateFolders({}, disk), u"ann.vtube.json"_s, {}, disk, u'\\');
        // A row expecting nothing also requires an empty path, which the comparison after this one
        // checks.
        QCOMPARE(r.found, !expected.isEmpty());
        QCOMPARE(r.modelPath, expected);
    }

    // Where Linux users have VTube Studio: a Steam installation of one of the usual kinds, a
    // library listed in one of its libraryfolders.vdf files, or the Windows home folder inside
    // the Proton prefix. Each row lays out a home folder: "<path>" is a model file,
    // "<path>=<library>" a libraryfolders.vdf naming one library; @H stands for the home folder.
    void linuxSteamLayouts_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected"); // model path below the home folder, "" = none

        const QString install = u"steamapps/common/VTube Studio/"_s + unixInstall;
        const QString prefix = u"steamapps/compatdata/1325860/pfx/drive_c/users/steamuser/"_s;
        const QString flatpak = u".var/app/com.valvesoftware.Steam/.local/share/Steam/"_s;
        const QString native = u".local/share/Steam/"_s;

        QTest::newRow("native Steam") << QStringList{native + install + u"/A/m.vtube.json"_s}
                                      << native + install + u"/A/m.vtube.json"_s;
        QTest::newRow("Debian steam-installer without the ~/.steam/steam link")
            << QStringList{u".steam/debian-installation/"_s + install + u"/A/m.vtube.json"_s}
            << u".steam/debian-installation/"_s + install + u"/A/m.vtube.json"_s;
        QTest::newRow("Flatpak Steam") << QStringList{flatpak + install + u"/A/m.vtube.json"_s}
                                       << flatpak + install + u"/A/m.vtube.json"_s;
        QTest::newRow("library listed in the Flatpak config list")
            << QStringList{flatpak + u"config/libraryfolders.vdf=@H/games/lib"_s,
                           u"games/lib/"_s + install + u"/A/m.vtube.json"_s}
            << u"games/lib/"_s + install + u"/A/m.vtube.json"_s;
        QTest::newRow("Documents in the Proton prefix")
            << QStringList{native + prefix + u"Documents/Live2DModels/A/m.vtube.json"_s}
            << native + prefix + u"Documents/Live2DModels/A/m.vtube.json"_s;
        // Libraries have Proton prefixes of their own, so a model can lie in one even if the main
        // installation has none.
        const QString inLibraryPrefix =
            u"games/lib/"_s + prefix +
            u"AppData/LocalLow/DenchiSoft/VTube Studio/Live2DModels/A/m.vtube.json"_s;
        QTest::newRow("AppData in the Proton prefix of a library")
            << QStringList{native + u"steamapps/libraryfolders.vdf=@H/games/lib"_s, inLibraryPrefix}
            << inLibraryPrefix;
        // Both places hold the model. With seven home folders first, the library's installation is
        // candidate 7 + 5 = 12, while the prefix of the native Steam folder starts at 13 + 2 * 7 =
        // 27, so the library wins.
        QTest::newRow("installation before any Proton prefix")
            << QStringList{native + u"steamapps/libraryfolders.vdf=@H/games/lib"_s,
                           native + prefix + u"Documents/Live2DModels/A/m.vtube.json"_s,
                           u"games/lib/"_s + install + u"/B/m.vtube.json"_s}
            << u"games/lib/"_s + install + u"/B/m.vtube.json"_s;
        // Only the prefix with the app number 1325860 belongs to the search; the same folders
        // under another number must be passed over.
        QTest::newRow("another game's prefix is not searched")
            << QStringList{native +
                           u"steamapps/compatdata/620/pfx/drive_c/users/steamuser/Documents/"
                           u"Live2DModels/A/m.vtube.json"_s}
            << QString();
    }
    void linuxSteamLayouts() {
#ifdef Q_OS_WIN
        QSKIP("the Linux search order");
#endif
        QFETCH(QStringList, files);
        QFETCH(QString, expected);

        QTemporaryDir home;
        QVERIFY(home.isValid());
        for (const QString &spec : files) {
            const QString path = home.filePath(spec.section(u'=', 0, 0));
            if (spec.contains(u'=')) {
                // Takes everything after the first equals sign, then fills in the home folder,
                // whose path is known only once the test runs.
                QString library = spec.section(u'=', 1);
                library.replace(u"@H"_s, home.path());
                writeFile(path, vdfWith({library}));
            } else {
                writeFile(path, "{}");
            }
        }

        // No hint is given, so whatever is found was reached through the home folder or a library
        // list inside it.
        const ModelLookupResult r = readVtsModel(u"m.vtube.json"_s, {}, {}, TempHome(home.path()));
        if (expected.isEmpty()) {
            QVERIFY(!r.found);
        } else {
            QVERIFY(r.found);
            QCOMPARE(r.modelPath, home.filePath(expected));
        }
    }

    // The disk is empty, so safe names end in "not found" too, and only the probe log tells the
    // cases apart. Reading a variable is logged as well, so a bad model name has to be refused
    // before the candidate list is even built.
    void unsafeNamesNeverTouchTheDisk_data() {
        QTest::addColumn<QString>("modelName");
        QTest::addColumn<QString>("iconName");
        QTest::addColumn<bool>("safe");

        QTest::newRow("plain names") << u"ann.vtube.json"_s << u"icon.png"_s << true;
        QTest::newRow("plain name, no icon") << u"ann.vtube.json"_s << QString() << true;
        QTest::newRow("empty model name") << QString() << u"icon.png"_s << false;
        QTest::newRow("parent folder") << u".."_s << QString() << false;
        QTest::newRow("current folder") << u"."_s << QString() << false;
        QTest::newRow("climbing with /") << u"../../etc/passwd"_s << QString() << false;
        QTest::newRow("sub path with /") << u"Ann/ann.vtube.json"_s << QString() << false;
        QTest::newRow("sub path with \\") << u"Ann\\ann.vtube.json"_s << QString() << false;
        QTest::newRow("absolute") << u"/etc/passwd"_s << QString() << false;
        // Contains no separator, yet on Windows a drive letter with a colon points to another
        // place, so the colon alone must rule the name out.
        QTest::newRow("drive prefix") << u"C:ann.vtube.json"_s << QString() << false;
        // The literal suffix keeps the length of the whole literal, so the zero character and the
        // text after it do reach the lookup.
        QTest::newRow("NUL inside") << u"ann.vtube.json\0.png"_s << QString() << false;
    }
    void unsafeNamesNeverTouchTheDisk() {
        QFETCH(QString, modelName);
        QFETCH(QString, iconName);
        QFETCH(bool, safe);

        FakeDisk disk(u'/');
        disk.vars = {{u"HOME"_s, u"/home/ann"_s}};
        const ModelLookupResult r = readVtsModel(modelName, iconName, u"/hint"_s, disk);
        QCOMPARE(r, ModelLookupResult());
        // Works in both directions: an unsafe name must cause no probe, and a safe one must cause
        // at least one, which shows that the log really records the search.
        QCOMPARE(disk.calls().isEmpty(), !safe);
    }

    // An unsafe icon name must not void the model file: the file is still found and parsed, only
    // the icon is left out, and nothing is ever read by that name. A file waits at the place the
    // name points to, so a lookup that joined it would pick it up.
    void unsafeIconNameOnlyLosesTheIcon_data() {
        QTest::addColumn<QString>("iconName");
        QTest::newRow("parent folder, \\") << u"..\\secret.png"_s;
        QTest::newRow("parent folder, /") << u"../secret.png"_s;
        QTest::newRow("the parent itself") << u".."_s;
        QTest::newRow("sub path") << u"sub/icon.png"_s;
        QTest::newRow("drive prefix") << u"D:\\x.png"_s;
        QTest::newRow("drive-relative") << u"C:icon.png"_s;
        QTest::newRow("absolute") << u"/etc/icon.png"_s;
        QTest::newRow("NUL inside") << u"icon.png\0.txt"_s;
    }
    void unsafeIconNameOnlyLosesTheIcon() {
        QFETCH(QString, iconName);

        FakeDisk disk(u'/');
        const QString model = u"/hint/Ann/ann.vtube.json"_s;
        disk.files[model] = R"({"FolderInfo": {"HotkeyFolders": [{"Name": "Faces"}]},
                               "Hotkeys": [{"HotkeyID": "h1", "Folder": "Faces",
                                            "Triggers": {"Trigger1": "KeyZ"}}]})";
        // The map takes the joined string literally, without resolving dots, so a lookup that
        // simply appended the name would find this file and produce an icon.
        disk.files[u"/hint/Ann/"_s + iconName] = "png";

        const ModelLookupResult r = readVtsModel(u"ann.vtube.json"_s, iconName, u"/hint"_s, disk);
        QVERIFY(r.found);
        QCOMPARE(r.modelPath, model);
        QCOMPARE(r.iconDataUrl, QString());
        // Checks the log as well as the empty icon, since a probe whose result is thrown away
        // would still have touched the disk.
        for (const QString &call : disk.calls())
            QVERIFY2(!call.endsWith(iconName), qPrintable(call));

        // Feeds the result on to the metadata parser to show that the JSON survived intact: hotkey
        // h1 keeps its folder, and the trigger KeyZ becomes the key Z.
        const ModelMetadata meta = modelMetadataFromLookup(r);
        QCOMPARE(meta.folders, QList<HotkeyFolder>({{u"Faces"_s, std::nullopt}}));
        QCOMPARE(meta.catById.value(u"h1"_s), u"Faces"_s);
        QCOMPARE(meta.keyById.value(u"h1"_s), u"Z"_s);
    }

    void asyncSearchRunsOffTheCallingThread_data() {
        QTest::addColumn<bool>("diskFails");
        QTest::newRow("finds the model") << false;
        QTest::newRow("a failing search answers not found") << true;
    }
    void asyncSearchRunsOffTheCallingThread() {
        QFETCH(bool, diskFails);

        // The disk is shared with the search, which uses it from another thread. It takes the
        // native separator because this lookup gets none passed in.
        auto disk = std::make_shared<FakeDisk>(QDir::separator());
        const QString folder = QDir::toNativeSeparators(u"/hint/Ann"_s);
        const QString file = folder + QDir::separator() + u"ann.vtube.json"_s;
        disk->files[file] = "{}";
        disk->files[folder + QDir::separator() + u"ann.png"_s] = "png";
        // Set before the search starts, as the worker reads this flag without locking.
        disk->failEverything = diskFails;

        // Runs an event loop until the search has finished, so the calling thread's own code makes
        // no probe in the meantime and the log is complete afterwards.
        const ModelLookupResult r = QCoro::waitFor(readVtsModelAsync(
            u"ann.vtube.json"_s, u"ann.png"_s, QDir::toNativeSeparators(u"/hint"_s), disk));
        // The exception thrown by the disk must end inside the search as an ordinary "not found";
        // if it escaped, waitFor would rethrow it here.
        if (diskFails) {
            QCOMPARE(r, ModelLookupResult());
            return;
        }
        // The outer parentheses are needed because the preprocessor would otherwise split the
        // macro argument at the commas between the braces.
        QCOMPARE(r, (ModelLookupResult{true, file, u"{}"_s, u"data:image/png;base64,cG5n"_s}));
        // Without this check the next one would also pass if no probe had been recorded at all.
        QVERIFY(!disk->threads().isEmpty());
        QVERIFY(!disk->threads().contains(QThread::currentThread()));
    }

    void vdfLibraryPaths_data() {
        QTest::addColumn<QString>("file"); // under tests/fixtures
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("real Windows file, 3 libraries")
            << u"real/vdf/windows-3-libraries.vdf"_s
            << QStringList{u"C:\\Games\\Steam"_s, u"D:\\SteamLibrary"_s, u"F:\\SteamLibrary"_s};
        QTest::newRow("real Linux file")
            << u"real/vdf/linux-home.vdf"_s << QStringList{u"/home/fng/.local/share/Steam"_s};
        // The last path keeps two backslashes after Games: the parser resolves escapes once and
        // does not tidy the path beyond that.
        QTest::newRow("CRLF, comments, spaces, look-alike keys")
            << u"models/libraryfolders-messy.vdf"_s
            << QStringList{u"E:\\Libraries\\Steam"_s, u"/srv/steam lib"_s, u"G:\\Games\\\\Steam"_s};
        // A file that ends too early still yields the library that could be read, rather than an
        // empty list.
        QTest::newRow("cut off in the middle")
            << u"models/libraryfolders-broken.vdf"_s << QStringList{u"H:\\SteamLibrary"_s};
    }
    void vdfLibraryPaths() {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);

        const QString path = kumopad::testing::fixturesDir() + u'/' + file;
        QFile f(path);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
        // The namespace is required here, since the test slot of the same name hides the function
        // inside the class.
        QCOMPARE(kumopad::vdfLibraryPaths(QString::fromUtf8(f.readAll())), expected);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file;
// its generated code has to come after the class definition.
KUMOPAD_TEST(ModelLookupTest)
#include "tst_modellookup.moc"
