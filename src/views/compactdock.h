#pragma once

#include "base/clock.h"
#include "host/windowops.h"
#include "views/compactgeometry.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace kumopad {

// The compact window's floating button as a window, and every window operation of the compact
// view: a press that moves far enough drags the window (one move per display frame, kept inside
// the desktop); at the drop the orientation turns towards the monitor's middle with the button
// kept where it was let go, and a drop at a monitor edge docks there. A docked button slides out
// in full while shown (hovered or its panel open) and tucks into a strip otherwise.
//
// QML reaches it as `CompactModel.dock`: where the button and the panel go, and the button's
// pointer presses.
class CompactDock : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool up READ up NOTIFY orientationChanged)
    Q_PROPERTY(bool anchoredRight READ anchoredRight NOTIFY orientationChanged)
    Q_PROPERTY(QPointF buttonPos READ buttonPos NOTIFY orientationChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
    Q_PROPERTY(bool repositioning READ repositioning NOTIFY repositioningChanged)
    Q_PROPERTY(QString edge READ edgeName NOTIFY edgeChanged)

public:
    using CursorSource = std::function<QPointF()>; // pointer on the screen, logical

    explicit CompactDock(WindowOps *window, QObject *parent = nullptr);

    void setClock(Clock *clock);
    void setCursorSource(CursorSource source) { m_cursor = std::move(source); }

    compact::Orientation orientation() const { return m_orientation; }
    bool up() const { return m_orientation.up; }
    bool anchoredRight() const { return m_orientation.right; }
    // The button's place in the view (logical pixels).
    QPointF buttonPos() const { return compact::buttonOffset(m_orientation); }
    compact::Edge edge() const { return m_dock.edge; }
    // "left", "right", "top", "bottom" or "" when not docked.
    QString edgeName() const;
    bool dragging() const { return m_drag.moved; }
    // The window is being moved for a turned orientation; the button is hidden meanwhile.
    bool repositioning() const { return m_repositioning; }

    // The floating button, pressed with any pointer button, moved while held, released.
    // `release` is true, and `clicked` is emitted, when the press ended without a drag.
    Q_INVOKABLE void press();
    Q_INVOKABLE void move();
    Q_INVOKABLE bool release();
    // Slides a docked button out in full (`shown`) or into its tuck.
    void showDocked(bool shown);

    // Geometry of the view for the current orientation (logical pixels).
    Q_INVOKABLE QRectF panelArea(double viewWidth, double viewHeight) const {
        return compact::panelArea(m_orientation, viewWidth, viewHeight);
    }
    Q_INVOKABLE QPointF hintPosition(double width, double height, double viewWidth) const {
        return compact::hintPosition(m_orientation, width, height, viewWidth);
    }

Q_SIGNALS:
    void orientationChanged();
    void draggingChanged();
    void repositioningChanged();
    void edgeChanged();
    // A press just became a drag.
    void dragStarted();
    // A press ended without a drag.
    void clicked();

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

    void setEdge(compact::Edge edge);
    void setRepositioning(bool on);
    void slideDocked();
    void slideFrame(int run, QPointF from, QPointF to, qint64 started);
    void moveWindowNextFrame();

    WindowOps *m_window = nullptr;
    Clock *m_clock = nullptr;
    CursorSource m_cursor;
    compact::Orientation m_orientation;
    bool m_repositioning = false;
    bool m_shown = false;
    Drag m_drag;
    Dock m_dock;
    int m_slideRun = 0;
    TimerHandle m_frameTimer; // pending window move of a drag
    TimerHandle m_slideTimer;
    TimerHandle m_repositionTimer;
};

} // namespace kumopad
