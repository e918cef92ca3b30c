// The real program against the simulator, driven by the real `kumopad` command line: what a
// desktop shortcut, a macro pad or a script does.

#include "kumopadprocess.h"

#include "testmain.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

// Runs one Kumopad process against one simulator for the whole class and checks each command three
// ways: by its exit code, by its text and by the triggers that reached the simulator. The tests
// share that process, so hotkeys switched on and cooldowns begun in one test are still there in
// the next, and the order of the functions matters. Some tests bypass the command line and write
// raw bytes to the local socket. One uses a second, never started instance to see what the
// commands do alone.
const QString modelId = QStringLiteral("cccc0000cccc0000cccc0000cccc0003");
// Has to exceed what the program can queue and wait for, as the flood test demands at least one
// refusal.
constexpr int floodSize = 60;

// The seven named hotkeys come first because listOutput reads hk-happy at index 0 and hk-lock at
// index 2. With the 60 flood entries the model has 67, a number that listOutput also expects as
// text. "Twin" and "twin" differ only in case, to make a name that ignores case ambiguous.
QList<std::pair<QString, QString>> hotkeys() {
    QList<std::pair<QString, QString>> list{
        {"hk-happy", "Happy face"}, {"hk-wave", "Wave"},       {"hk-lock", "Locked one"},
        {"hk-cool", "Cool"},        {"hk-cond", "Needs wave"}, {"hk-twin1", "Twin"},
        {"hk-twin2", "twin"},
    };
    for (int i = 0; i < floodSize; ++i)
        list.push_back({QStringLiteral("hk-f%1").arg(i), QStringLiteral("Flood %1").arg(i)});
    return list;
}

// Starts from a complete entry with every rule off and lets the given fields replace the defaults.
// For example, locked set to true gives an entry with the other five fields unchanged, so each
// stored hotkey carries a single rule.
Json meta(const Json &fields) {
    Json m{{"enabled", false}, {"locked", false}, {"pinned", false},
           {"cooldown", 0},    {"autorevert", 0}, {"conditions", Json::array()}};
    for (const auto &[k, v] : fields.items())
        m[k] = v;
    return m;
}

// The stored rules: a lock, a long cooldown, a condition, a combo and a cycle.
Json profile() {
    // The entries refer to the ids made by hotkeys(), so the two must be changed together. The
    // condition waits for hk-twin1, which no test fires, so hk-cond stays refused. The one step of
    // the cycle is a long gap without a target, which keeps the cycle playing until the stop row
    // and sends no trigger.
    return Json{
        {"hotkey_meta",
         Json{{"hk-lock", meta({{"locked", true}})},
              {"hk-cool", meta({{"cooldown", 600}})},
              {"hk-cond", meta({{"conditions", Json::array({Json{{"hotkeyId", "hk-twin1"},
                                                                 {"kind", "hotkey"},
                                                                 {"state", "on"}}})}})}}},
        {"combos", Json::array({Json{{"id", "c-duo"},
                                     {"name", "Duo"},
                                     {"mode", "toggle"},
                                     {"members", Json::array({"hk-happy", "hk-wave"})},
                                     {"active", false},
                                     {"icon", "link"}}})},
        {"schedules", Json::array({Json{{"id", "s-lamp"},
                                        {"name", "Lamp"},
                                        {"enabled", false},
                                        {"playMode", "times"},
                                        {"times", 1},
                                        {"steps", Json::array({Json{{"action", "gap"},
                                                                    {"target", ""},
                                                                    {"mode", "toggle"},
                                                                    {"delay", 600}}})}}})},
    };
}

// Counts over everything the simulator has received since it started, so a caller that expects one
// new trigger must take the count before and compare the difference.
int triggersReceived(FakeVtsProcess &sim, const QString &id) {
    int n = 0;
    for (const Json &m : sim.received(QStringLiteral("HotkeyTriggerRequest")))
        n += m["data"].value("hotkeyID", "") == toStd(id) ? 1 : 0;
    return n;
}

} // namespace

class RemoteCliTest : public QObject {
    Q_OBJECT

    std::unique_ptr<KumopadProcess> kumopad;

private Q_SLOTS:
    void initTestCase() {
#ifdef Q_OS_WIN
        // A skip in initTestCase makes Qt Test leave out every test function of the class.
        QSKIP("runs the Unix build");
#endif
        kumopad = std::make_unique<KumopadProcess>();
        // Checked first so that a missing build gives this message and not an obscure failure to
        // start.
        QVERIFY2(QFileInfo(kumopad->program()).isExecutable(), "build the kumopad executable");
        QVERIFY(kumopad->startSimulator(modelFile(modelId, "Gamma", hotkeys())));
        // On failure the last 2000 bytes of the program's output are shown, as the reason is
        // usually near the end.
        QVERIFY2(kumopad->start(modelId, profile(), int(hotkeys().size())),
                 kumopad->programOutput().right(2000).constData());
    }
    void cleanupTestCase() { kumopad.reset(); }

    // Fired, refused by a rule (which one), ambiguous, unknown: exit code, text and what reached
    // VTube Studio.
    void commands_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");   // on stdout for 0, else on stderr
        QTest::addColumn<QString>("sentId"); // a trigger the simulator got, or empty
        QTest::newRow("fire by name") << QStringList{"trigger", "Happy face"} << 0
                                      << "Fired hotkey \"Happy face\"; it shows on."
                                      << "hk-happy";
        // A name matches whatever its case, and the answer gives the stored spelling: "wave" is
        // reported as "Wave".
        QTest::newRow("fire ignoring case")
            << QStringList{"trigger", "wave"} << 0 << "Fired hotkey \"Wave\""
            << "hk-wave";
        QTest::newRow("locked") << QStringList{"trigger", "Locked one"} << 8
                                << "Refused: hotkey \"Locked one\" is locked."
                                << "";
        QTest::newRow("condition")
            << QStringList{"trigger", "Needs wave"} << 10 << "hotkey \"Twin\" must be on"
            << "";
        // "TWIN" fits two hotkeys equally well, so nothing is fired and both are listed with their
        // ids, which tell them apart.
        QTest::newRow("ambiguous") << QStringList{"trigger", "TWIN"} << 7
                                   << "  hotkey \"Twin\" (hk-twin1)\n  hotkey \"twin\" (hk-twin2)"
                                   << "";
        // Part of a name is no match. "Happy" only brings up "Happy face" as a suggestion and ends
        // with code 6.
        QTest::newRow("unknown") << QStringList{"trigger", "Happy"} << 6
                                 << "Close names:\n  hotkey \"Happy face\" (hk-happy)"
                                 << "";
        // Such text must come back unchanged as an unknown name. Had a shell run it, a file named
        // pwned would appear, which commands() looks for after every row.
        QTest::newRow("shell text is a name")
            << QStringList{"trigger", "$(touch pwned); `touch pwned`"} << 6
            << "Nothing named \"$(touch pwned); `touch pwned`\""
            << "";
        QTest::newRow("combo") << QStringList{"trigger", "Duo"} << 0 << "Switched combo \"Duo\" on."
                               << "";
        QTest::newRow("cycle") << QStringList{"cycle", "start", "lamp"} << 0
                               << "Started cycle \"Lamp\"."
                               << "";
        QTest::newRow("cycle stop")
            << QStringList{"cycle", "stop", "Lamp"} << 0 << "Stopped cycle \"Lamp\"."
            << "";
        QTest::newRow("loop without steps") << QStringList{"loop", "start"} << 14 << "no steps"
                                            << "";
        QTest::newRow("bad usage") << QStringList{"cycle", "Lamp"} << 2 << "start or stop"
                                   << "";
    }
    void commands() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, sentId);
        // Earlier tests or rows may have fired the same hotkey, so the check below is for one more
        // than this count.
        const int before = sentId.isEmpty() ? 0 : triggersReceived(kumopad->simulator(), sentId);
        const CliResult r = kumopad->run(args);
        QVERIFY2(r.code == code, (r.out + r.err).constData());
        const QByteArray shown = code == 0 ? r.out : r.err;
        QVERIFY2(QString::fromUtf8(shown).contains(text), shown.constData());
        // The count is polled because the command's answer and the simulator's record come from
        // different processes and need not appear together.
        if (!sentId.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(triggersReceived(kumopad->simulator(), sentId), before + 1,
                                      10000);
        QVERIFY(!QFileInfo::exists(QDir(kumopad->home()).filePath("pwned")));
    }

    // The cooldown a fire from outside starts holds for the next one, as in the window.
    void cooldownHolds() {
        QCOMPARE(kumopad->run({"trigger", "Cool"}).code, 0);
        // The second fire uses the id where the first used the name, which shows that the cooldown
        // belongs to the hotkey and not to the text typed.
        const CliResult again = kumopad->run({"trigger", "hk-cool"});
        QCOMPARE(again.code, 9);
        QVERIFY2(again.err.contains("cooling down"), again.err.constData());
        // The count is a total: one trigger for two commands means that the refused one was
        // stopped before it was sent.
        QCOMPARE(triggersReceived(kumopad->simulator(), "hk-cool"), 1);
    }

    void listOutput() {
        const Json deck = kumopad->json("list");
        QVERIFY(deck.is_object());
        // Scripts read this output, so a change to the format number is a change they have to
        // learn about.
        QCOMPARE(deck["format"].get<int>(), 1);
        QCOMPARE(deck["model"].value("name", ""), "Gamma");
        QCOMPARE(deck["hotkeys"].size(), size_t(hotkeys().size()));
        const Json &first = deck["hotkeys"][0];
        QCOMPARE(first.value("id", ""), "hk-happy");
        QCOMPARE(first.value("name", ""), "Happy face");
        QCOMPARE(deck["hotkeys"][2].value("locked", false), true);
        QCOMPARE(deck["combos"][0].value("name", ""), "Duo");
        QCOMPARE(deck["cycles"][0].value("id", ""), "s-lamp");
        QCOMPARE(deck["instances"][0].value("status", ""), "connected");
        QCOMPARE(deck["instances"][0].value("port", 0), int(kumopad->simulator().port()));

        const CliResult text = kumopad->run({"list"});
        QCOMPARE(text.code, 0);
        // The 67 is the seven named hotkeys plus floodSize, written out because the text is
        // compared as printed; it must follow any change to either.
        QVERIFY2(text.out.contains("Model: Gamma\n\nHotkeys (67)\n"),
                 text.out.left(300).constData());
        QVERIFY(text.out.contains("  off  Locked one  (hk-lock)  [locked]\n"));
        const CliResult status = kumopad->run({"status"});
        QCOMPARE(status.code, 0);
        QVERIFY2(status.out.contains("Connected: 1 of 1 instances\nModel: Gamma\n"),
                 status.out.constData());
    }

    // Garbage on the channel gets a clear answer, and the program goes on.
    void malformedRequests_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << QByteArray("{trigger Wave}\n") << "not a JSON object";
        QTest::newRow("unknown command")
            << QByteArray("{\"v\":1,\"command\":\"rm\",\"args\":[]}\n") << "Unknown command";
        // 20001 bytes without a newline go past the limit of 8192, so the program has to answer
        // without waiting for the end of the line.
        QTest::newRow("too long, no newline")
            << QByteArray("{") + QByteArray(20000, 'a') << "longer than 8192 bytes";
    }
    void malformedRequests() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QLocalSocket socket;
        socket.connectToServer(kumopad->socketPath());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(bytes);
        QByteArray answer;
        // The condition is evaluated again and again and each readAll takes what has arrived, so
        // the pieces are added up until the newline that ends an answer.
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).endsWith('\n'), 10000);
        const Json j = parseJson(answer).value_or(nullptr);
        QCOMPARE(j.value("code", -1), 12);
        QCOMPARE(j.value("outcome", ""), "malformed");
        QVERIFY2(toQt(j.value("message", "")).contains(message), answer.constData());
        // A full command after the bad request shows that the program still runs and has kept its
        // connection to the simulator.
        QCOMPARE(kumopad->json("status").value("connected", 0), 1);
    }

    // A request may come in pieces; a peer that never ends its line is let go.
    void framing() {
        QLocalSocket socket;
        socket.connectToServer(kumopad->socketPath());
        QVERIFY(socket.waitForConnected(5000));
        socket.write("{\"v\":1,\"command\":\"sta");
        QVERIFY(socket.waitForBytesWritten(5000));
        // The first piece is flushed and followed by a pause, so that the program most likely
        // reads half a command name by itself and must keep it until the rest comes.
        QTest::qWait(300);
        socket.write("tus\",\"args\":[]}\n");
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll()).endsWith('\n'), 10000);
        QCOMPARE(parseJson(answer).value_or(nullptr).value("code", -1), 0);

        QLocalSocket silent;
        silent.connectToServer(kumopad->socketPath());
        QVERIFY(silent.waitForConnected(5000));
        silent.write("{\"v\":1");
        // This peer sends no newline at all, so the disconnection must come from the program's
        // side.
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QLocalSocket::UnconnectedState, 30000);
    }

    // Sixty fires at once: VTube Studio's hotkey queue never overflows; what does not fit into
    // the bounded wait is refused as busy; every command ends with an answer.
    void flood() {
        // Slow answers keep every fire in flight while all the commands arrive.
        QCOMPARE(kumopad->simulator().command("delay 5000"), QStringLiteral("ok"));
        // All commands are launched before the first is waited for. Waiting inside the launch loop
        // would run them one after another, and nothing would pile up.
        std::vector<std::unique_ptr<QProcess>> commands;
        for (int i = 0; i < floodSize; ++i)
            commands.push_back(kumopad->launch({"trigger", QStringLiteral("Flood %1").arg(i)}));
        int fired = 0, busy = 0;
        // Unexpected exits are collected with their error text, so one failure message shows all
        // of them.
        QStringList other;
        for (auto &p : commands) {
            QVERIFY(p->waitForFinished(60000));
            if (p->exitCode() == 0)
                ++fired;
            else if (p->exitCode() == 11)
                ++busy;
            else
                other << QString::number(p->exitCode()) + u' ' + p->readAllStandardError();
        }
        // Normal speed is restored before the checks, because a failed check returns at once and
        // would leave the later tests with a slow simulator.
        QCOMPARE(kumopad->simulator().command("delay 0"), QStringLiteral("ok"));
        QVERIFY2(other.isEmpty(), qPrintable(other.join(u'\n')));
        QCOMPARE(fired + busy, floodSize);
        qInfo("flood of %d: %d fired, %d refused as busy", floodSize, fired, busy);
        // As both counts add up to 60, this allows 48 to 59 fires and 1 to 12 refusals. Fewer
        // fires would mean that too much is turned away, and no refusal would mean that the limit
        // was not reached.
        QVERIFY2(fired >= 48 && busy >= 1,
                 qPrintable(QStringLiteral("%1 fired, %2 busy").arg(fired).arg(busy)));
        for (const Json &line : kumopad->simulator().logLines())
            if (line.value("dir", "") == "out")
                QVERIFY2(line["message"]["data"].value("errorID", 0) != 200,
                         "VTube Studio's hotkey queue overflowed");
        // The flood ids are used in no other test, so the totals need no earlier count. Equality
        // means that accepted fires arrived and that refused ones were not sent after all.
        int received = 0;
        for (int i = 0; i < floodSize; ++i)
            received += triggersReceived(kumopad->simulator(), QStringLiteral("hk-f%1").arg(i));
        QCOMPARE(received, fired);
    }

    // Without a running Kumopad nothing starts: the command says so, creates no store and
    // leaves no process behind.
    void notRunning() {
        // It is never started, so its home, store and socket paths belong to no running program.
        KumopadProcess idle;
        for (const QStringList &args :
             {QStringList{"trigger", "Wave"}, QStringList{"status"}, QStringList{"show"}}) {
            const CliResult r = idle.run(args, 20000);
            QCOMPARE(r.code, 3);
            QVERIFY2(r.err.contains("Kumopad is not running"), r.err.constData());
        }
        QVERIFY(!QFileInfo::exists(idle.storePath()));
        // The folder is checked as well as the store, since a command could create the folder and
        // then stop.
        QVERIFY(!QFileInfo::exists(QFileInfo(idle.storePath()).absolutePath()));
        QVERIFY(!QFileInfo::exists(idle.socketPath()));
        // Help and usage errors need no running copy either.
        QCOMPARE(idle.run({"--help"}).code, 0);
        QCOMPARE(idle.run({"frobnicate"}).code, 2);
    }

    // This program runs without a session bus: it said so once and serves the channel all the
    // same (every test above).
    void withoutSessionBus() {
        const QByteArray out = kumopad->programOutput();
        // Exactly one notice is expected: none would hide why the bus commands are missing, and
        // several would mean a message that repeats.
        QCOMPARE(out.count("no session bus; the D-Bus commands are off"), 1);
        QVERIFY(!out.contains("commands offered on the session bus"));
    }

    // The window commands act on the running window; last, as they change the mode.
    void windowCommands() {
        QCOMPARE(kumopad->run({"compact"}).code, 0);
        // The fallback is the opposite of the value waited for, here and for expand below, so a
        // status without the field cannot pass.
        QTRY_COMPARE_WITH_TIMEOUT(kumopad->json("status").value("compact", false), true, 10000);
        QCOMPARE(kumopad->run({"expand"}).code, 0);
        QTRY_COMPARE_WITH_TIMEOUT(kumopad->json("status").value("compact", true), false, 10000);
        const CliResult reset = kumopad->run({"reset"});
        QCOMPARE(reset.code, 0);
        // Read once without polling, so the answer to reset must not come before the hotkeys count
        // as off. The fallback of -1 keeps a missing field from passing as 0.
        QCOMPARE(kumopad->json("status").value("hotkeysOn", -1), 0);
    }
};

KUMOPAD_TEST(RemoteCliTest)
#include "tst_remotecli.moc"
