#include "views/livestatusmodel.h"

#include "engine/engine.h"
#include "state/saveretry.h"
#include "store/appstore.h"
#include "views/storeobject.h"
#include "views/uicontext.h"

#include <algorithm>

namespace kumopad {

namespace live {

int activeButtons(const State &state) {
    const auto on = std::count_if(state.hotkeys.cbegin(), state.hotkeys.cend(),
                                  [](const HotkeyEntry &h) { return h.enabled; });
    const auto active = std::count_if(state.combos.cbegin(), state.combos.cend(),
                                      [](const Combo &c) { return c.active; });
    return int(on + active);
}

} // namespace live

LiveStatusModel::LiveStatusModel(QObject *parent)
    : LiveStatusModel(UiContext::current().store, UiContext::current().engine,
                      UiContext::current().saves, parent) {
    if (StoreObject *so = UiContext::current().storeObject)
        m_reducedMotion = so->reducedMotion();
}

LiveStatusModel::LiveStatusModel(AppStore *store, Engine *engine, SaveRetry *saves,
                                 QObject *parent)
    : QObject(parent), m_store(store), m_engine(engine) {
    if (saves) {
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
    m_clock = &m_store->clock();
    m_effectTimer.setClock(m_clock);
    m_activeCount = live::activeButtons(m_store->state());
    m_subscription = m_store->subscribe([this](const State &now, const State &, Fields fields) {
        if (!(fields & (Field::Hotkeys | Field::Combos)))
            return;
        const int count = live::activeButtons(now);
        if (count == m_activeCount)
            return;
        m_activeCount = count;
        Q_EMIT activeCountChanged();
    });
}

LiveStatusModel::~LiveStatusModel() { cancelFlip(); }

void LiveStatusModel::setReducedMotion(bool on) {
    if (on == m_reducedMotion)
        return;
    m_reducedMotion = on;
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

    cancelFlip();
    setFace(m_backFace, 90);
    const struct {
        qint64 at;
        bool back;
        int angle;
    } later[] = {{live::kFlipSteps[1], true, 0},
                 {live::kFlipSteps[2], true, 90},
                 {live::kFlipSteps[3], false, 0}};
    for (const auto &step : later) {
        const bool last = step.at == live::kFlipSteps.back();
        m_flipTimers << m_clock->singleShot(step.at, [this, step, last] {
            if (last)
                m_flipTimers.clear();
            setFace(step.back, step.angle);
        });
    }
    Q_EMIT flipChanged();
}

void LiveStatusModel::setFace(bool back, int angle) {
    if (back == m_backFace && angle == m_angle)
        return;
    m_backFace = back;
    m_angle = angle;
    Q_EMIT flipChanged();
}

void LiveStatusModel::cancelFlip() {
    if (m_clock)
        for (Clock::TimerId id : std::as_const(m_flipTimers))
            m_clock->cancel(id);
    m_flipTimers.clear();
}

} // namespace kumopad
