// The real program on a private session bus of the test's own, driven over D-Bus as desktop
// shortcut settings and automation tools do.

#ifdef KUMOPAD_HAVE_DBUS

#include "kumopadprocess.h"

#include "testmain.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QXmlStreamReader>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

// Starts a dbus-daemon, connects to it and points a Kumopad process at the same address, so the
// test and the program meet on a bus nobody else uses. The tests call the program's methods
// through one helper and compare the replies with the command line, with the installed interface
// file and with the signals seen. The program and its deck are shared by all tests, and the last
// one depends on a hotkey that the first has switched on.
const QString service = QStringLiteral("com.tokinoyastudio.kumopad");
const QString path = QStringLiteral("/com/tokinoyastudio/kumopad");
const QString iface = QStringLiteral("com.tokinoyastudio.kumopad.Remote");
const QString modelId = QStringLiteral("dddd0000dddd0000dddd0000dddd0004");

// Our interface in introspection XML as "Name(in:s;out:i,s)" lines, names of arguments aside.
QStringList signatures(const QString &xml) {
    // Reduces the XML to one line per method or signal so that two descriptions can be compared
    // without regard to layout, order or argument names. The types are joined without separators:
    // a method Foo taking s and returning i, s and s gives "method Foo(in:s;out:iss)".
    QStringList out;
    QXmlStreamReader r(xml);
    bool ours = false;
    QString current, ins, outs;
    while (!r.atEnd()) {
        r.readNext();
        // Introspection data also lists standard interfaces such as Properties; the flag is set
        // anew at each interface element, so their members are passed over.
        if (r.isStartElement() && r.name() == u"interface")
            ours = r.attributes().value(QLatin1String("name")) == iface;
        if (!ours)
            continue;
        if (r.isStartElement() && (r.name() == u"method" || r.name() == u"signal")) {
            current =
                r.name().toString() + u' ' + r.attributes().value(QLatin1String("name")).toString();
            ins.clear();
            outs.clear();
        } else if (r.isStartElement() && r.name() == u"arg") {
            // Anything not marked "in" counts as out. Signal arguments may leave the direction
            // away, and so they compare equal to ones marked "out".
            QString &to = r.attributes().value(QLatin1String("direction")) == u"in" ? ins : outs;
            to += r.attributes().value(QLatin1String("type")).toString();
        } else if (r.isEndElement() && (r.name() == u"method" || r.name() == u"signal")) {
            // The line is written at the end tag because the arguments are child elements and are
            // known only then.
            out << QStringLiteral("%1(in:%2;out:%3)").arg(current, ins, outs);
        }
    }
    // Sorted because the order of members in the XML carries no meaning and may differ between the
    // two sources.
    out.sort();
    return out;
}

// QDBusConnection::connect delivers to a slot named by its signature, so counting needs a QObject
// with a declared slot.
class SignalCounter : public QObject {
    Q_OBJECT
public:
    int count = 0;
public Q_SLOTS:
    void onSignal() { ++count; }
};

} // namespace

class RemoteDbusTest : public QObject {
    Q_OBJECT

    QProcess daemon;
    // Printed by the daemon and passed to the program in its environment, which keeps the test
    // away from the user's own session bus.
    QString address;
    std::unique_ptr<KumopadProcess> kumopad;
    // Held by pointer because the connection can be made only once the address is known, and so
    // that cleanup can drop it at a chosen moment.
    std::unique_ptr<QDBusConnection> bus;

    // Blocks for up to a minute. Anything but a normal reply, an error or a timeout included,
    // gives an empty list, so methods() sees a size of 0 where it expects 3.
    QList<QVariant> call(const QString &method, const QVariantList &args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(service, path, iface, method);
        m.setArguments(args);
        const QDBusMessage reply = bus->call(m, QDBus::Block, 60000);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments() : QList<QVariant>{};
    }

private Q_SLOTS:
    void initTestCase() {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        QVERIFY2(!program.isEmpty(), "dbus-daemon is not installed (scripts/deps.sh installs it)");
        // With --nofork the daemon stays the direct child of this QProcess, so the kill in
        // cleanupTestCase reaches it. With --print-address it writes its address to standard
        // output.
        daemon.start(program, {"--session", "--print-address", "--nofork"});
        QVERIFY(daemon.waitForStarted(10000));
        // Waits for a whole line, as a partly read address would not connect.
        QTRY_VERIFY_WITH_TIMEOUT(
            daemon.canReadLine() || (daemon.waitForReadyRead(100) && daemon.canReadLine()), 10000);
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        QVERIFY(address.startsWith(u"unix:"));
        bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("kumopad-test-bus")));
        QVERIFY2(bus->isConnected(), qPrintable(bus->lastError().message()));

        kumopad = std::make_unique<KumopadProcess>();
        // Must be set before start(), since a process receives its environment when it is
        // launched.
        kumopad->setEnv(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        QVERIFY(kumopad->startSimulator(modelFile(modelId, "Delta",
                                                  {{"hk-happy", "Happy face"},
                                                   {"hk-wave", "Wave"},
                                                   {"hk-lock", "Locked one"},
                                                   {"hk-a", "Twin"},
                                                   {"hk-b", "twin"}})));
        const Json lock{{"enabled", false}, {"locked", true},  {"pinned", false},
                        {"cooldown", 0},    {"autorevert", 0}, {"conditions", Json::array()}};
        // The stored profile holds only the lock on hk-lock. With no cycles and no loop steps in
        // it, the StartCycle and StartLoop rows get their refusals.
        QVERIFY2(kumopad->start(modelId, Json{{"hotkey_meta", Json{{"hk-lock", lock}}}}, 5),
                 kumopad->programOutput().right(2000).constData());
        // The program may be running before it owns its name on the bus, and calls made before
        // that would find no service.
        QTRY_VERIFY_WITH_TIMEOUT(bus->interface()->isServiceRegistered(service), 20000);
    }
    // Taken down in the reverse order of the setup: the program first, then the test's connection,
    // the daemon last. The QDBusConnection object goes before disconnectFromBus because the
    // connection closes only when no object refers to it any more.
    void cleanupTestCase() {
        kumopad.reset();
        bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("kumopad-test-bus"));
        daemon.kill();
        daemon.waitForFinished(5000);
    }

    void methods_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("message");
        QTest::newRow("fire") << "Trigger" << QVariantList{"Happy face"} << 0 << "ok"
                              << "Fired hotkey \"Happy face\"; it shows on.";
        // The lower-case name finds "Locked one", and the refusal still comes as a normal reply
        // with code and outcome, not as a D-Bus error.
        QTest::newRow("refused by a rule")
            << "Trigger" << QVariantList{"locked one"} << 8 << "locked"
            << "Refused: hotkey \"Locked one\" is locked.";
        QTest::newRow("ambiguous") << "Trigger" << QVariantList{"TWIN"} << 7 << "ambiguous"
                                   << "(hk-a)";
        QTest::newRow("unknown") << "Trigger" << QVariantList{"Nope"} << 6 << "unknownName"
                                 << "Nothing named \"Nope\"";
        QTest::newRow("no such cycle") << "StartCycle" << QVariantList{"Lamp"} << 6 << "unknownName"
                                       << "no cycles";
        QTest::newRow("loop without steps")
            << "StartLoop" << QVariantList{} << 14 << "nothingToPlay"
            << "no steps";
        QTest::newRow("compact") << "Compact" << QVariantList{} << 0 << "ok"
                                 << "compact";
        // Follows the compact row so that the window is back in its full form for the tests after
        // it.
        QTest::newRow("expand") << "Expand" << QVariantList{} << 0 << "ok"
                                << "full window";
    }
    void methods() {
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        QFETCH(int, code);
        QFETCH(QString, outcome);
        QFETCH(QString, message);
        const QList<QVariant> reply = call(method, args);
        // Every command answers with the same three values: a number, a short outcome word and a
        // sentence for people.
        QCOMPARE(reply.size(), 3);
        QCOMPARE(reply.at(0).toInt(), code);
        QCOMPARE(reply.at(1).toString(), outcome);
        QVERIFY2(reply.at(2).toString().contains(message), qPrintable(reply.at(2).toString()));
    }

    void listAndStatus() {
        const QList<QVariant> list = call(QStringLiteral("List"));
        QCOMPARE(list.size(), 1);
        const Json deck = parseJson(list.at(0).toString()).value_or(nullptr);
        QCOMPARE(deck["model"].value("name", ""), "Delta");
        QCOMPARE(deck["hotkeys"].size(), size_t(5));
        // The same JSON as the command line prints.
        QCOMPARE_JSON(deck, kumopad->json(QStringLiteral("list")));
        const Json status =
            parseJson(call(QStringLiteral("Status")).value(0).toString()).value_or(nullptr);
        QCOMPARE(status.value("connected", 0), 1);
    }

    void deckChangedSignal() {
        // Connected before the trigger, as a signal sent earlier would be missed.
        SignalCounter counter;
        QVERIFY(bus->connect(service, path, iface, QStringLiteral("DeckChanged"), &counter,
                             SLOT(onSignal())));
        QCOMPARE(call(QStringLiteral("Trigger"), {QStringLiteral("Wave")}).value(0).toInt(), 0);
        // One fire may cause more than one signal, so at least one is asked for and the number
        // reached is the base for the next step.
        QTRY_VERIFY_WITH_TIMEOUT(counter.count >= 1, 10000);
        const int seen = counter.count;
        // A command that changes nothing of the deck signals nothing.
        QCOMPARE(call(QStringLiteral("Show")).value(0).toInt(), 0);
        // The wait runs the event loop, so an unwanted signal has time to arrive and be counted.
        QTest::qWait(300);
        QCOMPARE(counter.count, seen);
    }

    // The installed interface description is the one the program offers.
    void introspectionMatchesInstalledFile() {
        QDBusMessage m = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
            QStringLiteral("Introspect"));
        const QDBusReply<QString> live = bus->call(m);
        QVERIFY(live.isValid());
        QFile file(fixturesDir() +
                   QStringLiteral("/../../packaging/com.tokinoyastudio.kumopad.Remote.xml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList installed = signatures(QString::fromUtf8(file.readAll()));
        // The fixed count keeps two empty lists from passing as equal, for example if the
        // interface name were not found in either description. It has to be raised when a method
        // or signal is added.
        QCOMPARE(installed.size(), 14);
        QCOMPARE(signatures(live.value()), installed);
    }

    // Commands on the channel and on the bus share one program: both see the same deck.
    void busAndCommandLineAgree() {
        QCOMPARE(kumopad->run({"trigger", "hk-happy"}).code, 0);
        const Json deck =
            parseJson(call(QStringLiteral("List")).value(0).toString()).value_or(nullptr);
        // Happy face was switched on by the "fire" row of methods(), and the command above toggles
        // it off. The fallback of true makes a missing field fail.
        QCOMPARE(deck["hotkeys"][0].value("on", true), false); // on by the bus, off by the line
    }
};

KUMOPAD_TEST(RemoteDbusTest)
#include "tst_remotedbus.moc"

#endif // KUMOPAD_HAVE_DBUS
