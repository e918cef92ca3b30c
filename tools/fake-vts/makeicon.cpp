// Draws the sample model's icon: a small cloud face on a sky tile.
//   fake-vts-icon <out.png>

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

int main(int argc, char **argv) {
    // Must come before the QGuiApplication is constructed, which picks its platform plugin then.
    // The offscreen one lets the tool run on a build machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fake-vts-icon <out.png>\n");
        return 2;
    }

    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; clearing them also keeps the area outside the rounded
    // corners transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, 128);
    sky.setColorAt(0, QColor(0x8e, 0xc5, 0xff));
    sky.setColorAt(1, QColor(0xc9, 0xb6, 0xff));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(0, 0, 128, 128), 28, 28);

    QPainterPath cloud;
    cloud.addEllipse(QPointF(44, 70), 24, 24);
    cloud.addEllipse(QPointF(66, 56), 30, 30);
    cloud.addEllipse(QPointF(90, 72), 22, 22);
    cloud.addRoundedRect(QRectF(20, 66, 92, 30), 15, 15);
    // The parts overlap, and the default odd-even rule would leave holes where two of them meet.
    cloud.setFillRule(Qt::WindingFill);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawPath(cloud.translated(0, 4)); // soft drop shadow
    p.setBrush(Qt::white);
    p.drawPath(cloud.simplified());

    p.setBrush(QColor(0x3a, 0x33, 0x5c));
    p.drawEllipse(QPointF(54, 72), 4.5, 6);
    p.drawEllipse(QPointF(80, 72), 4.5, 6);
    p.setBrush(QColor(0xff, 0x8f, 0xb1, 170));
    p.drawEllipse(QPointF(44, 82), 6, 3.5);
    p.drawEllipse(QPointF(90, 82), 6, 3.5);
    QPen mouth(QColor(0x3a, 0x33, 0x5c), 3, Qt::SolidLine, Qt::RoundCap);
    p.setPen(mouth);
    p.setBrush(Qt::NoBrush);
    // Angles count in sixteenths of a degree, counter-clockwise from three o'clock: from 200 to
    // 340 degrees the arc runs along the bottom and makes a smile.
    p.drawArc(QRectF(60, 74, 14, 10), 200 * 16, 140 * 16);
    p.end();

    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
