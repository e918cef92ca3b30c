/*
 * Checks the icon set at several levels: the glyph table and the parser behind it, the id lists
 * and default icons, and the pixels an IconItem paints. The table tests compare ids as sets and
 * look at path geometry, while the pixel tests go through paintIcon(), which runs an item's
 * paint() on an in-memory image. An icon value is either a picture or a glyph id, and the tests
 * follow both kinds to what is drawn. The exact counts are part of the contract, so adding an icon
 * means changing them too.
 */
#include "resources/icons.h"
#include "resources/qml/iconitem.h"

#include "testmain.h"

#include <QBuffer>
#include <QPainter>
#include <QSet>
#include <QTest>

using namespace kumopad;

namespace {

// Sets up the item first and then calls paint() by hand, so no window or event loop takes part.
// The image starts fully transparent, so a pixel with alpha above 0 was put there by the item.
QImage paintIcon(const QString &name, qreal size = 28) {
    IconItem item;
    item.setSize(QSizeF(size, size));
    item.setColor(Qt::red);
    item.setName(name);
    const int side = qRound(size);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    return image;
}

// A 40 x 20 picture: blue outer quarters, green middle half.
QString widePicture() {
    // Scaled to cover 28 x 28, the 40 x 20 picture becomes 56 wide. That cuts 14 pixels, or 10
    // source pixels, off each side, which is exactly the blue.
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    // The temporary painter ends with this statement, so the green is finished before the image is
    // saved.
    QPainter(&image).fillRect(10, 0, 20, 20, Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("img:data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace

// Qt Test runs the private slots as tests and feeds each with the rows of the slot of the same
// name plus _data, if there is one. Q_OBJECT in a .cpp file needs the .moc include at the end.
class IconsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyIdOfTheSetHasOneGlyph() {
        const icons::GlyphTable &table = icons::glyphTable();
        // Checked first, because a broken line is left out of the ids and would otherwise show up
        // only as an undrawn icon.
        QVERIFY2(table.errors.isEmpty(), qPrintable(table.errors.join(u'\n')));
        const QSet<QString> set(icons::iconIds().cbegin(), icons::iconIds().cend());
        QCOMPARE(icons::iconIds().size(), 287);
        // A set folds duplicates, so the same size proves that no id is listed twice.
        QCOMPARE(set.size(), 287);
        const QSet<QString> drawn(table.ids.cbegin(), table.ids.cend());
        // Taking both differences catches a glyph without an id as well as an id without a glyph.
        // A QSet has no stable order, so sorting keeps the failure message the same from run to
        // run.
        QStringList undrawn = (set - drawn).values(), unnamed = (drawn - set).values();
        undrawn.sort();
        unnamed.sort();
        QCOMPARE(undrawn, QStringList());
        QCOMPARE(unnamed, QStringList());
    }

    // Each glyph is a visible drawing inside the 24 grid with its padding.
    void glyphsStayOnTheGrid() {
        for (const QString &id : icons::iconIds()) {
            const QPainterPath path = icons::glyphPath(id);
            const QRectF box = path.boundingRect();
            // A straight horizontal or vertical line has a box with one zero side, so one positive
            // side is enough.
            QVERIFY2(!path.isEmpty() && (box.width() > 0 || box.height() > 0), qPrintable(id));
            // The box is that of the bare path without pen width, so the margin leaves room for
            // the stroke.
            const bool inside =
                box.left() >= 1 && box.top() >= 1 && box.right() <= 23 && box.bottom() <= 23;
            QVERIFY2(inside, qPrintable(QStringLiteral("%1 reaches %2,%3 %4x%5")
                                            .arg(id)
                                            .arg(box.x())
                                            .arg(box.y())
                                            .arg(box.width())
                                            .arg(box.height())));
        }
    }

    // Boxes and end points are in path units. A null box means that only the end point and the
    // number of subpaths are checked.
    void pathData_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<int>("subpaths");

        QTest::newRow("absolute lines, implicit lineto after M")
            << "M2 2 10 2L10 6" << QRectF(2, 2, 8, 4) << QPointF(10, 6) << 1;
        QTest::newRow("relative moveto and lines")
            << "m2 3l4 0l0 5" << QRectF(2, 3, 4, 5) << QPointF(6, 8) << 1;
        QTest::newRow("h v H V and close")
            << "M4 4h6v3H2V4z" << QRectF(2, 4, 8, 3) << QPointF(4, 4) << 1;
        // A second dot or a sign starts the next number, so this reads 1.5 and .5, then -1 and
        // -0.5, then 2 and 3. The first line goes to 0.5,0 and the repeated l pair from there to
        // 2.5,3.
        QTest::newRow("compact numbers")
            << "M1.5.5l-1-0.5 2e0,3" << QRectF(0.5, 0, 2, 3) << QPointF(2.5, 3) << 1;
        // After z the current point is the start of the subpath, 2,2, so m1 1 opens the next one
        // at 3,3 and h2 ends at 5,3.
        QTest::newRow("subpaths continue from the close point")
            << "M2 2h4v4z m1 1h2" << QRectF(2, 2, 4, 4) << QPointF(5, 3) << 2;
        // S mirrors the last control point 10,0 at 10,10 and gets 10,20. The first curve peaks at
        // (10 + 0 + 0 + 10) / 8 = 2.5 and the second reaches 17.5, so the box is 15 high.
        QTest::newRow("cubic and smooth cubic")
            << "M0 10C0 0 10 0 10 10S20 20 20 10" << QRectF(0, 2.5, 20, 15) << QPointF(20, 10) << 1;
        QTest::newRow("relative smooth cubic reflects the last control")
            << "M0 10c0-10 10-10 10 0s10 10 10 0" << QRectF(0, 2.5, 20, 15) << QPointF(20, 10) << 1;
        // T mirrors the control point 5,0 at 10,10 to 15,20, so the curves turn at y 5 and y 15.
        QTest::newRow("quadratic and smooth quadratic")
            << "M0 10Q5 0 10 10T20 10" << QRectF(0, 5, 20, 10) << QPointF(20, 10) << 1;
        QTest::newRow("half circle arc")
            << "M4 12A8 8 0 0 1 20 12" << QRectF(4, 4, 16, 8) << QPointF(20, 12) << 1;
        QTest::newRow("other sweep")
            << "M4 12A8 8 0 0 0 20 12" << QRectF(4, 12, 16, 8) << QPointF(20, 12) << 1;
        // In 10-18 the flags and the x offset stand without separators: large arc 1, sweep 0, then
        // -18.
        QTest::newRow("full circle of two relative arcs, packed flags")
            << "M3 12a9 9 0 1 0 18 0a9 9 0 10-18 0" << QRectF(3, 3, 18, 18) << QPointF(3, 12) << 1;
        // Two circles of radius 6 pass through both ends. The flags pick the 270 degree arc around
        // 12,9, hence the 12 x 12 box.
        QTest::newRow("large arc")
            << "M12 3A6 6 0 1 1 6 9" << QRectF(6, 3, 12, 12) << QPointF(6, 9) << 1;
        // The ends are 10 apart, which a radius of 1 cannot span, so it is scaled up to 5.
        QTest::newRow("radius too small grows to fit")
            << "M0 0A1 1 0 0 1 10 0" << QRectF(0, -5, 10, 5) << QPointF(10, 0) << 1;
        QTest::newRow("rotated ellipse arc ends where asked")
            << "M2 12A10 5 45 0 1 14 12" << QRectF() << QPointF(14, 12) << 1;
    }

    void pathData() {
        QFETCH(QString, data);
        QFETCH(QRectF, box);
        QFETCH(QPointF, end);
        QFETCH(int, subpaths);
        QString error;
        const auto path = icons::parsePathData(data, &error);
        QVERIFY2(path, qPrintable(error));
        // Points match within a hundredth of a unit, because a QPainterPath stores arcs as cubic
        // curves that only approximate the circle.
        auto near = [](QPointF a, QPointF b) { return QLineF(a, b).length() < 0.01; };
        QVERIFY2(near(path->currentPosition(), end),
                 qPrintable(QStringLiteral("ends at %1,%2")
                                .arg(path->currentPosition().x())
                                .arg(path->currentPosition().y())));
        if (!box.isNull()) {
            const QRectF got = path->boundingRect();
            QVERIFY2(near(got.topLeft(), box.topLeft()) &&
                         near(got.bottomRight(), box.bottomRight()),
                     qPrintable(QStringLiteral("box %1,%2 %3x%4")
                                    .arg(got.x())
                                    .arg(got.y())
                                    .arg(got.width())
                                    .arg(got.height())));
        }
        int moves = 0;
        // Closing a subpath adds no moveTo, so the count is the number of subpaths begun.
        for (int i = 0; i < path->elementCount(); ++i)
            moves += path->elementAt(i).isMoveTo();
        QCOMPARE(moves, subpaths);
    }

    // Each row breaks one rule of the syntax. For example, z takes no numbers, so a pair after it
    // has no command to repeat, and C needs six numbers where the row gives four.
    void badPathData_data() {
        QTest::addColumn<QString>("data");
        QTest::newRow("empty") << "";
        QTest::newRow("not starting with M") << "L2 2";
        QTest::newRow("missing coordinate") << "M2";
        QTest::newRow("unknown command") << "M2 2X4 4";
        QTest::newRow("number without command at start") << "2 2";
        QTest::newRow("arc flag not 0 or 1") << "M1 1A1 1 0 2 0 2 2";
        QTest::newRow("numbers after close") << "M1 1h2z 4 4";
        QTest::newRow("cubic short of numbers") << "M0 0C1 1 2 2";
        QTest::newRow("lone sign") << "M- 1";
    }

    void badPathData() {
        QFETCH(QString, data);
        QString error;
        // The result must be empty even when the first commands were good, as in M2 2X4 4.
        QVERIFY(!icons::parsePathData(data, &error));
        QVERIFY(!error.isEmpty());
    }

    // Table lines: duplicates and broken lines are reported with their place and left out.
    void glyphLines() {
        icons::GlyphTable table;
        icons::addGlyphLines(table,
                             u"# comment\n"
                             "one\tM1 1h2\r\n"
                             "\n"
                             "two\tM1 1 Q\n"
                             "no tab here\n"
                             "one\tM2 2h2\n",
                             QStringLiteral("a.tsv"));
        // A second call adds to the same table, and its last line needs no line break.
        icons::addGlyphLines(table, u"three\tM3 3v3", QStringLiteral("b.tsv"));
        QCOMPARE(table.ids, QStringList({"one", "three"}));
        QCOMPARE(table.pathData.value("one"), QStringLiteral("M1 1h2"));
        QCOMPARE(table.errors.size(), 3);
        QVERIFY(table.errors[0].startsWith("a.tsv:4: two"));
        QVERIFY(table.errors[1].startsWith("a.tsv:5:"));
        QVERIFY(table.errors[2].startsWith("a.tsv:6: one drawn twice"));
    }

    void pickerList() {
        const QStringList &picker = icons::pickerIcons();
        // These 253 and the 34 interface icons, checked below to be disjoint, add up to the 287
        // ids of the set.
        QCOMPARE(picker.size(), 253);
        QCOMPARE(QSet<QString>(picker.cbegin(), picker.cend()).size(), 253);
        for (const QString &id : picker)
            QVERIFY2(icons::isIconId(id), qPrintable(id));
        // Spot checks of the order at the family seams.
        QCOMPARE(picker.first(), QStringLiteral("f-smile"));
        // A missing f-bored would give -1 + 1 = 0, which cannot match g-heart because f-smile
        // holds that place.
        QCOMPARE(picker.indexOf("f-bored") + 1, picker.indexOf("g-heart"));
        QCOMPARE(picker.indexOf("o-moonstar") + 1, picker.indexOf("sun"));
        QCOMPARE(picker.mid(picker.size() - 7),
                 QStringList({"bolt", "star", "link", "pin", "snooze", "gear", "play"}));
        for (const QString &id : icons::interfaceIcons())
            QVERIFY2(!picker.contains(id), qPrintable(id));
        QCOMPARE(icons::interfaceIcons().size(), 34);
    }

    void defaults_data() {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hotkey placeholder") << QString(icons::hotkeyIcon) << "bolt";
        QTest::newRow("combo") << QString(icons::comboIcon) << "link";
        QTest::newRow("schedule") << QString(icons::scheduleIcon) << "snooze";
        QTest::newRow("perma loop") << QString(icons::permaLoopIcon) << "reload";
        QTest::newRow("icon editor start") << QString(icons::editorStartIcon) << "bolt";
        QTest::newRow("unknown") << QString(icons::unknownIcon) << "dots";
    }

    void defaults() {
        QFETCH(QString, icon);
        QFETCH(QString, expected);
        QCOMPARE(icon, expected);
        // An id outside the set would be drawn as the dots, so the right spelling alone is not
        // enough.
        QVERIFY(icons::isIconId(icon));
    }

    void iconValues_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("drawn"); // the image source, or the glyph id

        QTest::newRow("uploaded picture") << "img:data:image/png;base64,iVBORw0KGgo=" << true
                                          << "data:image/png;base64,iVBORw0KGgo=";
        QTest::newRow("data url as is")
            << "data:image/png;base64,AAAA" << true << "data:image/png;base64,AAAA";
        QTest::newRow("blob") << "blob:abc" << true << "blob:abc";
        QTest::newRow("http") << "http://example.org/a.png" << true << "http://example.org/a.png";
        QTest::newRow("https") << "https://example.org/a.png" << true
                               << "https://example.org/a.png";
        QTest::newRow("only the leading img: goes") << "img:img:x" << true << "img:x";
        QTest::newRow("id of the set") << "f-smile" << false << "f-smile";
        QTest::newRow("interface id") << "reload" << false << "reload";
        QTest::newRow("unknown id") << "f-nosuch" << false << "dots";
        QTest::newRow("empty") << "" << false << "dots";
        QTest::newRow("prefix not at the start") << " img:data:x" << false << "dots";
        QTest::newRow("prefix without colon") << "imgdata" << false << "dots";
        QTest::newRow("ids are case sensitive") << "Bolt" << false << "dots";
    }

    void iconValues() {
        QFETCH(QString, value);
        QFETCH(bool, image);
        QFETCH(QString, drawn);
        QCOMPARE(icons::isImageValue(value), image);
        // A value goes only through the function for its kind, since the drawn column means a
        // source for one and an id for the other.
        QCOMPARE(image ? icons::imageSource(value) : icons::glyphIdFor(value), drawn);
        if (!image) {
            // What is drawn for the value is exactly the glyph of the resolved id.
            QVERIFY(icons::glyphPath(value) == icons::glyphTable().paths.value(drawn));
        }
    }

    // A wide picture fills the square by its middle, with the corners rounded away.
    void picturesAreCoverCroppedWithRoundCorners() {
        const QImage image = paintIcon(widePicture());
        // The samples at the left and right edges rule out a squeezed picture, which would be blue
        // there. The one at the top rules out empty bars above a picture fitted by its width.
        QCOMPARE(image.pixelColor(14, 14), QColor(Qt::green));
        QCOMPARE(image.pixelColor(1, 14), QColor(Qt::green)); // the blue quarters are cropped
        QCOMPARE(image.pixelColor(27, 14), QColor(Qt::green));
        QCOMPARE(image.pixelColor(14, 0), QColor(Qt::green));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0); // radius 7 at size 28
        QCOMPARE(image.pixelColor(27, 27).alpha(), 0);
        // The corner circle is centred at 7,7. Even the inner corner 2,2 of this pixel is 5 *
        // 1.414 = 7.07 away, so anti-aliasing leaves nothing here, while the outer corner of pixel
        // 3,3 is 5.66 away and the pixel is fully covered.
        QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
        QCOMPARE(image.pixelColor(3, 3), QColor(Qt::green));
    }

    void glyphsAreStrokedInTheColour() {
        const QImage image = paintIcon(QStringLiteral("f-smile"));
        int painted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() == 0)
                    continue;
                ++painted;
                // Partly covered edge pixels lose alpha but stay pure red, so they must pass too.
                QVERIFY(c.green() == 0 && c.blue() == 0);
            }
        }
        QVERIFY(painted > 40);
        QCOMPARE(image.pixelColor(14, 14).alpha(), 0); // outline only: the face stays open
    }

    void unknownIdsDrawTheDots() {
        QCOMPARE(paintIcon(QStringLiteral("no-such-icon")), paintIcon(QStringLiteral("dots")));
        // Guards the comparison above, which would also hold if nothing were drawn for any id.
        QVERIFY(paintIcon(QStringLiteral("dots")) != paintIcon(QStringLiteral("bolt")));
    }

    // The prefix alone makes the value a picture, so a failed decode leaves the item blank and
    // does not fall back to the dots.
    void undecodablePictureDrawsNothing() {
        QImage blank(28, 28, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        QCOMPARE(paintIcon(QStringLiteral("img:data:image/png;base64,bm90IGEgcG5n")), blank);
    }

    // 28 gives 7, a quarter of the side. A quarter of 18 is 4.5 and of 26 is 6.5, where 5 and 7
    // are expected.
    void imageCornerRadius_data() {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<int>("radius");
        QTest::newRow("28") << 28.0 << 7;
        QTest::newRow("18 rounds up") << 18.0 << 5;
        QTest::newRow("26 rounds up") << 26.0 << 7;
        QTest::newRow("10 rounds down") << 10.0 << 3;
    }

    void imageCornerRadius() {
        QFETCH(qreal, size);
        QFETCH(int, radius);
        QCOMPARE(icons::imageCornerRadius(size), radius);
    }
};

KUMOPAD_TEST(IconsTest)
#include "tst_icons.moc"
