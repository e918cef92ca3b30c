#pragma once

#include "base/clock.h"
#include "host/windowops.h"
#include "store/appstore.h"
#include "views/actionrows.h"
#include "views/actionsmodel.h"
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

class StoreObject;

// The compact view's geometry, as pure functions. Window and monitor values are physical
// pixels unless a name says logical; the compact window itself is 420 × 620 logical.
namespace compact {

inline constexpr int kWindowWidth = 420;
inline constexpr int kWindowHeight = 620;
inline constexpr int kButtonSize = 60;
inline constexpr int kButtonMargin = 10;
inline constexpr int kTuckedStrip = 14;
inline constexpr int kDragThreshold = 14; // physical, on either axis
inline constexpr int kSlideMs = 200;
inline constexpr int kDoubleClickMs = 220;
inline constexpr int kHintDelayMs = 1000;
inline constexpr int kHintGap = 8;
inline constexpr int kPanelWidth = 330;
inline constexpr int kPanelButtonSide = 80; // panel edge from the window edge on the button's side
inline constexpr int kFrameMs = 16;         // one display frame
inline constexpr int kAvatarReference = 174;
// The reset flip of the greeting card: back in at 220 ms, away at 1320 ms, front in at 1540 ms.
inline constexpr ResetFlip::Steps kFlipSteps = {220, 1320, 1540};
inline const QRect kFallbackDesktop{0, 0, 1920, 1080};

struct Orientation {
    bool up = false;    // button at the bottom of the window, panel opens upward
    bool right = false; // button at the right, panel extends to the left
    bool operator==(const Orientation &) const = default;
};

enum class Edge { None, Left, Right, Top, Bottom };

// The floating button's top-left inside the window: x 350 (right) or 10, y 550 (up) or 10.
QPoint buttonOffset(Orientation o);
// The same in physical pixels (rounded).
QPoint buttonOffset(Orientation o, double scale);
// Bounding box of all monitors; 0, 0, 1920 × 1080 when there are none.
QRect desktopBox(const QList<MonitorInfo> &monitors);
// Keeps a button of `size` at `pos` wholly inside `box`.
QPointF clampInto(QPointF pos, double size, const QRect &box);
// Up when the button's centre lies below the monitor's vertical middle, anchored right when it
// lies right of the horizontal middle.
Orientation orientationAt(QPointF pos, double size, const QRect &monitor);
// The edge a dropped button docks to: within 3 × scale of the monitor's left, right, top or
// bottom edge, tested in that order.
Edge edgeAt(QPointF pos, double scale, const QRect &monitor);
// Window position of a docked button: flush with the edge when shown, a 14 px strip visible
// when tucked. `offset` is the button's physical offset, `freePos` the button where it was
// dropped.
QPoint dockedWindowPosition(Edge edge, bool shown, QPoint offset, const QRect &monitor,
                            QPointF freePos, double scale);
// Ease-out cubic of the dock slide: 1 − (1 − t)³, t clamped to 0..1.
double slideProgress(double t);
// How long a schedule started from the actions page flashes: max(1800 ms, its total duration
// × its passes).
qint64 flashMs(const Schedule &schedule);
// Height of a page: the smaller of 400 and the view height − 290.
double pageHeight(double viewHeight);
// Columns of mini buttons at least `minCell` wide with `gap` between them (at least one).
int gridColumns(double width, double minCell = 60, double gap = 8);
// Where the greeting card and the panel stand: 330 wide, 10 px from the anchored side, 80 px
// from the window edge on the button's side and 10 px from the opposite edge.
QRectF panelArea(Orientation o, double viewWidth, double viewHeight);
// Top-left of the double-click hint: centred on the button, 8 px above it when up, 8 px below
// it otherwise, at least 8 px from the view's left and right edges.
QPointF hintPosition(Orientation o, double hintWidth, double hintHeight, double viewWidth);
// The greeting and floating button's name: the first word of the model name of the first
// instance with a model, or the whole "No model loaded" text.
QString modelTitle(const State &state, QStringView language);
// The compact grid: the hotkeys of the active tab ("all": every one, "uncat": those without
// category, else those of that category), by `hotkeyOrder` with the 9999 rule.
QList<const HotkeyEntry *> gridHotkeys(const State &state);

} // namespace compact

// The compact view's rules and local state: the floating button's drag, docking and tucking,
// single versus double click, the hint, the panel with its greeting card, page switch, pinned
// strip, tabs, mini grid and actions page, the reset flip and the schedule flash. Created with
// the compact view and gone with it, so nothing here survives a return to the full window.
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
    using CursorSource = std::function<QPointF()>; // pointer on the screen, logical

    explicit CompactModel(QObject *parent = nullptr);
    CompactModel(StoreObject *store, WindowOps *window, QObject *parent = nullptr);
    ~CompactModel() override;

    void setCursorSource(CursorSource source) { m_cursor = std::move(source); }

    bool open() const { return m_open; }
    bool up() const { return m_orientation.up; }
    bool anchoredRight() const { return m_orientation.right; }
    compact::Orientation orientation() const { return m_orientation; }
    QPointF buttonPos() const { return compact::buttonOffset(m_orientation); }
    int page() const { return m_page; }
    void setPage(int page);
    int panelOpacity() const { return m_panelOpacity; }
    void setPanelOpacity(int percent);
    bool hovered() const { return m_hovered; }
    void setHovered(bool on);
    bool hintVisible() const { return m_hintVisible; }
    bool dragging() const { return m_drag.moved; }
    bool repositioning() const { return m_repositioning; }
    QString dockEdge() const;
    compact::Edge edge() const { return m_dock.edge; }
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
    Q_INVOKABLE void pressButton();
    Q_INVOKABLE void moveButton();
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
    struct Drag {
        bool active = false;
        bool moved = false;
        bool captured = false;
        bool ready = false;
        QPointF pressPointer; // logical screen position
        QPoint startWindow;   // physical
        QPointF targetWindow; // physical
        QRect desktop = compact::kFallbackDesktop;
        double scale = 1;
    };
    struct Dock {
        compact::Edge edge = compact::Edge::None;
        QPoint offset;
        QRect monitor;
        QPointF freePos;
        double scale = 1;
    };

    void onState(const State &now, const State &before, Fields changed);
    void rebuildLists(Fields changed);
    void setOpen(bool open);
    void click();
    void setHint(bool on);
    void setDockEdge(compact::Edge edge);
    void setRepositioning(bool on);
    void slideDocked();
    void slideFrame(int run, QPointF from, QPointF to, qint64 started);
    void moveWindowNextFrame();
    AppStore *store() const;
    Clock *clock() const;

    QPointer<StoreObject> m_store;
    WindowOps *m_window = nullptr;
    CursorSource m_cursor;
    std::shared_ptr<void> m_subscription;
    KeyedRowModel *m_pinned;
    KeyedRowModel *m_grid;
    ActionsModel *m_actions;

    bool m_open = false;
    compact::Orientation m_orientation;
    int m_page = 0;
    int m_panelOpacity = 100;
    bool m_hovered = false;
    bool m_hintVisible = false;
    bool m_repositioning = false;
    QString m_flashingId;
    QString m_avatarSource;
    bool m_avatarFromRecord = false;
    double m_avatarScale = 1;
    QPointF m_avatarOffset;

    Drag m_drag;
    Dock m_dock;
    int m_slideRun = 0;
    int m_clicks = 0;
    TimerHandle m_clickTimer;
    TimerHandle m_hintTimer;
    TimerHandle m_frameTimer; // pending window move of a drag
    TimerHandle m_slideTimer;
    TimerHandle m_repositionTimer;
    TimerHandle m_flashTimer;
    ResetFlip m_flip{compact::kFlipSteps, [this] { Q_EMIT flipChanged(); }};
};

} // namespace kumopad
