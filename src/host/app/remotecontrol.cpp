/*
 * Decodes each command line that arrives on the single-instance channel, runs it through one
 * executor and sends the encoded response back. With D-Bus built in, the bus service is given the
 * same executor.
 */
#include "host/app/remotecontrol.h"

#include "base/logging.h"
#include "host/app/desktopapp.h"
#include "host/app/interface.h"
#include "host/app/singleinstance.h"
#include "remote/remoteexecutor.h"

#ifdef KUMOPAD_HAVE_DBUS
#include "host/app/dbusservice.h"
#endif

namespace kumopad {

RemoteControl::RemoteControl(SingleInstance &channel, Interface &interface, DesktopApp &desktop,
                             QObject *parent)
    : QObject(parent), m_channel(channel) {
    remote::RemoteExecutor::Window window;
    window.show = [&desktop] { desktop.showMainWindow(); };
    m_executor = std::make_unique<remote::RemoteExecutor>(interface.services(), interface.engine(),
                                                          std::move(window));
    remote::RemoteExecutor *executor = m_executor.get();
    // The lambda holds a bare pointer to the executor, so the destructor has to clear this handler
    // before the members go.
    m_channel.setRequestHandler([executor](const QByteArray &line, SingleInstance::Reply reply) {
        const Result<remote::Request> request = remote::decodeRequest(line);
        // A line that cannot be decoded is still answered, and the executor does not see it.
        if (!request) {
            qCWarning(lcHost).noquote() << "refused a malformed command:" << request.error();
            reply(remote::encodeResponse(
                remote::answer(remote::ExitCode::Malformed,
                               QStringLiteral("Malformed request: %1.").arg(request.error()))));
            return;
        }
        qCInfo(lcHost).noquote() << "command from outside:" << request->command;
        // The reply moves into the callback, so it outlives this handler if the response comes
        // later.
        executor->execute(request.value(), [reply = std::move(reply)](remote::Response r) {
            reply(remote::encodeResponse(r));
        });
    });
#ifdef KUMOPAD_HAVE_DBUS
    // Started last because it uses the executor; being declared after it, it is also destroyed
    // first.
    m_dbus = DbusService::start(*m_executor);
#endif
}

RemoteControl::~RemoteControl() {
    // Answers still due go nowhere once the executor is gone.
    m_channel.setRequestHandler({});
}

} // namespace kumopad
