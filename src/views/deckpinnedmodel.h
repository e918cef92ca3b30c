#pragma once

#include "views/deckitemsmodel.h"

namespace kumopad {

// The pinned section: the hotkeys of pinnedIds that exist, in pin order, as 48 px cards that
// wrap. A card fires like a tile; dragging one onto another reorders the pins.
class DeckPinnedModel : public DeckItemsModel {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit DeckPinnedModel(QObject *parent = nullptr);
    DeckPinnedModel(Services *services, Engine *engine, QObject *parent = nullptr);

    // Right-click on a card: the context menu of kind "pin" at the pointer, as it is.
    Q_INVOKABLE void openMenu(const QString &id, qreal x, qreal y);

protected:
    Collected collect(const State &state) override;
    Fields watchedFields() const override;
    bool canDrop(const QString &dragged, const QString &target) const override;
    void drop(const QString &dragged, const QString &target) override;
};

} // namespace kumopad
