#pragma once

#include "base/clock.h"
#include "base/json.h"
#include "host/windowops.h"
#include "views/compactgeometry.h"

#include <QObject>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringView>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace kumopad {

class AppStore;
class Services;
class Engine;
class WindowHost;
class StoreObject;
struct State;

namespace shell {

inline constexpr QSize kRestoreSize{1440, 880}; // a maximized window comes back at this size
inline constexpr int kCompactInset = 24;        // from the full window's bottom-right corner
inline constexpr QSize kCompactMinimum{80, 80};
inline constexpr QSize kFullMinimum{1100, 700};
inline constexpr QSize kLeavingMinimum{100, 100}; // lets the compact window grow step by step
inline constexpr int kExitMs = 230;
inline constexpr int kEntranceMs = 480;

// The full window's outer bounds in logical pixels, kept while the compact mode is shown.
struct SavedBounds {
    int w = 0;
    int h = 0;
    int x = 0;
    int y = 0;
    bool maximized = false;
    bool operator==(const SavedBounds &) const = default;
};

// Physical outer size and position divided by the scale factor, rounded.
SavedBounds savedBoundsFrom(QSize outerPhysical, QPoint positionPhysical, double scale,
                            bool maximized);

// Where the compact window goes: its bottom-right corner 24 px inside the full window's, kept on
// the window's monitor (physical, divided by `scale`) when one is known. On a monitor smaller
// than the compact window its top-left corner wins.
QPoint compactPosition(const SavedBounds &full, const std::optional<MonitorInfo> &monitor,
                       double scale);

// The gear menu's anchor for the menu button's rectangle in view coordinates: below the button
// in the upper 55 % of the view, above it otherwise, right-aligned with the button.
Json gearMenuAnchor(const QRectF &button, double viewWidth, double viewHeight);

// The window change for the compact mode; the saved full-window bounds, or nothing when the
// window could not be measured (then the window is left untouched).
std::optional<SavedBounds> enterCompactWindow(WindowOps &window);
// The window change back to the full window, from the bounds saved on entry (if any).
void leaveCompactWindow(WindowOps &window, const std::optional<SavedBounds> &saved);

// The figures of the top bar's counters line.
struct Counters {
    int connected = 0;
    int instances = 0;
    int enabledHotkeys = 0;
    int activeCombos = 0;
    int combos = 0;
    // Every configured instance is connected (and there is at least one).
    bool live() const { return connected > 0 && connected == instances; }
};
Counters countersOf(const State &state);
// "c/n Connected · h Hotkeys · a/m Combos" in `language`.
QString countersText(const Counters &counters, QStringView language);

// The first word of the model name of the first instance with a model, or `noModelLoaded`: the
// top bar's title, and the compact greeting's and floating button's name.
QString modelTitle(const State &state, QStringView language);

} // namespace shell

// The window shell's decisions: which mode is shown and the phases of a mode switch (on the
// Clock), the window changes for the compact mode, always-on-top, the maximized flag, the
// window-bar and resize operations, the gear menu's anchor, the top bar's texts and the rail's
// tools. QML creates one with `ShellController {}`; it finds the application objects in the
// UiContext.
class ShellController : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool compactShown READ compactShown NOTIFY compactShownChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool maximized READ maximized NOTIFY maximizedChanged)
    Q_PROPERTY(bool reducedMotion READ reducedMotion NOTIFY reducedMotionChanged)
    Q_PROPERTY(int exitMs READ exitMs CONSTANT)
    Q_PROPERTY(int entranceMs READ entranceMs CONSTANT)
    Q_PROPERTY(QString modelTitle READ modelTitle NOTIFY headerChanged)
    // connected ("c/n"), connectedLabel, hotkeys, combos (segment texts), text (the whole
    // line) and live (the c/n figure is highlighted).
    Q_PROPERTY(QVariantMap counters READ counters NOTIFY headerChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY toolsChanged)
    Q_PROPERTY(bool loopRunning READ loopRunning NOTIFY toolsChanged)

public:
    enum class Phase { None, Out, In };
    Q_ENUM(Phase)

    struct Deps {
        Services *services = nullptr;
        Engine *engine = nullptr;
        WindowOps *window = nullptr;
        WindowHost *host = nullptr;
        // The reduce-motion preference is read from the store object when there is one.
        StoreObject *storeObject = nullptr;
        bool reducedMotion = false;
    };

    // From the UiContext (QML).
    explicit ShellController(QObject *parent = nullptr);
    explicit ShellController(const Deps &deps, QObject *parent = nullptr);
    ~ShellController() override;

    bool compactShown() const { return m_compactShown; }
    Phase phase() const { return m_phase; }
    bool maximized() const { return m_maximized; }
    bool reducedMotion() const;
    int exitMs() const { return shell::kExitMs; }
    int entranceMs() const { return shell::kEntranceMs; }
    QString modelTitle() const;
    QVariantMap counters() const;
    bool scanning() const;
    bool loopRunning() const;
    const std::optional<shell::SavedBounds> &savedBounds() const { return m_saved; }

    // Window bar.
    Q_INVOKABLE void minimize() { hideToTray(); }
    Q_INVOKABLE void close() { hideToTray(); }
    Q_INVOKABLE void toggleMaximize();
    Q_INVOKABLE void startMove();
    // 0..7 in the order of ResizeDirection.
    Q_INVOKABLE void startResize(int direction);

    // Top bar.
    Q_INVOKABLE void openCompact();
    Q_INVOKABLE void togglePinnedTop();
    Q_INVOKABLE void toggleTheme();
    Q_INVOKABLE void openGearMenu(const QRectF &button, qreal viewWidth, qreal viewHeight);

    // Rail.
    Q_INVOKABLE void scanClicked();
    Q_INVOKABLE void loopClicked();
    Q_INVOKABLE void openScanSettings();
    Q_INVOKABLE void openLoopEditor();

Q_SIGNALS:
    void compactShownChanged();
    void phaseChanged();
    void maximizedChanged();
    void reducedMotionChanged();
    void headerChanged();
    void toolsChanged();

private:
    void start();
    void onCompactOpen(bool compact);
    void switchNow(bool compact);
    void changeWindow(bool compact);
    void setPhase(Phase phase);
    void setCompactShown(bool compact);
    void readMaximized();
    void applyAlwaysOnTop();
    void hideToTray();

    Deps m_deps;
    AppStore *m_store = nullptr; // the container of m_deps.services
    Clock *m_clock = nullptr;
    TimerHandle m_step;
    TimerHandle m_startup;
    bool m_compactShown = false;
    Phase m_phase = Phase::None;
    bool m_maximized = false;
    std::optional<shell::SavedBounds> m_saved;
    std::shared_ptr<void> m_subscription;
    int m_resizeListener = 0;
};

} // namespace kumopad
