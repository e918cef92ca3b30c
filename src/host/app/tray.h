#pragma once

#include "base/result.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

namespace kumopad {

// The tray icon and its three-item menu (ids "show", "expand", "quit"). It only reports what
// the user chose; the application decides what showing, expanding and quitting mean.
// The icon and its menu (a widget, which brings up the widget style) are made when first
// needed, so the program can put its window on screen before it pays for them.
class Tray final : public QObject {
    Q_OBJECT
public:
    // `icon` is called once, when the tray icon is made.
    explicit Tray(std::function<QIcon()> icon, QObject *parent = nullptr);
    ~Tray() override;

    // Shows the icon when the desktop has a system tray; false (and a log line) without one.
    // The menu and relabelling work either way.
    bool showIcon();

    // A new menu with the given labels replaces the old one.
    Status setLabels(const QString &show, const QString &expand, const QString &quit);
    // What the menu shows and the ids behind it, read off the menu itself.
    QStringList labels();
    QStringList itemIds();

    QSystemTrayIcon *icon();
    QMenu *menu();

    // Runs the menu item with this id as if the user chose it; unknown ids are ignored.
    void activateItem(const QString &id);

Q_SIGNALS:
    void showRequested();
    void expandRequested();
    void quitRequested();

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void rebuildMenu();

    std::function<QIcon()> m_iconSource;
    QStringList m_labels;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QPointer<QMenu> m_menu;
};

} // namespace kumopad
