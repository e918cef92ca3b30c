#include "base/clock.h"
#include "base/rtkit.h"

#include "privileges.h"
#include "testmain.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>

#ifdef Q_OS_LINUX
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>

#include <linux/capability.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using namespace kumopad;

#ifdef Q_OS_LINUX

namespace {

qint64 threadId() { return qint64(::syscall(SYS_gettid)); }

// A private bus of the test's own (the machine may have no system bus at all).
class PrivateBus {
public:
    ~PrivateBus() {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    bool start() {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(10000))
            return false;
        QByteArray out;
        for (int i = 0; i < 100 && !out.contains('\n'); ++i)
            if (m_daemon.waitForReadyRead(100))
                out += m_daemon.readAllStandardOutput();
        m_address = QString::fromUtf8(out.trimmed());
        return !m_address.isEmpty();
    }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace

// RTKit as the daemon behaves: it checks the caller's RLIMIT_RTTIME, clamps nothing itself (the
// caller must ask within MaxRealtimePriority) and sets the thread's policy. Runs on the test's
// main thread; the calls come from other threads or processes.
class FakeRealtimeKit : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.RealtimeKit1")
    Q_PROPERTY(int MaxRealtimePriority READ maxRealtimePriority)
    Q_PROPERTY(int MinNiceLevel READ minNiceLevel)
    Q_PROPERTY(qlonglong RTTimeUSecMax READ rttimeUSecMax)

public:
    int maxPriority = 5;
    qlonglong rttimeMax = 150000;
    bool refuseRealtime = false;
    bool refuseNice = false;
    std::atomic<qint64> askedThread{0};
    std::atomic<int> askedPriority{0};
    std::atomic<qint64> sawRttime{-1};

    int maxRealtimePriority() const { return maxPriority; }
    int minNiceLevel() const { return -15; }
    qlonglong rttimeUSecMax() const { return rttimeMax; }

public Q_SLOTS:
    void MakeThreadRealtime(quint64 thread, quint32 priority) {
        askedThread = qint64(thread);
        askedPriority = int(priority);
        // The caller's limit, as RTKit reads it from /proc/<pid>/limits.
        const pid_t pid = pid_t(message().service().isEmpty() ? 0 : callerPid());
        rlimit limit{};
        if (::prlimit(pid, RLIMIT_RTTIME, nullptr, &limit) == 0)
            sawRttime = limit.rlim_max == RLIM_INFINITY ? -2 : qint64(limit.rlim_max);
        if (refuseRealtime || sawRttime < 0 || sawRttime > rttimeMax ||
            int(priority) > maxPriority) {
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                           QStringLiteral("Operation not permitted"));
            return;
        }
        sched_param param{};
        param.sched_priority = int(priority);
        if (::sched_setscheduler(pid_t(thread), SCHED_RR | SCHED_RESET_ON_FORK, &param) != 0)
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                           QStringLiteral("the test may not set policies"));
    }
    void MakeThreadHighPriority(quint64 thread, int nice) {
        askedThread = qint64(thread);
        if (refuseNice || nice < minNiceLevel()) {
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                           QStringLiteral("Operation not permitted"));
            return;
        }
        ::setpriority(PRIO_PROCESS, id_t(thread), nice);
    }

private:
    qint64 callerPid() {
        const QDBusMessage reply = connection().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                           QStringLiteral("/org/freedesktop/DBus"),
                                           QStringLiteral("org.freedesktop.DBus"),
                                           QStringLiteral("GetConnectionUnixProcessID"))
            << message().service());
        return reply.arguments().value(0).toLongLong();
    }
};

namespace {

// In a child without CAP_SYS_NICE and with no realtime or nice allowance: a precise clock whose
// timing thread must go through RTKit at `args[0]`. Prints what it got and whether it ticked.
int clockChild(const QStringList &args) {
    testkit::dropSchedulingPrivileges();
    PreciseClock::Options options;
    options.callbacks = PreciseClock::Callbacks::OnTimingThread;
    options.realtimeKitBus = args.value(0);
    PreciseClock clock(options);
    std::atomic<int> ticks{0};
    clock.periodic(5, [&] { ++ticks; });
    for (int i = 0; i < 400 && ticks < 3; ++i)
        QThread::msleep(5);
    std::printf("priority: %s\nticks: %d\n", qPrintable(clock.priorityText()), ticks.load());
    return ticks >= 3 ? 0 : 1;
}

} // namespace

KUMOPAD_TEST_CHILD(rtkitClock, clockChild)

#endif

class RtkitTest : public QObject {
    Q_OBJECT

#ifdef Q_OS_LINUX
    PrivateBus bus;
    std::unique_ptr<FakeRealtimeKit> kit;
    QString serviceConnection = QStringLiteral("fake-rtkit");
    rlimit rttimeBefore{};

    // Runs `fn` on a thread of its own (given its id) while the event loop here serves the fake;
    // the thread's id.
    qint64 onThread(const std::function<void(qint64)> &fn) {
        std::atomic<bool> done{false};
        std::atomic<qint64> tid{0};
        std::thread t([&] {
            tid = threadId();
            fn(tid.load());
            done = true;
        });
        QTest::qWaitFor([&] { return done.load(); }, 15000);
        t.join();
        return tid.load();
    }
#endif

private Q_SLOTS:
    void initTestCase() {
#ifndef Q_OS_LINUX
        QSKIP("RTKit is a Linux service");
#else
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(),
                 "dbus-daemon is not installed (scripts/deps.sh installs it)");
        QVERIFY(bus.start());
        kit = std::make_unique<FakeRealtimeKit>();
        QDBusConnection c = QDBusConnection::connectToBus(bus.address(), serviceConnection);
        QVERIFY2(c.isConnected(), qPrintable(c.lastError().message()));
        QVERIFY(c.registerObject(QStringLiteral("/org/freedesktop/RealtimeKit1"), kit.get(),
                                 QDBusConnection::ExportAllSlots |
                                     QDBusConnection::ExportAllProperties));
        QVERIFY(c.registerService(QStringLiteral("org.freedesktop.RealtimeKit1")));
        ::getrlimit(RLIMIT_RTTIME, &rttimeBefore);
#endif
    }
    void cleanupTestCase() {
#ifdef Q_OS_LINUX
        QDBusConnection::disconnectFromBus(serviceConnection);
        ::setrlimit(RLIMIT_RTTIME, &rttimeBefore);
#endif
    }
    void init() {
#ifdef Q_OS_LINUX
        ::setrlimit(RLIMIT_RTTIME, &rttimeBefore);
        kit->refuseRealtime = kit->refuseNice = false;
        kit->askedThread = 0;
#endif
    }

#ifdef Q_OS_LINUX
    // The thread that asks is the one raised, at the priority RTKit allows, once the process's
    // RLIMIT_RTTIME is within RTKit's maximum.
    void realtimeForTheAskingThread() {
        auto result = Result<rtkit::Grant>::failure(QString());
        const qint64 asker = onThread([&](qint64 self) {
            result = rtkit::makeThreadRealtime(self, 10, 5000, bus.address());
        });
        if (!result && result.error().contains(QLatin1String("may not set policies")))
            QSKIP("the test process may not set scheduling policies");
        QVERIFY2(result, qPrintable(result.error()));
        QCOMPARE(kit->askedThread.load(), asker);
        QCOMPARE(kit->askedPriority.load(), kit->maxPriority); // 10 asked, 5 allowed
        QCOMPARE(result->priority, kit->maxPriority);
        QCOMPARE(kit->sawRttime.load(), kit->rttimeMax);
        QCOMPARE(result->rttimeUsec, kit->rttimeMax);
    }

    void refusals_data() {
        QTest::addColumn<bool>("withBus");
        QTest::addColumn<QString>("error");
        QTest::newRow("RTKit refuses") << true << "AccessDenied";
        QTest::newRow("no bus at all") << false << "no system bus";
    }
    // A refusal says why, and leaves RLIMIT_RTTIME as it was.
    void refusals() {
        QFETCH(bool, withBus);
        QFETCH(QString, error);
        kit->refuseRealtime = true;
        rlimit start{}; // as init() left it (raising it again may take a privilege we lack)
        ::getrlimit(RLIMIT_RTTIME, &start);
        const QString address =
            withBus ? bus.address() : QStringLiteral("unix:path=/nonexistent/kumopad-test-bus");
        auto result = Result<rtkit::Grant>::failure(QString());
        onThread([&](qint64 self) { result = rtkit::makeThreadRealtime(self, 10, 5000, address); });
        QVERIFY(!result);
        QVERIFY2(result.error().contains(error), qPrintable(result.error()));
        rlimit now{};
        ::getrlimit(RLIMIT_RTTIME, &now);
        QCOMPARE(now.rlim_max, start.rlim_max);
    }

    // The motion's timing thread in a process that may not raise itself: what RTKit gives it, or
    // the reason it has none, and it keeps time either way.
    void clockGoesThroughRtkitWhenRefused_data() {
        QTest::addColumn<bool>("withBus");
        QTest::addColumn<bool>("refuseRealtime");
        QTest::addColumn<QString>("priority");
        QTest::newRow("realtime granted") << true << false << "SCHED_RR 5 through RTKit";
        QTest::newRow("only a nice value granted") << true << true << "nice -5 through RTKit";
        QTest::newRow("no system bus")
            << false << false << "normal policy (realtime refused; no system bus";
    }
    void clockGoesThroughRtkitWhenRefused() {
        QFETCH(bool, withBus);
        QFETCH(bool, refuseRealtime);
        QFETCH(QString, priority);
        kit->refuseRealtime = refuseRealtime;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KUMOPAD_TEST_CHILD"), QStringLiteral("rtkitClock"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(
            QCoreApplication::applicationFilePath(),
            {withBus ? bus.address() : QStringLiteral("unix:path=/nonexistent/kumopad-test-bus")});
        QVERIFY(child.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 30000);
        const QByteArray out = child.readAll();
        if (out.contains("may not set policies"))
            QSKIP("the test process may not set scheduling policies");
        QVERIFY2(out.contains(priority.toUtf8()), out.constData());
        QCOMPARE(child.exitCode(), 0); // it ticked
        if (withBus)
            QVERIFY(kit->askedThread.load() != 0); // and it was the child's thread that asked
    }
#endif
};

KUMOPAD_TEST(RtkitTest)
#include "tst_rtkit.moc"
