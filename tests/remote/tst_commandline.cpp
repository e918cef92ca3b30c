/*
 * Checks the way of a command from the argument list to the printed answer. parseCommandLine()
 * decides whether to launch, forward, show help or version, or refuse; a forwarded command becomes
 * a Request, which is encoded as one line of JSON and decoded again. The answer comes back as a
 * Response in the same manner, and formatAnswer() turns it into text, guided by the command line
 * that was parsed at the beginning. Errors are matched by a fragment, so their wording may change
 * around it.
 */
#include "remote/commandline.h"
#include "remote/remoteprotocol.h"

#include "testmain.h"

#include <QTest>

using namespace kumopad;
using namespace kumopad::remote;

// Lets the enum stand in a QTest column. The macro has to be used outside any namespace, hence the
// full name.
Q_DECLARE_METATYPE(kumopad::remote::CommandLine::Action)
Q_DECLARE_METATYPE(kumopad::remote::ExitCode)

class CommandLineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("forwarded");
        QTest::addColumn<bool>("json");
        QTest::addColumn<QString>("error"); // a part of the error text

        using A = CommandLine::Action;
        const QStringList none;
        QTest::newRow("plain start") << none << A::Launch << "" << none << false << "";
        // Window system options are skipped together with the value they take: "offscreen" and
        // "Fusion" must not be read as commands, while -reverse has no value to skip.
        QTest::newRow("window system options only")
            << QStringList{"-platform", "offscreen", "--style", "Fusion", "-reverse"} << A::Launch
            << "" << none << false << "";
        QTest::newRow("session restore")
            << QStringList{"-session", "1234_5"} << A::Launch << "" << none << false << "";
        QTest::newRow("trigger with spaces")
            << QStringList{"trigger", "Happy face"} << A::Forward << "trigger"
            << QStringList{"Happy face"} << false << "";
        QTest::newRow("window option before a command")
            << QStringList{"-platform", "offscreen", "show"} << A::Forward << "show" << none
            << false << "";
        // A name is data: shell characters and path-like text travel as they are.
        QTest::newRow("name with shell characters")
            << QStringList{"trigger", "$(rm -rf ~); `x` ../../etc"} << A::Forward << "trigger"
            << QStringList{"$(rm -rf ~); `x` ../../etc"} << false << "";
        // Everything behind -- is a name, dashes included, and the -- itself is not forwarded.
        QTest::newRow("name starting with a dash after --")
            << QStringList{"trigger", "--", "-1 face"} << A::Forward << "trigger"
            << QStringList{"-1 face"} << false << "";
        QTest::newRow("--help after -- is a name")
            << QStringList{"trigger", "--", "--help"} << A::Forward << "trigger"
            << QStringList{"--help"} << false << "";
        QTest::newRow("cycle start") << QStringList{"cycle", "start", "Lamp"} << A::Forward
                                     << "cycle" << QStringList{"start", "Lamp"} << false << "";
        QTest::newRow("loop stop") << QStringList{"loop", "stop"} << A::Forward << "loop"
                                   << QStringList{"stop"} << false << "";
        QTest::newRow("list --json")
            << QStringList{"list", "--json"} << A::Forward << "list" << none << true << "";
        QTest::newRow("status") << QStringList{"status"} << A::Forward << "status" << none << false
                                << "";
        QTest::newRow("help") << QStringList{"--help"} << A::Help << "" << none << false << "";
        // The option wins over the missing name, so this is neither a trigger nor an error. The
        // bare word help is different: it counts only in the place of the command, and after
        // trigger it is a name.
        QTest::newRow("help anywhere")
            << QStringList{"trigger", "-h"} << A::Help << "" << none << false << "";
        QTest::newRow("help word") << QStringList{"help"} << A::Help << "" << none << false << "";
        QTest::newRow("a hotkey called help") << QStringList{"trigger", "help"} << A::Forward
                                              << "trigger" << QStringList{"help"} << false << "";
        QTest::newRow("version") << QStringList{"--version"} << A::Version << "" << none << false
                                 << "";

        QTest::newRow("unknown command") << QStringList{"fire", "x"} << A::Invalid << "" << none
                                         << false << "unknown command \"fire\"";
        QTest::newRow("unknown option")
            << QStringList{"--frobnicate"} << A::Invalid << "" << none << false << "unknown option";
        QTest::newRow("trigger without name")
            << QStringList{"trigger"} << A::Invalid << "" << none << false << "missing argument";
        QTest::newRow("trigger with two names") << QStringList{"trigger", "a", "b"} << A::Invalid
                                                << "" << none << false << "too many arguments";
        QTest::newRow("empty name")
            << QStringList{"trigger", ""} << A::Invalid << "" << none << false << "empty name";
        // The verb is checked first: "Lamp" is refused as a verb, although a name is missing as
        // well.
        QTest::newRow("cycle without verb")
            << QStringList{"cycle", "Lamp"} << A::Invalid << "" << none << false << "start or stop";
        QTest::newRow("cycle without name") << QStringList{"cycle", "stop"} << A::Invalid << ""
                                            << none << false << "missing argument";
        QTest::newRow("loop with a wrong verb")
            << QStringList{"loop", "pause"} << A::Invalid << "" << none << false << "start or stop";
        // Options are judged by their command: --json passes after list and is unknown after
        // reset.
        QTest::newRow("--json where it means nothing")
            << QStringList{"reset", "--json"} << A::Invalid << "" << none << false
            << "unknown option \"--json\"";
        // The error has to mention --, which is the way to send a name like this one.
        QTest::newRow("name looking like an option")
            << QStringList{"trigger", "-x"} << A::Invalid << "" << none << false << "after --";
    }
    void parse() {
        QFETCH(QStringList, args);
        QFETCH(CommandLine::Action, action);
        QFETCH(QString, command);
        QFETCH(QStringList, forwarded);
        QFETCH(bool, json);
        QFETCH(QString, error);
        const CommandLine c = parseCommandLine(args);
        QCOMPARE(c.action, action);
        // Only a forwarded command has a request to compare. In the other rows the command,
        // argument and json columns are fillers and are not checked.
        if (action == CommandLine::Action::Forward) {
            QCOMPARE(c.request.command, command);
            QCOMPARE(c.request.args, forwarded);
            QCOMPARE(c.json, json);
        }
        // An empty expectation means that the error text is not looked at.
        if (!error.isEmpty())
            QVERIFY2(c.error.contains(error), qPrintable(c.error));
    }

    // Every command the parser forwards is one the help text names, with its exit codes.
    void helpNamesEveryCommandAndCode() {
        const QString help = helpText();
        for (const char *c : {"trigger NAME|ID", "cycle start|stop", "loop start|stop",
                              "scan start|stop", "reset", "compact", "expand", "show",
                              "list [--json]", "status [--json]", "--help", "--version"})
            QVERIFY2(help.contains(QLatin1String(c)), c);
        // Relies on the codes running from 0 without a gap up to NothingToPlay; a code added
        // behind it is not checked until this limit moves. A code counts as listed when white
        // space or the start of the text stands before it and two spaces follow, so 1 is not found
        // inside 11.
        for (int code = 0; code <= int(ExitCode::NothingToPlay); ++code)
            QVERIFY2(help.contains(QRegularExpression(QStringLiteral("(^|\\s)%1  ").arg(code))),
                     qPrintable(QString::number(code)));
        for (const QString &line : help.split(u'\n'))
            QVERIFY2(line.size() <= 80, qPrintable(line));
    }

    void requestRoundTrip() {
        // Quotes, a line break and characters outside ASCII in a single name, all of which have to
        // come back unchanged.
        const Request r{QStringLiteral("trigger"), {QStringLiteral("笑顔 \"quoted\"\nnext line")}};
        const QByteArray line = encodeRequest(r);
        QVERIFY(line.endsWith('\n'));
        QCOMPARE(line.count('\n'), 1); // a newline inside a name cannot break the framing
        const Result<Request> back = decodeRequest(line);
        QVERIFY(back);
        QCOMPARE(back.value(), r);
    }

    void responseRoundTrip() {
        Response r = answer(ExitCode::Cooling, QStringLiteral("Refused: cooling.\n  and more"));
        r.data = Json{{"x", 1}};
        const Result<Response> back = decodeResponse(encodeResponse(r));
        QVERIFY(back);
        QCOMPARE(back->code, ExitCode::Cooling);
        QCOMPARE(back->message, r.message);
        QCOMPARE_JSON(back->data, r.data);
        // Besides the number the encoded line carries the outcome as a word. It is read from the
        // raw JSON, because the decoded Response is compared by its code.
        QCOMPARE(toQt(parseJson(encodeResponse(r))->value("outcome", "")),
                 QStringLiteral("cooling"));
    }

    void malformedRequests_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("error");
        QTest::newRow("not JSON") << QByteArray("{trigger x}\n") << "not a JSON object";
        QTest::newRow("an array") << QByteArray("[1]\n") << "not a JSON object";
        // This row and those after it have no newline at the end, and the expected error is still
        // about the content.
        QTest::newRow("no version") << QByteArray(R"({"command":"show"})") << "version";
        QTest::newRow("other version") << QByteArray(R"({"v":2,"command":"show"})") << "version";
        QTest::newRow("no command") << QByteArray(R"({"v":1,"args":[]})") << "no command";
        QTest::newRow("command not text") << QByteArray(R"({"v":1,"command":5})") << "no command";
        QTest::newRow("arguments not a list")
            << QByteArray(R"({"v":1,"command":"trigger","args":"x"})") << "short list";
        QTest::newRow("argument not text")
            << QByteArray(R"({"v":1,"command":"trigger","args":[{"a":1}]})") << "not all text";
        // Seventeen short texts in a request that is well formed otherwise, so only their number
        // can be the reason for the refusal.
        QByteArray many = R"({"v":1,"command":"trigger","args":[)";
        for (int i = 0; i < 17; ++i)
            many += QByteArray(i ? "," : "") + "\"a\"";
        QTest::newRow("too many arguments") << many + "]}"
                                            << "short list";
        // The name alone fills maxRequestBytes, and the JSON around it takes the line over the
        // limit. The request is valid in every other respect, so the refusal must come from its
        // length.
        QTest::newRow("too long") << QByteArray(R"({"v":1,"command":"trigger","args":[")") +
                                         QByteArray(maxRequestBytes, 'a') + "\"]}"
                                  << "longer than";
        // The brackets are balanced, so this is about depth: 300 nested arrays must end in an
        // ordinary error.
        QTest::newRow("nested deep")
            << QByteArray(300, '[') + QByteArray(300, ']') << "not a JSON object";
    }
    void malformedRequests() {
        QFETCH(QByteArray, line);
        QFETCH(QString, error);
        const Result<Request> r = decodeRequest(line);
        QVERIFY(!r);
        QVERIFY2(r.error().contains(error), qPrintable(r.error()));
    }

    void answerText_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected"); // a line the output must hold
        QTest::newRow("list as text")
            << QStringList{"list"} << "  on   Happy face  (hk1)  [locked]";
        // The blank after the colon is part of the expectation: JSON printed in packed form would
        // fail this row.
        QTest::newRow("list as JSON")
            << QStringList{"list", "--json"} << "\"name\": \"Happy face\"";
        QTest::newRow("status as text") << QStringList{"status"} << "Connected: 1 of 2 instances";
    }
    // Gives formatAnswer() hand-made data of the shape that a list or a status answer has. The
    // parsed command line goes in as well, because it selects between the list, the status and the
    // JSON form.
    void answerText() {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        Response r;
        r.data = args.first() == u"list"
                     ? Json{{"model", nullptr},
                            {"hotkeys", Json::array({Json{{"id", "hk1"},
                                                          {"name", "Happy face"},
                                                          {"on", true},
                                                          {"locked", true}}})}}
                     : Json{{"connected", 1}, {"instances", 2}};
        const QString text = formatAnswer(parseCommandLine(args), r);
        QVERIFY2(text.contains(expected), qPrintable(text));
        // A refusal prints its message, never data.
        r.code = ExitCode::Locked;
        // The data from above is still in `r`. Comparing the whole output with the message shows
        // that the data is left out, in the --json row too.
        r.message = QStringLiteral("Refused.");
        QCOMPARE(formatAnswer(parseCommandLine(args), r), r.message);
    }
};

KUMOPAD_TEST(CommandLineTest)
#include "tst_commandline.moc"
