#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kumopad {

// A soft shadow under a rounded rectangle, drawn like CSS box-shadow layers ({x, y, blur,
// spread, color}, as the Theme's shadow tokens give them). The shadowed rectangle is the item
// inset by `inset` on every side, so the item itself can reach out as far as the shadow does.
// Each layer is blurred once into a small nine-slice picture and stretched to the rectangle.
class UiShadow : public QQuickPaintedItem {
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

    void paint(QPainter *painter) override;

    struct Layer {
        qreal x = 0, y = 0, blur = 0, spread = 0;
        QColor color;
    };
    // The shadow of a w × h rectangle with corner radius r for one layer, as a picture that
    // reaches `margin(layer)` beyond the rectangle on every side (offset not applied).
    static QImage render(qreal w, qreal h, qreal r, const Layer &layer);
    static int margin(const Layer &layer);

Q_SIGNALS:
    void radiusChanged();
    void insetChanged();
    void layersChanged();

private:
    struct Cached {
        Layer layer;
        QImage slices; // a square rectangle's shadow, cut into nine at its centre row and column
        int core = 0;  // side of that square
    };
    void rebuild();

    qreal m_radius = 0;
    qreal m_inset = 0;
    QVariantList m_layerList;
    QList<Cached> m_cache;
};

} // namespace kumopad
