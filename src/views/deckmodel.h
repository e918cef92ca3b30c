#pragma once

#include "views/deckitemsmodel.h"

#include <QVariantList>

#include <optional>

namespace kumopad {

// The hotkey section of the panel: the deck filtered by the active tab and the search, in
// hotkeyOrder, grouped by category on the "all" tab; the tab strip with its counts; the empty
// state; and dropping a tile on another tile (reorder within a group) or on a category tab.
//
// Created from QML, it finds the store and engine through UiContext; tests pass them in.
class DeckModel : public DeckItemsModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString view READ view NOTIFY viewChanged)
    Q_PROPERTY(bool grouped READ grouped NOTIFY viewChanged)
    Q_PROPERTY(QString activeTab READ activeTab NOTIFY tabsChanged)
    // {key, title, uncategorized, color, x, y, width, height} per group head, in order.
    Q_PROPERTY(QVariantList heads READ heads NOTIFY headsChanged)
    // {value, name, labelKey, count} per tab, in strip order.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY tabsChanged)
    Q_PROPERTY(QString emptyKey READ emptyKey NOTIFY emptyKeyChanged)
    // The tab value the dragged tile is over, or empty.
    Q_PROPERTY(QString dragTarget READ dragTarget NOTIFY dragTargetChanged)

public:
    explicit DeckModel(QObject *parent = nullptr);
    DeckModel(Services *services, Engine *engine, QObject *parent = nullptr);

    QString view() const { return m_view; }
    bool grouped() const { return m_grouped; }
    QString activeTab() const { return m_activeTab; }
    QVariantList heads() const { return m_heads; }
    QVariantList tabs() const { return m_tabs; }
    int totalCount() const { return m_total; }
    QString emptyKey() const { return m_emptyKey; }
    QString dragTarget() const { return m_dragTarget; }

    // Right-click on a tile or row (and its menu button): the context menu of kind "hotkey" at
    // the pointer, kept clear of the view's right and bottom edges.
    Q_INVOKABLE void openMenu(const QString &id, qreal x, qreal y, qreal viewWidth,
                              qreal viewHeight);

    // Measured once when a drag starts: [{value, x, y, width, height}] of every tab, in the
    // panel's coordinates. Tabs that cannot take a drop are left out.
    Q_INVOKABLE void measureTargets(const QVariantList &tabs);

    Q_INVOKABLE bool tabArrowLeft(qreal offset) const { return deck::tabArrowLeft(offset); }
    Q_INVOKABLE bool tabArrowRight(qreal offset, qreal visibleWidth, qreal contentWidth) const {
        return deck::tabArrowRight(offset, visibleWidth, contentWidth);
    }
    Q_INVOKABLE qreal tabScrollStep(qreal visibleWidth) const {
        return deck::tabScrollStep(visibleWidth);
    }

Q_SIGNALS:
    void viewChanged();
    void headsChanged();
    void tabsChanged();
    void emptyKeyChanged();
    void dragTargetChanged();
    // A refused drop on a category tab.
    void tabShake(const QString &value);

protected:
    Collected collect(const State &state) override;
    Fields watchedFields() const override;
    void fieldsChanged(Fields changed) override;
    bool canDrop(const QString &dragged, const QString &target) const override;
    void drop(const QString &dragged, const QString &target) override;
    bool overOtherTarget(QPointF pointer) override;
    QString otherTarget() const override { return m_dragTarget; }
    void dropOnOtherTarget(const QString &dragged, const QString &target) override;
    void clearOtherTarget() override;
    void rebuilt(const State &state, const Collected &collected) override;

private:
    void setDragTarget(const QString &value);
    const deck::DeckIndex &deckIndex(const State &state);

    QString m_view;
    bool m_grouped = true;
    QString m_activeTab;
    QVariantList m_heads;
    QVariantList m_tabs;
    int m_total = 0;
    QString m_emptyKey;
    QString m_dragTarget;
    // Kept while the deck itself stays; a keystroke of search or a tab switch reuses it.
    std::optional<deck::DeckIndex> m_index;
    QStringList m_targetValues;
    QList<QRectF> m_targetRects;
};

} // namespace kumopad
