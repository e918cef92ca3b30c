/*
 * Puts an icon in the system tray and turns clicks on it, and choices from its menu, into the
 * signals showRequested, expandRequested and quitRequested. Icon and menu are built together on
 * the first call that needs either one; until then new labels are only stored. After that,
 * changing the labels swaps the whole menu, while activateItem goes on working from the ids.
 */
#include "host/app/tray.h"

#include "base/logging.h"

#include <QAction>
#include <QMenu>

namespace kumopad {

namespace {
// Paired with m_labels by position: index 2 joins "quit" to the third label. rebuildMenu indexes
// this array up to the number of labels, so both must grow together, and activateItem must know
// each id.
constexpr const char *kItemIds[] = {"show", "expand", "quit"};
}

Tray::Tray(std::function<QIcon()> icon, QObject *parent)
    : QObject(parent), m_iconSource(std::move(icon)), m_labels{QStringLiteral("显示主界面"),
                                                               QStringLiteral("展开完整版"),
                                                               QStringLiteral("退出")} {}

Tray::~Tray() {
    // The icon does not own its context menu, and m_icon is destroyed only after this body, so its
    // pointer is cleared before the menu is deleted.
    if (m_icon)
        m_icon->setContextMenu(nullptr);
    delete m_menu;
}

QSystemTrayIcon *Tray::icon() {
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>(m_iconSource ? m_iconSource() : QIcon());
        m_icon->setToolTip(QStringLiteral("Kumopad"));
        connect(m_icon.get(), &QSystemTrayIcon::activated, this, &Tray::onActivated);
        // Has to follow the creation of m_icon, because rebuildMenu hands the menu to it.
        rebuildMenu();
    }
    return m_icon.get();
}

QMenu *Tray::menu() {
    icon();
    return m_menu;
}

bool Tray::showIcon() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qCWarning(lcHost).noquote() << "no system tray on this desktop: hiding minimises the "
                                       "window instead, and closing it quits";
        return false;
    }
    icon()->show();
    return true;
}

Status Tray::setLabels(const QString &show, const QString &expand, const QString &quit) {
    m_labels = {show, expand, quit};
    if (m_icon)
        rebuildMenu();
    return succeeded();
}

void Tray::rebuildMenu() {
    auto *menu = new QMenu;
    for (qsizetype i = 0; i < m_labels.size(); ++i) {
        const QString id = QString::fromLatin1(kItemIds[i]);
        // '&' would otherwise mark a mnemonic and vanish from the label.
        QAction *action = menu->addAction(QString(m_labels[i]).replace(u'&', QLatin1String("&&")));
        action->setData(id);
        // Handlers act on ids, never labels, so relabelling keeps them right.
        connect(action, &QAction::triggered, this, [this, id] { activateItem(id); });
    }
    m_icon->setContextMenu(menu);
    // The old menu may be the one whose item is being handled right now.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = menu;
}

QStringList Tray::labels() {
    QStringList out;
    // Undoes the doubling done in rebuildMenu: the label "A&B" is held as "A&&B" and read back as
    // "A&B".
    for (const QAction *a : menu()->actions())
        out << QString(a->text()).replace(QLatin1String("&&"), QLatin1String("&"));
    return out;
}

QStringList Tray::itemIds() {
    QStringList out;
    for (const QAction *a : menu()->actions())
        out << a->data().toString();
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
