#include "host/app/singleinstance.h"

#include "base/logging.h"
#include "host/app/platformwindow.h"
#include "remote/remoteprotocol.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace kumopad {

namespace {
const QByteArray notice = QByteArrayLiteral("kumopad second-start\n");
const QByteArray ack = QByteArrayLiteral("ok\n");
constexpr qint64 maxLine = 256;
constexpr int lineWaitMs = 10000;

QString userTag() {
    return QString::fromLatin1(
        QCryptographicHash::hash(QDir::homePath().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16));
}

QString defaultFolder() {
#ifdef Q_OS_WIN
    // Windows has no runtime folder; Qt answers the home folder itself, where a lock file would
    // be in the user's sight. The local application data folder is the user's own as well.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
#else
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
    if (!dir.isEmpty())
        return dir;
    // A shared temporary folder needs a name of this user's own.
    return QDir(QDir::tempPath()).filePath(QStringLiteral("kumopad-") + userTag());
}
} // namespace

namespace {
QString serverNameIn(const QString &folder) {
#ifdef Q_OS_WIN
    // Named pipes live in one namespace for all users; the home folder keeps them apart.
    Q_UNUSED(folder);
    return QStringLiteral("kumopad-") + userTag();
#else
    // The runtime folder is the user's own (mode 0700), so the path is per user already.
    return QDir(folder).filePath(QStringLiteral("kumopad.sock"));
#endif
}
} // namespace

SingleInstance::SingleInstance(QString folder, QObject *parent)
    : QObject(parent), m_folder(folder.isEmpty() ? defaultFolder() : std::move(folder)) {
    m_serverName = serverNameIn(m_folder);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance() {
    m_server.close();
    if (m_storeLock) {
        QFile::remove(m_channelPath);
        m_storeLock->unlock();
    }
    if (m_lock)
        m_lock->unlock();
}

SingleInstance::Role SingleInstance::claim() {
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(QStringLiteral("kumopad.lock")));
    m_lock->setStaleLockTime(0); // only a dead owner makes the lock stale, never its age
    if (m_lock->tryLock(0))
        return listen() ? Role::Primary : Role::Failed;
    if (m_lock->error() == QLockFile::LockFailedError)
        return Role::Secondary;
    qCWarning(lcHost).noquote() << "cannot use the single-instance lock file in" << m_folder;
    m_lock.reset();
    return Role::Failed;
}

bool SingleInstance::listen() {
    // We hold the lock, so a socket file still there was left by a process that died.
    QLocalServer::removeServer(m_serverName);
    if (!m_server.listen(m_serverName)) {
        qCWarning(lcHost).noquote()
            << "the single-instance check cannot listen:" << m_server.errorString();
        return false;
    }
    return true;
}

bool SingleInstance::notifyRunning(int timeoutMs) {
    const QString name = m_serverName;
    return notify([name] { return name; }, timeoutMs);
}

SingleInstance::Role SingleInstance::claimStore(const QString &storePath) {
    const QFileInfo store(storePath);
    if (!QDir().mkpath(store.absolutePath())) {
        qCWarning(lcHost).noquote() << "cannot make the folder of" << storePath;
        return Role::Failed;
    }
    m_storeLock = std::make_unique<QLockFile>(storePath + QStringLiteral(".lock"));
    m_storeLock->setStaleLockTime(0); // only a dead owner makes the lock stale, never its age
    m_channelPath = storePath + QStringLiteral(".channel");
    if (m_storeLock->tryLock(0)) {
        if (m_server.isListening()) {
            QSaveFile channel(m_channelPath);
            if (!channel.open(QIODevice::WriteOnly) || channel.write(m_serverName.toUtf8()) < 0 ||
                !channel.commit())
                qCWarning(lcHost).noquote() << "cannot note the channel beside the store";
        }
        return Role::Primary;
    }
    const bool taken = m_storeLock->error() == QLockFile::LockFailedError;
    m_storeLock.reset();
    if (taken)
        return Role::Secondary;
    qCWarning(lcHost).noquote() << "cannot use the lock file beside" << storePath;
    return Role::Failed;
}

bool SingleInstance::notifyStoreOwner(int timeoutMs) {
    // Read at every attempt: the owner notes its channel a moment after it takes the lock.
    const QString path = m_channelPath;
    const QString own = m_server.isListening() ? m_serverName : QString();
    return notify(
        [path, own] {
            QFile f(path);
            const QString name =
                f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.read(4096)) : QString();
            // A note left by a copy that died on our own channel would have us wait on
            // ourselves: until the owner writes its own, there is nothing to reach.
            return name == own ? QString() : name;
        },
        timeoutMs);
}

bool SingleInstance::notify(const std::function<QString()> &serverName, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // The first process may hold the lock a moment before it listens.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        const QString name = serverName();
        if (name.isEmpty()) {
            QThread::msleep(50);
            continue;
        }
        socket.connectToServer(name);
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            socket.write(notice);
            if (!socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
                return false;
            while (!socket.canReadLine()) {
                if (!socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                    return false;
            }
            return socket.readLine(maxLine) == ack;
        }
        QThread::msleep(50);
    }
    return false;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!platform::localPeerIsSameUser(socket->socketDescriptor())) {
            qCWarning(lcHost).noquote() << "refused a second-start connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Set once the line is in: from then on the answer may take as long as a fire waits.
        auto taken = std::make_shared<bool>(false);
        auto handle = [this, socket, taken] {
            if (socket->state() != QLocalSocket::ConnectedState)
                return;
            // A command is one JSON line, longer than the notice may be.
            const bool isRequest = socket->peek(1) == QByteArray(1, remote::requestLead);
            const qint64 limit = isRequest ? remote::maxRequestBytes : maxLine;
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > limit) {
                    if (isRequest) {
                        socket->disconnect(this);
                        socket->write(remote::encodeResponse(remote::answer(
                            remote::ExitCode::Malformed,
                            QStringLiteral("The request is longer than %1 bytes.").arg(limit))));
                        socket->disconnectFromServer();
                    } else {
                        socket->abort();
                    }
                }
                return;
            }
            const QByteArray line = socket->readLine(limit + 1);
            *taken = true;
            if (isRequest) {
                socket->disconnect(this); // one request per connection; the rest is ignored
                handleRequest(socket, line);
                return;
            }
            if (line != notice) {
                socket->abort();
                return;
            }
            socket->write(ack);
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT secondStart();
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        // The notice may have arrived before the connection above was made.
        QMetaObject::invokeMethod(socket, handle, Qt::QueuedConnection);
        // A peer that never finishes its line is not kept waiting on forever.
        QTimer::singleShot(lineWaitMs, Qt::CoarseTimer, socket, [socket, taken] {
            if (!*taken)
                socket->abort();
        });
    }
}

void SingleInstance::handleRequest(QLocalSocket *socket, const QByteArray &line) {
    QPointer<QLocalSocket> peer(socket);
    Reply reply = [peer](const QByteArray &answer) {
        // The sender may have given up meanwhile; its answer then goes nowhere.
        if (!peer || peer->state() != QLocalSocket::ConnectedState)
            return;
        peer->write(answer);
        peer->disconnectFromServer(); // flushes first
    };
    if (!m_requestHandler) {
        reply(remote::encodeResponse(remote::answer(
            remote::ExitCode::Failed, QStringLiteral("Kumopad does not take commands yet."))));
        return;
    }
    m_requestHandler(line, std::move(reply));
}

SingleInstance::Exchange SingleInstance::exchange(const QString &folder, const QString &storePath,
                                                  const QByteArray &line, int timeoutMs,
                                                  QByteArray &answer) {
    QStringList names{serverNameIn(folder.isEmpty() ? defaultFolder() : folder)};
    // A copy started with another runtime folder notes beside the store how it is reached.
    QFile note(storePath + QStringLiteral(".channel"));
    if (!storePath.isEmpty() && note.open(QIODevice::ReadOnly)) {
        const QString noted = QString::fromUtf8(note.read(4096));
        if (!noted.isEmpty() && !names.contains(noted))
            names << noted;
    }
    const QDeadlineTimer deadline(timeoutMs);
    // A socket file that refuses connections is left by a copy that died, or made this very
    // moment by one that starts: give that one a moment to listen.
    const QDeadlineTimer starting(std::min(timeoutMs, 1500));
    for (;;) {
        bool socketFileSeen = false;
        for (const QString &name : std::as_const(names)) {
            QLocalSocket socket;
            socket.connectToServer(name);
            if (!socket.waitForConnected(1000)) {
#ifdef Q_OS_WIN
                socketFileSeen =
                    socketFileSeen || socket.error() != QLocalSocket::ServerNotFoundError;
#else
                socketFileSeen = socketFileSeen || QFileInfo::exists(name);
#endif
                continue;
            }
            socket.write(line);
            QByteArray received;
            for (;;) {
                received += socket.readAll();
                if (received.endsWith('\n') || received.size() > remote::maxResponseBytes)
                    break;
                if (!socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
                    received += socket.readAll(); // what came with the close
                    break;
                }
            }
            if (!received.endsWith('\n'))
                return Exchange::NoAnswer;
            answer = received;
            return Exchange::Answered;
        }
        if (!socketFileSeen || starting.hasExpired())
            return Exchange::NotRunning;
        QThread::msleep(100);
    }
}

} // namespace kumopad
