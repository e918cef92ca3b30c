// The API state announcements of VTube Studio: reading one datagram, the list of instances heard
// on this computer in virtual time, and the shared UDP port on real loopback sockets.

#include "base/clock.h"
#include "vts/discovery.h"

#include "testmain.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace kumopad;

namespace {

// Takes the port as Json and not as int, so a row can also send a port as text, as a fraction or
// beyond the range of int. Tests of broken messages take this complete announcement and alter one
// part of it.
Json announcement(bool active, Json port, const std::string &id,
                  const std::string &title = "VTube Studio") {
    return Json{
        {"apiName", "VTubeStudioPublicAPI"},
        {"apiVersion", "1.0"},
        {"timestamp", 1630159656406},
        {"messageType", "VTubeStudioAPIStateBroadcast"},
        {"requestID", "VTubeStudioAPIStateBroadcast"},
        {"data", {{"active", active}, {"port", port}, {"instanceID", id}, {"windowTitle", title}}}};
}

// Dumps a message, whether whole or altered by a test, to the bytes that the parser or the
// listener is given.
QByteArray bytes(const Json &j) { return QByteArray::fromStdString(dumpCompact(j)); }

// Shortcut for messages of the right shape. The port is a plain int, so values out of range such
// as 0, -8001 or 65536 still fit; other kinds of port go through announcement() and bytes().
QByteArray datagram(bool active, int port, const std::string &id,
                    const std::string &title = "VTube Studio") {
    return bytes(announcement(active, port, id, title));
}

// Given to receive() as the sender, so the tests in virtual time can hand datagrams over as if
// they came from this computer without opening a socket.
const QHostAddress kLoopback(QHostAddress::LocalHost);

// Turns the list into text in the listener's own order, so one comparison checks content, order
// and the active flag together. An instance on 8001 with its API off reads "8001 off", one on 8002
// with it on reads "8002".
QStringList portsOf(const DiscoveryListener &listener) {
    QStringList out;
    for (const auto &i : listener.instances())
        out << QString::number(i.state.port) + (i.state.active ? "" : " off");
    return out;
}

// Waits on the event loop until `done` holds (sockets deliver on it).
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000) {
    // Measures real time, unlike the ManualClock of the listeners: socket delivery does not follow
    // virtual time. The condition is tested before the limit, so one that already holds returns
    // true without waiting.
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        // Runs the event loop for 10 ms. A plain sleep here would keep the sockets from delivering
        // and the condition could not come true.
        QTest::qWait(10);
    }
    return true;
}

#ifdef Q_OS_UNIX
// A socket of another program on the port, bound with only the options given (or none).
struct ForeignSocket {
    // -1 stands for "no socket": bound() reads it, and the destructor closes nothing then.
    int fd = -1;
    ForeignSocket(quint16 port, bool reuseAddress, bool reusePort) {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int one = 1;
        // The options have to be set before bind(), because the system decides at bind() whether
        // the port may be shared.
        if (reuseAddress)
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
#ifdef SO_REUSEPORT
        if (reusePort)
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
#else
        // Without SO_REUSEPORT the parameter has no use here, and this keeps the compiler from
        // warning about it.
        Q_UNUSED(reusePort);
#endif
        sockaddr_in a{};
        // The port and address fields are held in network byte order, hence htons and htonl.
        // INADDR_ANY binds the port on every IPv4 address of the machine, the loopback ones
        // included.
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(fd);
            // Marks the descriptor as gone, so the destructor does not close the same number a
            // second time and bound() reports the failure.
            fd = -1;
        }
    }
    ~ForeignSocket() {
        if (fd >= 0)
            ::close(fd);
    }
    bool bound() const { return fd >= 0; }
};
#endif

// A free UDP port: one a listener picked and let go.
quint16 freeUdpPort() {
    // Binding to port 0 lets the system pick a free port. The number is read while the probe is
    // still bound; the probe closes on return, and nothing holds the port until the caller binds
    // it.
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    return probe.localPort();
}

// Sends to the loopback broadcast address, which reaches every socket bound to the port on this
// machine (a unicast datagram reaches only one of them) and never leaves it.
void sendLoopbackBroadcast(const QByteArray &data, quint16 port) {
    QUdpSocket sender;
    sender.writeDatagram(data, QHostAddress(QStringLiteral("127.255.255.255")), port);
}

} // namespace

// The rows of a slot named like `x_data` feed the slot `x`, which runs once per row. The first
// tests call the parsing functions directly, the next ones hand datagrams to receive() and move a
// ManualClock, and the last ones call start() and send through real sockets, waiting in real time.
class DiscoveryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- one datagram ------------------------------------------------------------------------

    void parsesAnnouncements_data() {
        // The names and types here must match the QFETCH lines of the test and the order of the
        // values in the rows. For a refused datagram the last four columns are filler that the
        // test does not read.
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");

        const std::string id = "93aa0d0494304fddb057ae8a295c4e59";
        // An announcement with the API switched off is still a valid one: it is accepted, with
        // active false.
        QTest::newRow("documented, API off") << datagram(false, 8001, id) << true << false << 8001
                                             << QString::fromStdString(id) << "VTube Studio";
        QTest::newRow("second window, API on")
            << datagram(true, 8002, "abc", "VTube Studio Window 2") << true << true << 8002 << "abc"
            << "VTube Studio Window 2";
        // Port 1 is the lower end of the accepted range; the row after this one takes the upper
        // end, 65535.
        QTest::newRow("lowest and highest port")
            << datagram(true, 1, "a") << true << true << 1 << "a"
            << "VTube Studio";
        QTest::newRow("highest port") << datagram(true, 65535, "a") << true << true << 65535 << "a"
                                      << "VTube Studio";
        // Unknown members are put both inside "data" and at the top level, as either place may
        // gain some.
        Json extra = announcement(true, 8001, "a");
        extra["data"]["somethingNew"] = Json::array({1, 2});
        extra["more"] = true;
        QTest::newRow("unknown members are skipped") << bytes(extra) << true << true << 8001 << "a"
                                                     << "VTube Studio";
        // A missing title is accepted and reads as empty. A title of the wrong type, further down,
        // refuses the whole datagram.
        Json noTitle = announcement(true, 8001, "a");
        noTitle["data"].erase("windowTitle");
        QTest::newRow("no title") << bytes(noTitle) << true << true << 8001 << "a"
                                  << "";
        // The outer spaces, the newline, the tab and the 0x01 byte go, and a single space stays
        // between the two words.
        QTest::newRow("control characters leave the title")
            << datagram(true, 8001, "a", "  VTube\n Studio\t\x01 ") << true << true << 8001 << "a"
            << "VTube Studio";
        // An overlong title is shortened, not refused. The row needs kMaxWindowTitleLength to be
        // at most 500, or the expected text would be longer than the one sent.
        QTest::newRow("long title is cut")
            << datagram(true, 8001, "a", std::string(500, 'T')) << true << true << 8001 << "a"
            << QString(kMaxWindowTitleLength, u'T');

        // Adds a row that must be refused, with filler for the values that are then not compared.
        const auto bad = [](const char *name, const QByteArray &d) {
            QTest::newRow(name) << d << false << false << 0 << QString() << QString();
        };
        bad("empty", QByteArray());
        bad("not JSON", "VTubeStudioAPIStateBroadcast");
        // The array holds a valid announcement, so the outer shape is the one thing wrong with it.
        bad("JSON array", bytes(Json::array({announcement(true, 8001, "a")})));
        // From here on most rows start from a valid announcement and change one member, so a
        // refusal can be put down to that member.
        Json other = announcement(true, 8001, "a");
        other["messageType"] = "APIStateResponse";
        bad("another message", bytes(other));
        Json otherApi = announcement(true, 8001, "a");
        otherApi["apiName"] = "SomeOtherAPI";
        bad("another API", bytes(otherApi));
        Json noName = announcement(true, 8001, "a");
        noName.erase("apiName");
        bad("no API name", bytes(noName));
        Json dataArray = announcement(true, 8001, "a");
        dataArray["data"] = Json::array();
        bad("data not an object", bytes(dataArray));
        // Neither the text "true" nor the number 1, below, is taken for a boolean: the flag is not
        // converted.
        Json activeText = announcement(true, 8001, "a");
        activeText["data"]["active"] = "true";
        bad("active as text", bytes(activeText));
        Json activeNumber = announcement(true, 8001, "a");
        activeNumber["data"]["active"] = 1;
        bad("active as number", bytes(activeNumber));
        Json noActive = announcement(true, 8001, "a");
        noActive["data"].erase("active");
        bad("no active", bytes(noActive));
        bad("port 0", datagram(true, 0, "a"));
        bad("port negative", datagram(true, -8001, "a"));
        bad("port above range", datagram(true, 65536, "a"));
        // 2^63 is one more than a signed 64-bit integer can hold. A reader that narrowed the
        // number before checking its range would see some other value.
        bad("port huge", bytes(announcement(true, Json(std::uint64_t(1) << 63), "a")));
        bad("port fraction", bytes(announcement(true, Json(8001.5), "a")));
        // Equal in value to the valid port 8001, but its JSON type is floating point, and that
        // type is refused whatever the value.
        bad("port written as a float", bytes(announcement(true, Json(8001.0), "a")));
        bad("port as text", bytes(announcement(true, Json("8001"), "a")));
        bad("empty id", datagram(true, 8001, ""));
        bad("blank id", datagram(true, 8001, "   "));
        // One character over the limit. Where a long title is cut, a long id refuses the datagram.
        bad("id too long", datagram(true, 8001, std::string(kMaxInstanceIdLength + 1, 'a')));
        Json idNumber = announcement(true, 8001, "a");
        idNumber["data"]["instanceID"] = 12;
        bad("id a number", bytes(idNumber));
        Json titleNumber = announcement(true, 8001, "a");
        titleNumber["data"]["windowTitle"] = Json::object();
        bad("title not text", bytes(titleNumber));
        // The padding alone has kMaxBroadcastBytes characters, so the whole message is surely over
        // the limit. It sits in an unknown member, which would be skipped in a message of normal
        // size.
        Json padded = announcement(true, 8001, "a");
        padded["padding"] = std::string(kMaxBroadcastBytes, ' ');
        bad("oversize", bytes(padded));
        // Without its last three bytes the outer object is left unclosed, as in a datagram that
        // was truncated.
        bad("cut off", datagram(true, 8001, "a").chopped(3));
    }
    void parsesAnnouncements() {
        // This local hides the helper function datagram() for the rest of the test.
        QFETCH(QByteArray, datagram);
        QFETCH(bool, accepted);
        const std::optional<ApiStateBroadcast> got = parseApiStateBroadcast(datagram);
        // A failed comparison returns from the test, so `got` is not read below when it is empty
        // although a value was expected.
        QCOMPARE(got.has_value(), accepted);
        if (!accepted)
            return;
        QFETCH(bool, active);
        QFETCH(int, port);
        QFETCH(QString, id);
        QFETCH(QString, title);
        QCOMPARE(got->active, active);
        QCOMPARE(got->port, port);
        QCOMPARE(got->instanceId, id);
        QCOMPARE(got->windowTitle, title);
    }

    void portSetting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port"); // -1: not listening
        QTest::addColumn<bool>("valid");
        // The cast gives the value the column's type, int; a row value of another type than its
        // column stops the test.
        QTest::newRow("unset") << "" << int(kDiscoveryPort) << true;
        QTest::newRow("a port") << "47781" << 47781 << true;
        QTest::newRow("spaces") << " 47781 " << 47781 << true;
        QTest::newRow("off") << "off" << -1 << true;
        QTest::newRow("OFF") << "OFF" << -1 << true;
        QTest::newRow("zero") << "0" << -1 << true;
        // 65536 is the first number past the 16-bit ports. Text that cannot be used falls back to
        // the default port and is flagged as not valid, while "off" and "0" are valid ways to stop
        // listening.
        QTest::newRow("above range") << "65536" << int(kDiscoveryPort) << false;
        QTest::newRow("negative") << "-5" << int(kDiscoveryPort) << false;
        QTest::newRow("words") << "yes please" << int(kDiscoveryPort) << false;
    }
    void portSetting() {
        QFETCH(QString, text);
        QFETCH(int, port);
        QFETCH(bool, valid);
        const DiscoveryPortSetting got = discoveryPortSetting(text);
        QCOMPARE(got.port ? int(*got.port) : -1, port);
        QCOMPARE(got.valid, valid);
    }

    // ---- the list, in virtual time -------------------------------------------------------------

    void instancesLeaveSixSecondsAfterTheirLastAnnouncement() {
        // Port 0 and no start(): the listener opens no socket, receive() is called by hand, and
        // time moves only with the clock.
        ManualClock clock;
        DiscoveryListener listener(clock, 0);
        QSignalSpy changed(&listener, &DiscoveryListener::changed);

        // The higher port is heard first, so the order checked below can only come from sorting by
        // port and not from arrival.
        listener.receive(datagram(true, 8002, "b"), kLoopback);
        listener.receive(datagram(false, 8001, "a"), kLoopback);
        QCOMPARE(portsOf(listener), (QStringList{"8001 off", "8002"})); // by port
        QCOMPARE(changed.size(), 2);

        // 8001 keeps announcing every 2 s, 8002 falls silent.
        for (int i = 0; i < 2; ++i) {
            clock.advance(2000);
            listener.receive(datagram(false, 8001, "a"), kLoopback);
        }
        QCOMPARE(portsOf(listener), (QStringList{"8001 off", "8002"}));
        QCOMPARE(changed.size(), 2); // repeats that change nothing are not reported
        // The loop ended at 4000 ms, so this is 5999 ms after 8002 was heard, one short of its
        // end. 8001 was last heard at 4000 ms and has longer to go.
        clock.advance(1999);
        QCOMPARE(portsOf(listener), (QStringList{"8001 off", "8002"}));
        clock.advance(1); // 6 s after its only announcement
        QCOMPARE(portsOf(listener), QStringList{"8001 off"});
        QCOMPARE(changed.size(), 3);
        // Heard again at 6000 ms, 8001 gets a full new span from here: it is still listed at 11999
        // ms and gone at 12000 ms.
        listener.receive(datagram(false, 8001, "a"), kLoopback);

        clock.advance(kDiscoveryExpiryMs - 1);
        QCOMPARE(portsOf(listener), QStringList{"8001 off"});
        clock.advance(1);
        QVERIFY(listener.instances().isEmpty());
        QCOMPARE(changed.size(), 4);
        QCOMPARE(clock.pendingTimers(), std::size_t(0)); // nothing left to expire
    }

    // An entry is matched by its id as well as by its port, and a change counts once. The first
    // announcement gives one signal, and the four steps after it bring the count to 2, 3, 4 and 5.
    void anAnnouncementChangesItsEntry() {
        ManualClock clock;
        DiscoveryListener listener(clock, 0);
        QSignalSpy changed(&listener, &DiscoveryListener::changed);
        listener.receive(datagram(false, 8001, "a"), kLoopback);

        // The user switches the API on.
        listener.receive(datagram(true, 8001, "a"), kLoopback);
        QCOMPARE(portsOf(listener), QStringList{"8001"});
        QCOMPARE(changed.size(), 2);

        // VTube Studio restarted on the same port: a new id replaces the old entry.
        listener.receive(datagram(true, 8001, "a2"), kLoopback);
        // The old and the new id share port 8001, so there is one entry and not two, and the old
        // id can no longer be found.
        QCOMPARE(listener.instances().size(), 1);
        QCOMPARE(listener.findByPort(8001)->state.instanceId, QStringLiteral("a2"));
        QVERIFY(!listener.findById(QStringLiteral("a")));
        QCOMPARE(changed.size(), 3);

        // The same instance moved its server to another port.
        listener.receive(datagram(true, 8005, "a2"), kLoopback);
        // The id is known, so its entry moves from 8001 to 8005 and no second one is added.
        QCOMPARE(portsOf(listener), QStringList{"8005"});
        QCOMPARE(changed.size(), 4);

        // A new title is a change too.
        listener.receive(datagram(true, 8005, "a2", "Renamed"), kLoopback);
        QCOMPARE(listener.findById(QStringLiteral("a2"))->state.windowTitle,
                 QStringLiteral("Renamed"));
        QCOMPARE(changed.size(), 5);
    }

    void ignoresOtherComputersAndGarbage() {
        ManualClock clock;
        DiscoveryListener listener(clock, 0);
        QSignalSpy changed(&listener, &DiscoveryListener::changed);
        // 192.0.2.0/24 is reserved for documentation: never an address of this machine.
        listener.receive(datagram(true, 8001, "lan"), QHostAddress(QStringLiteral("192.0.2.7")));
        // The right message type alone is not enough: this one has neither an API name nor data.
        // The 100 bytes of 0xff after it are not even valid UTF-8.
        listener.receive("{\"messageType\":\"VTubeStudioAPIStateBroadcast\"}", kLoopback);
        listener.receive(QByteArray(100, '\xff'), kLoopback);
        QVERIFY(listener.instances().isEmpty());
        QCOMPARE(changed.size(), 0);
        // The IPv4-mapped loopback form is this computer too.
        listener.receive(datagram(true, 8001, "here"),
                         QHostAddress(QStringLiteral("::ffff:127.0.0.1")));
        QCOMPARE(portsOf(listener), QStringList{"8001"});
    }

    void keepsAtMostTheCap() {
        ManualClock clock;
        DiscoveryListener listener(clock, 0);
        for (int i = 0; i < kMaxDiscoveredInstances + 10; ++i)
            listener.receive(datagram(true, 9000 + i, "id" + std::to_string(i)), kLoopback);
        // The ids and ports sent are all different, ten more than the cap, so without the cap each
        // would have its own entry. They were heard at the same virtual moment and expire
        // together.
        QCOMPARE(listener.instances().size(), kMaxDiscoveredInstances);
        // Once the flood is over, real instances come back in.
        clock.advance(kDiscoveryExpiryMs);
        QVERIFY(listener.instances().isEmpty());
        listener.receive(datagram(true, 8001, "real"), kLoopback);
        QCOMPARE(portsOf(listener), QStringList{"8001"});
    }

    // ---- the shared port, on real sockets -------------------------------------------------------

    void twoListenersBothHearEveryAnnouncement() {
        // The clock stands still throughout, so an entry cannot expire while the test waits in
        // real time for the sockets.
        ManualClock clock;
        DiscoveryListener first(clock, 0);
        QVERIFY(first.start());
        // The first listener must have started before its port is read: it asked for port 0, and
        // the actual number is known once it is bound.
        DiscoveryListener second(clock, first.port());
        QVERIFY(second.start()); // the port is shared, not taken
        QCOMPARE(second.port(), first.port());

        sendLoopbackBroadcast(datagram(true, 8002, "b", "VTube Studio Window 2"), first.port());
        QVERIFY(waitUntil([&] { return first.findByPort(8002) && second.findByPort(8002); }));
        QCOMPARE(first.findByPort(8002)->state.windowTitle,
                 QStringLiteral("VTube Studio Window 2"));
    }

#ifdef Q_OS_UNIX
    // Other programs bind the port with one reuse option or the other; neither locks us out,
    // and they still hear the announcements beside us.
    void sharesThePortWithOtherPrograms_data() {
        QTest::addColumn<bool>("reuseAddress");
        QTest::addColumn<bool>("reusePort");
        QTest::newRow("address reuse") << true << false;
#ifdef SO_REUSEPORT
        // Without SO_REUSEPORT this row would bind with no option at all, which is the case of a
        // port held exclusively.
        QTest::newRow("port reuse only") << false << true;
#endif
        QTest::newRow("both") << true << true;
    }
    void sharesThePortWithOtherPrograms() {
        QFETCH(bool, reuseAddress);
        QFETCH(bool, reusePort);
        // The other program binds first, so the listener is the one that has to get along with a
        // port already in use.
        const quint16 port = freeUdpPort();
        ForeignSocket other(port, reuseAddress, reusePort);
        QVERIFY(other.bound());
        ManualClock clock;
        DiscoveryListener listener(clock, port);
        QVERIFY(listener.start());

        sendLoopbackBroadcast(datagram(true, 8001, "a"), port);
        QVERIFY(waitUntil([&] { return listener.findByPort(8001) != nullptr; }));
        char buffer[kMaxBroadcastBytes];
        // The listener has heard the broadcast, so the other socket's copy should be waiting too.
        // MSG_DONTWAIT makes a missing copy fail the check at once; a blocking read would hang the
        // test.
        QVERIFY(::recv(other.fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0);
    }

    // A program that took the port for itself (no reuse) leaves us without the list, and nothing
    // else: start() says so, and a second try while it holds on changes nothing.
    void aPortHeldByAnotherProgramIsHarmless() {
        const quint16 port = freeUdpPort();
        ForeignSocket other(port, false, false);
        QVERIFY(other.bound());
        ManualClock clock;
        DiscoveryListener listener(clock, port);
        // Has to be set before start(). It takes up one matching warning, and the test fails if
        // that warning does not come.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("cannot listen for VTube Studio announcements"));
        QVERIFY(!listener.start());
        QVERIFY(!listener.listening());
        QVERIFY(!listener.start()); // logged once only (a second warning would fail the test)
        QVERIFY(listener.instances().isEmpty());
    }
#endif

    void aDatagramFloodIsReadAcrossTurns() {
        ManualClock clock;
        DiscoveryListener listener(clock, 0);
        // The listener must be bound before anything is sent, both to have a port number and to
        // receive the datagrams.
        QVERIFY(listener.start());
        QUdpSocket sender;
        for (int i = 0; i < 200; ++i)
            sender.writeDatagram(i == 199 ? datagram(true, 8001, "last") : QByteArray("noise"),
                                 QHostAddress::LocalHost, listener.port());
        // The listener reads a bounded number per turn and goes on through the clock.
        QVERIFY(waitUntil([&] {
            // The rest of the reading is scheduled on the ManualClock, so it goes on only when the
            // clock is run here. The valid announcement comes last, after 199 pieces of noise, and
            // is found once the listener has read its way through them.
            clock.runDue();
            return listener.findByPort(8001) != nullptr;
        }));
    }
};

KUMOPAD_TEST(DiscoveryTest)

#include "tst_discovery.moc"
