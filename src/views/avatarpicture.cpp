#include "views/avatarpicture.h"

#include "views/imageutil.h"

#include <QPainter>
#include <QQuickWindow>

#include <algorithm>

namespace kumopad {

AvatarPicture::AvatarPicture(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void AvatarPicture::setSource(const QString &source) {
    if (source == m_source)
        return;
    m_source = source;
    m_image = imageFromDataUrl(source);
    m_scaled = QImage();
    Q_EMIT sourceChanged();
    update();
}

void AvatarPicture::setZoom(double zoom) {
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    Q_EMIT geometryValuesChanged();
    update();
}

void AvatarPicture::setOffsetX(double x) {
    if (x == m_offsetX)
        return;
    m_offsetX = x;
    Q_EMIT geometryValuesChanged();
    update();
}

void AvatarPicture::setOffsetY(double y) {
    if (y == m_offsetY)
        return;
    m_offsetY = y;
    Q_EMIT geometryValuesChanged();
    update();
}

QRectF AvatarPicture::placement(QSizeF picture, QSizeF size, double zoom, QPointF offset) {
    if (picture.isEmpty() || size.isEmpty())
        return {};
    const double cover =
        std::max(size.width() / picture.width(), size.height() / picture.height()) * zoom;
    const QSizeF drawn = picture * cover;
    const QPointF centre = QPointF(size.width() / 2, size.height() / 2) + offset;
    return {centre - QPointF(drawn.width() / 2, drawn.height() / 2), drawn};
}

void AvatarPicture::paint(QPainter *painter) {
    if (m_image.isNull())
        return;
    const QSizeF size(width(), height());
    const QRectF target = placement(m_image.size(), size, m_zoom, QPointF(m_offsetX, m_offsetY));
    if (target.isEmpty())
        return;
    // Scaled once per size with proper filtering (a brush transform alone samples a large
    // picture coarsely); panning only moves it.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (target.size() * dpr).toSize().expandedTo(QSize(1, 1));
    if (m_scaled.size() != pixels)
        m_scaled = m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Filling the circle with the picture as its brush keeps the edge antialiased (a clip path
    // would not be).
    QBrush brush(m_scaled);
    QTransform transform;
    transform.translate(target.left(), target.top());
    transform.scale(target.width() / m_scaled.width(), target.height() / m_scaled.height());
    brush.setTransform(transform);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawEllipse(QRectF(QPointF(0, 0), size));
}

} // namespace kumopad
