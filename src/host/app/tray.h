#pragma once

#include "base/result.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>

#include <memory>

namespace kumopad {

// The tray icon and its three-item menu (ids "show", "expand", "quit"). It only reports what
// the user chose; the application decides what showing, expanding and quitting mean.
class Tray final : public QObject {
    Q_OBJECT
public:
    explicit Tray(const QIcon &icon, QObject *parent = nullptr);
    ~Tray() override;

    // Shows the icon when the desktop has a system tray; false (and a log line) without one.
    // The menu and relabelling work either way.
    bool showIcon();

    // A new menu with the given labels replaces the old one.
    Status setLabels(const QString &show, const QString &expand, const QString &quit);
    QStringList labels() const;
    QStringList itemIds() const;

    QSystemTrayIcon *icon() const { return m_icon.get(); }
    QMenu *menu() const { return m_menu; }

    // Runs the menu item with this id as if the user chose it; unknown ids are ignored.
    void activateItem(const QString &id);

Q_SIGNALS:
    void showRequested();
    void expandRequested();
    void quitRequested();

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    std::unique_ptr<QSystemTrayIcon> m_icon;
    QPointer<QMenu> m_menu;
};

} // namespace kumopad
