#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUdpSocket>

#include <optional>

namespace fakevts {

class Simulator;

// Where the API state announcement goes: "HOST:PORT" (an IPv4 address), e.g. 127.0.0.1:47779.
struct BroadcastTarget {
    QHostAddress host;
    quint16 port = 0;
};
std::optional<BroadcastTarget> broadcastTargetFromText(const QString &text);

// VTube Studio's API server discovery: the VTubeStudioAPIStateBroadcast datagram (API on or off,
// the WebSocket port, a random instance id made at start, the window title), sent at once and
// then every two seconds, whether the API is on or off. Tests send it to a port of 127.0.0.1,
// never to the network.
class Broadcaster : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 2000;

    Broadcaster(BroadcastTarget target, QString windowTitle, QObject *parent = nullptr);

    // Starts announcing `apiPort` (the port the simulator listens on while its API is on).
    void start(quint16 apiPort);
    void setActive(bool active);
    bool active() const { return m_active; }
    QString instanceId() const { return m_instanceId; }
    // One announcement now.
    void send();

private:
    BroadcastTarget m_target;
    QString m_windowTitle;
    QString m_instanceId;
    quint16 m_apiPort = 0;
    bool m_active = true;
    QUdpSocket m_socket;
    QTimer m_timer;
};

// The user's switch "Start API" in VTube Studio's settings: off closes the WebSocket server
// (plugins are dropped and cannot connect), on opens it again on the same port. The announcement
// follows. Answers the control command "api on|off".
class ApiSwitch {
public:
    ApiSwitch(Simulator &simulator, Broadcaster *broadcaster, quint16 port)
        : m_simulator(simulator), m_broadcaster(broadcaster), m_port(port) {}
    QString command(const QStringList &args);

private:
    Simulator &m_simulator;
    Broadcaster *m_broadcaster;
    quint16 m_port;
    bool m_on = true;
};

} // namespace fakevts
