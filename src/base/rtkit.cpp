/*
 * Asks RTKit over D-Bus to give a thread a realtime policy or a lower nice value. Both requests
 * open a connection, read the limit RTKit publishes, clamp the wanted value to it, make the call
 * and then read the thread's scheduling back from the kernel, so success reports what took effect.
 * The D-Bus calls block the asking thread, and failures come back as text in a Result. Without Qt
 * D-Bus or off Linux, both functions only answer with a failure.
 */
#include "base/rtkit.h"

#if defined(KUMOPAD_HAVE_QTDBUS) && defined(__linux__)
#include <QAtomicInteger>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

#include <sched.h>
#include <sys/resource.h>
#endif

namespace kumopad::rtkit {

#if defined(KUMOPAD_HAVE_QTDBUS) && defined(__linux__)

namespace {

const QString kService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kPath = QStringLiteral("/org/freedesktop/RealtimeKit1");

// A connection of our own (not the shared system bus object): usable from whichever thread asks,
// and closed again when done.
class Bus {
public:
    explicit Bus(const QString &address) {
        static QAtomicInteger<int> serial;
        // Qt finds connections by name: a repeated name would return the existing connection, and
        // the first Bus destroyed would close it for the other. The atomic counter keeps names
        // distinct across threads.
        m_name = QStringLiteral("kumopad-rtkit-%1").arg(serial.fetchAndAddRelaxed(1));
        m_connection = address.isEmpty()
                           ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, m_name)
                           : QDBusConnection::connectToBus(address, m_name);
    }
    ~Bus() { QDBusConnection::disconnectFromBus(m_name); }
    bool connected() const { return m_connection.isConnected(); }
    QString lastError() const { return m_connection.lastError().message(); }

    Result<QDBusMessage> call(const QString &interface, const QString &method,
                              const QVariantList &args, int timeoutMs) {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, interface, method);
        m.setArguments(args);
        // The timeout covers one call, so a request that makes three can wait three times as long.
        // A timeout arrives as an error message and takes the failure path below.
        const QDBusMessage reply = m_connection.call(m, QDBus::Block, timeoutMs);
        if (reply.type() == QDBusMessage::ErrorMessage)
            return Result<QDBusMessage>::failure(
                QStringLiteral("%1: %2").arg(reply.errorName(), reply.errorMessage()));
        return Result<QDBusMessage>::success(reply);
    }
    Result<qlonglong> property(const QString &name, int timeoutMs) {
        auto reply = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                          {kService, name}, timeoutMs);
        if (!reply)
            return Result<qlonglong>::failure(reply.error());
        // Get wraps the value in a D-Bus variant. A reply without arguments ends as an invalid
        // QVariant, which toLongLong reports through ok.
        const QVariant v = reply.value().arguments().value(0).value<QDBusVariant>().variant();
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (!ok)
            return Result<qlonglong>::failure(name + QStringLiteral(" is not a number"));
        return Result<qlonglong>::success(n);
    }

private:
    QString m_name;
    // QDBusConnection has no default constructor, so this is a placeholder until the constructor's
    // body assigns the real connection.
    QDBusConnection m_connection{QString()};
};

QString noBus(const Bus &bus) { return QStringLiteral("no system bus (%1)").arg(bus.lastError()); }

} // namespace

Result<Grant> makeThreadRealtime(qint64 tid, int priority, int timeoutMs,
                                 const QString &busAddress) {
    Bus bus(busAddress);
    if (!bus.connected())
        return Result<Grant>::failure(noBus(bus));
    const auto max = bus.property(QStringLiteral("MaxRealtimePriority"), timeoutMs);
    if (!max)
        return Result<Grant>::failure(QStringLiteral("RTKit: ") + max.error());
    const auto rttime = bus.property(QStringLiteral("RTTimeUSecMax"), timeoutMs);
    if (!rttime)
        return Result<Grant>::failure(QStringLiteral("RTKit: ") + rttime.error());
    Grant grant;
    // A wish of 10 stays 10 under a maximum of 20 and becomes 5 under a maximum of 5. Comparing as
    // qlonglong keeps a large maximum from being cut before the clamp.
    grant.priority = int(std::min<qlonglong>(priority, max.value()));
    if (grant.priority < 1)
        return Result<Grant>::failure(QStringLiteral("RTKit grants no realtime priority"));

    // RTKit refuses a process whose RLIMIT_RTTIME is unlimited or above its maximum.
    rlimit before{};
    ::getrlimit(RLIMIT_RTTIME, &before);
    const auto wanted = rlim_t(rttime.value());
    // The limit belongs to the whole process. It is only ever lowered here: a hard limit already
    // at or below RTKit's maximum stays.
    if (before.rlim_max == RLIM_INFINITY || before.rlim_max > wanted) {
        const rlimit limit{wanted, wanted};
        if (::setrlimit(RLIMIT_RTTIME, &limit) != 0)
            return Result<Grant>::failure(QStringLiteral("RLIMIT_RTTIME could not be set"));
    }
    rlimit now{};
    ::getrlimit(RLIMIT_RTTIME, &now);
    // Read back, so the grant carries the limit in force even when nothing was lowered.
    grant.rttimeUsec = qint64(now.rlim_max);

    const auto made =
        bus.call(kService, QStringLiteral("MakeThreadRealtime"),
                 {QVariant::fromValue(quint64(tid)), QVariant::fromValue(quint32(grant.priority))},
                 timeoutMs);
    if (!made) {
        ::setrlimit(RLIMIT_RTTIME, &before); // nothing was obtained for it
        return Result<Grant>::failure(QStringLiteral("RTKit: ") + made.error());
    }
    // What the thread has now, not what was answered.
    const int policy = ::sched_getscheduler(pid_t(tid)) & ~SCHED_RESET_ON_FORK;
    sched_param param{};
    ::sched_getparam(pid_t(tid), &param);
    // The reset-on-fork flag is reported as part of the policy and would spoil this comparison if
    // left in. A failed lookup (-1) matches neither policy and fails here too.
    if (policy != SCHED_RR && policy != SCHED_FIFO)
        return Result<Grant>::failure(
            QStringLiteral("RTKit answered, but the thread is not at a realtime policy"));
    grant.priority = param.sched_priority;
    return Result<Grant>::success(grant);
}

Result<int> makeThreadHighPriority(qint64 tid, int nice, int timeoutMs, const QString &busAddress) {
    Bus bus(busAddress);
    if (!bus.connected())
        return Result<int>::failure(noBus(bus));
    const auto min = bus.property(QStringLiteral("MinNiceLevel"), timeoutMs);
    if (!min)
        return Result<int>::failure(QStringLiteral("RTKit: ") + min.error());
    // Lower nice values mean higher priority, so max is the clamp: -15 with a minimum of -10 gives
    // -10.
    const int wanted = int(std::max<qlonglong>(nice, min.value()));
    const auto made = bus.call(
        kService, QStringLiteral("MakeThreadHighPriority"),
        {QVariant::fromValue(quint64(tid)), QVariant::fromValue(qint32(wanted))}, timeoutMs);
    if (!made)
        return Result<int>::failure(QStringLiteral("RTKit: ") + made.error());
    // -1 is both a valid nice value and getpriority's error return; only errno, cleared first,
    // tells them apart.
    errno = 0;
    const int got = ::getpriority(PRIO_PROCESS, id_t(tid));
    if (errno != 0 || got > 0 || got != wanted)
        return Result<int>::failure(
            QStringLiteral("RTKit answered, but the nice value is %1").arg(got));
    return Result<int>::success(got);
}

#else

Result<Grant> makeThreadRealtime(qint64, int, int, const QString &) {
    return Result<Grant>::failure(QStringLiteral("RTKit is used on Linux only"));
}
Result<int> makeThreadHighPriority(qint64, int, int, const QString &) {
    return Result<int>::failure(QStringLiteral("RTKit is used on Linux only"));
}

#endif

} // namespace kumopad::rtkit
