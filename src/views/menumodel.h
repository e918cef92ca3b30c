#pragma once

// The context menu of a hotkey, pin, combo or schedule and the gear menu: which entries they
// show, what each does, and where the context menu goes. QML only draws what these say.

#include "base/json.h"
#include "host/configfiles.h"
#include "storage/records.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>

namespace kumopad {

class AppStore;
class Services;
class ConfigStore;
class Host;

namespace menus {

// The maker's feedback page, opened from the gear menu.
inline constexpr auto kFeedbackUrl = "https://tokinoyastudio.com/kumopad/feedback";
// The context menu keeps this far from the view's edges.
inline constexpr double kScreenMargin = 8;

struct MenuEntry {
    QString id;   // what activating it does; "group:<id>" for an exclusive group
    QString type; // "item", "divider", "check" (a group), "language" (the three-way switch) or
                  // "switch" (an on/off row)
    QString icon;
    QString labelKey; // a text key; empty when `label` is the text itself (a group's name)
    QString label;
    bool danger = false;
    bool checked = false; // a ticked group box, or a switch that is on
    bool operator==(const MenuEntry &) const = default;
};

// The entries of a context-menu request {kind, target, pos}, for the target as it is in the
// request and the groups as they are now. An unknown kind, or a target without an id, has none.
QList<MenuEntry> contextMenuEntries(const Json &request, const QList<ExclusiveGroup> &groups);
// The gear menu's entries; the bindings switch shows `showBindings`.
QList<MenuEntry> gearMenuEntries(bool showBindings);

// The top-left corner of a context menu of size `menu` asked for at `pos` in a view of size
// `view`: to the left of the point when it would cross the right margin, then kept 8 px inside.
QPointF placeContextMenu(QPointF pos, QSizeF menu, QSizeF view);

// The groups after toggling `hotkeyId` in group `groupId`: removed where it is a member,
// appended at the end where it is not; the other groups stay as they are.
QList<ExclusiveGroup> toggledMembership(const QList<ExclusiveGroup> &groups, const QString &groupId,
                                        const QString &hotkeyId);

// Does what context-menu entry `entryId` of `request` says, then closes the menu.
void activateContextEntry(Services &services, const Json &request, const QString &entryId);

QVariantList toVariantList(const QList<MenuEntry> &entries);

// Runs the import flow and restarts the interface when the imported settings were stored.
QCoro::Task<> importAndRestart(Host &host, ConfigStore &config, ImportMessages messages);

} // namespace menus

// The context menu as QML sees it. The entries are built when a request arrives and stay as
// they are until the menu is opened again, so labels that depend on the target's state (pin,
// lock, group boxes) describe the item as it was when the user right-clicked it.
class ContextMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool open READ isOpen NOTIFY requestChanged)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY requestChanged)
    Q_PROPERTY(QPointF requestedPos READ requestedPos NOTIFY requestChanged)

public:
    explicit ContextMenuModel(QObject *parent = nullptr);
    ~ContextMenuModel() override;

    bool isOpen() const { return !m_entries.isEmpty(); }
    QVariantList entries() const { return m_variantEntries; }
    QPointF requestedPos() const;
    const QList<menus::MenuEntry> &menuEntries() const { return m_entries; }

    // Where the menu goes once its size is known.
    Q_INVOKABLE QPointF place(qreal menuWidth, qreal menuHeight, qreal viewWidth,
                              qreal viewHeight) const;
    Q_INVOKABLE void activate(const QString &entryId);
    Q_INVOKABLE void close();

Q_SIGNALS:
    void requestChanged();

private:
    void rebuild();

    AppStore *m_store = nullptr;
    Services *m_services = nullptr;
    std::shared_ptr<void> m_subscription;
    Json m_request;
    QList<menus::MenuEntry> m_entries;
    QVariantList m_variantEntries;
};

// The gear menu: its anchor, its entries (which follow the language and the bindings setting
// while it is open) and what they do.
class GearMenuModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool open READ isOpen NOTIFY anchorChanged)
    Q_PROPERTY(QVariantMap anchor READ anchor NOTIFY anchorChanged)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    // {name, on} for English, 中文, 日本語; none is on for a language outside the three.
    Q_PROPERTY(QVariantList languages READ languages NOTIFY entriesChanged)

public:
    explicit GearMenuModel(QObject *parent = nullptr);
    ~GearMenuModel() override;

    bool isOpen() const;
    QVariantMap anchor() const;
    QVariantList entries() const;
    QVariantList languages() const;

    // "accent", "bindings", "export", "import", "clearAll", "feedback".
    Q_INVOKABLE void activate(const QString &entryId);
    Q_INVOKABLE void setLanguage(const QString &language);
    Q_INVOKABLE void close();

Q_SIGNALS:
    void anchorChanged();
    void entriesChanged();

private:
    Host *host() const;
    void runExport();
    void runImport();

    AppStore *m_store = nullptr;
    Services *m_services = nullptr;
    std::shared_ptr<void> m_subscription;
};

} // namespace kumopad
