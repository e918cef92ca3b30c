/*
 * Switches the main window between its full and compact forms and supplies the texts and actions
 * of the bars around it. Free functions work out positions and issue window requests; the
 * controller holds the state and decides when to call them. Requests such as compact mode, pinning
 * and theme go to the services, and store changes come back through one subscription that emits
 * signals and starts mode switches. An animated switch passes through Out, the window change, In
 * and None on one timer, so a newer request can cancel the pending step. Bounds measured on
 * entering compact mode are kept for the way back.
 */
#include "views/shellcontroller.h"

#include "base/host.h"
#include "base/logging.h"
#include "engine/engine.h"
#include "resources/texts.h"
#include "state/services.h"
#include "views/reducedmotion.h"
#include "views/storeobject.h"
#include "views/uicontext.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace kumopad {

namespace shell {

namespace {

// Half up, the same on both sides of zero, so a window left of the primary monitor does not
// move by a pixel more than one right of it.
int roundHalfUp(double v) { return int(std::floor(v + 0.5)); }

// The schedule id that loopRunning() looks for among the running schedules.
const QLatin1String permaId("__perma");

// A failed request is written to the log and skipped; the next one still runs.
void attempt(const char *what, const Status &status) {
    if (!status)
        qCWarning(lcWin).noquote() << what << "failed:" << status.error();
}

} // namespace

SavedBounds savedBoundsFrom(QSize outerPhysical, QPoint positionPhysical, double scale,
                            bool maximized) {
    // Written as a negation so that NaN is caught along with zero and negative scales before the
    // divisions.
    if (!(scale > 0))
        scale = 1;
    // At scale 1.5 an outer size of 1920 x 1200 is saved as 1280 x 800, and x = -1000 becomes
    // floor(-666.67 + 0.5) = -667.
    return SavedBounds{roundHalfUp(outerPhysical.width() / scale),
                       roundHalfUp(outerPhysical.height() / scale),
                       roundHalfUp(positionPhysical.x() / scale),
                       roundHalfUp(positionPhysical.y() / scale), maximized};
}

QPoint compactPosition(const SavedBounds &full, const std::optional<MonitorInfo> &monitor,
                       double scale) {
    if (!(scale > 0))
        scale = 1;
    // A full window at x = 100 with width 1440 puts the compact window's right edge at 100 + 1440
    // - 24 = 1516.
    double x = full.x + full.w - compact::kWindowSize.width() - kCompactInset;
    double y = full.y + full.h - compact::kWindowSize.height() - kCompactInset;
    if (monitor) {
        // Only the monitor is still in physical pixels here; `full` was already divided by the
        // scale.
        const double mx = monitor->geometry.x() / scale;
        const double my = monitor->geometry.y() / scale;
        const double mw = monitor->geometry.width() / scale;
        const double mh = monitor->geometry.height() / scale;
        // max() last: on a monitor smaller than the compact window the top-left corner wins.
        x = std::max(mx, std::min(mx + mw - compact::kWindowSize.width(), x));
        y = std::max(my, std::min(my + mh - compact::kWindowSize.height(), y));
    }
    return QPoint(roundHalfUp(x), roundHalfUp(y));
}

Json gearMenuAnchor(const QRectF &button, double viewWidth, double viewHeight) {
    // Both values are distances from the view's edges, and the right one is never less than 8.
    const double right = std::max(8.0, viewWidth - button.right());
    // In a view 1000 high the limit is 550: a button ending at 40 gets top 46, while one spanning
    // 900 to 940 gets bottom 1000 - 900 + 6 = 106.
    if (button.bottom() < 0.55 * viewHeight)
        return Json{{"top", button.bottom() + 6}, {"right", right}};
    return Json{{"bottom", viewHeight - button.top() + 6}, {"right", right}};
}

std::optional<SavedBounds> enterCompactWindow(WindowOps &window) {
    // Everything is measured before the first change, because the requests below alter the very
    // size and position being saved.
    const Result<QSize> size = window.outerSize();
    const Result<QPoint> position = window.outerPosition();
    const Result<double> scale = window.scaleFactor();
    const Result<bool> maximized = window.isMaximized();
    if (!size || !position || !scale) {
        qCWarning(lcWin).noquote() << "enter compact failed:"
                                   << (!size       ? size.error()
                                       : !position ? position.error()
                                                   : scale.error());
        return std::nullopt;
    }
    // Unlike the other three readings, an unreadable maximized flag does not stop the entry; it
    // counts as not maximized.
    const SavedBounds saved = savedBoundsFrom(size.value(), position.value(), scale.value(),
                                              maximized && maximized.value());
    std::optional<MonitorInfo> monitor;
    // Without a known monitor the target is still computed, just not clamped.
    if (const auto current = window.currentMonitor(); current)
        monitor = current.value();
    const QPoint target = compactPosition(saved, monitor, scale.value());

    // The minimum is lowered before the size is set, since the full window's 1100 x 700 limit
    // could otherwise hold the window above the compact size.
    attempt("minimum size", window.setMinimumSize(kCompactMinimum));
    attempt("resizable", window.setResizable(false));
    attempt("maximizable", window.setMaximizable(false));
    attempt("skip taskbar", window.setSkipTaskbar(true));
    attempt("size", window.setSize(compact::kWindowSize));
    attempt("position", window.setPosition(target));
    // Returned even when some requests failed, so that leaving still has bounds to go back to.
    return saved;
}

void leaveCompactWindow(WindowOps &window, const std::optional<SavedBounds> &saved) {
    // With no bounds from the entry there is nothing to go back to, so only the flags and the
    // minimum are restored; size and position stay.
    if (!saved) {
        attempt("resizable", window.setResizable(true));
        attempt("maximizable", window.setMaximizable(true));
        attempt("skip taskbar", window.setSkipTaskbar(false));
        attempt("minimum size", window.setMinimumSize(kFullMinimum));
        return;
    }
    // One after the other: the small minimum first, so the window may grow past the compact
    // size before it is resizable again.
    attempt("minimum size", window.setMinimumSize(kLeavingMinimum));
    attempt("resizable", window.setResizable(true));
    attempt("maximizable", window.setMaximizable(true));
    attempt("skip taskbar", window.setSkipTaskbar(false));
    attempt("minimum size", window.setMinimumSize(kFullMinimum));
    if (saved->maximized) {
        // The maximized outer size would come back as a huge restored window.
        attempt("size", window.setSize(kRestoreSize));
        attempt("center", window.center());
        // Comes last, because the size and centring above are meant for the window as it looks
        // once un-maximized.
        attempt("maximize", window.maximize());
    } else {
        attempt("size", window.setSize(QSize(saved->w, saved->h)));
        attempt("position", window.setPosition(QPoint(saved->x, saved->y)));
    }
}

Counters countersOf(const State &state) {
    Counters c;
    c.instances = int(state.instances.size());
    for (const InstanceState &inst : state.instances)
        c.connected += inst.status == SessionStatus::Connected;
    for (const HotkeyEntry &h : state.hotkeys)
        c.enabledHotkeys += h.enabled;
    c.combos = int(state.combos.size());
    for (const Combo &combo : state.combos)
        c.activeCombos += combo.active;
    return c;
}

// Each arg() fills the lowest-numbered marker left, so the calls must stay in the order of the
// markers. With 2 of 3 instances connected, 5 hotkeys enabled and 1 of 4 combos active, the
// figures read 2/3, 5 and 1/4.
QString countersText(const Counters &c, QStringView language) {
    return QStringLiteral("%1/%2 %3 \u00b7 %4 %5 \u00b7 %6/%7 %8")
        .arg(c.connected)
        .arg(c.instances)
        .arg(textIn(language, u"connected"))
        .arg(c.enabledHotkeys)
        .arg(textIn(language, u"hotkeys"))
        .arg(c.activeCombos)
        .arg(c.combos)
        .arg(textIn(language, u"combos"));
}

QString modelTitle(const State &state, QStringView language) {
    // The model id decides, not the name: an instance with an id but no name ends the search with
    // an empty string passed to firstWord().
    for (const InstanceState &inst : state.instances)
        if (inst.modelId)
            return firstWord(inst.modelName.value_or(QString()));
    return textIn(language, u"noModelLoaded");
}

} // namespace shell

ShellController::ShellController(QObject *parent)
    : ShellController(
          [] {
              const UiContext &ui = UiContext::current();
              return Deps{ui.services, ui.engine,      ui.window,
                          ui.host,     ui.storeObject, platformPrefersReducedMotion()};
          }(),
          parent) {}

// Without services m_store stays null. The other methods test m_store before they use
// m_deps.services, so a new method that needs the services has to do the same.
ShellController::ShellController(const Deps &deps, QObject *parent)
    : QObject(parent), m_deps(deps), m_store(deps.services ? &deps.services->store() : nullptr) {
    start();
}

// The timers, the subscription and the resize listener all call back into this object, so they are
// ended first. The window must still exist at this point; a listener id of 0 means none was
// registered.
ShellController::~ShellController() {
    m_step.cancel();
    m_startup.cancel();
    m_subscription.reset();
    if (m_deps.window && m_resizeListener)
        m_deps.window->removeResizeListener(m_resizeListener);
}

// The value in Deps is a fixed copy taken at construction and counts only when there is no store
// object.
bool ShellController::reducedMotion() const {
    return m_deps.storeObject ? m_deps.storeObject->reducedMotion() : m_deps.reducedMotion;
}

void ShellController::start() {
    // Connected ahead of the store check, so changes of the preference are forwarded even without
    // services.
    if (m_deps.storeObject)
        connect(m_deps.storeObject, &StoreObject::reducedMotionChanged, this,
                &ShellController::reducedMotionChanged);
    if (!m_store)
        return;
    // The timers get their clock before anything below can start them.
    m_clock = &m_deps.services->clock();
    m_step.setClock(m_clock);
    m_startup.setClock(m_clock);
    // compactOpen is never stored, so the full window is shown at start.
    m_compactShown = m_store->state().compactOpen;
    m_subscription = m_store->subscribe([this](const State &now, const State &, Fields changed) {
        // One signal covers both the model title and the counters; the language belongs here
        // because their labels depend on it.
        if (changed & (Field::Instances | Field::Hotkeys | Field::Combos | Field::Language))
            Q_EMIT headerChanged();
        if (changed & (Field::Scanning | Field::RunningSchedules | Field::PermaLoop))
            Q_EMIT toolsChanged();
        if (changed.testFlag(Field::PinnedTop))
            applyAlwaysOnTop();
        if (changed.testFlag(Field::CompactOpen))
            onCompactOpen(now.compactOpen);
    });
    if (m_deps.window) {
        m_resizeListener = m_deps.window->addResizeListener([this] { readMaximized(); });
        // The QML that creates us loads before the host hands the window over, so the first
        // window requests wait for the next turn of the event loop.
        m_startup.singleShot(0, [this] {
            // The subscription reports only later changes, so the initial pin state and maximized
            // flag are handled here.
            applyAlwaysOnTop();
            readMaximized();
        });
    }
    // Connected to this object, so the connection ends with it.
    if (m_deps.host)
        connect(m_deps.host, &WindowHost::expandRequested, this,
                [this] { m_deps.services->ui().setCompactOpen(false); });
}

void ShellController::onCompactOpen(bool compact) {
    // The timer is active during both Out and In. In Out, m_compactShown still has the old mode,
    // so opening compact and closing it again 100 ms later ends here with the window untouched. In
    // In it already has the new mode, so a reversal falls through and starts a fresh exit.
    if (m_step.isActive()) {
        m_step.cancel();
        if (compact == m_compactShown) {
            // Changed back before the window changed: the shown view just stays.
            setPhase(Phase::None);
            return;
        }
    }
    if (compact == m_compactShown)
        return;
    // Asked at each switch, so a changed preference takes effect from the next one.
    if (reducedMotion()) {
        switchNow(compact);
        return;
    }
    setPhase(Phase::Out);
    m_step.singleShot(shell::kExitMs, [this, compact] {
        // The window changes between the two animations, and before compactShownChanged, so
        // handlers of that signal run after the window requests were made.
        changeWindow(compact);
        setCompactShown(compact);
        setPhase(Phase::In);
        // Reusing m_step keeps isActive() true through the entrance, which lets a newer change
        // interrupt it. Undisturbed, the whole switch takes 230 + 480 = 710 ms.
        m_step.singleShot(shell::kEntranceMs, [this] { setPhase(Phase::None); });
    });
}

void ShellController::switchNow(bool compact) {
    changeWindow(compact);
    setCompactShown(compact);
    // Needed when an entrance was cut short and reduced motion has been turned on since: the phase
    // would otherwise stay at In.
    setPhase(Phase::None);
}

void ShellController::changeWindow(bool compact) {
    // Without a window the shown mode and the phases still change; only the window requests drop
    // out.
    if (!m_deps.window)
        return;
    if (compact) {
        // Empty when the window could not be measured, which later sends leaveCompactWindow() down
        // its path without bounds.
        m_saved = shell::enterCompactWindow(*m_deps.window);
    } else {
        shell::leaveCompactWindow(*m_deps.window, m_saved);
        m_saved.reset();
    }
}

void ShellController::setPhase(Phase phase) {
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void ShellController::setCompactShown(bool compact) {
    if (compact == m_compactShown)
        return;
    m_compactShown = compact;
    Q_EMIT compactShownChanged();
}

// Reached only from the resize listener and the startup timer, which are set up only when there is
// a window, hence no null test. A failed reading keeps the last known value.
void ShellController::readMaximized() {
    const Result<bool> maximized = m_deps.window->isMaximized();
    if (!maximized || maximized.value() == m_maximized)
        return;
    m_maximized = maximized.value();
    Q_EMIT maximizedChanged();
}

// Requires m_store, which holds because both callers are set up after the store check in start().
void ShellController::applyAlwaysOnTop() {
    if (m_deps.window)
        m_deps.window->setAlwaysOnTop(m_store->state().pinnedTop); // failures are ignored
}

void ShellController::hideToTray() {
    if (!m_deps.host)
        return;
    (void)m_deps.host->hideToTray(); // a failure leaves the window where it is
}

void ShellController::toggleMaximize() {
    if (m_deps.window)
        m_deps.window->toggleMaximize();
}

void ShellController::startMove() {
    if (m_deps.window)
        m_deps.window->startSystemMove();
}

void ShellController::startResize(int direction) {
    // The direction comes from QML as a plain int, so it is range-checked before the cast; values
    // outside the enum are ignored.
    if (m_deps.window && direction >= 0 && direction <= int(ResizeDirection::SouthEast))
        m_deps.window->startSystemResize(ResizeDirection(direction));
}

// Without a store there is no language to follow, so the fallback text is in English.
QString ShellController::modelTitle() const {
    if (!m_store)
        return textIn(kLanguageEnglish, u"noModelLoaded");
    const State &s = m_store->state();
    return shell::modelTitle(s, s.language);
}

// Built anew on each read from the current state; without a store the map is empty and has none of
// the keys.
QVariantMap ShellController::counters() const {
    if (!m_store)
        return {};
    const State &s = m_store->state();
    const shell::Counters c = shell::countersOf(s);
    return QVariantMap{
        {QStringLiteral("connected"), QStringLiteral("%1/%2").arg(c.connected).arg(c.instances)},
        {QStringLiteral("connectedLabel"), textIn(s.language, u"connected")},
        {QStringLiteral("hotkeys"), countWithUnit(s.language, c.enabledHotkeys, u"hotkeys")},
        {QStringLiteral("combos"), QStringLiteral("%1/%2 %3")
                                       .arg(c.activeCombos)
                                       .arg(c.combos)
                                       .arg(textIn(s.language, u"combos"))},
        {QStringLiteral("text"), shell::countersText(c, s.language)},
        {QStringLiteral("live"), c.live()},
    };
}

bool ShellController::scanning() const { return m_store && m_store->state().scanning; }

bool ShellController::loopRunning() const {
    return m_store && m_store->state().runningSchedules.contains(shell::permaId);
}

void ShellController::openCompact() {
    if (m_store)
        m_deps.services->ui().setCompactOpen(true);
}

// Only the setting is flipped here; the changed field comes back through the subscription, which
// calls applyAlwaysOnTop().
void ShellController::togglePinnedTop() {
    if (m_store)
        m_deps.services->settings().setPinnedTop(!m_store->state().pinnedTop);
}

// A theme value other than "dark" counts as not dark, so the first toggle from it gives "dark".
void ShellController::toggleTheme() {
    if (m_store)
        m_deps.services->settings().setTheme(
            m_store->state().theme == u"dark" ? QStringLiteral("light") : QStringLiteral("dark"));
}

void ShellController::openGearMenu(const QRectF &button, qreal viewWidth, qreal viewHeight) {
    if (m_store)
        m_deps.services->ui().setGearMenu(shell::gearMenuAnchor(button, viewWidth, viewHeight));
}

void ShellController::scanClicked() {
    if (!m_deps.engine || !m_store)
        return;
    if (m_store->state().scanning)
        m_deps.engine->scanner().setScanning(false);
    else
        m_deps.engine->scanner().startScan();
}

void ShellController::loopClicked() {
    if (!m_deps.engine || !m_store)
        return;
    const State &s = m_store->state();
    // A running loop is stopped even if its steps have been removed since; an idle one starts only
    // with at least one step, and otherwise the editor opens so that steps can be added.
    if (loopRunning())
        m_deps.engine->schedules().stopPermaLoop();
    else if (s.permaLoop && !s.permaLoop->steps.isEmpty())
        m_deps.engine->schedules().startPermaLoop();
    else
        openLoopEditor();
}

void ShellController::openScanSettings() {
    if (m_store)
        m_deps.services->ui().setDialog(Json{{"type", "scan"}});
}

void ShellController::openLoopEditor() {
    if (m_store)
        m_deps.services->ui().setDialog(Json{{"type", "permaLoop"}});
}

} // namespace kumopad
