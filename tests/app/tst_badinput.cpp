// Every kind of bad input the program can be handed, in one table, each with the answer it must
// give: reading and writing other files than *.json, import files
// that are not configurations, stored records of the wrong type, ports out of range or taken,
// pictures that cannot be read or decoded, model settings files that are not JSON or not UTF-8,
// and file names from VTube Studio that are paths.

#include "host/app/desktopapp.h"
#include "host/configfiles.h"
#include "host/modellookup.h"
#include "host/modelmetadata.h"
#include "resources/texts.h"
#include "state/services.h"
#include "storage/configstore.h"
#include "storage/kvstore.h"
#include "storage/records.h"
#include "views/imageutil.h"
#include "views/instancesmodel.h"

#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kumopad;

namespace {

// The bytes FF and FE never occur in UTF-8, while the text around them is sound JSON. Only the
// encoding is wrong, so a reader that replaced bad bytes would go on to parse it.
const QByteArray notUtf8("{\"Name\": \"\xff\xfe\"}");

// Creates the parent folders as needed. Empty bytes count as success (0 written, 0 expected) and
// leave an empty file, which the "<empty>" picture uses.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The machine, with the home folder in a temporary place and nothing else.
class HomeOnly : public SystemEnvironment {
public:
    explicit HomeOnly(QString home) : m_home(std::move(home)) {}
    // Every variable but HOME reads as unset, so settings of the machine running the test cannot
    // steer the model search.
    std::optional<QString> variable(const QString &name) const override {
        return name == QLatin1String("HOME") ? std::optional<QString>(m_home) : std::nullopt;
    }

private:
    QString m_home;
};

} // namespace

// badInput() runs once for each row of badInput_data(), and `kind` selects the branch. The last
// branch has no test of its own and serves three kinds, so a new kind needs its branch before it
// or it will be taken for a model lookup.
class BadInputTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // kind: which part gets the input; input: the input (JSON text for structured kinds);
    // expected: the answer it must give.
    void badInput_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // newRow() copies the name, so the qPrintable() temporaries passed in below need to live
        // only for the call.
        auto row = [](const char *name, const char *kind, const QString &input,
                      const QString &expected) {
            QTest::newRow(name) << QString::fromLatin1(kind) << input << expected;
        };

        // Reading and writing files: only *.json files, and nothing is touched otherwise.
        const QString onlyJson = QStringLiteral("Only .json files are allowed");
        // Near misses of the suffix: ".json" has nothing before it, "a.jsonl" goes on after it,
        // "a.json.bak" has it in the middle and "folder.json/" ends in a slash.
        for (const char *name : {"settings.txt", "a.jsonl", ".json", "json", "..", "a.json.bak",
                                 "folder.json/", "a."}) {
            row(qPrintable(QStringLiteral("read %1").arg(name)), "read", name, onlyJson);
            row(qPrintable(QStringLiteral("write %1").arg(name)), "write", name, onlyJson);
        }
        // The name is allowed, so this gets as far as opening the file. "error" accepts whatever
        // non-empty message comes back; other expected texts in this group must match exactly.
        row("read missing file", "read", "missing.json", "error");
        row("read file not UTF-8", "read", "<not utf-8>", "the file is not valid UTF-8 text");

        // Import files that are not configurations: refused, the store as it was.
        const QString refused = QStringLiteral("refused");
        row("import not JSON", "import", "{\"theme\": ", refused);
        row("import empty", "import", "", refused);
        row("import null", "import", "null", refused);
        row("import list", "import", "[{\"theme\": \"dark\"}]", refused);
        row("import number", "import", "1", refused);
        // A JSON string whose content would itself be an object: it must not be decoded a second
        // time.
        row("import string", "import", "\"{}\"", refused);
        // "Bare" rows hold the configuration itself, "export" rows wrap it in `config` beside the
        // avatars.
        row("import bare, instances an object", "import", R"({"instances": {"0": 8001}})", refused);
        row("import bare, instances a string", "import", R"({"instances": "8001"})", refused);
        row("import bare, profiles a number", "import", R"({"modelProfiles": 3})", refused);
        // The avatar sits beside a bad `config`: the import has to refuse the whole file, not
        // store the avatar and skip the rest.
        row("import export, config.instances an object", "import",
            R"({"__vtsExport": 1, "config": {"instances": {}},
                "avatars": {"vts-avatar:m": "{}"}})",
            refused);
        row("import export, config.profiles true", "import",
            R"({"__vtsExport": 1, "config": {"modelProfiles": true}})", refused);

        // Stored records of every wrong type read as the defaults of what is wrong.
        const ControllerConfig d;
        const QString defaults = dumpQt(d.toJson());
        for (const char *text : {"", "not json", "[]", "null", "7", "\"text\"", "{\"theme\":"})
            row(qPrintable(QStringLiteral("stored record %1").arg(text)), "stored", text, defaults);
        // Here `expected` carries the name of the field, not an answer. field("theme", "5") stores
        // {"theme": 5} and passes when theme reads as its default.
        auto field = [&](const char *name, const char *stored) {
            row(qPrintable(QStringLiteral("stored %1 = %2").arg(name, stored)), "stored field",
                QStringLiteral("{\"%1\": %2}").arg(name, stored), QString::fromLatin1(name));
        };
        field("theme", "5");
        field("accent", "[\"#fff\"]");
        field("language", "null");
        field("showBindings", "\"yes\"");
        // Numbers are not taken for booleans, just as the string "yes" is not in the row above.
        field("pinnedTop", "1");
        field("hotkeyView", "{}");
        field("comboView", "false");
        field("instances", "{\"i1\": 8001}");
        field("instances", "\"8001\"");
        field("modelProfiles", "[]");
        field("modelProfiles", "\"m\"");
        field("scanConfig", "[1]");
        field("scanConfig", "0");

        // Ports: 0, out of range, not a number, taken; neither typed nor stored nor added.
        for (const char *text : {"0", "70000", "abc", "", "-8001", "8001", "99999999999999999999"})
            row(qPrintable(QStringLiteral("port typed %1").arg(text)), "port typed", text, "none");
        // a is zero, b is above 65535, c is a string, e repeats the port of d and "g" is no
        // object. What stays is the first holder of 8001 and h, whose 65535 is the highest port
        // there is.
        row("ports stored", "ports stored",
            R"([{"id": "a", "port": 0}, {"id": "b", "port": 70000}, {"id": "c", "port": "abc"},
                {"id": "d", "port": 8001}, {"id": "e", "port": 8001},
                "g", {"id": "h", "port": 65535}])",
            "d:8001 h:65535");
        // `expected` is the list of ports after the attempt. The fresh store already has one
        // instance on 8001, so "8001" means that nothing was added, for 8001 itself too.
        for (int port : {0, 70000, -1, 8001})
            row(qPrintable(QStringLiteral("port added %1").arg(port)), "port added",
                QString::number(port), "8001");

        // Pictures: unreadable and undecodable files.
        row("image missing", "image", "<missing>", "read failed");
        row("image a folder", "image", "<folder>", "read failed");
        row("image empty", "image", "<empty>", "decode failed");
        row("image text", "image", "<text>", "decode failed");
        row("image truncated PNG", "image", "<truncated png>", "decode failed");

        // Model settings files: not JSON, not UTF-8, not an object.
        row("model file not JSON", "model file", "{\"Hotkeys\": [", "empty");
        row("model file a list", "model file", "[{\"HotkeyID\": \"a\"}]", "empty");
        row("model file Hotkeys a string", "model file", "{\"Hotkeys\": \"a\"}", "empty");
        row("model file not UTF-8", "model file bytes", "<not utf-8>", "not found");

        // Names from VTube Studio that are paths or parents: nothing outside is read.
        for (const char *name :
             {"../Sample/Sample.vtube.json", "..", ".", "Sample/Sample.vtube.json",
              "..\\Sample.vtube.json", "C:Sample.vtube.json", "/etc/passwd", ""})
            row(qPrintable(QStringLiteral("model name %1").arg(name)), "model name", name,
                "not found");
        // An unsafe icon name loses only the icon, never reads the file it points to.
        row("icon name a path", "icon name", "../../secret.png", "found, no icon");
        row("icon name a parent", "icon name", "..", "found, no icon");
    }

    void badInput() {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // A new folder for each row, removed at its end, so no store or file carries over to the
        // next.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        if (kind == QLatin1String("read") || kind == QLatin1String("write")) {
            DesktopApp desktop;
            QString path = dir.filePath(input);
            if (input == QLatin1String("<not utf-8>")) {
                path = dir.filePath("latin1.json");
                QVERIFY(writeFile(path, notUtf8));
            }
            // Taken before the call because some inputs exist already, such as ".." and the file
            // just written. The later check is therefore for no change, not for absence.
            const bool existed = QFileInfo::exists(path);
            const QString error =
                kind == QLatin1String("read")
                    ? desktop.host().readTextFile(path).error()
                    : desktop.host().writeTextFile(path, QStringLiteral("{}")).error();
            QVERIFY(!error.isEmpty());
            if (expected != QLatin1String("error"))
                QCOMPARE(error, expected);
            QCOMPARE(QFileInfo::exists(path), existed); // nothing created
        } else if (kind == QLatin1String("import")) {
            auto kv = KvStore::open(dir.filePath("kumopad.sqlite3"));
            ConfigStore config(*kv);
            // Gives the store a theme and an avatar to lose; with an empty store, an import that
            // wiped it would pass unnoticed.
            config.mergeConfig(Json{{"theme", "dark"}});
            config.putAvatar("m", Json{{"scale", 2}});
            QStringList before;
            // Every key goes in with its value, so an added, removed or altered entry makes the
            // lists differ. "?" marks a listed key without a value.
            for (const QString &k : kv->keys())
                before << k + '=' + kv->get(k).value_or("?");
            QVERIFY(!applyImport(config, input).ok());
            QStringList after;
            for (const QString &k : kv->keys())
                after << k + '=' + kv->get(k).value_or("?");
            QCOMPARE(after, before);
        } else if (kind == QLatin1String("stored") || kind == QLatin1String("stored field")) {
            auto kv = KvStore::open(dir.filePath("kumopad.sqlite3"));
            // Written straight to the key-value store, since the malformed text has to be there
            // when loadConfig() reads it.
            kv->put(QString::fromLatin1(ConfigStore::configKey), input);
            const Json loaded = ConfigStore(*kv).loadConfig();
            const ControllerConfig typed = ControllerConfig::fromJson(loaded);
            if (kind == QLatin1String("stored")) {
                QCOMPARE(dumpQt(loaded), expected);
            } else {
                // Only the damaged field is compared, with the default of the same name.
                const std::string name = toStd(expected);
                QCOMPARE(dumpQt(loaded[name]), dumpQt(ConfigStore::defaults()[name]));
            }
            // Writing the repaired configuration and reading it back must give the same again, so
            // one load settles it and later saves do not keep changing it.
            QCOMPARE(dumpQt(ControllerConfig::fromJson(typed.toJson()).toJson()),
                     dumpQt(typed.toJson()));
        } else if (kind == QLatin1String("port typed")) {
            // One existing instance on 8001, which makes the row with that port a duplicate.
            InstanceState taken;
            taken.config.port = 8001;
            const auto port = instances::portToAdd(input, {taken});
            QCOMPARE(port ? QString::number(*port) : QStringLiteral("none"), expected);
        } else if (kind == QLatin1String("ports stored")) {
            // Overlaid on the defaults, so that fromJson() gets a full record in which only the
            // instances come from the row.
            const ControllerConfig c = ControllerConfig::fromJson(ConfigStore::overlay(
                ConfigStore::defaults(), Json{{"instances", *parseJson(input)}}));
            QStringList kept;
            for (const auto &i : c.instances)
                kept << QStringLiteral("%1:%2").arg(i.id).arg(i.port);
            QCOMPARE(kept.join(' '), expected);
        } else if (kind == QLatin1String("port added")) {
            auto kv = KvStore::open(dir.filePath("kumopad.sqlite3"));
            ConfigStore config(*kv);
            ManualClock clock;
            Host host; // sessions are never opened: instance records are what is checked
            Translator translator;
            Runtime runtime;
            // Services is built from the objects above it, so they are declared first and
            // destroyed after it. The socket factory returns null, so no row can reach a real
            // VTube Studio.
            Services services({config, clock, [] { return std::unique_ptr<VtsSocket>(); }, host,
                               translator, runtime});
            clock.runDue(); // the stored instances connect on the next turn
            services.instances().addInstance(input.toInt());
            QStringList ports;
            // The state in memory and the stored record are checked separately, since a refused
            // port could still slip into one of them. A stored instance without a port would show
            // as -1.
            for (const auto &i : services.store().state().instances)
                ports << QString::number(i.config.port);
            QCOMPARE(ports.join(' '), expected);
            QStringList stored;
            const Json loaded = config.loadConfig();
            for (const auto &i : loaded["instances"])
                stored << QString::number(i.value("port", -1));
            QCOMPARE(stored.join(' '), expected);
            // A refused port must not leave a session behind either: the one counted belongs to
            // the instance on 8001.
            QCOMPARE(int(services.instances().sessions().entries().size()), 1);
        } else if (kind == QLatin1String("image")) {
            // The folder case makes a folder named picture.png. The truncated PNG needs its
            // explicit length of 16, because the literal holds zero bytes and would otherwise end
            // after the 8-byte signature; with it the file stops right after the IHDR tag, before
            // any image size.
            QString path = dir.filePath("picture.png");
            if (input == QLatin1String("<missing>"))
                path = dir.filePath("missing.png");
            else if (input == QLatin1String("<folder>"))
                QVERIFY(QDir().mkpath(path));
            else if (input == QLatin1String("<text>"))
                QVERIFY(writeFile(path, "this is no picture"));
            else if (input == QLatin1String("<truncated png>"))
                QVERIFY(writeFile(path, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
            else
                QVERIFY(writeFile(path, QByteArray()));
            const Result<QString> r = downscaleImage(path);
            QVERIFY(!r.ok());
            QCOMPARE(r.error(), expected);
        } else if (kind == QLatin1String("model file")) {
            // The lookup counts as found and brings an icon. Code that merely skipped the
            // unreadable hotkeys would keep that icon and so differ from the empty metadata.
            const ModelMetadata m = modelMetadataFromLookup(
                {true, "x.vtube.json", input, QStringLiteral("data:image/png;base64,AAAA")});
            QCOMPARE(m, ModelMetadata{}); // the empty metadata, icon included
        } else {
            // Model lookups through the search, against a model folder under the home folder.
            const QString models = dir.filePath("Documents/Live2DModels/Sample");
            // A sound model with its icon, so that each kind below can spoil one thing and leave
            // the rest good.
            QVERIFY(writeFile(models + "/Sample.vtube.json", "{\"Hotkeys\": []}"));
            QVERIFY(writeFile(models + "/icon.png", "png"));
            QVERIFY(writeFile(dir.filePath("Documents/Live2DModels/secret.png"), "secret"));
            QVERIFY(writeFile(dir.filePath("secret.png"), "secret"));
            const HomeOnly env(dir.path());
            ModelLookupResult r;
            if (kind == QLatin1String("model file bytes")) {
                QVERIFY(writeFile(models + "/Bad.vtube.json", notUtf8));
                r = readVtsModel("Bad.vtube.json", "", "", env);
            } else if (kind == QLatin1String("model name")) {
                // icon.png exists, so a name wrongly accepted here would not be held back by its
                // icon.
                r = readVtsModel(input, "icon.png", "", env);
            } else {
                r = readVtsModel("Sample.vtube.json", input, "", env);
            }
            // No row expects "found, icon", so an icon that was read after all shows up as a
            // mismatch.
            const QString answer = !r.found                  ? QStringLiteral("not found")
                                   : r.iconDataUrl.isEmpty() ? QStringLiteral("found, no icon")
                                                             : QStringLiteral("found, icon");
            QCOMPARE(answer, expected);
            // Not found must mean an entirely default result, with no file name, text or icon left
            // over from a partly finished lookup.
            if (!r.found)
                QCOMPARE(r, ModelLookupResult{});
        }
    }
};

// The moc file included next has to come after the class: Q_OBJECT in a .cpp file leaves the
// meta-object, with the list of test slots, to be defined there.
KUMOPAD_TEST(BadInputTest)
#include "tst_badinput.moc"
