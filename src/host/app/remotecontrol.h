#pragma once

#include <QObject>

#include <memory>

namespace kumopad {

class DesktopApp;
class DbusService;
class Interface;
class SingleInstance;

namespace remote {
class RemoteExecutor;
}

// Commands from outside in the running program: the ones the command line sends over the
// single-instance channel and, on Linux, the same ones on the session bus. Both reach one
// executor, so they share its rules and its bounded fire queue.
class RemoteControl final : public QObject {
    Q_OBJECT
public:
    RemoteControl(SingleInstance &channel, Interface &interface, DesktopApp &desktop,
                  QObject *parent = nullptr);
    ~RemoteControl() override;

    remote::RemoteExecutor &executor() const { return *m_executor; }

private:
    SingleInstance &m_channel;
    std::unique_ptr<remote::RemoteExecutor> m_executor;
    std::unique_ptr<DbusService> m_dbus;
};

} // namespace kumopad
