/*
 * Checks how the stored configuration and avatar records are turned into an export text and taken
 * back in. Store gives each test a fresh database; buildExport() reads from it, applyImport()
 * writes to it, and the tests compare the stored data before and after. The flow tests wrap the
 * same steps in dialogs through ScriptedHost, which answers at once from preset values but really
 * reads and writes files. The rule behind most import tests is that a file goes in whole or leaves
 * the store as it was.
 */
#include "host/configfiles.h"
#include "host/textfiles.h"
#include "storage/configstore.h"
#include "storage/kvstore.h"

#include "testmain.h"

#include "../storage/storefixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kumopad;

namespace {

// A desktop whose dialogs answer what the test scripted; reading and writing files are real.
class ScriptedHost final : public Host {
public:
    // Unset stands for a cancelled dialog, which is also how a new host starts; openPath works the
    // same way.
    std::optional<QString> savePath; // what the save dialog answers
    std::optional<QString> openPath; // what the open dialog answers
    QStringList proposedNames;       // names the save dialog was opened with
    // One entry per dialog opened, whether for saving or for opening.
    QList<QList<FileFilter>> filtersShown;
    QStringList messages;
    int fileCalls = 0; // reads and writes

    // The count goes up before the attempt, so refused reads count too. The namespace qualifier is
    // needed: a plain readTextFile would find this method and call itself without end.
    Result<QString> readTextFile(const QString &path) override {
        ++fileCalls;
        return kumopad::readTextFile(path);
    }
    Status writeTextFile(const QString &path, const QString &contents) override {
        ++fileCalls;
        return kumopad::writeTextFile(path, contents);
    }
    QCoro::Task<std::optional<QString>> chooseSaveFile(QString defaultName,
                                                       QList<FileFilter> filters) override {
        proposedNames << defaultName;
        filtersShown << filters;
        // A copy: g++ 12 moves a member named in co_return.
        std::optional<QString> answer = savePath;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> chooseOpenFile(QList<FileFilter> filters) override {
        filtersShown << filters;
        // A copy: g++ 12 moves a member named in co_return.
        std::optional<QString> answer = openPath;
        co_return answer;
    }
    // Records the text and finishes without waiting for a user, so a flow that shows a message
    // still completes within finish().
    QCoro::Task<> showMessage(QString text) override {
        messages << text;
        co_return;
    }
};

// Runs a flow whose host answers at once.
bool finish(QCoro::Task<bool> task) {
    // The callback writes to this local by reference, so the task must finish within this call. If
    // it has not, qFatal ends the run before a late callback could reach a dead variable.
    std::optional<bool> result;
    task.then([&result](bool r) { result = r; });
    if (!result)
        qFatal("the flow did not finish");
    return *result;
}

QByteArray readBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Text that does not parse becomes the JSON string "<invalid>", which is unequal to the objects
// the tests compare with.
Json parsed(const QString &text) { return parseJson(text).value_or(Json("<invalid>")); }

// The member order matters: kv opens its file inside dir, and config refers to *kv. Destruction
// runs backwards, so the database is closed before its folder is removed.
struct Store {
    QTemporaryDir dir;
    std::unique_ptr<KvStore> kv = KvStore::open(dir.filePath(QStringLiteral("kumopad.sqlite3")));
    ConfigStore config{*kv};

    // Reads the stored text itself, so defaults that loadConfig() would supply cannot hide a
    // missing record. No record gives a JSON null, which differs from a stored empty object.
    Json stored() const {
        const std::optional<QString> text = config.storedConfigText();
        return text ? parsed(*text) : Json();
    }
    // Every stored key with its value, whatever rows the record is kept in.
    QList<std::pair<QString, QString>> everything() const {
        // A failed read yields a marker row, so it is not mistaken for an empty store.
        const auto rows = kv->entries(QString());
        return rows ? rows.value() : QList<std::pair<QString, QString>>{{"<unreadable>", ""}};
    }
    QMap<QString, QString> avatars() const {
        // The values are the raw stored texts, so a comparison notices even a change in
        // formatting.
        QMap<QString, QString> out;
        for (const QString &key : config.avatarKeys())
            out[key] = kv->get(key).value_or(QString());
        return out;
    }
};

const qint64 kExportTime = 1714566605123; // 2024-05-01T12:30:05.123Z

} // namespace

class ConfigFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void timestamp_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // A whole second still gets its three millisecond digits. In the next row the last three
        // digits of the number, 123, become the .123 of the text.
        QTest::newRow("epoch") << qint64(0) << "1970-01-01T00:00:00.000Z";
        QTest::newRow("milliseconds kept") << kExportTime << "2024-05-01T12:30:05.123Z";
    }
    void timestamp() {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(exportTimestamp(ms), text);
    }

    // Missing, null, false, 0 and empty text count as unset; the text "0", an empty object and an
    // empty list count as set. This is the same split as truthiness in JavaScript, and the import
    // rows with instances 0 and marker 0 depend on it.
    void setMembers_data() {
        QTest::addColumn<QString>("object");
        QTest::addColumn<bool>("set");
        QTest::newRow("missing") << R"({})" << false;
        QTest::newRow("null") << R"({"m": null})" << false;
        QTest::newRow("false") << R"({"m": false})" << false;
        QTest::newRow("zero") << R"({"m": 0})" << false;
        QTest::newRow("empty text") << R"({"m": ""})" << false;
        QTest::newRow("one") << R"({"m": 1})" << true;
        QTest::newRow("text zero") << R"({"m": "0"})" << true;
        QTest::newRow("empty object") << R"({"m": {}})" << true;
        QTest::newRow("empty list") << R"({"m": []})" << true;
    }
    void setMembers() {
        QFETCH(QString, object);
        QFETCH(bool, set);
        QCOMPARE(isSetMember(parsed(object), "m"), set);
    }

    void exportWithNothingStored() {
        Store s;
        const Result<QString> text = buildExport(s.config, kExportTime);
        QVERIFY(text.ok());
        // The exact text is pinned: two spaces of indentation, the member order and no newline at
        // the end. The config is an empty object, not null, and no defaults are filled in.
        QCOMPARE(text.value(), QStringLiteral("{\n"
                                              "  \"__vtsExport\": 1,\n"
                                              "  \"exportedAt\": \"2024-05-01T12:30:05.123Z\",\n"
                                              "  \"config\": {},\n"
                                              "  \"avatars\": {}\n"
                                              "}"));
    }

    void exportCarriesTheStoredTexts() {
        Store s;
        // Stored as it is: a member of the wrong type and an unknown one travel unchanged.
        const QString config =
            QStringLiteral(R"({"theme":"dark","instances":{"odd":true},"later":[1,2]})");
        // Written straight to the key-value store, so the record can hold members that do not have
        // the expected form.
        QVERIFY(s.kv->put(QString::fromLatin1(ConfigStore::configKey), config));
        QVERIFY(s.kv->put(QStringLiteral("vts-avatar:m1"), QStringLiteral(R"({"scale":2})")));
        // Avatar records travel as text and are not parsed, so one that is not JSON is exported as
        // well.
        QVERIFY(s.kv->put(QStringLiteral("vts-avatar:模型"), QStringLiteral("not json")));
        // An avatar record with an empty text is left out of the export.
        QVERIFY(s.kv->put(QStringLiteral("vts-avatar:empty"), QString()));
        // This key lacks the vts-avatar: prefix, so it must not show up among the avatars.
        QVERIFY(s.kv->put(QStringLiteral("vts-custom-accents"), QStringLiteral("[\"#123456\"]")));

        const Result<QString> text = buildExport(s.config, kExportTime);
        QVERIFY(text.ok());
        const Json file = parsed(text.value());
        QCOMPARE_JSON(file["config"], parsed(config));
        QCOMPARE_JSON(file["avatars"],
                      (Json{{"vts-avatar:m1", R"({"scale":2})"}, {"vts-avatar:模型", "not json"}}));
        // Sorted by name, avatars would come before config, so this check also relies on a Json
        // type that keeps members in the order of the text.
        QStringList order;
        for (const auto &[key, value] : file.items())
            order << toQt(key);
        QCOMPARE(order, (QStringList{"__vtsExport", "exportedAt", "config", "avatars"}));
    }

    void exportFailsOnAnUnreadableRecord() {
        Store s;
        // The record cannot be parsed, so the export has to fail; a file with an empty config
        // would look like a good backup.
        QVERIFY(s.kv->put(QString::fromLatin1(ConfigStore::configKey), QStringLiteral("{oops")));
        QVERIFY(!buildExport(s.config, kExportTime).ok());
    }

    // Each row imports `file` over the same stored state: {"theme": "light", "x": 1, one
    // instance, one profile} and the avatar record of m1 (stored text "[2]"). `expect` lists
    // members the stored record must then have, `absent` members it must not have, `avatars` the
    // avatar records.
    void import_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expect");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<QString>("avatars");

        // Has to stay equal to the record that import() stores before each row, as the rows for
        // refused files expect to find it again.
        const QString unchanged = QStringLiteral(
            R"({"theme":"light","x":1,"instances":[{"id":"i9","port":8002,"label":"B","authToken":"t"}],"modelProfiles":{"m1":{"pinned":["h1"]}}})");
        const QString keptAvatars = QStringLiteral(R"({"vts-avatar:m1":"[2]"})");

        QTest::newRow("not JSON") << "{nope" << false << unchanged << QStringList() << keptAvatars;
        QTest::newRow("a list") << "[1, 2]" << false << unchanged << QStringList() << keptAvatars;
        QTest::newRow("null") << "null" << false << unchanged << QStringList() << keptAvatars;
        QTest::newRow("a number") << "3" << false << unchanged << QStringList() << keptAvatars;
        // A file without the export marker is laid over the stored record: theme changes, while x,
        // the instance and the profile stay.
        QTest::newRow("bare record merges")
            << R"({"theme":"dark"})" << true
            << R"({"theme":"dark","x":1,"instances":[{"id":"i9","port":8002,"label":"B","authToken":"t"}],"modelProfiles":{"m1":{"pinned":["h1"]}}})"
            << QStringList() << keptAvatars;
        // The brackets are balanced and the text is valid JSON, so the depth alone is the reason
        // to refuse it.
        QTest::newRow("bare record nested 100000 deep")
            << R"({"theme":"dark","x":)" + QString(100'000, u'[') + QString(100'000, u']') + "}"
            << false << unchanged << QStringList() << keptAvatars;
        // The raw string hands the escape to the JSON parser as written. A low surrogate without
        // its high half is no character, so it becomes U+FFFD and the import still goes through.
        QTest::newRow("bare record with a lone surrogate escape")
            << R"({"note":"a\udc00b"})" << true << R"({"note":"a\ufffdb","theme":"light","x":1})"
            << QStringList() << keptAvatars;
        // A set member of the wrong type refuses the whole file, so the valid theme beside it is
        // not taken either.
        QTest::newRow("bare record with instances not a list")
            << R"({"theme":"dark","instances":{}})" << false << unchanged << QStringList()
            << keptAvatars;
        // 0 counts as unset, so the type check lets it pass, and it then replaces the stored list
        // as it is.
        QTest::newRow("bare record with unset instances")
            << R"({"instances":0})" << true << R"({"instances":0,"x":1})" << QStringList()
            << keptAvatars;
        // A list is accepted for the profiles as well as an object; the text in the next row is
        // not.
        QTest::newRow("bare record with profiles as a list")
            << R"({"modelProfiles":[]})" << true << R"({"modelProfiles":[]})" << QStringList()
            << keptAvatars;
        QTest::newRow("bare record with profiles as text")
            << R"({"modelProfiles":"m1"})" << false << unchanged << QStringList() << keptAvatars;
        // Marker 0 is unset, so the whole file is merged as a plain record. Its config and avatars
        // become ordinary members: theme stays light and no avatar record m2 is made.
        QTest::newRow("export marker 0 is a bare record")
            << R"({"__vtsExport":0,"exportedAt":"t","config":{"theme":"dark"},"avatars":{"vts-avatar:m2":"{}"}})"
            << true
            << R"({"theme":"light","x":1,"__vtsExport":0,"exportedAt":"t","config":{"theme":"dark"},"avatars":{"vts-avatar:m2":"{}"}})"
            << QStringList() << keptAvatars;
        // With the marker set, config replaces the record: x disappears, and members the file
        // lacks come from the defaults, here theme, the instance i1 and empty profiles. Avatars
        // are added to the stored ones, so m1 stays beside m2.
        QTest::newRow("export file replaces")
            << R"({"__vtsExport":1,"config":{"language":"English","y":2},"avatars":{"vts-avatar:m2":"[3]"}})"
            << true
            << R"({"language":"English","y":2,"theme":"light","instances":[{"id":"i1","port":8001,"label":"主鏡頭 Main","authToken":null}],"modelProfiles":{}})"
            << QStringList{"x"} << R"({"vts-avatar:m1":"[2]","vts-avatar:m2":"[3]"})";
        // The avatar m2 would be acceptable alone, but a refused config has to keep it out as
        // well.
        QTest::newRow("export with instances not a list stores no avatar")
            << R"({"__vtsExport":1,"config":{"instances":{"a":1}},"avatars":{"vts-avatar:m2":"{}"}})"
            << false << unchanged << QStringList() << keptAvatars;
        // The marker true works like 1. The config is a list, so it is passed over and the stored
        // record stays, yet the import succeeds. Of the avatars, other lacks the prefix and n is
        // not text, so just m1 is written, changing from "[2]" to "{}".
        QTest::newRow("export without a config keeps the stored one")
            << R"({"__vtsExport":true,"config":[1],"avatars":{"vts-avatar:m1":"{}","other":"{}","vts-avatar:n":5}})"
            << true << unchanged << QStringList() << R"({"vts-avatar:m1":"{}"})";
    }
    void import() {
        QFETCH(QString, file);
        QFETCH(bool, ok);
        QFETCH(QString, expect);
        QFETCH(QStringList, absent);
        QFETCH(QString, avatars);

        Store s;
        QVERIFY(s.kv->put(
            QString::fromLatin1(ConfigStore::configKey),
            QStringLiteral(
                R"({"theme":"light","x":1,"instances":[{"id":"i9","port":8002,"label":"B","authToken":"t"}],"modelProfiles":{"m1":{"pinned":["h1"]}}})")));
        QVERIFY(s.kv->put(QStringLiteral("vts-avatar:m1"), QStringLiteral("[2]")));
        const Json before = s.stored();

        QCOMPARE(applyImport(s.config, file).ok(), ok);
        const Json after = s.stored();
        // After a refusal the whole record is compared, as `expect` alone would let an added
        // member slip through.
        if (!ok)
            QCOMPARE_JSON(after, before);
        const Json expected = parsed(expect);
        // Further members in the record are allowed here, which is why a row has to list those
        // that must be gone in `absent`.
        for (const auto &[key, value] : expected.items())
            QVERIFY2(after.contains(key) && after[key] == value,
                     qPrintable(toQt(key) + ": " + dumpQt(after.value(key, Json("<absent>")))));
        for (const QString &key : absent)
            QVERIFY2(!after.contains(toStd(key)), qPrintable(key));

        QMap<QString, QString> expectedAvatars;
        // Kept in a variable because items() only refers to its object. Before C++23, a temporary
        // in the loop head would be destroyed before the first round.
        const Json avatarsJson = parsed(avatars);
        for (const auto &[key, value] : avatarsJson.items())
            expectedAvatars[toQt(key)] = toQt(value.get<std::string>());
        QCOMPARE(s.avatars(), expectedAvatars);
    }

    // A file the store cannot take (here: the disk is full) is not imported at all: not the
    // record, not one avatar, and the caller hears that nothing was stored.
    void refusedWriteImportsNothing_data() {
        QTest::addColumn<QString>("file");
        // Large enough that the database has to grow to hold it, which the test blocks. The rows
        // place it in the record or in one avatar, so the refusal comes at different points of the
        // import.
        const QString big = QString(400'000, QChar('p'));
        QTest::newRow("bare record") << QString(R"({"theme":"dark","pad":"%1"})").arg(big);
        QTest::newRow("export file, record refused")
            << QString(
                   R"({"__vtsExport":1,"config":{"theme":"dark","pad":"%1"},"avatars":{"vts-avatar:m2":"{}"}})")
                   .arg(big);
        // The record and m1 are small; m2 is what does not fit. Neither of the small ones may
        // remain stored after the refusal.
        QTest::newRow("export file, an avatar refused")
            << QString(
                   R"({"__vtsExport":1,"config":{"theme":"dark"},"avatars":{"vts-avatar:m1":"{}","vts-avatar:m2":"%1"}})")
                   .arg(big);
        QTest::newRow("export file with avatars only")
            << QString(R"({"__vtsExport":1,"avatars":{"vts-avatar:m1":"{}","vts-avatar:m3":"%1"}})")
                   .arg(big);
    }
    void refusedWriteImportsNothing() {
        QFETCH(QString, file);
        Store s;
        QVERIFY(s.config.saveConfig(ConfigStore::overlay(
            ConfigStore::defaults(),
            Json{{"theme", "light"}, {"modelProfiles", {{"m1", {{"pinned", {"h1"}}}}}}})));
        QVERIFY(s.config.putAvatar(QStringLiteral("m1"), Json{{"scale", 2}}));
        const auto before = s.everything();

        testing::setGrowthBlocked(*s.kv, true);
        // Has to be set before the import that logs the warning. Qt Test also fails the test if
        // the message does not come, so the line checks the logging too.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^writing .* refused"));
        const ImportOutcome outcome = applyImport(s.config, file);
        // Growth is allowed again before the checks, because the second import at the end needs
        // the room.
        testing::setGrowthBlocked(*s.kv, false);
        QVERIFY(!outcome.ok());
        // NotStored separates a good file that the store could not take from a file that is no
        // configuration; the import flow shows a different message for each.
        QCOMPARE(outcome.kind, ImportOutcome::Kind::NotStored);
        QCOMPARE(s.everything(), before);
        QCOMPARE_JSON(s.config.loadConfig()["theme"], Json("light"));

        // With room again the same file goes in whole.
        QVERIFY(applyImport(s.config, file).ok());
        QVERIFY(s.everything() != before);
    }

    // The export holds the record one level below its own object, so an import is refused where
    // its export could not be read back. `depth` counts the record's own object.
    void deepImportStillExports_data() {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("imported");
        // Inside an export the record lies one level deeper. A depth of kMaxJsonDepth - 1 gives an
        // export of exactly kMaxJsonDepth, which can still be read; one level more would give
        // kMaxJsonDepth + 1.
        QTest::newRow("export at the cap") << kMaxJsonDepth - 1 << true;
        QTest::newRow("export over the cap") << kMaxJsonDepth << false;
    }
    void deepImportStillExports() {
        QFETCH(int, depth);
        QFETCH(bool, imported);
        // The record's own object is the first level, so depth - 1 lists are added. A depth of 3
        // gives {"theme":"dark","x":[[]]}.
        const QString record = R"({"theme":"dark","x":)" + QString(depth - 1, u'[') +
                               QString(depth - 1, u']') + "}";
        // Makes sure that the built text has the intended depth, since the row would otherwise
        // test a different limit.
        QCOMPARE(nestingDepth(parsed(record)), depth);
        Store s;
        QCOMPARE(applyImport(s.config, record).ok(), imported);
        if (!imported) {
            // The store began empty, so a refused import must not even leave a record of defaults
            // behind.
            QVERIFY(!s.config.storedConfigText());
            return;
        }
        const Result<QString> text = buildExport(s.config, kExportTime);
        QVERIFY(text.ok());
        // A second, fresh store takes the export, so nothing left over from the first one can hide
        // a loss on the way.
        Store other;
        QVERIFY(applyImport(other.config, text.value()).ok());
        QCOMPARE_JSON(other.stored(), s.stored());
    }

    void exportedFileRestoresEverything() {
        Store s;
        QVERIFY(s.config.saveConfig(ConfigStore::overlay(
            ConfigStore::defaults(),
            Json{{"theme", "dark"}, {"modelProfiles", {{"m1", {{"pinned", {"h1"}}}}}}})));
        QVERIFY(s.config.putAvatar(QStringLiteral("m1"), Json{{"scale", 2.5}, {"x", 4}}));
        const Json config = s.stored();
        const QMap<QString, QString> avatars = s.avatars();
        const Result<QString> text = buildExport(s.config, kExportTime);
        QVERIFY(text.ok());

        // Everything changes afterwards; the file puts it back.
        QVERIFY(s.config.mergeConfig(Json{{"theme", "light"}, {"extra", true}}));
        // The profile is gone from the store now, so it can only come back from the exported text.
        s.config.removeModelProfile(QStringLiteral("m1"));
        QVERIFY(s.config.putAvatar(QStringLiteral("m2"), Json{{"scale", 1}}));

        QVERIFY(applyImport(s.config, text.value()).ok());
        // The later member `extra` has to be gone as well, since an export file replaces the
        // record instead of merging into it.
        QCOMPARE_JSON(s.stored(), config);
        // m2 was stored after the export and is not in the file. It stays, because an import
        // writes the avatars it finds and removes none.
        QMap<QString, QString> expected = avatars;
        expected[ConfigStore::avatarKey(QStringLiteral("m2"))] = QStringLiteral(R"({"scale":1})");
        QCOMPARE(s.avatars(), expected);
    }

    void exportFlow() {
        Store s;
        QVERIFY(s.config.mergeConfig(Json{{"theme", "dark"}}));
        QTemporaryDir out;
        // The upper-case extension has to be accepted by the write further down.
        const QString path = out.filePath(QStringLiteral("backup.JSON"));
        ScriptedHost host;

        // Cancelled: nothing is written and nothing said.
        QVERIFY(!finish(exportConfig(host, s.config, kExportTime, QStringLiteral("failed"))));
        // savePath is still unset here, so the dialog answered with a cancel and the flow stopped
        // before touching a file.
        QCOMPARE(host.fileCalls, 0);
        QVERIFY(host.messages.isEmpty());
        QCOMPARE(host.proposedNames, QStringList{QStringLiteral("vts-config.json")});
        QCOMPARE(host.filtersShown.size(), 1);
        QCOMPARE(host.filtersShown[0].size(), 1);
        QCOMPARE(host.filtersShown[0][0].name, QStringLiteral("JSON"));
        QCOMPARE(host.filtersShown[0][0].extensions, QStringList{QStringLiteral("json")});

        // An existing file is replaced whole.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The filler is not JSON, so if a part of it survived the export, the parse below would
        // not give the expected members.
        old.write(QByteArray(5000, 'x'));
        // Closed by hand because `old` lives until the end of the method; its bytes must be on
        // disk before the export replaces the file.
        old.close();
        host.savePath = path;
        QVERIFY(finish(exportConfig(host, s.config, kExportTime, QStringLiteral("failed"))));
        QVERIFY(host.messages.isEmpty());
        const Json file = parsed(QString::fromUtf8(readBytes(path)));
        QCOMPARE_JSON(file["config"], s.stored());
        QCOMPARE_JSON(file["exportedAt"], Json("2024-05-01T12:30:05.123Z"));

        // The host refuses a name that is not *.json: logged and shown.
        host.savePath = out.filePath(QStringLiteral("backup.txt"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^export failed: Only "
                                                               "\\.json files are allowed")));
        QVERIFY(!finish(exportConfig(host, s.config, kExportTime, QStringLiteral("failed"))));
        // The user sees the text passed in by the caller, while the cause goes to the log. One
        // entry in all also confirms that the cancelled and the successful run stayed silent.
        QCOMPARE(host.messages, QStringList{QStringLiteral("failed")});
        QVERIFY(!QFile::exists(host.savePath.value()));
    }

    void importFlow_data() {
        QTest::addColumn<QString>("name"); // file chosen in the temporary folder; empty: cancel
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("diskFull");
        QTest::addColumn<bool>("imported");
        QTest::addColumn<QString>("message"); // empty: none shown
        QTest::newRow("cancelled") << "" << QByteArray() << false << false << "";
        QTest::newRow("bare record, upper-case extension")
            << "settings.JSON" << QByteArray(R"({"theme":"dark"})") << false << true << "";
        QTest::newRow("not a configuration")
            << "settings.json" << QByteArray("[\"theme\"]") << false << false << "bad file";
        // A name without contents: the dialog returns a path, but no file is created there, so the
        // read fails.
        QTest::newRow("missing file")
            << "gone.json" << QByteArray() << false << false << "bad file";
        // The contents are the same as in the row that succeeds, so the extension alone is the
        // reason for the refusal.
        QTest::newRow("refused extension")
            << "settings.txt" << QByteArray(R"({"theme":"dark"})") << false << false << "bad file";
        // The file is valid and can be read; it is the store that lacks the room, which calls for
        // the other message.
        QTest::newRow("store refuses the settings")
            << "settings.json"
            << QByteArray(R"({"theme":"dark","pad":")") + QByteArray(400'000, 'p') + "\"}" << true
            << false << "not stored";
    }
    void importFlow() {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(bool, diskFull);
        QFETCH(bool, imported);
        QFETCH(QString, message);

        Store s;
        QTemporaryDir in;
        ScriptedHost host;
        // An empty name leaves openPath unset, so the open dialog answers as if it was cancelled.
        if (!name.isEmpty()) {
            host.openPath = in.filePath(name);
            if (!contents.isEmpty()) {
                QFile f(*host.openPath);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(contents);
            }
        }
        if (diskFull) {
            // Not undone afterwards, since each row has a Store of its own.
            testing::setGrowthBlocked(*s.kv, true);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^writing .* refused"));
        }
        // A message to the user goes together with a warning in the log; a cancelled dialog and a
        // successful import have no message, and the flow's failure warning is not expected for
        // them.
        if (!message.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^import failed")));
        // The first text is for a file that cannot be read or is no configuration, the second for
        // a store that refuses the settings.
        const ImportMessages messages{QStringLiteral("bad file"), QStringLiteral("not stored")};
        QCOMPARE(finish(importConfig(host, s.config, messages)), imported);
        QCOMPARE(host.messages, message.isEmpty() ? QStringList() : QStringList{message});
        // Nothing was stored before the import, so "light" is the default and "dark" can only come
        // from the file.
        QCOMPARE_JSON(s.config.loadConfig()["theme"], Json(imported ? "dark" : "light"));
        // A failed import leaves no record at all, so the "light" seen above was not written by
        // the flow.
        if (!imported)
            QVERIFY(!s.config.storedConfigText().has_value());
    }
};

KUMOPAD_TEST(ConfigFilesTest)
#include "tst_configfiles.moc"
