#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>

#include <memory>

namespace kumopad {

namespace remote {
class RemoteExecutor;
struct Request;
} // namespace remote

// The commands from outside on the session bus: service and interface named after the
// application id, object /com/tokinoyastudio/kumopad. Each method answers as the command line
// does: the exit code, its word and the message (see packaging/<id>.Remote.xml). The session
// bus is the user's own, so only the same user reaches it.
class DbusService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.tokinoyastudio.kumopad.Remote")
public:
    static constexpr const char *serviceName = "com.tokinoyastudio.kumopad";
    static constexpr const char *objectPath = "/com/tokinoyastudio/kumopad";

    // Registers on the session bus; null (after one log line) when there is no bus or the name
    // is taken, and the program goes on without it.
    static std::unique_ptr<DbusService> start(remote::RemoteExecutor &executor);
    ~DbusService() override;

public Q_SLOTS:
    int Trigger(const QString &name, QString &outcome, QString &message);
    int StartCycle(const QString &name, QString &outcome, QString &message);
    int StopCycle(const QString &name, QString &outcome, QString &message);
    int StartLoop(QString &outcome, QString &message);
    int StopLoop(QString &outcome, QString &message);
    int StartScan(QString &outcome, QString &message);
    int StopScan(QString &outcome, QString &message);
    int Reset(QString &outcome, QString &message);
    int Compact(QString &outcome, QString &message);
    int Expand(QString &outcome, QString &message);
    int Show(QString &outcome, QString &message);
    // The JSON of `kumopad list --json` and `kumopad status --json`.
    QString List();
    QString Status();

Q_SIGNALS:
    // The deck changed (see RemoteExecutor::deckChanged); call List for what it is now.
    void DeckChanged();

private:
    explicit DbusService(remote::RemoteExecutor &executor);
    // Runs the request and answers the current call when it is done.
    int run(const remote::Request &request);
    QString data(const QString &command);

    remote::RemoteExecutor &m_executor;
};

} // namespace kumopad
