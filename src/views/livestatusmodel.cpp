/*
 * Feeds the live status card from three sources: the store's count of active buttons, the save
 * state, and resets made through resetAll. Each reset goes to the engine first, then raises the
 * counter and starts the timed effect and the card flip on the services' clock. Every source is
 * optional: without services there is no count, effect or flip, but resets are still passed on and
 * counted.
 */
#include "views/livestatusmodel.h"

#include "engine/engine.h"
#include "engine/hotkeyengine.h"
#include "state/services.h"
#include "storage/saveretry.h"
#include "views/storeobject.h"
#include "views/uicontext.h"

#include <algorithm>

namespace kumopad {

LiveStatusModel::LiveStatusModel(QObject *parent)
    : LiveStatusModel(UiContext::current().services, UiContext::current().engine,
                      UiContext::current().saves, parent) {
    // Read once at construction; later changes arrive through setReducedMotion.
    if (StoreObject *so = UiContext::current().storeObject)
        m_reducedMotion = so->reducedMotion();
}

LiveStatusModel::LiveStatusModel(Services *services, Engine *engine, SaveRetry *saves,
                                 QObject *parent)
    : QObject(parent), m_store(services ? &services->store() : nullptr), m_services(services),
      m_engine(engine) {
    if (saves) {
        // Set up before the store check below, so save state is reported even without services.
        m_cannotSave = !saves->writable();
        connect(saves, &SaveRetry::writableChanged, this, [this](bool writable) {
            if (m_cannotSave == !writable)
                return;
            m_cannotSave = !writable;
            Q_EMIT cannotSaveChanged();
        });
    }
    if (!m_store)
        return;
    m_clock = &m_services->clock();
    m_effectTimer.setClock(m_clock);
    m_flip.setClock(m_clock);
    m_activeCount = activeButtonsCount(m_store->state());
    m_subscription = m_store->subscribe([this](const State &now, const State &, Fields fields) {
        // Changes to other fields skip the recount.
        if (!(fields & (Field::Hotkeys | Field::Combos)))
            return;
        const int count = activeButtonsCount(now);
        if (count == m_activeCount)
            return;
        m_activeCount = count;
        Q_EMIT activeCountChanged();
    });
}

LiveStatusModel::~LiveStatusModel() = default;

void LiveStatusModel::setReducedMotion(bool on) {
    if (on == m_reducedMotion)
        return;
    m_reducedMotion = on;
    // The pending timer is cancelled as well, or it would later announce the end of an effect
    // already ended here. A running flip continues.
    if (on && m_effectActive) {
        m_effectTimer.cancel();
        m_effectActive = false;
        Q_EMIT effectActiveChanged();
    }
    Q_EMIT reducedMotionChanged();
}

void LiveStatusModel::resetAll() {
    if (m_engine)
        m_engine->resetAllExpressions();

    ++m_resetCount;
    Q_EMIT resetCountChanged();

    if (!m_clock)
        return;
    if (!m_reducedMotion) {
        // A reset during the effect starts it over; it leaves 800 ms after the latest reset.
        m_effectTimer.singleShot(live::kEffectMs, [this] {
            m_effectActive = false;
            Q_EMIT effectActiveChanged();
        });
        if (!m_effectActive) {
            m_effectActive = true;
            Q_EMIT effectActiveChanged();
        }
    }

    // The flip runs with reduced motion too; only the effect is left out.
    m_flip.start();
}

} // namespace kumopad
