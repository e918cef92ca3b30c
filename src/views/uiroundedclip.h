#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QSGTextureProvider;

namespace kumopad {

// Clips a layered item to a rounded rectangle, for content that must follow a rounded frame
// (Qt Quick's own clip is rectangular). Use it as the layer's effect:
//     layer.enabled: true
//     layer.effect: UiRoundedClip { radius: 26 }
// The item draws the layer's texture on a rounded mesh; pointer input still reaches the
// layered item. A radius below 0 for one corner means `radius`. The software scene graph
// cannot draw such meshes: leave the layer off there (GraphicsInfo.api === GraphicsInfo.Software).
class UiRoundedClip : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shapeChanged)
    Q_PROPERTY(qreal topLeftRadius READ topLeftRadius WRITE setTopLeftRadius NOTIFY shapeChanged)
    Q_PROPERTY(qreal topRightRadius READ topRightRadius WRITE setTopRightRadius NOTIFY shapeChanged)
    Q_PROPERTY(
        qreal bottomLeftRadius READ bottomLeftRadius WRITE setBottomLeftRadius NOTIFY shapeChanged)
    Q_PROPERTY(qreal bottomRightRadius READ bottomRightRadius WRITE setBottomRightRadius NOTIFY
                   shapeChanged)

public:
    explicit UiRoundedClip(QQuickItem *parent = nullptr);

    QVariant source() const { return QVariant::fromValue<QObject *>(m_source.data()); }
    void setSource(const QVariant &source);
    qreal radius() const { return m_radius; }
    void setRadius(qreal r);
    qreal topLeftRadius() const { return m_corner[0]; }
    void setTopLeftRadius(qreal r) { setCorner(0, r); }
    qreal topRightRadius() const { return m_corner[1]; }
    void setTopRightRadius(qreal r) { setCorner(1, r); }
    qreal bottomRightRadius() const { return m_corner[2]; }
    void setBottomRightRadius(qreal r) { setCorner(2, r); }
    qreal bottomLeftRadius() const { return m_corner[3]; }
    void setBottomLeftRadius(qreal r) { setCorner(3, r); }

    // The outline, clockwise from the top-left corner, in item coordinates.
    static QList<QPointF> outline(const QSizeF &size, const qreal radii[4]);

Q_SIGNALS:
    void sourceChanged();
    void shapeChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void setCorner(int i, qreal r);
    qreal effectiveRadius(int i) const { return m_corner[i] < 0 ? m_radius : m_corner[i]; }

    QPointer<QQuickItem> m_source;
    QPointer<QSGTextureProvider> m_provider; // connected on the render thread
    qreal m_radius = 0;
    qreal m_corner[4] = {-1, -1, -1, -1}; // top-left, top-right, bottom-right, bottom-left
};

} // namespace kumopad
