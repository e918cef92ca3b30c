#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kumopad {

// A soft shadow under a rounded rectangle, drawn like CSS box-shadow layers ({x, y, blur,
// spread, color}, as the Theme's shadow tokens give them). The shadowed rectangle is the item
// inset by `inset` on every side, so the item itself can reach out as far as the shadow does.
// Each layer is blurred once into a small nine-slice picture, at the window's pixel ratio, whose
// slices are drawn as image nodes stretched to the rectangle: no picture of the item's own size is
// kept (the window's shadow would need a full window buffer). Shadows of the same radius, layer
// and pixel ratio share one picture, and one texture per window.
class UiShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(qreal inset READ inset WRITE setInset NOTIFY insetChanged)
    Q_PROPERTY(QVariantList layers READ layers WRITE setLayers NOTIFY layersChanged)

public:
    explicit UiShadow(QQuickItem *parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    qreal inset() const { return m_inset; }
    void setInset(qreal inset);
    QVariantList layers() const { return m_layerList; }
    void setLayers(const QVariantList &layers);

    struct Layer {
        qreal x = 0, y = 0, blur = 0, spread = 0;
        QColor color;
    };
    // The shadow of a w × h rectangle with corner radius r for one layer, as a picture that
    // reaches `margin(layer)` beyond the rectangle on every side (offset not applied).
    static QImage render(qreal w, qreal h, qreal r, const Layer &layer);
    static int margin(const Layer &layer);
    // Shadow pictures alive in the process: one per radius, layer (offset aside), pixel ratio and,
    // for a rectangle smaller than the nine slices, size.
    static int pictureCount();

Q_SIGNALS:
    void radiusChanged();
    void insetChanged();
    void layersChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &now, const QRectF &before) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    qreal m_radius = 0;
    qreal m_inset = 0;
    QVariantList m_layerList;
    QList<Layer> m_layers;
};

} // namespace kumopad
