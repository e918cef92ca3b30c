#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kumopad {

// The avatar's picture in a circle: a data-URL picture that covers the circle, moved by
// (offsetX, offsetY) and zoomed by `zoom` about its centre, with a smooth edge. Draws nothing
// while it has no picture (`hasPicture` false).
class AvatarPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY geometryValuesChanged)
    Q_PROPERTY(double offsetX READ offsetX WRITE setOffsetX NOTIFY geometryValuesChanged)
    Q_PROPERTY(double offsetY READ offsetY WRITE setOffsetY NOTIFY geometryValuesChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY sourceChanged)

public:
    explicit AvatarPicture(QQuickItem *parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    double offsetX() const { return m_offsetX; }
    void setOffsetX(double x);
    double offsetY() const { return m_offsetY; }
    void setOffsetY(double y);
    bool hasPicture() const { return !m_image.isNull(); }

    // Where the picture lands in a circle of `size`: covering it, centred, then moved and zoomed.
    static QRectF placement(QSizeF picture, QSizeF size, double zoom, QPointF offset);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();
    void geometryValuesChanged();

private:
    QString m_source;
    QImage m_image;
    QImage m_scaled; // m_image smoothly scaled to the drawn size in device pixels
    QImage m_mask;   // the circle, antialiased, in device pixels
    double m_zoom = 1.0;
    double m_offsetX = 0.0;
    double m_offsetY = 0.0;
};

} // namespace kumopad
