/*
 * Announces the simulator's API state by UDP and carries out the switch that turns the API on and
 * off. A Broadcaster is started with the API port, then sends on each timer tick and whenever its
 * state changes. ApiSwitch opens or closes the simulator's server first and passes the new state
 * to the broadcaster only once that has worked.
 */
#include "broadcast.h"

#include "base/json.h"
#include "simulator.h"

#include <QDateTime>
#include <QUuid>

using kumopad::Json;
using kumopad::toStd;

namespace fakevts {

std::optional<BroadcastTarget> broadcastTargetFromText(const QString &text) {
    // Splitting at the last colon leaves an IPv6 text such as "::1:80" with the host "::1", which
    // the protocol check then refuses.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    BroadcastTarget target;
    if (!target.host.setAddress(text.left(colon)) ||
        target.host.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    // Checked while still a uint, since 65536 would turn into 0 as a quint16.
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    target.port = quint16(port);
    return target;
}

Broadcaster::Broadcaster(BroadcastTarget target, QString windowTitle, QObject *parent)
    : QObject(parent), m_target(std::move(target)), m_windowTitle(std::move(windowTitle)),
      m_instanceId(QUuid::createUuid().toString(QUuid::Id128)) {
    // A coarse timer, Qt's default, may be off by 5 percent, here 100 ms.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &Broadcaster::send);
}

void Broadcaster::start(quint16 apiPort) {
    // Stored before the first send, which would otherwise announce port 0.
    m_apiPort = apiPort;
    send();
    m_timer.start();
}

void Broadcaster::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    send(); // the change is heard at once, as the next announcement would tell it anyway
}

void Broadcaster::send() {
    const Json message = {{"apiName", "VTubeStudioPublicAPI"},
                          {"apiVersion", "1.0"},
                          {"timestamp", QDateTime::currentMSecsSinceEpoch()},
                          {"messageType", "VTubeStudioAPIStateBroadcast"},
                          {"requestID", "VTubeStudioAPIStateBroadcast"},
                          {"data",
                           {{"active", m_active},
                            {"port", m_apiPort},
                            {"instanceID", toStd(m_instanceId)},
                            {"windowTitle", toStd(m_windowTitle)}}}};
    m_socket.writeDatagram(QByteArray::fromStdString(kumopad::dumpCompact(message)), m_target.host,
                           m_target.port);
}

QString ApiSwitch::command(const QStringList &args) {
    if (args.size() != 1 || (args[0] != QLatin1String("on") && args[0] != QLatin1String("off")))
        return QStringLiteral("error api is on or off");
    const bool on = args[0] == QLatin1String("on");
    // Repeating the current state opens or closes nothing and still answers ok.
    if (on != m_on) {
        if (on) {
            QString error;
            // On failure m_on stays false and nothing is announced, so "on" can be tried again.
            if (!m_simulator.listen(m_port, &error))
                return QStringLiteral("error cannot listen again: %1").arg(error);
        } else {
            m_simulator.close();
        }
        m_on = on;
    }
    if (m_broadcaster)
        m_broadcaster->setActive(on);
    return QStringLiteral("ok");
}

} // namespace fakevts
