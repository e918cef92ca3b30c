// The fault mode of the simulator: what it does instead of, or besides, a normal answer, and
// the connection drops and restarts it schedules for itself.

#include "messagelog.h"
#include "simulator.h"

#include <QWebSocket>
#include <QWebSocketServer>

using kumopad::Json;
using kumopad::toStd;

namespace fakevts {

void Simulator::setFaults(std::unique_ptr<FaultPlan> plan) {
    m_faults = std::move(plan);
    m_dropTimer.disconnect();
    m_restartTimer.disconnect();
    m_dropTimer.stop();
    m_restartTimer.stop();
    if (m_prompt && !m_faults)
        m_prompt->ignored = false; // the user finally looks at the popup
    m_log.event(0, QStringLiteral("faults"), {{"on", m_faults != nullptr}});
    if (!m_faults) {
        resolvePrompt();
        return;
    }
    m_dropTimer.setSingleShot(true);
    m_restartTimer.setSingleShot(true);
    connect(&m_dropTimer, &QTimer::timeout, this, &Simulator::dropOne);
    connect(&m_restartTimer, &QTimer::timeout, this, &Simulator::restart);
    m_dropTimer.start(m_faults->nextDropInMs());
    m_restartTimer.start(m_faults->nextRestartInMs());
}

void Simulator::sendFrame(int sessionId, const Json &message) {
    auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end())
        return;
    it->second.socket->sendTextMessage(kumopad::dumpQt(message));
    m_log.sent(sessionId, message);
}

bool Simulator::deliverWithFault(int sessionId, const Request &request, const Json &message) {
    const FaultPlan::Decision d = m_faults->nextReply();
    if (d.kind == FaultPlan::Reply::Normal)
        return false;
    // The answer to a token prompt is the user's: allowing or denying is not a fault of the
    // server (an unanswered prompt has a fault of its own).
    if (d.kind == FaultPlan::Reply::ApiError &&
        request.messageType == QLatin1String("AuthenticationTokenRequest"))
        return false;
    m_log.event(sessionId, QStringLiteral("fault"),
                {{"kind", toStd(FaultPlan::name(d.kind))},
                 {"messageType", toStd(request.messageType)},
                 {"requestID", toStd(request.requestID)}});
    auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end())
        return true;
    QWebSocket *socket = it->second.socket;
    switch (d.kind) {
    case FaultPlan::Reply::Normal:
        return false;
    case FaultPlan::Reply::Late:
        QTimer::singleShot(d.delayMs, this,
                           [this, sessionId, message] { sendFrame(sessionId, message); });
        return true;
    case FaultPlan::Reply::Never:
        return true;
    case FaultPlan::Reply::Garbage:
        socket->sendTextMessage(d.garbage);
        return false; // the real answer follows
    case FaultPlan::Reply::Binary:
        socket->sendBinaryMessage(QByteArray::fromStdString(kumopad::dumpCompact(message)));
        return true;
    case FaultPlan::Reply::ApiError:
        sendFrame(sessionId, envelope(request.requestID, QStringLiteral("APIError"),
                                      {{"errorID", d.errorID}, {"message", "Simulated failure."}}));
        return true;
    }
    return false;
}

void Simulator::dropOne() {
    if (!m_faults)
        return;
    if (!m_sessions.empty()) {
        auto it = m_sessions.begin();
        std::advance(it, m_faults->pick(int(m_sessions.size())));
        const bool abortive = m_faults->abortiveDrop();
        m_log.event(it->first, QStringLiteral("fault"), {{"kind", abortive ? "abort" : "drop"}});
        if (abortive)
            it->second.socket->abort();
        else
            it->second.socket->close(QWebSocketProtocol::CloseCodeAbnormalDisconnection,
                                     QStringLiteral("dropped"));
    }
    m_dropTimer.start(m_faults->nextDropInMs());
}

void Simulator::restart() {
    if (!m_faults)
        return;
    const int downtime = m_faults->downtimeMs();
    m_log.event(0, QStringLiteral("fault"), {{"kind", "restart"}, {"downtimeMs", downtime}});
    m_server->close();
    QList<QWebSocket *> sockets;
    for (const auto &[id, s] : m_sessions)
        sockets << s.socket;
    for (QWebSocket *s : sockets)
        s->abort();
    // What a fresh start forgets; the issued tokens stay, as VTube Studio keeps them on disk.
    m_hotkeyQueue.clear();
    m_parameterOwners.clear();
    m_prompt.reset();
    if (m_model)
        loadModel(m_model->modelID);
    QTimer::singleShot(downtime, this, [this] {
        QString error;
        if (!listen(m_port, &error))
            m_log.event(0, QStringLiteral("restartFailed"), {{"error", toStd(error)}});
        if (m_faults)
            m_restartTimer.start(m_faults->nextRestartInMs());
    });
}

} // namespace fakevts
