#include "vts/discovery.h"

#include "base/json.h"
#include "base/logging.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace kumopad {

namespace {

constexpr char kMessageType[] = "VTubeStudioAPIStateBroadcast";
constexpr char kApiName[] = "VTubeStudioPublicAPI";
// Datagrams taken from the socket in one turn of the event loop; a flood waits for the next turn
// instead of holding the interface up.
constexpr int kDatagramsPerTurn = 64;
// How long the list of this computer's own addresses is trusted before it is read again.
constexpr qint64 kOwnAddressesMs = 10'000;

// A title as it may be shown: control characters (line breaks, bidi overrides are kept, they are
// not controls) removed, white space trimmed, and no longer than the cap.
QString cleanTitle(const QString &raw) {
    QString out;
    out.reserve(std::min<qsizetype>(raw.size(), kMaxWindowTitleLength));
    for (const QChar c : raw)
        if (c.category() != QChar::Other_Control)
            out += c;
    out = out.trimmed();
    if (out.size() > kMaxWindowTitleLength) {
        out.truncate(kMaxWindowTitleLength);
        if (out.back().isHighSurrogate())
            out.chop(1);
    }
    return out;
}

} // namespace

std::optional<ApiStateBroadcast> parseApiStateBroadcast(const QByteArray &datagram) {
    if (datagram.isEmpty() || datagram.size() > kMaxBroadcastBytes)
        return std::nullopt;
    const std::optional<Json> message = parseJson(datagram);
    if (!message || !message->is_object())
        return std::nullopt;
    if (stringMember(*message, "messageType") != kMessageType ||
        stringMember(*message, "apiName") != kApiName)
        return std::nullopt;
    const Json *data = member(*message, "data");
    if (!data || !data->is_object())
        return std::nullopt;

    const Json *active = member(*data, "active");
    if (!active || !active->is_boolean())
        return std::nullopt;
    // A whole number in JSON's integer form (the parser reads 8001 as unsigned, -1 as signed);
    // 8001.0 or "8001" is not a port.
    const Json *portValue = member(*data, "port");
    std::int64_t port = 0;
    if (portValue && portValue->is_number_unsigned())
        port = portValue->get<std::uint64_t>() > 65535
                   ? 0
                   : std::int64_t(portValue->get<std::uint64_t>());
    else if (portValue && portValue->is_number_integer())
        port = portValue->get<std::int64_t>();
    if (port < 1 || port > 65535)
        return std::nullopt;
    const std::optional<std::string> id = stringMember(*data, "instanceID");
    if (!id)
        return std::nullopt;
    const QString instanceId = toQt(*id).trimmed();
    if (instanceId.isEmpty() || instanceId.size() > kMaxInstanceIdLength)
        return std::nullopt;
    QString title;
    if (const Json *t = member(*data, "windowTitle")) {
        if (!t->is_string())
            return std::nullopt;
        title = cleanTitle(toQt(t->get<std::string>()));
    }

    ApiStateBroadcast out;
    out.active = active->get<bool>();
    out.port = int(port);
    out.instanceId = instanceId;
    out.windowTitle = title;
    return out;
}

DiscoveryPortSetting discoveryPortSetting(const QString &text) {
    const QString value = text.trimmed();
    if (value.isEmpty())
        return {kDiscoveryPort, true};
    if (value.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0 || value == u"0")
        return {std::nullopt, true};
    bool ok = false;
    const uint port = value.toUInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return {kDiscoveryPort, false};
    return {quint16(port), true};
}

DiscoveryListener::DiscoveryListener(Clock &clock, quint16 port, QObject *parent)
    : QObject(parent), m_clock(clock), m_port(port), m_expiry(&clock), m_more(&clock) {}

DiscoveryListener::~DiscoveryListener() = default;

bool DiscoveryListener::listening() const {
    return m_socket && m_socket->state() == QAbstractSocket::BoundState;
}

bool DiscoveryListener::start() {
    if (listening())
        return true;
    delete m_socket;
    m_socket = new QUdpSocket(this);
    QString error;
    bool bound = false;
#ifdef Q_OS_UNIX
    // Qt's ShareAddress sets SO_REUSEADDR only; a program that took the port with SO_REUSEPORT
    // alone would then lock us out (and we it). Both options let us share with either kind.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
    } else {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
#ifdef SO_REUSEPORT
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
#endif
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_port);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
        } else if (!m_socket->setSocketDescriptor(fd, QAbstractSocket::BoundState,
                                                  QIODevice::ReadOnly)) {
            error = m_socket->errorString();
            ::close(fd);
        } else {
            bound = true;
        }
    }
#else
    // On Windows SO_REUSEADDR (which these two ask for) is what lets several programs share it.
    bound = m_socket->bind(QHostAddress::AnyIPv4, m_port,
                           QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    if (!bound)
        error = m_socket->errorString();
#endif
    if (!bound) {
        if (!m_failureLogged)
            qCWarning(lcVts).noquote()
                << "cannot listen for VTube Studio announcements on UDP port" << m_port << "("
                << error << "); instances can still be added by port";
        m_failureLogged = true;
        delete m_socket;
        m_socket = nullptr;
        return false;
    }
    m_port = m_socket->localPort();
    connect(m_socket, &QUdpSocket::readyRead, this, &DiscoveryListener::readPending);
    qCInfo(lcVts) << "listening for VTube Studio announcements on UDP port" << m_port;
    readPending(); // anything that came between the bind and the connection
    return true;
}

void DiscoveryListener::readPending() {
    if (!m_socket)
        return;
    for (int i = 0; i < kDatagramsPerTurn; ++i) {
        if (!m_socket->hasPendingDatagrams())
            return;
        // One byte over the cap is enough to tell an oversize datagram; the rest is dropped.
        const QNetworkDatagram datagram = m_socket->receiveDatagram(kMaxBroadcastBytes + 1);
        receive(datagram.data(), datagram.senderAddress());
    }
    if (m_socket->hasPendingDatagrams() && !m_more.isActive())
        m_more.singleShot(
            0, [this] { readPending(); }, Clock::Precision::Coarse);
}

bool DiscoveryListener::isThisComputer(const QHostAddress &address) {
    if (address.isLoopback())
        return true;
    const qint64 now = m_clock.monotonicMs();
    if (!m_ownAddressesAtMs || now - *m_ownAddressesAtMs >= kOwnAddressesMs) {
        m_ownAddresses = QNetworkInterface::allAddresses();
        m_ownAddressesAtMs = now;
    }
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4); // also reads ::ffff:a.b.c.d
    for (const QHostAddress &own : std::as_const(m_ownAddresses)) {
        if (own.isEqual(address))
            return true;
        bool ownV4 = false;
        if (isV4 && own.toIPv4Address(&ownV4) == v4 && ownV4)
            return true;
    }
    return false;
}

const DiscoveredInstance *DiscoveryListener::findByPort(int port) const {
    for (const auto &inst : m_instances)
        if (inst.state.port == port)
            return &inst;
    return nullptr;
}

const DiscoveredInstance *DiscoveryListener::findById(const QString &instanceId) const {
    for (const auto &inst : m_instances)
        if (inst.state.instanceId == instanceId)
            return &inst;
    return nullptr;
}

void DiscoveryListener::receive(const QByteArray &datagram, const QHostAddress &sender) {
    const std::optional<ApiStateBroadcast> heard = parseApiStateBroadcast(datagram);
    if (!heard)
        return;
    if (!isThisComputer(sender)) {
        const QString host = sender.toString();
        if (!m_foreignLogged.contains(host) && m_foreignLogged.size() < kMaxDiscoveredInstances) {
            m_foreignLogged.insert(host);
            qCInfo(lcVts).noquote() << "ignoring VTube Studio on" << host
                                    << "(only this computer's instances can be added)";
        }
        return;
    }

    const qint64 now = m_clock.monotonicMs();
    bool listChanged = false;
    // The same instance on another port: its server moved.
    const auto moved = std::find_if(m_instances.begin(), m_instances.end(), [&](const auto &i) {
        return i.state.instanceId == heard->instanceId && i.state.port != heard->port;
    });
    if (moved != m_instances.end()) {
        m_instances.erase(moved);
        listChanged = true;
    }
    auto at = std::find_if(m_instances.begin(), m_instances.end(),
                           [&](const auto &i) { return i.state.port == heard->port; });
    if (at != m_instances.end()) {
        if (at->state != *heard) {
            at->state = *heard; // a restarted instance has a new id; a title or API switch
            listChanged = true;
        }
        at->lastHeardMs = now;
    } else {
        if (m_instances.size() >= kMaxDiscoveredInstances) {
            if (listChanged)
                Q_EMIT changed();
            return;
        }
        const auto before = std::find_if(m_instances.begin(), m_instances.end(),
                                         [&](const auto &i) { return i.state.port > heard->port; });
        m_instances.insert(before, DiscoveredInstance{*heard, now});
        listChanged = true;
    }
    armExpiry();
    if (listChanged)
        Q_EMIT changed();
}

void DiscoveryListener::armExpiry() {
    if (m_instances.isEmpty()) {
        m_expiry.cancel();
        return;
    }
    qint64 oldest = m_instances.front().lastHeardMs;
    for (const auto &inst : m_instances)
        oldest = std::min(oldest, inst.lastHeardMs);
    const qint64 due = oldest + kDiscoveryExpiryMs - m_clock.monotonicMs();
    // Re-armed only when nothing is pending: a refreshed entry only makes the next expiry later,
    // and expire() arms again for whatever is left. Precise: the row leaving is seen.
    if (!m_expiry.isActive())
        m_expiry.singleShot(due, [this] { expire(); });
}

void DiscoveryListener::expire() {
    const qint64 now = m_clock.monotonicMs();
    const qsizetype before = m_instances.size();
    m_instances.removeIf(
        [&](const DiscoveredInstance &i) { return now - i.lastHeardMs >= kDiscoveryExpiryMs; });
    armExpiry();
    if (m_instances.size() != before)
        Q_EMIT changed();
}

} // namespace kumopad
