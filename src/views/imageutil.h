#pragma once

#include "base/result.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace kumopad {

// Longest sides the pictures are kept at: the avatar, and button icons (the default).
inline constexpr int kAvatarPictureSide = 512;
inline constexpr int kIconPictureSide = 128;

// The size a picture of `size` is drawn at so that its longest side is at most `maxSide`; never
// larger than the picture itself, never smaller than 1 × 1.
QSize downscaledSize(QSize size, int maxSide);

// A picture file as a PNG data URL ("data:image/png;base64,…") whose longest side is at most
// `maxSide`, smoothly scaled and never enlarged (a smaller picture is re-encoded at its own
// size). Fails with "read failed" when the file cannot be read and "decode failed" when it is not
// a picture. When no image of the target size can be had (memory), the file itself is returned
// as a data URL of its own type.
Result<QString> downscaleImage(const QString &path, int maxSide = kIconPictureSide);

// The picture inside a "data:image/…;base64," URL; a null image for anything else.
QImage imageFromDataUrl(const QString &url);

} // namespace kumopad
