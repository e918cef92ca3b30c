#pragma once

#include "base/clock.h"
#include "host/windowops.h"
#include "state/appstore.h"
#include "views/actionrows.h"
#include "views/actionsmodel.h"
#include "views/compactcard.h"
#include "views/compactdock.h"
#include "views/compactgeometry.h"

#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace kumopad {

class Services;
class StoreObject;

// The compact view's panel rules that are not geometry (see compactgeometry.h for that).
namespace compact {

// How long a schedule started from the actions page flashes: max(1800 ms, its total duration
// × its passes).
qint64 flashMs(const Schedule &schedule);
// The compact grid: the hotkeys of the active tab ("all": every one, "uncat": those without
// category, else those of that category), by `hotkeyOrder` with the 9999 rule.
QList<const HotkeyEntry *> gridHotkeys(const State &state);

} // namespace compact

// The compact view's rules and local state: single versus double click on the floating button,
// the hint, the panel with its page switch, pinned strip, tabs, mini grid and actions page (keyed
// rows and the actions model, as in the full window) and the schedule flash. Two typed parts
// QML reaches directly: `dock`, the button as a window (drag, dock, tuck, every window
// operation), and `card`, the greeting card with the face the button shows too. Created with the
// compact view and gone with it, so nothing here survives a return to the full window.
class CompactModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(kumopad::CompactDock *dock READ dock CONSTANT)
    Q_PROPERTY(kumopad::CompactCard *card READ card CONSTANT)
    Q_PROPERTY(bool open READ open NOTIFY openChanged)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(int panelOpacity READ panelOpacity WRITE setPanelOpacity NOTIFY panelOpacityChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool hintVisible READ hintVisible NOTIFY hintVisibleChanged)
    Q_PROPERTY(QString flashingId READ flashingId NOTIFY flashingIdChanged)

    Q_PROPERTY(bool hasHotkeys READ hasHotkeys NOTIFY hotkeysChanged)
    Q_PROPERTY(int hotkeyCount READ hotkeyCount NOTIFY hotkeysChanged)
    // {value, label, on} for "All" and each category (first word of its name).
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged)
    Q_PROPERTY(KeyedRowModel *pinned READ pinned CONSTANT)
    Q_PROPERTY(KeyedRowModel *grid READ grid CONSTANT)
    Q_PROPERTY(ActionsModel *actions READ actions CONSTANT)

public:
    explicit CompactModel(QObject *parent = nullptr);
    CompactModel(StoreObject *store, WindowOps *window, QObject *parent = nullptr);
    ~CompactModel() override;

    CompactDock *dock() const { return m_dock; }
    CompactCard *card() const { return m_card; }

    bool open() const { return m_open; }
    int page() const { return m_page; }
    void setPage(int page);
    int panelOpacity() const { return m_panelOpacity; }
    void setPanelOpacity(int percent);
    bool hovered() const { return m_hovered; }
    void setHovered(bool on);
    bool hintVisible() const { return m_hintVisible; }
    QString flashingId() const { return m_flashingId; }

    bool hasHotkeys() const;
    int hotkeyCount() const { return int(m_grid->rows().size()); }
    QVariantList tabs() const;
    KeyedRowModel *pinned() const { return m_pinned; }
    KeyedRowModel *grid() const { return m_grid; }
    ActionsModel *actions() const { return m_actions; }

    // A click on the floating button that is not a pointer press (accessibility's press action);
    // pointer presses go to the dock, which reports a press without a drag as a click.
    Q_INVOKABLE void clickButton() { click(); }
    // A press outside the greeting card, the panel and the button, or the window losing focus.
    Q_INVOKABLE void closePanel();
    // Back to the full window.
    Q_INVOKABLE void expand();

    // Panel items: a hotkey fires with its rules, and a refused or undelivered fire shows as
    // Store.refused; an actions row does what the actions column does and a started schedule
    // flashes.
    Q_INVOKABLE void clickHotkey(const QString &id);
    Q_INVOKABLE void clickAction(const QString &id);
    Q_INVOKABLE void reorderPinned(const QString &moved, const QString &target);
    Q_INVOKABLE void reorderHotkeys(const QString &moved, const QString &target);

    // Geometry for the view (logical pixels).
    Q_INVOKABLE double pageHeight(double viewHeight) const {
        return compact::pageHeight(viewHeight);
    }
    Q_INVOKABLE int gridColumns(double width) const { return compact::gridColumns(width); }

Q_SIGNALS:
    void openChanged();
    void pageChanged();
    void panelOpacityChanged();
    void hoveredChanged();
    void hintVisibleChanged();
    void flashingIdChanged();
    void hotkeysChanged();
    void tabsChanged();

private:
    void rebuildLists(Fields changed);
    void setOpen(bool open);
    void click();
    void setHint(bool on);
    AppStore *store() const;
    Services *services() const;
    Clock *clock() const;

    QPointer<StoreObject> m_store;
    CompactDock *m_dock; // the button as a window: drag, dock, tuck
    CompactCard *m_card;
    std::shared_ptr<void> m_subscription;
    KeyedRowModel *m_pinned;
    KeyedRowModel *m_grid;
    ActionsModel *m_actions;

    bool m_open = false;
    int m_page = 0;
    int m_panelOpacity = 100;
    bool m_hovered = false;
    bool m_hintVisible = false;
    QString m_flashingId;

    int m_clicks = 0;
    TimerHandle m_clickTimer;
    TimerHandle m_hintTimer;
    TimerHandle m_flashTimer;
};

} // namespace kumopad
