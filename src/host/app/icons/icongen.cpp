// Draws the Kumopad icon — a rounded violet tile holding a small white cloud-shaped pad with
// two buttons — and writes it as kumopad.svg plus PNG renders. The shapes are defined once here,
// so the vector file and the pictures cannot drift apart.
//
//   kumopad-icongen <output folder>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>

namespace {

// Side of the square that the shapes' coordinates refer to. render scales from it, but svg spells
// out 512 in its header, so the two must change together.
constexpr double canvas = 512;

struct Circle {
    double x, y, r;
};

// Tile.
constexpr double tileInset = 24, tileRadius = 116;
const QColor tileTop(0xcf, 0xc2, 0xff), tileBottom(0x7c, 0x68, 0xee);
// Cloud: a rounded base and three puffs.
constexpr double baseX = 112, baseY = 236, baseW = 288, baseH = 132, baseR = 66;
// Together with the base, the puffs make a cloud from x 112 to 410 and y 122 to 368, well inside
// the tile's 24 to 488.
constexpr Circle puffs[] = {{190, 248, 70}, {284, 214, 92}, {352, 272, 58}};
// How far the shadow sits below the cloud; only the part the cloud does not cover shows.
constexpr double shadowDy = 14;
// The shadow's last value is its alpha: 0x4c is 76, and 76 / 255 appears in the SVG as an opacity
// of 0.30.
const QColor cloud(0xff, 0xff, 0xff), shadow(0x3c, 0x28, 0x8c, 0x4c);
// The pad's controls: a direction cross and a round button.
constexpr double crossX = 214, crossY = 304, crossArm = 60, crossThick = 20;
constexpr Circle buttons[] = {{304, 304, 21}};
const QColor button(0x7c, 0x68, 0xee);

// One bar of the cross, centred on crossX and crossY. The horizontal one starts at 184, 294 and
// measures 60 by 20; the vertical one starts at 204, 274 and measures 20 by 60.
QRectF crossBar(bool horizontal) {
    return horizontal
               ? QRectF(crossX - crossArm / 2, crossY - crossThick / 2, crossArm, crossThick)
               : QRectF(crossX - crossThick / 2, crossY - crossArm / 2, crossThick, crossArm);
}

// Gives the cloud's outline moved down by dy, which is 0 for the cloud itself and shadowDy for its
// shadow.
QPainterPath cloudPath(double dy) {
    QPainterPath path;
    path.addRoundedRect(QRectF(baseX, baseY + dy, baseW, baseH), baseR, baseR);
    for (const Circle &c : puffs) {
        QPainterPath puff;
        puff.addEllipse(QPointF(c.x, c.y + dy), c.r, c.r);
        // The shapes are merged rather than just added: under the path's default odd-even rule,
        // overlapping parts would turn into holes.
        path = path.united(puff);
    }
    return path;
}

// Draws the icon afresh for each size instead of shrinking a large picture. At 16 pixels the scale
// is 16 / 512, so the tile's inset of 24 becomes 0.75 pixels.
QImage render(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the area outside the tile's round corners is never
    // painted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / canvas, size / canvas);
    p.setPen(Qt::NoPen);

    QLinearGradient g(0, 0, canvas, canvas);
    g.setColorAt(0, tileTop);
    g.setColorAt(1, tileBottom);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(tileInset, tileInset, canvas - 2 * tileInset, canvas - 2 * tileInset),
                      tileRadius, tileRadius);

    // The order makes the layers: the shadow over the tile, the cloud over its shadow, the
    // controls on top. svg writes its groups in the same order.
    p.setBrush(shadow);
    p.drawPath(cloudPath(shadowDy));
    p.setBrush(cloud);
    p.drawPath(cloudPath(0));
    p.setBrush(button);
    // The bars overlap in the middle, which does not show because their colour is opaque. Half the
    // thickness as radius makes the ends fully round.
    for (bool horizontal : {true, false})
        p.drawRoundedRect(crossBar(horizontal), crossThick / 2, crossThick / 2);
    for (const Circle &c : buttons)
        p.drawEllipse(QPointF(c.x, c.y), c.r, c.r);
    return image;
}

// Writes the same constants out as SVG text, so a changed shape shows up in both outputs. A new
// kind of shape has to be added here and in render.
QString svg() {
    QString out;
    QTextStream s(&out);
    // Writes the base and the puffs as separate elements, without the merging done in cloudPath.
    // For the shadow, dy is 14, so the base's y becomes 250 and the first puff's cy 262.
    auto cloudShapes = [&](double dy) {
        s << QStringLiteral("    <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\"/>\n")
                 .arg(baseX)
                 .arg(baseY + dy)
                 .arg(baseW)
                 .arg(baseH)
                 .arg(baseR);
        for (const Circle &c : puffs)
            s << QStringLiteral("    <circle cx=\"%1\" cy=\"%2\" r=\"%3\"/>\n")
                     .arg(c.x)
                     .arg(c.y + dy)
                     .arg(c.r);
    };
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"0 0 512 "
         "512\">\n";
    s << "  <defs>\n    <linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">\n"
      << "      <stop offset=\"0\" stop-color=\"" << tileTop.name() << "\"/>\n"
      << "      <stop offset=\"1\" stop-color=\"" << tileBottom.name() << "\"/>\n"
      << "    </linearGradient>\n  </defs>\n";
    // arg fills every "%1" at once, so x and y both get 24; width and height are 512 - 2 * 24 =
    // 464.
    s << QStringLiteral("  <rect x=\"%1\" y=\"%1\" width=\"%2\" height=\"%2\" rx=\"%3\" "
                        "fill=\"url(#tile)\"/>\n")
             .arg(tileInset)
             .arg(canvas - 2 * tileInset)
             .arg(tileRadius);
    // Overlapping shapes of one group share a fill and an opacity, so they read as one outline.
    s << "  <g fill=\"" << shadow.name(QColor::HexRgb) << "\" opacity=\""
      << QString::number(shadow.alphaF(), 'f', 2) << "\">\n";
    cloudShapes(shadowDy);
    s << "  </g>\n  <g fill=\"" << cloud.name() << "\">\n";
    cloudShapes(0);
    s << "  </g>\n  <g fill=\"" << button.name() << "\">\n";
    for (bool horizontal : {true, false}) {
        const QRectF r = crossBar(horizontal);
        s << QStringLiteral("    <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\"/>\n")
                 .arg(r.x())
                 .arg(r.y())
                 .arg(r.width())
                 .arg(r.height())
                 .arg(crossThick / 2);
    }
    for (const Circle &c : buttons)
        s << QStringLiteral("    <circle cx=\"%1\" cy=\"%2\" r=\"%3\"/>\n")
                 .arg(c.x)
                 .arg(c.y)
                 .arg(c.r);
    s << "  </g>\n</svg>\n";
    return out;
}

} // namespace

// Exits with 2 for a wrong number of arguments, 1 when a file cannot be written and 0 when all are
// done. Files written before a failure stay in place.
int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // The folder must already exist, as QFile does not create it.
    QFile file(dir + QStringLiteral("/kumopad.svg"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(svg().toUtf8()) < 0)
        return 1;
    // These sizes match the ones DesktopApp::applicationIcon asks for by name, so a size added or
    // dropped there has to change here too.
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        // The format comes from the .png ending of the name.
        if (!render(size).save(dir + QStringLiteral("/kumopad-%1.png").arg(size)))
            return 1;
    }
    return 0;
}
