#pragma once

// A writer process killed in the middle of its writes. The test starts its own executable as a
// registered child (KUMOPAD_TEST_CHILD) that writes to a store in a loop and prints each
// sequence number once its write is committed; the test kills it with SIGKILL (no clean-up,
// no checkpoint) and checks what the store holds.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace kumopad::testing {

// Starts the child `name` with the arguments {path, our pid} followed by `extra`.
inline bool startWriter(QProcess &child, const QString &name, const QString &path,
                        const QStringList &extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KUMOPAD_TEST_CHILD"), name);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{path, QString::number(QCoreApplication::applicationPid())} + extra);
    return child.waitForStarted();
}

// In the child: whether the test that started it is gone, so it stops writing.
inline bool writerOrphaned(const QStringList &args) {
#ifdef Q_OS_UNIX
    return args.size() < 2 || getppid() != args.at(1).toLongLong();
#else
    Q_UNUSED(args);
    return false;
#endif
}

// In the child: reports a committed write.
inline void reportCommitted(qint64 seq) {
    std::printf("%lld\n", static_cast<long long>(seq));
    std::fflush(stdout);
}

// Starts the writer, lets it report `reports` committed writes, and kills it `fraction` of one
// write's time (measured from its own pace) after the last report. Gives the last number it
// reported before the kill, or nullopt when it did not start or reported nothing.
inline std::optional<qint64> killWriterMidWrite(const QString &name, const QString &path,
                                                double fraction, int reports = 4) {
    QProcess child;
    if (!startWriter(child, name, path))
        return std::nullopt;
    QElapsedTimer clock;
    qint64 lastAt = 0;
    qint64 committed = 0;
    for (int seen = 0; seen < reports;) {
        if (!child.canReadLine() && !child.waitForReadyRead(30'000)) {
            child.kill();
            child.waitForFinished();
            return std::nullopt;
        }
        while (child.canReadLine() && seen < reports) {
            committed = child.readLine().trimmed().toLongLong();
            if (seen++ == 0)
                clock.start();
            else
                lastAt = clock.nsecsElapsed();
        }
    }
    const qint64 perWrite = lastAt / (reports - 1);
    while (clock.nsecsElapsed() - lastAt < qint64(fraction * double(perWrite))) {
    }
    child.kill();
    child.waitForFinished();
    return committed;
}

} // namespace kumopad::testing
