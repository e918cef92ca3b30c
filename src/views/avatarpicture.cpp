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
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Scaled once per size with proper filtering (drawing a large picture small would sample
    // it coarsely); panning only moves it.
    const QSize pixels = (target.size() * dpr).toSize().expandedTo(QSize(1, 1));
    if (m_scaled.size() != pixels)
        m_scaled = m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    // The picture is cut to the circle with an antialiased mask (a clip path would leave a
    // jagged edge); where a pan uncovers the circle, what lies below shows through.
    const QSize canvasPixels = (size * dpr).toSize().expandedTo(QSize(1, 1));
    QImage canvas(canvasPixels, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(Qt::transparent);
    if (m_mask.size() != canvasPixels) {
        m_mask = QImage(canvasPixels, QImage::Format_ARGB32_Premultiplied);
        m_mask.setDevicePixelRatio(dpr);
        m_mask.fill(Qt::transparent);
        QPainter m(&m_mask);
        m.setRenderHint(QPainter::Antialiasing);
        m.setPen(Qt::NoPen);
        m.setBrush(Qt::black);
        m.drawEllipse(QRectF(QPointF(0, 0), size));
    }
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_scaled);
    // Drawn over the whole canvas, so everything outside the circle goes too.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(QPointF(0, 0), m_mask);
    p.end();
    painter->drawImage(QPointF(0, 0), canvas);
}

} // namespace kumopad
