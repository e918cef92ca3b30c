#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kumopad {

// One running Kumopad per user. The first process holds a lock file and listens on a local
// socket in the user's runtime folder; a later start connects, hands over its notice and ends.
// The lock decides who is first, so two starts at the same moment cannot both listen, and a lock
// left by a crashed process counts as free (its socket file is then removed and made again).
// Only peers running as the same user are served.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Role { Primary, Secondary, Failed };

    // `folder` holds the lock and the socket; empty means the user's runtime folder.
    explicit SingleInstance(QString folder = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the running instance, or finds the one that runs. Failed: neither worked.
    Role claim();

    // From a second start: tells the running instance, waiting at most `timeoutMs` for its
    // acknowledgement. False when it could not be reached.
    bool notifyRunning(int timeoutMs = 3000);

    // One copy per store as well: a start with another runtime folder (another session, or an
    // XDG_RUNTIME_DIR of its own) would otherwise run on the same settings and tokens. Takes the
    // lock beside the store at `storePath` and notes there how this instance is reached.
    // Secondary: another live process holds it.
    Role claimStore(const QString &storePath);
    // From a start that found the store taken: tells the copy that holds it, through the way it
    // noted; false when it could not be reached.
    bool notifyStoreOwner(int timeoutMs = 3000);

    QString serverName() const { return m_serverName; }

    // Commands from outside (one JSON line each, see remote/remoteprotocol.h) go to `handler`,
    // which answers through `reply` once, with one line. Without a handler they are refused.
    using Reply = std::function<void(const QByteArray &line)>;
    using RequestHandler = std::function<void(const QByteArray &line, Reply reply)>;
    void setRequestHandler(RequestHandler handler) { m_requestHandler = std::move(handler); }

    // How a command from outside ended on the sending side.
    enum class Exchange { Answered, NotRunning, NoAnswer };
    // From a command line: sends `line` to the running instance of this user (found through its
    // runtime folder, else through the note beside the store at `storePath`) and waits at most
    // `timeoutMs` for its answer line. Takes no lock and starts nothing.
    static Exchange exchange(const QString &folder, const QString &storePath,
                             const QByteArray &line, int timeoutMs, QByteArray &answer);

Q_SIGNALS:
    // The running instance received the notice of a second start.
    void secondStart();

private:
    void onNewConnection();
    void handleRequest(class QLocalSocket *socket, const QByteArray &line);
    bool listen();
    static bool notify(const std::function<QString()> &serverName, int timeoutMs);

    QString m_folder;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLockFile> m_storeLock;
    QString m_channelPath;
    QLocalServer m_server;
    RequestHandler m_requestHandler;
};

} // namespace kumopad
