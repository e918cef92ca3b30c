/*
 * Paints a source item's texture onto a triangle mesh shaped like a rounded rectangle. The setters
 * and size changes only store state and call update(); the scene graph then calls
 * updatePaintNode(), which fetches the texture, gets the rim from outline() and rebuilds the mesh.
 * With no texture or an empty size there is no node at all.
 */
#include "views/uiroundedclip.h"

#include <QSGDynamicTexture>
#include <QSGGeometryNode>
#include <QSGTexture>
#include <QSGTextureMaterial>
#include <QSGTextureProvider>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kumopad {

namespace {

// A layer's texture is drawn into only when someone asks for it before the frame; image and
// shader nodes do that in preprocess(), and so must we.
class ClipNode final : public QSGGeometryNode {
public:
    ClipNode() {
        setMaterial(&m_material);
        setGeometry(&m_geometry);
        m_material.setFiltering(QSGTexture::Linear);
        m_geometry.setDrawingMode(QSGGeometry::DrawTriangles);
        // Without this flag the renderer would not call preprocess().
        setFlag(QSGNode::UsePreprocess);
    }
    void preprocess() override {
        if (auto *dynamic = qobject_cast<QSGDynamicTexture *>(m_material.texture()))
            dynamic->updateTexture();
    }
    // Held by value, so the node must not get the OwnsMaterial or OwnsGeometry flags, which would
    // make it delete them.
    QSGTextureMaterial m_material;
    QSGGeometry m_geometry{QSGGeometry::defaultAttributes_TexturedPoint2D(), 0};
};

} // namespace

UiRoundedClip::UiRoundedClip(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

void UiRoundedClip::setSource(const QVariant &source) {
    // Anything that is not a QQuickItem becomes null, which clears the source.
    auto *item = qobject_cast<QQuickItem *>(source.value<QObject *>());
    if (item == m_source)
        return;
    m_source = item;
    update();
    Q_EMIT sourceChanged();
}

void UiRoundedClip::setRadius(qreal r) {
    if (qFuzzyCompare(r, m_radius))
        return;
    m_radius = r;
    update();
    Q_EMIT shapeChanged();
}

void UiRoundedClip::setCorner(int i, qreal r) {
    if (qFuzzyCompare(r, m_corner[i]))
        return;
    m_corner[i] = r;
    update();
    Q_EMIT shapeChanged();
}

void UiRoundedClip::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A pure move needs no new mesh, as the vertices are in item coordinates.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QList<QPointF> UiRoundedClip::outline(const QSizeF &size, const qreal radii[4]) {
    constexpr qreal pi = std::numbers::pi;
    const qreal w = size.width(), h = size.height();
    // Keeps neighbouring arcs from overlapping: at 100 × 40 a radius of 26 is cut to 20.
    const qreal limit = std::min(w, h) / 2;
    // Corner centres and the angle each quarter arc starts at (clockwise, y down).
    struct Corner {
        qreal cx, cy, start;
    };
    QList<QPointF> points;
    for (int i = 0; i < 4; ++i) {
        const qreal r = std::clamp<qreal>(radii[i], 0, limit);
        // With w = 100 and r = 10, corner 1 has its centre at (90, 10) and runs from (90, 0) at
        // 1.5 pi to (100, 10) at 2 pi.
        const Corner c[4] = {
            {r, r, pi}, {w - r, r, 1.5 * pi}, {w - r, h - r, 0}, {r, h - r, 0.5 * pi}};
        if (r <= 0) {
            const QPointF square[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
            points << square[i];
            continue;
        }
        // About one segment per 2 px of arc keeps the curve smooth without many vertices.
        const int segments = std::clamp(int(std::ceil(r * pi / 4)), 4, 48);
        // Both ends are included: r = 10 gives ceil(7.85) = 8 segments and so 9 points.
        for (int s = 0; s <= segments; ++s) {
            const qreal a = c[i].start + (pi / 2) * s / segments;
            points << QPointF(c[i].cx + r * std::cos(a), c[i].cy + r * std::sin(a));
        }
    }
    return points;
}

QSGNode *UiRoundedClip::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<ClipNode *>(old);
    QSGTextureProvider *provider =
        m_source && m_source->isTextureProvider() ? m_source->textureProvider() : nullptr;
    if (provider != m_provider) {
        if (m_provider)
            disconnect(m_provider, nullptr, this, nullptr);
        m_provider = provider;
        // Queued, because the provider may signal from the render thread while update() belongs on
        // the item's own thread.
        if (provider)
            connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update,
                    Qt::QueuedConnection);
    }
    QSGTexture *texture = provider ? provider->texture() : nullptr;
    // Also guards the divisions by width() and height() in texAt.
    if (!texture || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node)
        node = new ClipNode;
    node->m_material.setTexture(texture);

    const qreal radii[4] = {effectiveRadius(0), effectiveRadius(1), effectiveRadius(2),
                            effectiveRadius(3)};
    const QList<QPointF> ring = outline(size(), radii);
    // The texture may be part of an atlas, so item coordinates are scaled into its sub-rectangle
    // rather than into 0 to 1.
    const QRectF sub = texture->normalizedTextureSubRect();
    const QPointF centre(width() / 2, height() / 2);
    auto texAt = [&](QPointF p) {
        return QPointF(sub.x() + sub.width() * p.x() / width(),
                       sub.y() + sub.height() * p.y() / height());
    };
    // A fan from the centre, as separate triangles (fans are not available everywhere).
    QSGGeometry *geometry = node->geometry();
    // One triangle per rim point: four square corners make 12 vertices.
    geometry->allocate(int(ring.size()) * 3);
    QSGGeometry::TexturedPoint2D *v = geometry->vertexDataAsTexturedPoint2D();
    const QPointF tc = texAt(centre);
    for (qsizetype i = 0; i < ring.size(); ++i) {
        const QPointF a = ring[i];
        // The modulo joins the last point to the first and closes the shape.
        const QPointF b = ring[(i + 1) % ring.size()];
        const QPointF ta = texAt(a), tb = texAt(b);
        v[3 * i + 0].set(float(centre.x()), float(centre.y()), float(tc.x()), float(tc.y()));
        v[3 * i + 1].set(float(a.x()), float(a.y()), float(ta.x()), float(ta.y()));
        v[3 * i + 2].set(float(b.x()), float(b.y()), float(tb.x()), float(tb.y()));
    }
    // The vertices are rewritten in place, so the renderer has to be told to read them again.
    node->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
    return node;
}

} // namespace kumopad
