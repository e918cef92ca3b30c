/*
 * Checks which command calls are refused before a handler runs, how handlers are set and replaced,
 * and what the file commands read, write and turn down. Calls go through collect(), which parks a
 * coroutine's result in a shared slot, or through run(), which also expects the result at once.
 * One set of call rows drives both CommandTable and FakeHost, so a changed refusal text has to
 * hold for both. The file tests work on real files in temporary folders and look at the bytes on
 * disk directly, apart from the commands being tested.
 */
#include "base/clock.h"
#include "host/commandtable.h"

#include "fakehost.h"
#include "testmain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kumopad;

// QCOMPARE cannot print JSON values.
#define COMPARE_JSON(actual, expected)                                                             \
    QVERIFY2((actual) == (expected), qPrintable(dumpQt(actual) + " != " + dumpQt(expected)))

namespace {

// Collects a task's result; the task may finish later (the slot is shared with its callback).
std::shared_ptr<std::optional<Result<Json>>> collect(QCoro::Task<Result<Json>> task) {
    // Caller and callback both own the slot, so a task that finishes after this function has
    // returned still writes into live memory. The outer optional keeps "not finished yet" apart
    // from a finished failure.
    auto slot = std::make_shared<std::optional<Result<Json>>>();
    task.then([slot](Result<Json> r) { *slot = std::move(r); });
    return slot;
}

Result<Json> run(const CommandTable &table, const QString &command, const Json &args) {
    auto slot = collect(table.invoke(command, args));
    // A task that is still suspended becomes a failure with its own text. Dereferencing the empty
    // optional would be undefined, and this text does not match the refusals the rows look for.
    if (!slot->has_value())
        return Result<Json>::failure(QStringLiteral("<did not finish>"));
    return std::move(**slot);
}

// A file that cannot be opened reads as "<missing>", which keeps it apart from an empty file.
QByteArray readBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name plus _data has added, and
// QFETCH picks up that row's columns by name.
class CommandTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void callsAreCheckedBeforeTheHandlerRuns_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("error"); // empty: the handler runs

        QTest::newRow("unknown command") << "delete_everything"
                                         << "{}"
                                         << "unknown command";
        QTest::newRow("name is case-sensitive") << "Read_Text_File"
                                                << R"({"path":"a.json"})"
                                                << "unknown command";
        QTest::newRow("read without path") << "read_text_file"
                                           << "{}"
                                           << "missing required argument path";
        QTest::newRow("path is a number") << "read_text_file"
                                          << R"({"path":7})"
                                          << "argument path must be a string";
        // A null counts as present with the wrong type, so the text differs from the one for a
        // missing path.
        QTest::newRow("path is null") << "read_text_file"
                                      << R"({"path":null})"
                                      << "argument path must be a string";
        // The shape is refused first: the error speaks of the object, not of a missing path.
        QTest::newRow("arguments not an object") << "read_text_file"
                                                 << R"(["a.json"])"
                                                 << "must be a JSON object";
        QTest::newRow("write without contents") << "write_text_file"
                                                << R"({"path":"a.json"})"
                                                << "missing required argument contents";
        QTest::newRow("tray without quit") << "update_tray"
                                           << R"({"show":"a","expand":"b"})"
                                           << "missing required argument quit";
        QTest::newRow("tray label not a string") << "update_tray"
                                                 << R"({"show":1,"expand":"b","quit":"c"})"
                                                 << "argument show must be a string";
        QTest::newRow("model lookup hint missing")
            << "read_vts_model"
            << R"({"vtsModelName":"a","vtsModelIconName":""})"
            << "missing required argument hint";
        // Empty strings pass, because presence and type are checked here and not the content. The
        // row above fails just for lacking hint.
        QTest::newRow("model lookup complete")
            << "read_vts_model"
            << R"({"vtsModelName":"a","vtsModelIconName":"","hint":""})"
            << "";
        // The unknown member x does not cause a refusal, and the comparison in the test shows that
        // it still reaches the handler.
        QTest::newRow("extra members ignored") << "update_tray"
                                               << R"({"show":"a","expand":"b","quit":"c","x":1})"
                                               << "";
        // Without required arguments, null is as good as an empty object. An array is refused even
        // when it is empty, as the last row shows.
        QTest::newRow("no-argument command with null") << "hide_to_tray"
                                                       << "null"
                                                       << "";
        QTest::newRow("no-argument command with object") << "hide_to_tray"
                                                         << "{}"
                                                         << "";
        QTest::newRow("no-argument command with array") << "hide_to_tray"
                                                        << "[]"
                                                        << "must be a JSON object";
    }
    void callsAreCheckedBeforeTheHandlerRuns() {
        QFETCH(QString, command);
        QFETCH(QString, args);
        QFETCH(QString, error);

        // Each known command gets a handler, so an empty `ran` after a refusal proves that the
        // check stopped the call and not a missing handler.
        CommandTable table;
        QStringList ran;
        for (const CommandSignature &sig : hostCommandSignatures) {
            const QString name = QLatin1String(sig.name);
            // The name is captured by value because it ends with its loop round, while `ran`
            // outlives the calls. Returning the arguments lets the test see exactly what the
            // handler was given.
            QVERIFY(table.setSyncHandler(name, [&ran, name](const Json &a) {
                ran << name;
                return Result<Json>::success(a);
            }));
        }
        // The dereference needs valid JSON in every row; these rows test wrong arguments, not
        // wrong syntax.
        const Json parsed = *parseJson(args);
        Result<Json> r = run(table, command, parsed);
        if (error.isEmpty()) {
            QVERIFY2(r.ok(), qPrintable(r.error()));
            // Comparing the whole list also catches a handler that runs twice or one that belongs
            // to another command.
            QCOMPARE(ran, QStringList{command});
            COMPARE_JSON(r.value(), parsed); // the handler got the arguments unchanged
        } else {
            QVERIFY(!r.ok());
            QVERIFY2(r.error().contains(error), qPrintable(r.error()));
            QVERIFY(ran.isEmpty());
            // commandCallError() and invoke() have to give the same text, not just similar ones.
            // If it found no error, the empty string would differ from the refusal and fail here.
            QCOMPARE(commandCallError(command, parsed).value_or(QString()), r.error());
        }
    }

    // The fake that other folders test against must refuse exactly what the desktop refuses.
    void fakeHostChecksLikeTheTable_data() { callsAreCheckedBeforeTheHandlerRuns_data(); }
    void fakeHostChecksLikeTheTable() {
        QFETCH(QString, command);
        QFETCH(QString, args);
        QFETCH(QString, error);
        testing::FakeHost host;
        auto slot = collect(host.invoke(command, *parseJson(args)));
        // The fake has to answer before invoke() returns, for refused and accepted calls alike.
        QVERIFY(slot->has_value());
        QCOMPARE((*slot)->ok(), error.isEmpty());
        if (!error.isEmpty())
            QVERIFY2((*slot)->error().contains(error), qPrintable((*slot)->error()));
        // A refused call is recorded too, so each row leaves one entry whose flag tells the two
        // cases apart.
        QCOMPARE(host.calls().size(), 1);
        QCOMPARE(host.calls().first().refused, !error.isEmpty());
    }

    void handlersOnlyForKnownCommands() {
        CommandTable table;
        // A name outside the known commands is turned down with false, and the table must not keep
        // the handler.
        QVERIFY(!table.setSyncHandler("launch",
                                      [](const Json &) { return Result<Json>::success({}); }));
        QVERIFY(!table.hasHandler("launch"));
        // A known command without a handler fails instead of answering something made up.
        Result<Json> r = run(table, "hide_to_tray", nullptr);
        // Null arguments are fine for hide_to_tray, so this failure can only come from the handler
        // that was not set.
        QVERIFY(!r.ok());
        QVERIFY(r.error().contains("not available"));
    }

    void asyncHandlerSurvivesBeingReplacedWhileItWaits() {
        ManualClock clock;
        CommandTable table;
        const QString tag = QStringLiteral("first");
        // Captures live in the closure object, not in the coroutine frame. If the table destroyed
        // the closure on replacement, reading `tag` after the sleep would touch a dead object, so
        // a running call has to keep its closure alive.
        table.setHandler("read_vts_model", [&clock, tag](Json) -> QCoro::Task<Result<Json>> {
            co_await clock.sleep(50);
            co_return Result<Json>::success(Json(toStd(tag))); // reads the closure after resuming
        });
        auto slot = collect(table.invoke(
            "read_vts_model", Json{{"vtsModelName", "m"}, {"vtsModelIconName", ""}, {"hint", ""}}));
        // The first call is suspended in its sleep at this point. The new handler would answer 2,
        // so the final value tells which of the two finished the call.
        table.setSyncHandler("read_vts_model",
                             [](const Json &) { return Result<Json>::success(2); });
        // Replacing the handler must not complete the waiting call early.
        QVERIFY(!slot->has_value());
        // Time moves by hand: 50 reaches exactly the end of sleep(50), and the result has to be
        // there once advance() returns.
        clock.advance(50);
        QVERIFY(slot->has_value());
        COMPARE_JSON((*slot)->value(), Json("first"));
    }

    void jsonExtension_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("plain") << "/tmp/a.json" << true;
        QTest::newRow("upper case") << "a.JSON" << true;
        QTest::newRow("mixed case") << "C:\\Users\\me\\backup.JsOn" << true;
        QTest::newRow("two dots") << "a.b.json" << true;
        QTest::newRow("jsonl") << "a.jsonl" << false;
        // Nothing stands before the dot, so .json is the file's name here and not its extension.
        QTest::newRow("hidden name only") << "/tmp/.json" << false;
        QTest::newRow("bare json") << "json" << false;
        QTest::newRow("dot-dot") << "/tmp/.." << false;
        // Just the last path component counts; an extension on a folder does not help the file
        // inside it.
        QTest::newRow("folder named like json") << "/tmp/x.json/notes" << false;
        QTest::newRow("trailing slash") << "/tmp/x.json/" << false;
        QTest::newRow("trailing dot") << "a.json." << false;
        QTest::newRow("empty") << "" << false;
    }
    void jsonExtension() {
        QFETCH(QString, path);
        QFETCH(bool, allowed);
        QCOMPARE(hasJsonExtension(path), allowed);
    }

    void fileCommandsReadAndWriteWholeFiles() {
        QTemporaryDir dir;
        CommandTable table;
        table.registerFileCommands();
        // Both the file name and the text hold non-ASCII characters, so a wrong conversion on the
        // way to the command or to the disk shows up.
        const QString path = dir.filePath("备份.json");
        const QString text = QStringLiteral("{\"label\": \"主鏡頭 Main\"}\n");

        Result<Json> w =
            run(table, "write_text_file", Json{{"path", toStd(path)}, {"contents", toStd(text)}});
        QVERIFY2(w.ok(), qPrintable(w.error()));
        COMPARE_JSON(w.value(), Json(nullptr));
        // Comparing raw bytes also catches an added byte order mark or a changed line end.
        QCOMPARE(readBytes(path), text.toUtf8());
        // The export carries the plugin tokens: only its owner may read it, also when an
        // existing, wider-open file is replaced.
        const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteGroup | QFileDevice::WriteOther;
        QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
        // Opens the file to group and others again, so the next write has to narrow the
        // permissions itself and cannot pass by keeping the old ones.
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | others));

        // A shorter text replaces the whole previous content.
        QVERIFY(
            run(table, "write_text_file", Json{{"path", toStd(path)}, {"contents", "{}"}}).ok());
        QCOMPARE(readBytes(path), QByteArray("{}"));
        QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());

        Result<Json> r = run(table, "read_text_file", Json{{"path", toStd(path)}});
        QVERIFY(r.ok());
        // The answer is the file's text as a JSON string, not the parsed object.
        COMPARE_JSON(r.value(), Json("{}"));
    }

    void fileCommandFailures_data() {
        QTest::addColumn<QString>("name");        // inside the temporary folder
        QTest::addColumn<QByteArray>("existing"); // written first unless empty
        QTest::addColumn<bool>("writing");
        QTest::addColumn<QString>("error"); // expected part of the error text

        // An empty expected error matches any text, since each string contains the empty one. The
        // test still demands that some error text is given, so the system's own wording may vary.
        QTest::newRow("read missing file") << "none.json" << QByteArray() << false << "";
        // The bytes 0xff and 0xfe never occur in UTF-8, so the read has to fail instead of passing
        // on replaced characters.
        QTest::newRow("read invalid UTF-8")
            << "bad.json" << QByteArray("{\"a\":\"\xff\xfe\"}") << false << "UTF-8";
        QTest::newRow("read other extension")
            << "notes.txt" << QByteArray("secret") << false << "Only .json files are allowed";
        QTest::newRow("write other extension")
            << "notes.txt" << QByteArray("keep") << true << "Only .json files are allowed";
        // Missing parent folders are not created for the caller.
        QTest::newRow("write into missing folder")
            << "no/such/dir/a.json" << QByteArray() << true << "";
    }
    void fileCommandFailures() {
        QFETCH(QString, name);
        QFETCH(QByteArray, existing);
        QFETCH(bool, writing);
        QFETCH(QString, error);

        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (!existing.isEmpty()) {
            // The file closes at the end of this block, so its bytes are on disk before the
            // command looks at it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(existing);
        }
        QString got;
        if (writing) {
            Status s = writeTextFile(path, QStringLiteral("new"));
            QVERIFY(!s.ok());
            got = s.error();
        } else {
            Result<QString> r = readTextFile(path);
            QVERIFY(!r.ok());
            got = r.error();
        }
        QVERIFY(!got.isEmpty());
        QVERIFY2(got.contains(error), qPrintable(got));
        // The word is the content of notes.txt in one of the read rows, so a message that quotes
        // the file would fail here.
        QVERIFY2(!got.contains("secret"), "file contents must not appear in errors");
        // Nothing was touched.
        QCOMPARE(readBytes(path), existing.isEmpty() ? QByteArray("<missing>") : existing);
    }

    void modelNotFoundShape() {
        const Json r = modelNotFoundResult();
        // Comparing the text pins the member order as well, and that the unset members are empty
        // strings instead of null.
        QCOMPARE(dumpQt(r),
                 QStringLiteral(R"({"found":false,"model_path":"","json":"","icon_data_url":""})"));
    }
};

KUMOPAD_TEST(CommandTableTest)
#include "tst_commandtable.moc"
