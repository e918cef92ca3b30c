/*
 * Turns button presses, hovering and store changes into what the compact view shows. Store changes
 * arrive through one subscription and go to rebuildLists(), which refills the pinned and grid rows
 * and announces only the properties that may have changed. Presses reported by the dock are
 * counted in click(), where a short timer separates one that toggles the panel from a pair that
 * leaves the compact view. Hovering and the open panel together decide whether a docked button is
 * held out, so both setters pass the same condition to the dock.
 */
#include "views/compactmodel.h"

#include "engine/hotkeyengine.h"
#include "resources/texts.h"
#include "storage/configstore.h"
#include "storage/profile.h"
#include "views/deckrules.h"
#include "views/storeobject.h"
#include "views/uicontext.h"

#include <algorithm>
#include <cmath>

namespace kumopad {

namespace compact {

qint64 flashMs(const Schedule &schedule) {
    const double run =
        stepsTotalSeconds(schedule.steps) * 1000.0 * double(schedulePasses(schedule));
    // Far beyond any evening; keeps the conversion defined for absurd stored values.
    const double capped = std::min(run, 1e12);
    // The floor keeps a short run visible: 0.5 s in one pass gives 500 and flashes for 1800 ms,
    // while 2 s in three passes gives 6000.
    return std::max<qint64>(1800, std::llround(capped));
}

// The pointers lead into state.hotkeys, so they must be used before that list changes.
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

// The keys here must match kHotkeyRoles, through which the row models expose them.
QVariantMap hotkeyRow(const HotkeyEntry &h) {
    return {
        {QStringLiteral("key"), h.id},
        {QStringLiteral("name"), h.name},
        {QStringLiteral("shortName"), firstWord(h.name)},
        {QStringLiteral("icon"), h.icon && !h.icon->isEmpty() ? *h.icon : QStringLiteral("bolt")},
        {QStringLiteral("on"), h.enabled},
        {QStringLiteral("mixed"), h.mixed},
        {QStringLiteral("locked"), h.locked}};
}

const QByteArrayList kHotkeyRoles{"key", "name", "shortName", "icon", "on", "mixed", "locked"};

} // namespace

CompactModel::CompactModel(QObject *parent)
    : CompactModel(UiContext::current().storeObject, UiContext::current().window, parent) {}

CompactModel::CompactModel(StoreObject *store, WindowOps *window, QObject *parent)
    : QObject(parent), m_store(store), m_dock(new CompactDock(window, this)),
      m_card(new CompactCard(store, this)), m_pinned(new KeyedRowModel(kHotkeyRoles, this)),
      m_grid(new KeyedRowModel(kHotkeyRoles, this)), m_actions(new ActionsModel(store, this)) {
    // The timers and the dock take their clock from the services, so without a store none is set
    // here.
    if (Clock *c = clock()) {
        m_dock->setClock(c);
        for (TimerHandle *t : {&m_clickTimer, &m_hintTimer, &m_flashTimer})
            t->setClock(c);
    }
    connect(m_dock, &CompactDock::clicked, this, &CompactModel::click);
    // The hint is about clicking; it would only follow the drag.
    connect(m_dock, &CompactDock::dragStarted, this, [this] {
        m_hintTimer.cancel();
        setHint(false);
    });
    if (!store)
        return;
    m_subscription = store->store().subscribe(
        [this](const State &, const State &, Fields changed) { rebuildLists(changed); });
    // All bits are set, so every list is filled once without waiting for a first change.
    rebuildLists(Fields::fromInt(~0u));
}

CompactModel::~CompactModel() = default;

AppStore *CompactModel::store() const { return m_store ? &m_store->store() : nullptr; }

Services *CompactModel::services() const { return m_store ? &m_store->services() : nullptr; }

Clock *CompactModel::clock() const { return m_store ? &m_store->services().clock() : nullptr; }

// Needs a store: it is reached only from the constructor after its null check and from the
// subscription made there.
void CompactModel::rebuildLists(Fields changed) {
    const State &s = store()->state();
    // Hotkey order plays no part here, as the strip follows the order of pinnedIds. Pinned ids
    // without a hotkey are left out.
    if (changed & (Field::Hotkeys | Field::PinnedIds)) {
        QList<QVariantMap> rows;
        for (const auto &id : s.pinnedIds)
            if (const HotkeyEntry *h = s.hotkey(id))
                rows.push_back(hotkeyRow(*h));
        m_pinned->setRows(rows);
    }
    if (changed & (Field::Hotkeys | Field::HotkeyOrder | Field::ActiveTab)) {
        // hotkeyCount() reads the grid's own rows, so the old count has to be taken before
        // setRows().
        const int before = hotkeyCount();
        const bool had = m_grid->rowCount() > 0;
        QList<QVariantMap> rows;
        for (const HotkeyEntry *h : gridHotkeys(s))
            rows.push_back(hotkeyRow(*h));
        m_grid->setRows(rows);
        if (before != hotkeyCount() || had != hasHotkeys() || (changed & Field::Hotkeys))
            Q_EMIT hotkeysChanged();
    }
    // Language matters for the "All" label, which is looked up each time tabs() is read.
    if (changed & (Field::Categories | Field::ActiveTab | Field::Language | Field::Hotkeys))
        Q_EMIT tabsChanged();
}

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
    // Clamping comes before the comparison, so asking for page 5 while on page 1 emits nothing.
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
        m_card->refreshAvatar();
    }
    Q_EMIT openChanged();
    // Runs after m_open has changed, so a docked button stays out while the panel is open and may
    // tuck once it is closed and the pointer is away.
    m_dock->showDocked(m_hovered || m_open);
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
        // Leaving before the delay has passed stops the pending hint; leaving later hides the one
        // on show.
        m_hintTimer.cancel();
        setHint(false);
    }
    m_dock->showDocked(m_hovered || m_open);
}

// The first press waits 220 ms before it toggles the panel. A second one within that time cancels
// the wait, so the panel does not flicker open on the way to the full window.
void CompactModel::click() {
    ++m_clicks;
    m_clickTimer.cancel();
    if (m_clicks >= 2) {
        m_clicks = 0;
        m_hintTimer.cancel();
        setHint(false);
        setOpen(false);
        // This comes last because the model goes away with the compact view.
        if (m_store)
            m_store->setCompactOpen(false);
        return;
    }
    m_clickTimer.singleShot(kDoubleClickMs, [this] {
        m_clicks = 0;
        setOpen(!m_open);
    });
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
    // Only an activation that reports a start flashes; other results end here.
    if (m_actions->activate(id) != QLatin1String("start"))
        return;
    for (const auto &s : store()->state().schedules) {
        if (s.id != id)
            continue;
        // The id is kept rather than the schedule, so the flash does not depend on the list
        // staying as it is.
        m_flashingId = id;
        Q_EMIT flashingIdChanged();
        m_flashTimer.singleShot(flashMs(s), [this] {
            m_flashingId.clear();
            Q_EMIT flashingIdChanged();
        });
        return;
    }
}

// A drop onto itself changes nothing. The rows are not moved here; they follow when the state
// reports new pinned ids.
void CompactModel::reorderPinned(const QString &moved, const QString &target) {
    if (store() && moved != target)
        services()->profiles().reorderPinned(moved, target);
}

void CompactModel::reorderHotkeys(const QString &moved, const QString &target) {
    if (store() && moved != target)
        services()->profiles().reorderHotkeys(moved, target);
}

} // namespace kumopad
