#include "views/compactmodel.h"

#include "engine/hotkeyengine.h"
#include "resources/texts.h"
#include "state/configstore.h"
#include "state/profile.h"
#include "views/avatarmodel.h"
#include "views/deckrules.h"
#include "views/shellcontroller.h"
#include "views/storeobject.h"
#include "views/uicontext.h"

#include <QCursor>

#include <algorithm>
#include <cmath>

namespace kumopad {

namespace compact {

qint64 flashMs(const Schedule &schedule) {
    const double run =
        stepsTotalSeconds(schedule.steps) * 1000.0 * double(schedulePasses(schedule));
    // Far beyond any evening; keeps the conversion defined for absurd stored values.
    const double capped = std::min(run, 1e12);
    return std::max<qint64>(1800, std::llround(capped));
}

QList<const HotkeyEntry *> gridHotkeys(const State &state) {
    // The same tab rule and order as the hotkey panel, without its search.
    QList<const HotkeyEntry *> out;
    for (int i : deck::orderedHotkeys(state))
        if (deck::onTab(state.hotkeys[i], state.activeTab))
            out.push_back(&state.hotkeys[i]);
    return out;
}

} // namespace compact

using namespace compact;

namespace {

QVariantMap hotkeyRow(const HotkeyEntry &h) {
    return {
        {QStringLiteral("key"), h.id},
        {QStringLiteral("name"), h.name},
        {QStringLiteral("shortName"), firstWord(h.name)},
        {QStringLiteral("icon"), h.icon && !h.icon->isEmpty() ? *h.icon : QStringLiteral("bolt")},
        {QStringLiteral("on"), h.enabled},
        {QStringLiteral("locked"), h.locked}};
}

const QByteArrayList kHotkeyRoles{"key", "name", "shortName", "icon", "on", "locked"};

} // namespace

CompactModel::CompactModel(QObject *parent)
    : CompactModel(UiContext::current().storeObject, UiContext::current().window, parent) {}

CompactModel::CompactModel(StoreObject *store, WindowOps *window, QObject *parent)
    : QObject(parent), m_store(store), m_window(window),
      m_cursor([] { return QPointF(QCursor::pos()); }),
      m_pinned(new KeyedRowModel(kHotkeyRoles, this)),
      m_grid(new KeyedRowModel(kHotkeyRoles, this)), m_actions(new ActionsModel(store, this)) {
    if (Clock *c = clock()) {
        for (TimerHandle *t : {&m_clickTimer, &m_hintTimer, &m_frameTimer, &m_slideTimer,
                               &m_repositionTimer, &m_flashTimer})
            t->setClock(c);
        m_flip.setClock(c);
    }
    if (!store)
        return;
    m_subscription =
        store->store().subscribe([this](const State &now, const State &before, Fields changed) {
            onState(now, before, changed);
        });
    rebuildLists(Fields::fromInt(~0u));
    refreshAvatar();
}

CompactModel::~CompactModel() = default;

AppStore *CompactModel::store() const { return m_store ? &m_store->store() : nullptr; }

Clock *CompactModel::clock() const { return m_store ? &m_store->store().clock() : nullptr; }

void CompactModel::onState(const State &, const State &, Fields changed) {
    rebuildLists(changed);
    if (changed & (Field::Instances | Field::Language))
        Q_EMIT modelChanged();
    if (changed & (Field::Hotkeys | Field::Combos))
        Q_EMIT activeCountChanged();
    if (changed & Field::PinnedTop)
        Q_EMIT pinnedTopChanged();
    if (changed & (Field::CurrentModelId | Field::CurrentModelIcon))
        refreshAvatar();
}

void CompactModel::rebuildLists(Fields changed) {
    const State &s = store()->state();
    if (changed & (Field::Hotkeys | Field::PinnedIds)) {
        QList<QVariantMap> rows;
        for (const auto &id : s.pinnedIds)
            if (const HotkeyEntry *h = s.hotkey(id))
                rows.push_back(hotkeyRow(*h));
        m_pinned->setRows(rows);
    }
    if (changed & (Field::Hotkeys | Field::HotkeyOrder | Field::ActiveTab)) {
        const int before = hotkeyCount();
        const bool had = m_grid->rowCount() > 0;
        QList<QVariantMap> rows;
        for (const HotkeyEntry *h : gridHotkeys(s))
            rows.push_back(hotkeyRow(*h));
        m_grid->setRows(rows);
        if (before != hotkeyCount() || had != hasHotkeys() || (changed & Field::Hotkeys))
            Q_EMIT hotkeysChanged();
    }
    if (changed & (Field::Categories | Field::ActiveTab | Field::Language | Field::Hotkeys))
        Q_EMIT tabsChanged();
}

QString CompactModel::dockEdge() const {
    switch (m_dock.edge) {
    case Edge::Left:
        return QStringLiteral("left");
    case Edge::Right:
        return QStringLiteral("right");
    case Edge::Top:
        return QStringLiteral("top");
    case Edge::Bottom:
        return QStringLiteral("bottom");
    case Edge::None:
        break;
    }
    return {};
}

QString CompactModel::modelTitle() const {
    const AppStore *s = store();
    return s ? shell::modelTitle(s->state(), s->state().language)
             : textIn(kLanguageEnglish, u"noModelLoaded");
}

int CompactModel::activeCount() const { return store() ? activeButtonsCount(store()->state()) : 0; }

bool CompactModel::pinnedTop() const { return store() && store()->state().pinnedTop; }

bool CompactModel::hasHotkeys() const { return store() && !store()->state().hotkeys.isEmpty(); }

QVariantList CompactModel::tabs() const {
    QVariantList out;
    if (!store())
        return out;
    const State &s = store()->state();
    out.push_back(QVariantMap{{QStringLiteral("value"), QStringLiteral("all")},
                              {QStringLiteral("label"), textIn(s.language, u"tabAll")},
                              {QStringLiteral("on"), s.activeTab == QLatin1String("all")}});
    for (const auto &c : s.categories)
        out.push_back(QVariantMap{{QStringLiteral("value"), c.id},
                                  {QStringLiteral("label"), firstWord(c.name)},
                                  {QStringLiteral("on"), s.activeTab == c.id}});
    return out;
}

void CompactModel::setPage(int page) {
    page = std::clamp(page, 0, 1);
    if (page == m_page)
        return;
    m_page = page;
    Q_EMIT pageChanged();
}

void CompactModel::setPanelOpacity(int percent) {
    percent = std::clamp(percent, 25, 100);
    if (percent == m_panelOpacity)
        return;
    m_panelOpacity = percent;
    Q_EMIT panelOpacityChanged();
}

void CompactModel::setOpen(bool open) {
    if (open == m_open)
        return;
    m_open = open;
    if (open) {
        setHint(false);
        refreshAvatar();
    }
    Q_EMIT openChanged();
    slideDocked();
}

void CompactModel::closePanel() { setOpen(false); }

void CompactModel::setHint(bool on) {
    if (on == m_hintVisible)
        return;
    m_hintVisible = on;
    Q_EMIT hintVisibleChanged();
}

void CompactModel::setHovered(bool on) {
    if (on == m_hovered)
        return;
    m_hovered = on;
    Q_EMIT hoveredChanged();
    if (on) {
        if (!m_open)
            m_hintTimer.singleShot(kHintDelayMs, [this] { setHint(true); });
    } else {
        m_hintTimer.cancel();
        setHint(false);
    }
    slideDocked();
}

void CompactModel::setDockEdge(Edge edge) {
    if (edge == m_dock.edge)
        return;
    m_dock.edge = edge;
    Q_EMIT dockEdgeChanged();
}

void CompactModel::setRepositioning(bool on) {
    if (on == m_repositioning)
        return;
    m_repositioning = on;
    Q_EMIT repositioningChanged();
}

void CompactModel::pressButton() {
    const bool wasMoved = m_drag.moved;
    m_drag = Drag{};
    if (wasMoved)
        Q_EMIT draggingChanged();
    m_drag.active = true;
    m_drag.pressPointer = m_cursor();
    if (!m_window)
        return;
    const Result<double> scale = m_window->scaleFactor();
    m_drag.scale = scale.ok() && scale.value() > 0 ? scale.value() : 1.0;
    const Result<QPoint> pos = m_window->outerPosition();
    if (!pos.ok())
        return; // without a start the button cannot follow; a release is still a click
    m_drag.startWindow = pos.value();
    m_drag.targetWindow = pos.value();
    const Result<QList<MonitorInfo>> monitors = m_window->availableMonitors();
    m_drag.desktop = desktopBox(monitors.ok() ? monitors.value() : QList<MonitorInfo>());
    m_drag.ready = m_drag.active;
}

void CompactModel::moveButton() {
    if (!m_drag.active || !m_drag.ready)
        return;
    const QPointF delta = (m_cursor() - m_drag.pressPointer) * m_drag.scale;
    if (!m_drag.moved) {
        if (std::abs(delta.x()) <= kDragThreshold && std::abs(delta.y()) <= kDragThreshold)
            return;
        m_drag.moved = true;
        m_drag.captured = true;
        setDockEdge(Edge::None);
        ++m_slideRun; // a slide in progress must not pull the window back
        m_slideTimer.cancel();
        m_hintTimer.cancel(); // the hint is about clicking; it would only follow the drag
        setHint(false);
        Q_EMIT draggingChanged();
    }
    const QPoint offset = buttonOffset(m_orientation, m_drag.scale);
    const QPointF button = clampInto(QPointF(m_drag.startWindow) + delta + QPointF(offset),
                                     kButtonSize * m_drag.scale, m_drag.desktop);
    m_drag.targetWindow = button - QPointF(offset);
    moveWindowNextFrame();
}

void CompactModel::moveWindowNextFrame() {
    if (m_frameTimer.isActive())
        return; // the pending frame takes the newest target
    m_frameTimer.singleShot(kFrameMs, [this] {
        if (m_window)
            m_window->setPhysicalPosition(m_drag.targetWindow.toPoint());
    });
}

void CompactModel::releaseButton() {
    const Drag drag = m_drag;
    const bool framePending = m_frameTimer.isActive();
    m_frameTimer.cancel();
    m_drag = Drag{};
    if (drag.moved)
        Q_EMIT draggingChanged();
    if (!drag.active)
        return;
    if (!drag.moved) {
        click();
        return;
    }
    // The button ends where it was let go, not one frame behind the pointer.
    if (framePending)
        m_window->setPhysicalPosition(drag.targetWindow.toPoint());
    const double s = drag.scale;
    const QPointF p = drag.targetWindow + QPointF(buttonOffset(m_orientation, s));
    QRect monitor = drag.desktop;
    const Result<std::optional<MonitorInfo>> current = m_window->currentMonitor();
    if (current.ok() && current.value().has_value())
        monitor = current.value()->geometry;

    const Orientation turned = orientationAt(p, kButtonSize * s, monitor);
    if (!(turned == m_orientation)) {
        // The window moves so that the button stays where it was dropped; it is hidden until
        // the window and the view agree again.
        setRepositioning(true);
        m_orientation = turned;
        Q_EMIT orientationChanged();
        m_window->setPhysicalPosition((p - QPointF(buttonOffset(turned, s))).toPoint());
        m_repositionTimer.singleShot(2 * kFrameMs, [this] { setRepositioning(false); });
    }
    const Edge edge = edgeAt(p, s, monitor);
    if (edge == Edge::None) {
        setDockEdge(Edge::None);
        return;
    }
    m_dock = Dock{m_dock.edge, buttonOffset(turned, s), monitor, p, s};
    setDockEdge(edge);
    slideDocked();
}

void CompactModel::slideDocked() {
    if (m_dock.edge == Edge::None || !m_window || !clock())
        return;
    const int run = ++m_slideRun;
    m_slideTimer.cancel();
    const Result<QPoint> from = m_window->outerPosition();
    if (!from.ok() || run != m_slideRun)
        return;
    const QPoint to = dockedWindowPosition(m_dock.edge, m_hovered || m_open, m_dock.offset,
                                           m_dock.monitor, m_dock.freePos, m_dock.scale);
    const qint64 started = clock()->monotonicMs();
    m_slideTimer.singleShot(kFrameMs, [this, run, from = QPointF(from.value()), to, started] {
        slideFrame(run, from, to, started);
    });
}

void CompactModel::slideFrame(int run, QPointF from, QPointF to, qint64 started) {
    if (run != m_slideRun || !m_window)
        return;
    const double t = std::min(1.0, double(clock()->monotonicMs() - started) / kSlideMs);
    const QPointF at = from + (to - from) * slideProgress(t);
    m_window->setPhysicalPosition(t >= 1 ? to.toPoint() : at.toPoint());
    if (t < 1)
        m_slideTimer.singleShot(
            kFrameMs, [this, run, from, to, started] { slideFrame(run, from, to, started); });
}

void CompactModel::click() {
    ++m_clicks;
    m_clickTimer.cancel();
    if (m_clicks >= 2) {
        m_clicks = 0;
        m_hintTimer.cancel();
        setHint(false);
        setOpen(false);
        if (m_store)
            m_store->setCompactOpen(false);
        return;
    }
    m_clickTimer.singleShot(kDoubleClickMs, [this] {
        m_clicks = 0;
        setOpen(!m_open);
    });
}

void CompactModel::resetAll() {
    if (!m_store)
        return;
    m_store->resetAllExpressions();
    m_flip.start();
}

void CompactModel::toggleOnTop() {
    if (m_store)
        m_store->setPinnedTop(!pinnedTop());
}

void CompactModel::expand() {
    setOpen(false);
    if (m_store)
        m_store->setCompactOpen(false);
}

void CompactModel::clickHotkey(const QString &id) {
    // The engine's rules decide, and the store shows a refusal, as for any other click.
    if (m_store)
        m_store->triggerHotkey(id);
}

void CompactModel::clickAction(const QString &id) {
    if (m_actions->activate(id) != QLatin1String("start"))
        return;
    for (const auto &s : store()->state().schedules) {
        if (s.id != id)
            continue;
        m_flashingId = id;
        Q_EMIT flashingIdChanged();
        m_flashTimer.singleShot(flashMs(s), [this] {
            m_flashingId.clear();
            Q_EMIT flashingIdChanged();
        });
        return;
    }
}

void CompactModel::selectTab(const QString &tab) {
    if (m_store)
        m_store->setActiveTab(tab);
}

void CompactModel::reorderPinned(const QString &moved, const QString &target) {
    if (store() && moved != target)
        store()->reorderPinned(moved, target);
}

void CompactModel::reorderHotkeys(const QString &moved, const QString &target) {
    if (store() && moved != target)
        store()->reorderHotkeys(moved, target);
}

void CompactModel::reorderActions(const QString &moved, const QString &target) {
    m_actions->reorder(moved, target);
}

void CompactModel::refreshAvatar() {
    // Read as the full window's avatar reads it: only our own picture, zoom and offsets
    // within their ranges.
    QString source;
    bool fromRecord = false;
    double scale = 1;
    QPointF offset;
    // Without a current model the placeholder face is shown.
    if (const AppStore *s = store(); s) {
        const avatar::Current current = avatar::readCurrent(*s);
        const avatar::View &view = current.view;
        if (current.modelId && !view.src.isEmpty()) {
            source = view.src;
            fromRecord = true;
            scale = view.scale;
            offset = {view.x, view.y};
        } else if (current.modelId) {
            source = s->state().currentModelIcon;
        }
    }
    if (source == m_avatarSource && fromRecord == m_avatarFromRecord && scale == m_avatarScale &&
        offset == m_avatarOffset)
        return;
    m_avatarSource = source;
    m_avatarFromRecord = fromRecord;
    m_avatarScale = scale;
    m_avatarOffset = offset;
    Q_EMIT avatarChanged();
}

QPointF CompactModel::avatarShift(double diameter) const {
    if (!m_avatarFromRecord)
        return {};
    return m_avatarOffset * (diameter / kAvatarReference);
}

int CompactModel::placeholderSize(double diameter) const {
    return int(std::lround(0.62 * diameter));
}

QRectF CompactModel::panelArea(double viewWidth, double viewHeight) const {
    return compact::panelArea(m_orientation, viewWidth, viewHeight);
}

QPointF CompactModel::hintPosition(double width, double height, double viewWidth) const {
    return compact::hintPosition(m_orientation, width, height, viewWidth);
}

} // namespace kumopad
