#include "views/uishadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kumopad {

namespace {

// Three box blurs in a row come close to a Gaussian; CSS blur radii are two standard deviations.
std::vector<int> boxRadii(double sigma) {
    constexpr int n = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double mIdeal = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) /
                          (-4.0 * lower - 4.0);
    const int m = int(std::lround(mIdeal));
    std::vector<int> radii;
    for (int i = 0; i < n; ++i)
        radii.push_back(((i < m ? lower : upper) - 1) / 2);
    return radii;
}

// One box blur pass along rows (stride 1) or columns (stride w); outside the picture is clear.
void boxPass(std::vector<float> &data, int w, int h, int radius, bool rows) {
    if (radius <= 0)
        return;
    const int len = rows ? w : h;
    const int lines = rows ? h : w;
    const int step = rows ? 1 : w;
    std::vector<float> line(static_cast<size_t>(len));
    const float scale = 1.0f / float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        float *base = data.data() + (rows ? l * w : l);
        for (int i = 0; i < len; ++i)
            line[size_t(i)] = base[i * step];
        float sum = 0;
        for (int i = 0; i <= radius && i < len; ++i)
            sum += line[size_t(i)];
        for (int i = 0; i < len; ++i) {
            base[i * step] = sum * scale;
            const int add = i + radius + 1;
            const int drop = i - radius;
            if (add < len)
                sum += line[size_t(add)];
            if (drop >= 0)
                sum -= line[size_t(drop)];
        }
    }
}

} // namespace

UiShadow::UiShadow(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void UiShadow::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    rebuild();
    Q_EMIT radiusChanged();
}

void UiShadow::setInset(qreal inset) {
    if (qFuzzyCompare(inset, m_inset))
        return;
    m_inset = inset;
    update();
    Q_EMIT insetChanged();
}

void UiShadow::setLayers(const QVariantList &layers) {
    if (layers == m_layerList)
        return;
    m_layerList = layers;
    rebuild();
    Q_EMIT layersChanged();
}

int UiShadow::margin(const Layer &layer) {
    return int(std::ceil(1.5 * layer.blur + std::max<qreal>(0, layer.spread))) + 1;
}

QImage UiShadow::render(qreal w, qreal h, qreal r, const Layer &layer) {
    const int m = margin(layer);
    const int pw = int(std::ceil(w)) + 2 * m;
    const int ph = int(std::ceil(h)) + 2 * m;
    QImage shape(pw, ph, QImage::Format_Grayscale8);
    shape.fill(0);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        const qreal s = layer.spread;
        const QRectF rect(m - s, m - s, w + 2 * s, h + 2 * s);
        if (rect.width() > 0 && rect.height() > 0) {
            const qreal rr = std::clamp<qreal>(r + s, 0, std::min(rect.width(), rect.height()) / 2);
            p.drawRoundedRect(rect, rr, rr);
        }
    }
    std::vector<float> alpha(size_t(pw) * size_t(ph));
    for (int y = 0; y < ph; ++y) {
        const uchar *row = shape.constScanLine(y);
        for (int x = 0; x < pw; ++x)
            alpha[size_t(y) * size_t(pw) + size_t(x)] = row[x] / 255.0f;
    }
    if (layer.blur > 0) {
        for (int radius : boxRadii(layer.blur / 2.0)) {
            boxPass(alpha, pw, ph, radius, true);
            boxPass(alpha, pw, ph, radius, false);
        }
    }
    QImage out(pw, ph, QImage::Format_ARGB32_Premultiplied);
    const QColor c = layer.color;
    const float ca = float(c.alphaF());
    for (int y = 0; y < ph; ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < pw; ++x) {
            const float a = std::clamp(alpha[size_t(y) * size_t(pw) + size_t(x)], 0.0f, 1.0f) * ca;
            row[x] = qRgba(int(c.red() * a + 0.5f), int(c.green() * a + 0.5f),
                           int(c.blue() * a + 0.5f), int(a * 255 + 0.5f));
        }
    }
    return out;
}

void UiShadow::rebuild() {
    m_cache.clear();
    for (const QVariant &v : m_layerList) {
        const QVariantMap map = v.toMap();
        Cached cached;
        cached.layer =
            Layer{map.value(QStringLiteral("x")).toReal(), map.value(QStringLiteral("y")).toReal(),
                  std::max<qreal>(0, map.value(QStringLiteral("blur")).toReal()),
                  map.value(QStringLiteral("spread")).toReal(),
                  map.value(QStringLiteral("color")).value<QColor>()};
        // A square big enough that its centre row and column are out of every corner's reach.
        const qreal s = cached.layer.spread;
        const qreal reach = std::max<qreal>(0, m_radius + s) - s + 1.5 * cached.layer.blur + 2;
        cached.core = 2 * int(std::ceil(std::max<qreal>(reach, 1))) + 1;
        cached.slices = render(cached.core, cached.core, m_radius, cached.layer);
        m_cache.push_back(std::move(cached));
    }
    update();
}

void UiShadow::paint(QPainter *painter) {
    const QRectF caster = boundingRect().adjusted(m_inset, m_inset, -m_inset, -m_inset);
    if (caster.width() <= 0 || caster.height() <= 0)
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Cached &c : m_cache) {
        const int m = margin(c.layer);
        const QRectF target = caster.translated(c.layer.x, c.layer.y).adjusted(-m, -m, m, m);
        if (caster.width() < c.core || caster.height() < c.core) {
            // Smaller than the nine-slice square: draw this size's own shadow.
            painter->drawImage(target.topLeft(),
                               render(caster.width(), caster.height(), m_radius, c.layer));
            continue;
        }
        const QImage &img = c.slices;
        const int edge = m + c.core / 2; // width of the left and top slices
        const int far = img.width() - edge - 1;
        const qreal xs[4] = {target.left(), target.left() + edge, target.right() - far,
                             target.right()};
        const qreal ys[4] = {target.top(), target.top() + edge, target.bottom() - far,
                             target.bottom()};
        const int sx[4] = {0, edge, edge + 1, img.width()};
        const int sy[4] = {0, edge, edge + 1, img.height()};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                const QRectF dst(QPointF(xs[i], ys[j]), QPointF(xs[i + 1], ys[j + 1]));
                const QRectF src(QPointF(sx[i], sy[j]), QPointF(sx[i + 1], sy[j + 1]));
                if (dst.width() > 0 && dst.height() > 0)
                    painter->drawImage(dst, img, src);
            }
        }
    }
}

} // namespace kumopad
