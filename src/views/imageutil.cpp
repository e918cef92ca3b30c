/*
 * Shrinks picture files into data URLs that can be stored as text, and reads such URLs back into
 * images. The size is worked out separately from the scaling, so the limit can be applied without
 * a picture at hand.
 */
#include "views/imageutil.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>

#include <algorithm>
#include <cmath>

namespace kumopad {

namespace {

QString dataUrl(const QString &mime, const QByteArray &bytes) {
    return QStringLiteral("data:%1;base64,%2").arg(mime, QString::fromLatin1(bytes.toBase64()));
}

} // namespace

QSize downscaledSize(QSize size, int maxSide) {
    // With maxSide 128, 1000 × 300 gives f = 0.128 and 128 × 38. 4000 × 10 gives f = 0.032, where
    // the height rounds to 0 and is raised to 1. An empty size divides by 1 instead of 0.
    const int w = std::max(0, size.width());
    const int h = std::max(0, size.height());
    const int longest = std::max(w, h) == 0 ? 1 : std::max(w, h);
    const double f = std::min(1.0, double(maxSide) / double(longest));
    return {std::max(1, int(std::lround(w * f))), std::max(1, int(std::lround(h * f)))};
}

Result<QString> downscaleImage(const QString &path, int maxSide) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<QString>::failure(QStringLiteral("read failed"));
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got without reporting a failure, so a read that broke off
    // shows only in error().
    if (file.error() != QFileDevice::NoError)
        return Result<QString>::failure(QStringLiteral("read failed"));

    QImage image;
    if (!image.loadFromData(bytes) || image.isNull())
        return Result<QString>::failure(QStringLiteral("decode failed"));

    const QSize target = downscaledSize(image.size(), maxSide);
    const QImage scaled = target == image.size() ? image
                                                 : image.scaled(target, Qt::IgnoreAspectRatio,
                                                                Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    if (scaled.isNull() || !buffer.open(QIODevice::WriteOnly) || !scaled.save(&buffer, "PNG")) {
        const QString mime = QMimeDatabase().mimeTypeForFileNameAndData(path, bytes).name();
        return Result<QString>::success(dataUrl(mime, bytes));
    }
    return Result<QString>::success(dataUrl(QStringLiteral("image/png"), png));
}

QImage imageFromDataUrl(const QString &url) {
    if (!url.startsWith(QLatin1String("data:image/")))
        return {};
    const qsizetype comma = url.indexOf(u',');
    // Only the part before the first comma is checked, so a percent-encoded data URL is refused
    // here.
    if (comma < 0 || !QStringView(url).left(comma).endsWith(QLatin1String(";base64")))
        return {};
    // Without this option, characters outside the base64 alphabet would be skipped and damaged
    // text could still decode.
    const auto decoded = QByteArray::fromBase64Encoding(QStringView(url).mid(comma + 1).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    QImage image;
    if (!decoded || !image.loadFromData(*decoded))
        return {};
    return image;
}

} // namespace kumopad
