/*
 * Turns lines of text from stdin and from local-socket clients into calls on the simulator, and
 * sends each non-empty answer back to where its line came from. Both inputs collect bytes in a
 * buffer of their own and pass it to takeLines, which cuts out the whole lines and runs them
 * through execute. That tries the built-in commands first and then the ones registered with
 * addCommand. Reading is driven by event loop callbacks, so no input is handled until the loop
 * runs, and "quit" only emits a signal for the owner to act on.
 */
#include "controlchannel.h"

#include "simulator.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace fakevts {

ControlChannel::ControlChannel(Simulator &simulator, QObject *parent)
    : QObject(parent), m_simulator(simulator) {}

// Tests the commands in turn and returns at the first match. A built-in name with the wrong number
// of words matches nothing here, so it goes on to the registered commands and normally ends as
// unknown: "load" without an ID answers "error unknown command: load".
QString ControlChannel::execute(const QString &line) {
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    const QString &command = words.first();
    // Counts the words after the command name: "delay 50" has two words, so arity(1) holds.
    const auto arity = [&](int n) { return words.size() == n + 1; };
    const QString ok = QStringLiteral("ok");

    if (command == QLatin1String("load") && arity(1)) {
        const auto status = m_simulator.loadModel(words.at(1));
        return status ? ok : QStringLiteral("error ") + status.error();
    }
    if (command == QLatin1String("unload") && arity(0)) {
        m_simulator.unloadModel();
        return ok;
    }
    if (command == QLatin1String("press") && arity(1)) {
        const auto status = m_simulator.pressHotkey(words.at(1));
        return status ? ok : QStringLiteral("error ") + status.error();
    }
    // The name may contain spaces, so every word from the third on belongs to it. The line was
    // split with empty parts skipped, so a run of spaces inside the name comes out as one space.
    if (command == QLatin1String("rename-hotkey") && words.size() >= 3) {
        const QString name = words.mid(2).join(QLatin1Char(' '));
        const auto status = m_simulator.renameHotkey(words.at(1), name);
        return status ? ok : QStringLiteral("error ") + status.error();
    }
    if (command == QLatin1String("event-order") && arity(1)) {
        if (words.at(1) != QLatin1String("event-first") &&
            words.at(1) != QLatin1String("answer-first"))
            return QStringLiteral("error event-order is event-first or answer-first");
        m_simulator.setEventsAfterAnswer(words.at(1) == QLatin1String("answer-first"));
        return ok;
    }
    if (command == QLatin1String("drop") && arity(0)) {
        m_simulator.dropClients();
        return ok;
    }
    if (command == QLatin1String("policy") && arity(1)) {
        const auto policy = tokenPolicyFromName(words.at(1));
        if (!policy)
            return QStringLiteral("error policy is allow, deny or never");
        m_simulator.setTokenPolicy(*policy);
        return ok;
    }
    if (command == QLatin1String("revoke") && arity(0)) {
        m_simulator.revokeTokens();
        return ok;
    }
    if (command == QLatin1String("delay") && arity(1)) {
        bool isNumber = false;
        const int ms = words.at(1).toInt(&isNumber);
        if (!isNumber || ms < 0)
            return QStringLiteral("error delay takes milliseconds, 0 or more");
        m_simulator.setReplyDelay(ms);
        return ok;
    }
    if (command == QLatin1String("effects-window") && arity(1)) {
        if (words.at(1) != QLatin1String("open") && words.at(1) != QLatin1String("closed"))
            return QStringLiteral("error effects-window is open or closed");
        m_simulator.setEffectsWindowOpen(words.at(1) == QLatin1String("open"));
        return ok;
    }
    if (command == QLatin1String("faults") && arity(1)) {
        bool isNumber = false;
        const quint64 seed = words.at(1).toULongLong(&isNumber);
        // A null plan stands for no faults. A new seed replaces the plan with a fresh one, whose
        // draws start from the beginning of that seed's sequence.
        if (words.at(1) == QLatin1String("off"))
            m_simulator.setFaults(nullptr);
        else if (isNumber)
            m_simulator.setFaults(std::make_unique<FaultPlan>(seed));
        else
            return QStringLiteral("error faults takes a seed or off");
        return ok;
    }
    if (command == QLatin1String("quit") && arity(0)) {
        // The flag lets a second "quit" be answered with ok without emitting the signal twice.
        if (!m_quitting) {
            m_quitting = true;
            // Queued, so the answer is written before the event loop ends.
            QTimer::singleShot(0, this, &ControlChannel::quitRequested);
        }
        return ok;
    }
    // Looked up last, so a registered command cannot take over a built-in one that is called with
    // the right number of words.
    if (const auto extra = m_extra.constFind(command); extra != m_extra.constEnd())
        return (*extra)(words.mid(1));
    return QStringLiteral("error unknown command: %1").arg(line.trimmed());
}

void ControlChannel::addCommand(const QString &name,
                                std::function<QString(const QStringList &)> run) {
    // The key is compared with the first word of a line, so a name containing a space would never
    // match. Adding a name again replaces the earlier function.
    m_extra.insert(name, std::move(run));
}

// Leaves an unfinished last line in the buffer for the next call: "drop\nunl" runs "drop" and
// keeps "unl" until the rest arrives. Decoding whole lines only also keeps a UTF-8 character that
// was split between two reads intact.
void ControlChannel::takeLines(QByteArray &buffer,
                               const std::function<void(const QString &)> &answer) {
    qsizetype end;
    while ((end = buffer.indexOf('\n')) >= 0) {
        QByteArray line = buffer.left(end);
        buffer.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        const QString reply = execute(QString::fromUtf8(line));
        if (!reply.isEmpty())
            answer(reply);
    }
}

bool ControlChannel::listenLocal(const QString &path, QString *error) {
    QLocalServer::removeServer(path); // a socket file left by a killed run
    m_local = new QLocalServer(this);
    // Has to be set before listen(), which applies it when it creates the socket.
    m_local->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_local->listen(path)) {
        if (error)
            *error = m_local->errorString();
        return false;
    }
    connect(m_local, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting clients, so the queue is emptied each time.
        while (QLocalSocket *socket = m_local->nextPendingConnection()) {
            // Each client has its own buffer, so half a line from one never mixes with another's.
            // The readyRead lambda shares ownership, which keeps the buffer alive for as long as
            // that connection exists.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                takeLines(*buffer, [socket](const QString &reply) {
                    socket->write((reply + QLatin1Char('\n')).toUtf8());
                    socket->flush();
                });
            });
        }
    });
    return true;
}

void ControlChannel::readStdin(bool quitAtEnd) {
    m_quitAtEnd = quitAtEnd;
#ifdef Q_OS_UNIX
    m_stdin = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_stdin, &QSocketNotifier::activated, this, &ControlChannel::onStdinReady);
#else
    std::fprintf(stderr, "fake-vts: commands on stdin need a Unix system; use --control\n");
#endif
}

void ControlChannel::onStdinReady() {
#ifdef Q_OS_UNIX
    char chunk[4096];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    // An ended stdin stays readable, so the notifier has to be disabled or it would fire again and
    // again. The answer to this "quit" is dropped, as no command line asked for it.
    if (n <= 0) {
        // End of input; unless asked to quit then, keep serving (a script may start us with
        // stdin closed).
        m_stdin->setEnabled(false);
        if (m_quitAtEnd)
            execute(QStringLiteral("quit"));
        return;
    }
    m_stdinBuffer.append(chunk, n);
    takeLines(m_stdinBuffer, [](const QString &reply) {
        std::fputs((reply + QLatin1Char('\n')).toUtf8().constData(), stdout);
        std::fflush(stdout);
    });
#endif
}

} // namespace fakevts
