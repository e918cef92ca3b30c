/*
 * Offers the program's commands as methods on the session bus and turns the calls into requests
 * for the RemoteExecutor. The command methods go through run, which puts off the D-Bus answer
 * until the executor calls back, while List and Status go through data and return their JSON
 * directly. The executor's deckChanged is passed on as a bus signal. The executor is held by
 * reference and must outlive the service.
 */
#include "host/app/dbusservice.h"

#include "base/logging.h"
#include "remote/remoteexecutor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace kumopad {

using remote::Request;

std::unique_ptr<DbusService> DbusService::start(remote::RemoteExecutor &executor) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCInfo(lcHost).noquote() << "no session bus; the D-Bus commands are off:"
                                 << bus.lastError().message();
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<DbusService> service(new DbusService(executor));
    // The object goes up before the name is taken, so a client that sees the name appear finds the
    // object already there.
    if (!bus.registerObject(QString::fromLatin1(objectPath), service.get(),
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)) {
        qCWarning(lcHost).noquote()
            << "cannot offer the D-Bus object:" << bus.lastError().message();
        return nullptr;
    }
    if (!bus.registerService(QString::fromLatin1(serviceName))) {
        // One Kumopad per user holds the name; a second would be refused by the channel anyway.
        qCWarning(lcHost).noquote()
            << "cannot take the D-Bus name" << serviceName << ":" << bus.lastError().message();
        bus.unregisterObject(QString::fromLatin1(objectPath));
        return nullptr;
    }
    qCInfo(lcHost).noquote() << "commands offered on the session bus as" << serviceName;
    return service;
}

// Relays the executor's signal to this object's own one, which reaches the bus because start
// registers with ExportAllSignals.
DbusService::DbusService(remote::RemoteExecutor &executor) : m_executor(executor) {
    connect(&m_executor, &remote::RemoteExecutor::deckChanged, this, &DbusService::DeckChanged);
}

// sessionBus() hands out the same shared connection that start used. The name goes first, so new
// callers stop finding the service before its object disappears.
DbusService::~DbusService() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QString::fromLatin1(serviceName));
    bus.unregisterObject(QString::fromLatin1(objectPath));
}

// Works only inside a call from the bus, since message() and connection() describe the call being
// handled.
int DbusService::run(const Request &request) {
    // Fires may wait their turn: the call is answered when the executor answers.
    setDelayedReply(true);
    // Both are copied into the callback because the answer may come after this method has
    // returned. The callback does not touch the service itself.
    const QDBusMessage call = message();
    QDBusConnection bus = connection();
    m_executor.execute(request, [call, bus](remote::Response r) mutable {
        // The three values follow the order of the slot's outputs: the returned int, then the
        // outcome and message references.
        bus.send(call.createReply({int(r.code), remote::outcomeName(r.code), r.message}));
    });
    return 0; // not sent: the delayed reply above is the answer
}

// The callback writes to a local variable that is returned right after, so this suits only
// commands the executor answers before execute returns.
QString DbusService::data(const QString &command) {
    QString json;
    m_executor.execute(Request{command, {}},
                       [&json](remote::Response r) { json = dumpQt(r.data); });
    return json;
}

// The two unnamed references give the D-Bus method its string outputs; they stay untouched because
// run sends the values in its own reply.
int DbusService::Trigger(const QString &name, QString &, QString &) {
    return run({QStringLiteral("trigger"), {name}});
}
// For a cycle named "A" the request is the command "cycle" with the arguments "start" and "A".
int DbusService::StartCycle(const QString &name, QString &, QString &) {
    return run({QStringLiteral("cycle"), {QStringLiteral("start"), name}});
}
int DbusService::StopCycle(const QString &name, QString &, QString &) {
    return run({QStringLiteral("cycle"), {QStringLiteral("stop"), name}});
}
int DbusService::StartLoop(QString &, QString &) {
    return run({QStringLiteral("loop"), {QStringLiteral("start")}});
}
int DbusService::StopLoop(QString &, QString &) {
    return run({QStringLiteral("loop"), {QStringLiteral("stop")}});
}
int DbusService::StartScan(QString &, QString &) {
    return run({QStringLiteral("scan"), {QStringLiteral("start")}});
}
int DbusService::StopScan(QString &, QString &) {
    return run({QStringLiteral("scan"), {QStringLiteral("stop")}});
}
int DbusService::Reset(QString &, QString &) { return run({QStringLiteral("reset"), {}}); }
int DbusService::Compact(QString &, QString &) { return run({QStringLiteral("compact"), {}}); }
int DbusService::Expand(QString &, QString &) { return run({QStringLiteral("expand"), {}}); }
int DbusService::Show(QString &, QString &) { return run({QStringLiteral("show"), {}}); }
QString DbusService::List() { return data(QStringLiteral("list")); }
QString DbusService::Status() { return data(QStringLiteral("status")); }

} // namespace kumopad
