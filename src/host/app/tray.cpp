#include "host/app/tray.h"

#include "base/logging.h"

#include <QAction>
#include <QMenu>

namespace kumopad {

Tray::Tray(const QIcon &icon, QObject *parent)
    : QObject(parent), m_icon(std::make_unique<QSystemTrayIcon>(icon)) {
    m_icon->setToolTip(QStringLiteral("Kumopad"));
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, &Tray::onActivated);
    setLabels(QStringLiteral("显示主界面"), QStringLiteral("展开完整版"), QStringLiteral("退出"));
}

Tray::~Tray() {
    m_icon->setContextMenu(nullptr);
    delete m_menu;
}

bool Tray::showIcon() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qCWarning(lcHost).noquote() << "no system tray on this desktop: hiding minimises the "
                                       "window instead, and closing it quits";
        return false;
    }
    m_icon->show();
    return true;
}

Status Tray::setLabels(const QString &show, const QString &expand, const QString &quit) {
    auto *menu = new QMenu;
    const std::pair<const char *, const QString *> items[] = {
        {"show", &show}, {"expand", &expand}, {"quit", &quit}};
    for (const auto &[id, label] : items) {
        // '&' would otherwise mark a mnemonic and vanish from the label.
        QAction *action = menu->addAction(QString(*label).replace(u'&', QLatin1String("&&")));
        action->setData(QString::fromLatin1(id));
        // Handlers act on ids, never labels, so relabelling keeps them right.
        connect(action, &QAction::triggered, this,
                [this, item = QString::fromLatin1(id)] { activateItem(item); });
    }
    m_icon->setContextMenu(menu);
    // The old menu may be the one whose item is being handled right now.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = menu;
    return succeeded();
}

QStringList Tray::labels() const {
    QStringList out;
    if (m_menu) {
        for (const QAction *a : m_menu->actions())
            out << QString(a->text()).replace(QLatin1String("&&"), QLatin1String("&"));
    }
    return out;
}

QStringList Tray::itemIds() const {
    QStringList out;
    if (m_menu) {
        for (const QAction *a : m_menu->actions())
            out << a->data().toString();
    }
    return out;
}

void Tray::activateItem(const QString &id) {
    if (id == QLatin1String("show"))
        Q_EMIT showRequested();
    else if (id == QLatin1String("expand"))
        Q_EMIT expandRequested();
    else if (id == QLatin1String("quit"))
        Q_EMIT quitRequested();
}

void Tray::onActivated(QSystemTrayIcon::ActivationReason reason) {
    // The platform opens the menu on a right click (Context); nothing else is done for it.
    if (reason == QSystemTrayIcon::Trigger)
        Q_EMIT showRequested();
    else if (reason == QSystemTrayIcon::DoubleClick)
        Q_EMIT expandRequested();
}

} // namespace kumopad
