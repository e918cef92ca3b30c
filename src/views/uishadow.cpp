#include "views/uishadow.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QSGTransformNode>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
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

UiShadow::UiShadow(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::NoButton);
}

void UiShadow::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    update();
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
    m_layers.clear();
    for (const QVariant &v : layers) {
        const QVariantMap map = v.toMap();
        m_layers.push_back(Layer{map.value(QStringLiteral("x")).toReal(),
                                 map.value(QStringLiteral("y")).toReal(),
                                 std::max<qreal>(0, map.value(QStringLiteral("blur")).toReal()),
                                 map.value(QStringLiteral("spread")).toReal(),
                                 map.value(QStringLiteral("color")).value<QColor>()});
    }
    update();
    Q_EMIT layersChanged();
}

void UiShadow::geometryChange(const QRectF &now, const QRectF &before) {
    QQuickItem::geometryChange(now, before);
    if (now.size() != before.size())
        update();
}

void UiShadow::itemChange(ItemChange change, const ItemChangeData &data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemDevicePixelRatioHasChanged)
        update();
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

namespace {

// What a shadow picture depends on, in device pixels. `size` is empty for the nine-slice square
// and the rectangle's own size for one smaller than that square.
struct PictureKey {
    qreal radius = 0, blur = 0, spread = 0;
    QRgba64 colour;
    QSizeF size;

    bool operator==(const PictureKey &o) const {
        return std::tie(radius, blur, spread, size) ==
                   std::tie(o.radius, o.blur, o.spread, o.size) &&
               colour == o.colour;
    }
};

// Side of the nine-slice square: big enough that its centre row and column are out of every
// corner's reach.
int core(const PictureKey &key) {
    const qreal s = key.spread;
    const qreal reach = std::max<qreal>(0, key.radius + s) - s + 1.5 * key.blur + 2;
    return 2 * int(std::ceil(std::max<qreal>(reach, 1))) + 1;
}

// One shadow picture, shared by every shadow that needs it, with its textures in the windows that
// draw it. The image nodes hold the picture and the texture; the last one to go frees them.
struct Picture {
    PictureKey key;
    QImage image;
    int core = 0;   // side of the square in the picture (for the nine slices)
    int margin = 0; // how far the picture reaches beyond the rectangle
    std::vector<std::pair<const QQuickWindow *, std::weak_ptr<QSGTexture>>> textures;
};

// Pictures are looked up from the scene graph's sync, which runs on each window's own render
// thread, so the store is guarded.
class PictureStore {
public:
    std::shared_ptr<Picture> picture(const PictureKey &key) {
        QMutexLocker lock(&m_mutex);
        forgetUnused();
        for (const std::weak_ptr<Picture> &held : m_pictures)
            if (std::shared_ptr<Picture> p = held.lock(); p && p->key == key)
                return p;
        auto p = std::make_shared<Picture>();
        p->key = key;
        UiShadow::Layer layer;
        layer.blur = key.blur;
        layer.spread = key.spread;
        layer.color = QColor::fromRgba64(key.colour);
        p->margin = UiShadow::margin(layer);
        if (key.size.isEmpty()) {
            p->core = core(key);
            p->image = UiShadow::render(p->core, p->core, key.radius, layer);
        } else {
            p->image = UiShadow::render(key.size.width(), key.size.height(), key.radius, layer);
        }
        m_pictures.push_back(p);
        return p;
    }

    std::shared_ptr<QSGTexture> texture(Picture &picture, QQuickWindow *window) {
        QMutexLocker lock(&m_mutex);
        auto &textures = picture.textures;
        textures.erase(std::remove_if(textures.begin(), textures.end(),
                                      [](const auto &t) { return t.second.expired(); }),
                       textures.end());
        for (const auto &[owner, held] : textures)
            if (owner == window)
                if (std::shared_ptr<QSGTexture> t = held.lock())
                    return t;
        std::shared_ptr<QSGTexture> t(window->createTextureFromImage(picture.image));
        textures.emplace_back(window, t);
        return t;
    }

    int count() {
        QMutexLocker lock(&m_mutex);
        forgetUnused();
        return int(m_pictures.size());
    }

private:
    void forgetUnused() {
        m_pictures.erase(std::remove_if(m_pictures.begin(), m_pictures.end(),
                                        [](const auto &p) { return p.expired(); }),
                         m_pictures.end());
    }

    QMutex m_mutex;
    std::vector<std::weak_ptr<Picture>> m_pictures;
};

PictureStore &pictures() {
    static PictureStore store;
    return store;
}

// The image nodes of one shadow. They sit under a transform node, not a plain QSGNode: the
// software renderer remembers the transform, opacity and clip at each transform, opacity and clip
// node it walks, and when a node changes on its own later it takes its parent's remembered state,
// the window's plain state when the parent is none of those. Under a plain node, slices given new
// pictures by a theme switch were drawn at the window's corner, unclipped and opaque.
class ShadowNode : public QSGTransformNode {
public:
    ~ShadowNode() override {
        // The image nodes go before the textures they show.
        while (QSGNode *child = firstChild()) {
            removeChildNode(child);
            delete child;
        }
    }
    std::vector<std::shared_ptr<Picture>> pictures;
    std::vector<std::shared_ptr<QSGTexture>> textures;
};

} // namespace

int UiShadow::pictureCount() { return pictures().count(); }

QSGNode *UiShadow::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<ShadowNode *>(old);
    const QRectF caster = boundingRect().adjusted(m_inset, m_inset, -m_inset, -m_inset);
    QQuickWindow *win = window();
    if (caster.width() <= 0 || caster.height() <= 0 || m_layers.isEmpty() || !win) {
        delete node;
        return nullptr;
    }
    if (!node)
        node = new ShadowNode;
    const qreal dpr = win->effectiveDevicePixelRatio();
    std::vector<std::shared_ptr<Picture>> held;
    std::vector<std::shared_ptr<QSGTexture>> textures;

    // The image nodes are kept from one update to the next and given their new pictures and
    // places; only a change in their number adds or removes some.
    QSGNode *next = node->firstChild();
    auto place = [&](QSGTexture *texture, const QRectF &dst, const QRectF &src) {
        auto *image = static_cast<QSGImageNode *>(next);
        const bool added = !image;
        if (added) {
            image = win->createImageNode();
            image->setOwnsTexture(false);
            image->setFiltering(QSGTexture::Linear);
        } else {
            next = next->nextSibling();
        }
        if (image->texture() != texture)
            image->setTexture(texture);
        image->setRect(dst);
        image->setSourceRect(src);
        if (added) // only with its texture set: the renderer looks at it as it comes in
            node->appendChildNode(image);
    };

    for (const Layer &layer : m_layers) {
        PictureKey key{m_radius * dpr, layer.blur * dpr, layer.spread * dpr, layer.color.rgba64(),
                       QSizeF()};
        const int square = core(key);
        const bool small = caster.width() * dpr < square || caster.height() * dpr < square;
        if (small) // smaller than the nine-slice square: this size's own shadow
            key.size = caster.size() * dpr;
        std::shared_ptr<Picture> slices = pictures().picture(key);
        const Picture &p = *slices;
        std::shared_ptr<QSGTexture> texture = pictures().texture(*slices, win);
        const qreal m = p.margin / dpr;
        const QRectF target = caster.translated(layer.x, layer.y).adjusted(-m, -m, m, m);
        const QSizeF size(p.image.width(), p.image.height());
        if (small) {
            place(texture.get(), QRectF(target.topLeft(), size / dpr), QRectF(QPointF(), size));
        } else {
            const int edge = p.margin + p.core / 2; // width of the left and top slices
            const int far = p.image.width() - edge - 1;
            const qreal xs[4] = {target.left(), target.left() + edge / dpr,
                                 target.right() - far / dpr, target.right()};
            const qreal ys[4] = {target.top(), target.top() + edge / dpr,
                                 target.bottom() - far / dpr, target.bottom()};
            const int sx[4] = {0, edge, edge + 1, p.image.width()};
            const int sy[4] = {0, edge, edge + 1, p.image.height()};
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    const QRectF dst(QPointF(xs[i], ys[j]), QPointF(xs[i + 1], ys[j + 1]));
                    const QRectF src(QPointF(sx[i], sy[j]), QPointF(sx[i + 1], sy[j + 1]));
                    if (dst.width() > 0 && dst.height() > 0)
                        place(texture.get(), dst, src);
                }
            }
        }
        held.push_back(std::move(slices));
        textures.push_back(std::move(texture));
    }
    while (next) {
        QSGNode *gone = next;
        next = next->nextSibling();
        node->removeChildNode(gone);
        delete gone;
    }
    // Dropped only now that no image node shows them.
    node->pictures = std::move(held);
    node->textures = std::move(textures);
    return node;
}

} // namespace kumopad
