#pragma once

#include "base/clock.h"
#include "host/windowops.h"
#include "state/appstore.h"
#include "views/actionrows.h"
#include "views/actionsmodel.h"
#include "views/compactdock.h"
#include "views/compactgeometry.h"
#include "views/resetflip.h"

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

// The reset flip of the greeting card: back in at 220 ms, away at 1320 ms, front in at 1540 ms.
inline constexpr ResetFlip::Steps kFlipSteps = {220, 1320, 1540};

// How long a schedule started from the actions page flashes: max(1800 ms, its total duration
// × its passes).
qint64 flashMs(const Schedule &schedule);
// The compact grid: the hotkeys of the active tab ("all": every one, "uncat": those without
// category, else those of that category), by `hotkeyOrder` with the 9999 rule.
QList<const HotkeyEntry *> gridHotkeys(const State &state);

} // namespace compact

// The compact view's rules and local state: single versus double click on the floating button,
// the hint, the panel with its greeting card, page switch, pinned strip, tabs, mini grid and
// actions page (keyed rows and the actions model, as in the full window), the reset flip and
// the schedule flash. The button's drag, docking and tucking are the CompactDock's. Created
// with the compact view and gone with it, so nothing here survives a return to the full window.
class CompactModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool open READ open NOTIFY openChanged)
    Q_PROPERTY(bool up READ up NOTIFY orientationChanged)
    Q_PROPERTY(bool anchoredRight READ anchoredRight NOTIFY orientationChanged)
    Q_PROPERTY(QPointF buttonPos READ buttonPos NOTIFY orientationChanged)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(int panelOpacity READ panelOpacity WRITE setPanelOpacity NOTIFY panelOpacityChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool hintVisible READ hintVisible NOTIFY hintVisibleChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
    Q_PROPERTY(bool repositioning READ repositioning NOTIFY repositioningChanged)
    Q_PROPERTY(QString dockEdge READ dockEdge NOTIFY dockEdgeChanged)
    Q_PROPERTY(QString flashingId READ flashingId NOTIFY flashingIdChanged)
    Q_PROPERTY(bool flipBack READ flipBack NOTIFY flipChanged)
    Q_PROPERTY(int flipAngle READ flipAngle NOTIFY flipChanged)

    Q_PROPERTY(QString modelTitle READ modelTitle NOTIFY modelChanged)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY activeCountChanged)
    Q_PROPERTY(bool pinnedTop READ pinnedTop NOTIFY pinnedTopChanged)
    // The avatar: `avatarSource` is empty for the placeholder face; only a picture of the
    // avatar record (`avatarFromRecord`) is shifted and zoomed.
    Q_PROPERTY(QString avatarSource READ avatarSource NOTIFY avatarChanged)
    Q_PROPERTY(bool avatarFromRecord READ avatarFromRecord NOTIFY avatarChanged)
    Q_PROPERTY(double avatarScale READ avatarScale NOTIFY avatarChanged)

    Q_PROPERTY(bool hasHotkeys READ hasHotkeys NOTIFY hotkeysChanged)
    Q_PROPERTY(int hotkeyCount READ hotkeyCount NOTIFY hotkeysChanged)
    // {value, label, on} for "All" and each category (first word of its name).
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged)
    Q_PROPERTY(KeyedRowModel *pinned READ pinned CONSTANT)
    Q_PROPERTY(KeyedRowModel *grid READ grid CONSTANT)
    Q_PROPERTY(ActionsModel *actions READ actions CONSTANT)

public:
    using CursorSource = CompactDock::CursorSource;

    explicit CompactModel(QObject *parent = nullptr);
    CompactModel(StoreObject *store, WindowOps *window, QObject *parent = nullptr);
    ~CompactModel() override;

    void setCursorSource(CursorSource source) { m_dock->setCursorSource(std::move(source)); }

    bool open() const { return m_open; }
    bool up() const { return orientation().up; }
    bool anchoredRight() const { return orientation().right; }
    compact::Orientation orientation() const { return m_dock->orientation(); }
    QPointF buttonPos() const { return compact::buttonOffset(orientation()); }
    int page() const { return m_page; }
    void setPage(int page);
    int panelOpacity() const { return m_panelOpacity; }
    void setPanelOpacity(int percent);
    bool hovered() const { return m_hovered; }
    void setHovered(bool on);
    bool hintVisible() const { return m_hintVisible; }
    bool dragging() const { return m_dock->dragging(); }
    bool repositioning() const { return m_dock->repositioning(); }
    QString dockEdge() const { return m_dock->edgeName(); }
    compact::Edge edge() const { return m_dock->edge(); }
    QString flashingId() const { return m_flashingId; }
    bool flipBack() const { return m_flip.backFace(); }
    int flipAngle() const { return m_flip.angle(); }

    QString modelTitle() const;
    int activeCount() const;
    bool pinnedTop() const;
    QString avatarSource() const { return m_avatarSource; }
    bool avatarFromRecord() const { return m_avatarFromRecord; }
    double avatarScale() const { return m_avatarScale; }

    bool hasHotkeys() const;
    int hotkeyCount() const { return int(m_grid->rows().size()); }
    QVariantList tabs() const;
    KeyedRowModel *pinned() const { return m_pinned; }
    KeyedRowModel *grid() const { return m_grid; }
    ActionsModel *actions() const { return m_actions; }

    // The floating button, pressed with any pointer button, moved while held, released.
    Q_INVOKABLE void pressButton() { m_dock->press(); }
    Q_INVOKABLE void moveButton() { m_dock->move(); }
    Q_INVOKABLE void releaseButton();
    // A click on the floating button that is not a pointer press (accessibility's press action).
    Q_INVOKABLE void clickButton() { click(); }
    // A press outside the greeting card, the panel and the button, or the window losing focus.
    Q_INVOKABLE void closePanel();

    // Greeting card buttons.
    Q_INVOKABLE void resetAll();
    Q_INVOKABLE void toggleOnTop();
    Q_INVOKABLE void expand();

    // Panel items: a hotkey fires with its rules, and a refused or undelivered fire shows as
    // Store.refused; an actions row does
    // what the actions column does and a started schedule flashes.
    Q_INVOKABLE void clickHotkey(const QString &id);
    Q_INVOKABLE void clickAction(const QString &id);
    Q_INVOKABLE void selectTab(const QString &tab);
    Q_INVOKABLE void reorderPinned(const QString &moved, const QString &target);
    Q_INVOKABLE void reorderHotkeys(const QString &moved, const QString &target);
    Q_INVOKABLE void reorderActions(const QString &moved, const QString &target);
    Q_INVOKABLE void refreshAvatar();

    // Geometry for the view (logical pixels).
    Q_INVOKABLE QPointF avatarShift(double diameter) const;
    Q_INVOKABLE int placeholderSize(double diameter) const;
    Q_INVOKABLE double pageHeight(double viewHeight) const {
        return compact::pageHeight(viewHeight);
    }
    Q_INVOKABLE int gridColumns(double width) const { return compact::gridColumns(width); }
    Q_INVOKABLE QRectF panelArea(double viewWidth, double viewHeight) const;
    Q_INVOKABLE QPointF hintPosition(double width, double height, double viewWidth) const;

Q_SIGNALS:
    void openChanged();
    void orientationChanged();
    void pageChanged();
    void panelOpacityChanged();
    void hoveredChanged();
    void hintVisibleChanged();
    void draggingChanged();
    void repositioningChanged();
    void dockEdgeChanged();
    void flashingIdChanged();
    void flipChanged();
    void modelChanged();
    void activeCountChanged();
    void pinnedTopChanged();
    void avatarChanged();
    void hotkeysChanged();
    void tabsChanged();

private:
    void onState(const State &now, const State &before, Fields changed);
    void rebuildLists(Fields changed);
    void setOpen(bool open);
    void click();
    void setHint(bool on);
    AppStore *store() const;
    Services *services() const;
    Clock *clock() const;

    QPointer<StoreObject> m_store;
    CompactDock *m_dock; // the button as a window: drag, dock, tuck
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
    QString m_avatarSource;
    bool m_avatarFromRecord = false;
    double m_avatarScale = 1;
    QPointF m_avatarOffset;

    int m_clicks = 0;
    TimerHandle m_clickTimer;
    TimerHandle m_hintTimer;
    TimerHandle m_flashTimer;
    ResetFlip m_flip{compact::kFlipSteps, [this] { Q_EMIT flipChanged(); }};
};

} // namespace kumopad
