#pragma once

#include "base/host.h"
#include "host/commandtable.h"

#include <map>

namespace kumopad {

// The Host of the desktop application: commands go through the command table (whose handlers
// the application registers), events are delivered to listeners in the order they subscribed.
class DesktopHost final : public Host {
public:
    DesktopHost() = default;
    DesktopHost(const DesktopHost &) = delete;
    DesktopHost &operator=(const DesktopHost &) = delete;

    CommandTable &commands() { return m_commands; }

    QCoro::Task<Result<Json>> invoke(QString command, Json args) override;
    int listen(const QString &event, EventHandler handler) override;
    void unlisten(int id) override;

    // Platform dialogs (Qt Widgets), kept above the main window even while it stays on top.
    QCoro::Task<std::optional<QString>> chooseSaveFile(QString defaultName,
                                                       QList<FileFilter> filters) override;
    QCoro::Task<std::optional<QString>> chooseOpenFile(QList<FileFilter> filters) override;
    QCoro::Task<> showMessage(QString text) override;
    Status openUrl(const QString &url) override;
    std::shared_ptr<void> openColourPicker(const QString &initial,
                                           ColourListener onChange) override;

    void emitEvent(const QString &event, const Json &payload);
    std::size_t listenerCount() const { return m_listeners.size(); }

private:
    struct Listener {
        QString event;
        EventHandler handler;
    };
    CommandTable m_commands;
    std::map<int, Listener> m_listeners; // id order is subscription order
    int m_nextId = 1;
};

} // namespace kumopad
