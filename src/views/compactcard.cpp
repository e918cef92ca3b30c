/*
 * Supplies the compact view's greeting card from the app state. One store subscription turns
 * changed fields into the card's signals; title, count and on-top switch are read from the state
 * at each call, while the avatar is cached and recomputed by refreshAvatar. Without a store the
 * getters give fixed defaults and the buttons do nothing.
 */
#include "views/compactcard.h"

#include "engine/hotkeyengine.h"
#include "resources/texts.h"
#include "state/services.h"
#include "views/avatarmodel.h"
#include "views/compactgeometry.h"
#include "views/shellcontroller.h"
#include "views/storeobject.h"

#include <cmath>

namespace kumopad {

CompactCard::CompactCard(StoreObject *store, QObject *parent) : QObject(parent), m_store(store) {
    if (!store)
        return;
    m_flip.setClock(&store->services().clock());
    m_subscription = store->store().subscribe([this](const State &, const State &, Fields changed) {
        if (changed & (Field::Instances | Field::Language))
            Q_EMIT modelChanged();
        if (changed & (Field::Hotkeys | Field::Combos))
            Q_EMIT activeCountChanged();
        if (changed & Field::PinnedTop)
            Q_EMIT pinnedTopChanged();
        if (changed & (Field::CurrentModelId | Field::CurrentModelIcon))
            refreshAvatar();
    });
    // Fills the cached avatar at once instead of waiting for a state change.
    refreshAvatar();
}

// The QPointer turns null when the store object is destroyed, so callers must check the result.
const State *CompactCard::state() const { return m_store ? &m_store->store().state() : nullptr; }

QString CompactCard::modelTitle() const {
    const State *s = state();
    return s ? shell::modelTitle(*s, s->language) : textIn(kLanguageEnglish, u"noModelLoaded");
}

int CompactCard::activeCount() const { return state() ? activeButtonsCount(*state()) : 0; }

bool CompactCard::pinnedTop() const { return state() && state()->pinnedTop; }

void CompactCard::refreshAvatar() {
    // Read as the full window's avatar reads it: only our own picture, zoom and offsets
    // within their ranges.
    QString source;
    bool fromRecord = false;
    double scale = 1;
    QPointF offset;
    // Without a current model the placeholder face is shown.
    if (m_store) {
        const Services &services = m_store->services();
        const avatar::Current current = avatar::readCurrent(services);
        const avatar::View &view = current.view;
        if (current.modelId && !view.src.isEmpty()) {
            source = view.src;
            fromRecord = true;
            scale = view.scale;
            offset = {view.x, view.y};
        } else if (current.modelId) {
            // The icon keeps scale 1 and no offset, since those belong to the record's own
            // picture.
            source = services.store().state().currentModelIcon;
        }
    }
    // Repeated reads of an unchanged avatar stay silent.
    if (source == m_avatarSource && fromRecord == m_avatarFromRecord && scale == m_avatarScale &&
        offset == m_avatarOffset)
        return;
    m_avatarSource = source;
    m_avatarFromRecord = fromRecord;
    m_avatarScale = scale;
    m_avatarOffset = offset;
    Q_EMIT avatarChanged();
}

QPointF CompactCard::avatarShift(double diameter) const {
    if (!m_avatarFromRecord)
        return {};
    // Offsets are stored for a face of kAvatarReference; at half that diameter (40, -10) becomes
    // (20, -5).
    return m_avatarOffset * (diameter / compact::kAvatarReference);
}

int CompactCard::placeholderSize(double diameter) const {
    // A diameter of 50 gives 31.
    return int(std::lround(0.62 * diameter));
}

void CompactCard::resetAll() {
    if (!m_store)
        return;
    m_store->resetAllExpressions();
    m_flip.start();
}

void CompactCard::toggleOnTop() {
    // The signal comes from the subscription once the state's field changes.
    if (m_store)
        m_store->setPinnedTop(!pinnedTop());
}

} // namespace kumopad
