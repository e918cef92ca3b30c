#include "views/uishadow.h"

#include "testmain.h"
#include "viewharness.h"

#include <QPainter>
#include <QTest>

#include <cstdlib>

using namespace kumopad;
using namespace kumopad::testing;

// The shadow as the scene draws it (nine stretched slices of a small picture, or the picture of
// its own size below that) against the shadow of the whole rectangle blurred in one piece.
class ShadowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void slicesMatchTheWholeShadow_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("radius");
        QTest::newRow("card") << QSize(300, 200) << qreal(20);
        QTest::newRow("wide and flat") << QSize(320, 60) << qreal(12);
        QTest::newRow("smaller than the slices") << QSize(30, 24) << qreal(8);
    }
    void slicesMatchTheWholeShadow() {
        QFETCH(QSize, size);
        QFETCH(qreal, radius);
        UiHarness ui;
        ui.configure(Json{{"language", "English"}, {"instances", Json::array()}});
        ui.start();
        ui.settle();
        const QPoint at(60, 50);
        QuickSnippet view;
        QVERIFY2(view.load(QStringLiteral("UiShadow { x: %1; y: %2; width: %3; height: %4; "
                                          "radius: %5; layers: [{x: 0, y: 6, blur: 18, spread: "
                                          "1, color: '#90000000'}] }")
                               .arg(at.x())
                               .arg(at.y())
                               .arg(size.width())
                               .arg(size.height())
                               .arg(radius),
                           QSize(440, 320)),
                 qPrintable(view.errors().join(u'\n')));
        const QImage drawn = view.grab().convertToFormat(QImage::Format_ARGB32);

        UiShadow::Layer layer;
        layer.y = 6;
        layer.blur = 18;
        layer.spread = 1;
        layer.color = QColor(0, 0, 0, 0x90);
        QImage expected(drawn.size(), QImage::Format_ARGB32);
        expected.fill(drawn.pixel(0, 0)); // the theme's background, far from the shadow
        {
            QPainter p(&expected);
            const int m = UiShadow::margin(layer);
            p.drawImage(at + QPoint(0, 6) - QPoint(m, m),
                        UiShadow::render(size.width(), size.height(), radius, layer));
        }
        int worst = 0, darkened = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y), b = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                darkened += qRed(a) + 4 < qRed(drawn.pixel(0, 0));
            }
        QVERIFY2(darkened > size.width() * 4, "no shadow drawn");
        QVERIFY2(worst <= 8, qPrintable(QStringLiteral("off by up to %1").arg(worst)));
    }
};

KUMOPAD_TEST(ShadowTest)
#include "tst_shadow.moc"
