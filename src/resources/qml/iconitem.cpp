/*
 * Shows an icon value as a stroked glyph or a rounded picture. Setting the name decides which of
 * the two it is; loadImage then decodes a data: URL at once or starts a network request, and both
 * end in setImage, which schedules a repaint. paint reads the glyph straight from the icon table,
 * but keeps a cropped and scaled copy of a picture. At most one request is current, held in
 * m_reply.
 */
#include "resources/qml/iconitem.h"

#include "resources/icons.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickWindow>

namespace kumopad {

namespace {

// Decodes a data: URL ("data:[<media type>][;base64],<payload>") to a picture.
QImage decodeDataUrl(const QString &url) {
    const qsizetype comma = url.indexOf(u',');
    if (comma < 0)
        return {};
    // The 5 skips "data:", so the caller must have checked that prefix; it also guarantees that
    // the comma lies behind it.
    const QStringView header = QStringView(url).sliced(5, comma - 5);
    const QByteArray payload = url.sliced(comma + 1).toLatin1();
    const QByteArray bytes = header.endsWith(u";base64") ? QByteArray::fromBase64(payload)
                                                         : QByteArray::fromPercentEncoding(payload);
    // Bytes that are no readable picture give a null image, which leaves imageReady false.
    return QImage::fromData(bytes);
}

} // namespace

IconItem::IconItem(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setFlag(ItemHasContents);
}

IconItem::~IconItem() { dropReply(); }

void IconItem::setName(const QString &name) {
    if (name == m_name)
        return;
    m_name = name;
    // Set before the signal, because isImage is announced by nameChanged too.
    m_isImage = icons::isImageValue(name);
    Q_EMIT nameChanged();
    // During creation the load waits for componentComplete, so it runs once with the final name.
    if (isComponentComplete())
        loadImage();
    update();
}

void IconItem::setColor(const QColor &color) {
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    // Pictures do not use the colour, so no repaint is needed.
    if (!m_isImage)
        update();
}

void IconItem::setStrokeWidth(qreal width) {
    if (qFuzzyCompare(width, m_strokeWidth))
        return;
    m_strokeWidth = width;
    Q_EMIT strokeWidthChanged();
    if (!m_isImage)
        update();
}

void IconItem::componentComplete() {
    QQuickPaintedItem::componentComplete();
    loadImage();
}

void IconItem::dropReply() {
    if (m_reply) {
        // Must come before abort(), which emits finished and would otherwise run the handler for a
        // request being dropped.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    m_reply = nullptr;
}

void IconItem::setImage(QImage image) {
    const bool wasReady = imageReady();
    m_image = std::move(image);
    // paint compares only the pixel size, so without this a new picture would show the old scaled
    // copy.
    m_scaled = {};
    if (wasReady != imageReady())
        Q_EMIT imageReadyChanged();
    update();
}

void IconItem::loadImage() {
    dropReply();
    if (!m_isImage) {
        setImage({});
        return;
    }
    const QString source = icons::imageSource(m_name);
    if (source.startsWith(u"data:")) {
        setImage(decodeDataUrl(source));
        return;
    }
    // Clears the previous picture while the new one loads; it stays empty if the request fails.
    setImage({});
    // Other pictures go through the engine's network access, so its policy (the app refuses
    // every request) applies to them as to any other QML image.
    QQmlEngine *engine = qmlEngine(this);
    // An item without a QML engine has no network access and shows no picture.
    QNetworkAccessManager *nam = engine ? engine->networkAccessManager() : nullptr;
    const QUrl url(source);
    if (!nam || !url.isValid())
        return;
    m_reply = nam->get(QNetworkRequest(url));
    connect(m_reply, &QNetworkReply::finished, this, [this, reply = m_reply.data()] {
        // Ignores a reply that is no longer the current one.
        if (reply != m_reply)
            return;
        m_reply = nullptr;
        reply->deleteLater();
        if (reply->error() == QNetworkReply::NoError)
            setImage(QImage::fromData(reply->readAll()));
    });
}

void IconItem::paint(QPainter *painter) {
    const QRectF box = boundingRect();
    if (box.isEmpty())
        return;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (m_isImage) {
        if (m_image.isNull())
            return;
        const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        const QSize pixels = (box.size() * dpr).toSize();
        // Scaling is redone only when the size in device pixels changes.
        if (m_scaled.size() != pixels) {
            // Cover: scale so the picture fills the square, then crop the overflow evenly.
            const QSizeF imageSize = m_image.size();
            const qreal scale =
                qMax(box.width() / imageSize.width(), box.height() / imageSize.height());
            // The visible part in picture pixels: a 200 × 100 picture in a 50 × 50 item has scale
            // 0.5, so a 100 × 100 piece is cut starting at x = 50.
            const QSizeF crop(box.width() / scale, box.height() / scale);
            const QRect cropRect(QPointF((imageSize.width() - crop.width()) / 2,
                                         (imageSize.height() - crop.height()) / 2)
                                     .toPoint(),
                                 crop.toSize());
            m_scaled = m_image.copy(cropRect).scaled(pixels, Qt::IgnoreAspectRatio,
                                                     Qt::SmoothTransformation);
        }
        // A textured brush keeps the rounded edge antialiased, which a clip path would not.
        QBrush brush(m_scaled);
        // The scaled copy is in device pixels while painting uses logical ones, so at a ratio of 2
        // the brush is halved.
        brush.setTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
        const qreal radius = icons::imageCornerRadius(box.width());
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush);
        painter->drawRoundedRect(box, radius, radius);
        return;
    }
    const QPainterPath path = icons::glyphPath(m_name);
    // Scales the pen as well: a width of 1.7 is drawn 3.4 wide in a 48 × 48 item.
    painter->scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(m_color, m_strokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
}

} // namespace kumopad
