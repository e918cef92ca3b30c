#pragma once

// Finding VTube Studio on this computer: every running instance announces its API state on UDP
// (port 47779, every two seconds, whether its API is on or off). DiscoveryListener keeps the list
// of the instances heard lately; parseApiStateBroadcast reads one datagram.

#include "base/clock.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class QUdpSocket;

namespace kumopad {

inline constexpr quint16 kDiscoveryPort = 47779;
// An instance not heard for this long has gone (it announces itself every 2 s).
inline constexpr qint64 kDiscoveryExpiryMs = 6000;
// A real announcement is about 250 bytes; anything much larger is not one.
inline constexpr qsizetype kMaxBroadcastBytes = 4096;
inline constexpr qsizetype kMaxInstanceIdLength = 128;
inline constexpr qsizetype kMaxWindowTitleLength = 200;
// More instances than anyone runs on one machine; datagrams about further ones are dropped.
inline constexpr qsizetype kMaxDiscoveredInstances = 32;

// One VTubeStudioAPIStateBroadcast: whether the API is on, the port of its WebSocket server, the
// random id of the running instance and its window title (control characters removed, white
// space trimmed).
struct ApiStateBroadcast {
    bool active = false;
    int port = 0;
    QString instanceId;
    QString windowTitle;

    bool operator==(const ApiStateBroadcast &) const = default;
};

// The announcement in `datagram`; nullopt for anything else: not JSON, another message type or
// API name, more than kMaxBroadcastBytes, `active` not a boolean, `port` not a whole number from
// 1 to 65535, `instanceID` not a non-empty string of at most kMaxInstanceIdLength characters,
// `windowTitle` present but not a string. A missing title reads as empty; a long one is cut to
// kMaxWindowTitleLength.
std::optional<ApiStateBroadcast> parseApiStateBroadcast(const QByteArray &datagram);

// The port to listen on, from the text of the KUMOPAD_DISCOVERY_PORT environment variable: empty
// gives kDiscoveryPort, "off" or "0" gives none (no listening), a number from 1 to 65535 that
// port. Anything else is refused (`valid` false) and gives kDiscoveryPort.
struct DiscoveryPortSetting {
    std::optional<quint16> port;
    bool valid = true;
};
DiscoveryPortSetting discoveryPortSetting(const QString &text);

struct DiscoveredInstance {
    ApiStateBroadcast state;
    qint64 lastHeardMs = 0; // the clock's monotonic time of its last announcement

    bool operator==(const DiscoveredInstance &) const = default;
};

// Listens for announcements on IPv4, any address, sharing the port with every other program that
// listens there (address and port reuse), so it never locks another plugin out nor is locked out.
// Only announcements sent from this computer count: Kumopad connects to localhost, so an
// instance on another machine of the network could not be added. One entry per port (only one
// program can serve a port); a new instance id on a known port replaces the old one (VTube
// Studio was restarted), and a known id on a new port moves. Entries leave kDiscoveryExpiryMs
// after their last announcement, on the given clock.
class DiscoveryListener : public QObject {
    Q_OBJECT
public:
    explicit DiscoveryListener(Clock &clock, quint16 port = kDiscoveryPort,
                               QObject *parent = nullptr);
    ~DiscoveryListener() override;

    // Binds the socket; false when the port cannot be had (logged once; the list then stays
    // empty and nothing else changes). Calling it again while listening does nothing.
    bool start();
    bool listening() const;
    quint16 port() const { return m_port; }

    // The instances heard lately, by port.
    QList<DiscoveredInstance> instances() const { return m_instances; }
    const DiscoveredInstance *findByPort(int port) const;
    const DiscoveredInstance *findById(const QString &instanceId) const;

    // One datagram as the socket hands it over (tests feed it directly).
    void receive(const QByteArray &datagram, const QHostAddress &sender);

Q_SIGNALS:
    // The list changed: an instance came or went, or its API state, title or id changed. A
    // repeated announcement that changes nothing is not reported.
    void changed();

private:
    void readPending();
    void expire();
    void armExpiry();
    // Whether `address` is one of this computer's own (loopback or an interface address); the
    // interface addresses are read again every few seconds.
    bool isThisComputer(const QHostAddress &address);

    Clock &m_clock;
    quint16 m_port;
    QUdpSocket *m_socket = nullptr;
    bool m_failureLogged = false;
    QList<DiscoveredInstance> m_instances;
    TimerHandle m_expiry;
    TimerHandle m_more;
    QSet<QString> m_foreignLogged; // hosts of the network whose announcements were ignored
    QList<QHostAddress> m_ownAddresses;
    std::optional<qint64> m_ownAddressesAtMs;
};

} // namespace kumopad
