/*
 * Gives the base class the pinned hotkeys as one run of cards without heads, and passes a drop on
 * to the profiles service as a reorder of the pins.
 */
#include "views/deckpinnedmodel.h"

#include "state/services.h"
#include "views/uicontext.h"

namespace kumopad {

DeckPinnedModel::DeckPinnedModel(QObject *parent)
    : DeckPinnedModel(UiContext::current().services, UiContext::current().engine, parent) {}

DeckPinnedModel::DeckPinnedModel(Services *services, Engine *engine, QObject *parent)
    : DeckItemsModel(services, engine, parent) {
    start();
}

Fields DeckPinnedModel::watchedFields() const { return Field::Hotkeys | Field::PinnedIds; }

DeckItemsModel::Collected DeckPinnedModel::collect(const State &state) {
    Collected c;
    c.view = QStringLiteral("pin");
    c.metrics = deck::pinMetrics(layoutWidth());
    c.hotkeys = deck::pinnedHotkeys(state);
    // With nothing pinned this is one run of 0, for which layoutItems() adds no items and no
    // height.
    c.groupSizes = {int(c.hotkeys.size())};
    return c;
}

bool DeckPinnedModel::canDrop(const QString &dragged, const QString &target) const {
    // Pins have no groups, so a card may land on any card but itself.
    return dragged != target;
}

void DeckPinnedModel::drop(const QString &dragged, const QString &target) {
    if (store())
        services()->profiles().reorderPinned(dragged, target);
}

void DeckPinnedModel::openMenu(const QString &id, qreal x, qreal y) {
    openMenuAt(QStringLiteral("pin"), id, QPointF(x, y));
}

} // namespace kumopad
