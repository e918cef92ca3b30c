/*
 * Compares drawn shadows with a reference and counts the pictures behind them. One test sets a
 * grabbed QML snippet against a picture painted with UiShadow::render, one measures how many
 * pictures six shadows add, and one switches the theme under a live view and compares it with a
 * second view loaded afterwards. The two pixel tests take their cases from the slot with the _data
 * suffix, which Qt Test runs before the slot of the same name. The grabs matter for the order:
 * they make the scene draw, so they come before the checks on its result.
 */
#include "views/uishadow.h"

#include "fakewindowops.h"
#include "testmain.h"
#include "viewharness.h"

#include "views/uicontext.h"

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
    // The view is 440 by 320 with the item at 60,50, so a new size has to leave room for the blur
    // on the right and below. The widest row already ends at x = 380 before its blur.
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
        // Equals '#90000000' in the snippet: QML puts alpha first, so 0x90 is the opacity of
        // black, 144 of 255. The two descriptions of the layer have to be changed together, or the
        // test compares different shadows.
        layer.color = QColor(0, 0, 0, 0x90);
        QImage expected(drawn.size(), QImage::Format_ARGB32);
        expected.fill(drawn.pixel(0, 0)); // the theme's background, far from the shadow
        {
            // The painter lives in this block only, so it has finished with the image before the
            // pixels are read.
            QPainter p(&expected);
            // The rendered picture reaches m pixels beyond the rectangle, so its corner goes m up
            // and left of the rectangle's, after the layer's own offset of 0,6.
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
                // Counts pixels whose red is more than 4 below the background's. Two blank
                // pictures would agree perfectly, so the count has to pass four per pixel of
                // width, 1200 for the card, for the comparison to mean anything.
                darkened += qRed(a) + 4 < qRed(drawn.pixel(0, 0));
            }
        QVERIFY2(darkened > size.width() * 4, "no shadow drawn");
        // The largest difference of a single channel decides, not an average, so one bad seam
        // between two slices fails the row.
        QVERIFY2(worst <= 8, qPrintable(QStringLiteral("off by up to %1").arg(worst)));
    }

    // Shadows of one radius and layers hold one picture per layer between them, however many
    // there are; another radius has its own.
    void sameShadowsShareTheirPictures() {
        UiHarness ui;
        ui.configure(Json{{"language", "English"}});
        ui.start();
        // Pictures of earlier shadows may still be counted here, so the test looks at the growth
        // only.
        const int before = UiShadow::pictureCount();
        QuickSnippet view;
        QVERIFY2(view.load(QStringLiteral(
                               "Repeater { model: 6\n"
                               "  UiShadow { x: 20 + index * 130; y: 40; width: 110; height: 90; "
                               "radius: index < 5 ? 12 : 6; layers: [{x: 0, y: 4, blur: 10, "
                               "spread: 0, color: '#60000000'}, {x: 0, y: 1, blur: 2, spread: 0, "
                               "color: '#30000000'}] } }"),
                           QSize(820, 180)),
                 qPrintable(view.errors().join(u'\n')));
        view.grab();
        // Two radii times two layers: the five shadows of radius 12 share two pictures and the
        // sixth, of radius 6, adds two. Without sharing, six shadows would need twelve. The view
        // is still alive here, so its shadows still hold them.
        QCOMPARE(UiShadow::pictureCount() - before, 4);
    }

    // A theme switch while the shadows are on screen leaves the window as a fresh start in the
    // new theme would draw it: the software renderer takes the shadow's redrawn slices at their
    // item's place, under its parents' opacity and clip, not at the window's corner.
    void themeSwitchDrawsAsAFreshStart_data() {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        const QString card = QStringLiteral(
            "Item { x: 130; y: 90; width: 300; height: 200\n"
            "  UiShadow { anchors.fill: parent; radius: 20; layers: Theme.floatingShadow }\n"
            "  Rectangle { anchors.fill: parent; radius: 20; color: Theme.surface } }");
        // At the window's corner, so that only the parent's opacity or clip is at stake.
        const QString cornered =
            QStringLiteral("Item { %1\n"
                           "  UiShadow { width: 420; height: 320; inset: 70; radius: 16; "
                           "layers: Theme.floatingShadow } }");
        const QList<std::tuple<const char *, QString, QSize>> rows = {
            {"moved card", card, QSize(560, 400)},
            {"half transparent", cornered.arg(QStringLiteral("opacity: 0.5")), QSize(440, 340)},
            {"clipped", cornered.arg(QStringLiteral("width: 250; height: 150; clip: true")),
             QSize(440, 340)},
            {"window", QStringLiteral("WindowShell { anchors.fill: parent }"), QSize(1440, 880)},
        };
        // Runs each scene in both directions, giving eight rows.
        for (const auto &[name, qml, size] : rows) {
            QTest::addRow("%s, light to dark", name) << qml << size << "light"
                                                     << "dark";
            QTest::addRow("%s, dark to light", name) << qml << size << "dark"
                                                     << "light";
        }
    }
    void themeSwitchDrawsAsAFreshStart() {
        QFETCH(QString, qml);
        QFETCH(QSize, size);
        QFETCH(QString, from);
        QFETCH(QString, to);
        UiHarness ui;
        ui.configure(Json{{"language", "English"}, {"theme", toStd(from)}});
        ui.start();
        ui.settle(1000);
        ui.storeObject->setReducedMotion(true);
        // Declared before the two views, so it is destroyed after them; the context only keeps its
        // address.
        FakeWindowOps window;
        UiContext::current().window = &window;

        QuickSnippet live;
        QVERIFY2(live.load(qml, size), qPrintable(live.errors().join(u'\n')));
        // This grab draws the scene in the old theme. Without it the next grab would be the first
        // drawing, which is a fresh start itself, and the slices redrawn by a switch would go
        // untested.
        const QImage before = live.grab();
        ui.services->settings().setTheme(to);
        const QImage switched = live.grab().convertToFormat(QImage::Format_RGB32);

        // Loaded after the switch in the same harness, so this view has never been drawn in the
        // old theme.
        QuickSnippet fresh;
        QVERIFY2(fresh.load(qml, size), qPrintable(fresh.errors().join(u'\n')));
        const QImage expected = fresh.grab().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(switched.size(), expected.size());
        // If the switch had no effect, the live and the fresh view would match for the wrong
        // reason.
        QVERIFY2(before.convertToFormat(QImage::Format_RGB32) != expected,
                 "the theme did not change");

        int wrong = 0;
        QPoint first;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb a = switched.pixel(x, y), b = expected.pixel(x, y);
                // A pixel is wrong when a channel differs by more than 2. The increment stands
                // behind the && so that it counts wrong pixels only, and its old value of 0 marks
                // the first one, in order of rows from the top.
                if (std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))}) > 2 &&
                    wrong++ == 0)
                    first = QPoint(x, y);
            }
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 pixels differ from a fresh start, the "
                                                       "first at %2,%3")
                                            .arg(wrong)
                                            .arg(first.x())
                                            .arg(first.y())));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so moc's output has to be included below it.
KUMOPAD_TEST(ShadowTest)
#include "tst_shadow.moc"
