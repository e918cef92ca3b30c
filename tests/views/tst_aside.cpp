#include "storage/saveretry.h"
#include "views/avatarmodel.h"
#include "views/avatarpicture.h"
#include "views/imageutil.h"
#include "views/instancesmodel.h"
#include "views/livestatusmodel.h"
#include "views/uicontext.h"

#include "testmain.h"
#include "viewharness.h"

#include <QAccessible>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

// Writes a picture of the given size in `format` (two colour halves, so scaling has content).
QString writePicture(const QTemporaryDir &dir, const QString &name, QSize size,
                     const char *format = "PNG") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter(&image).fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::darkBlue);
    const QString path = dir.filePath(name);
    if (!image.save(path, format))
        qFatal("cannot write test picture %s", qPrintable(path));
    return path;
}

QImage decodeDataUrl(const QString &url) { return imageFromDataUrl(url); }

HotkeyEntry hotkey(const QString &id, bool enabled) {
    HotkeyEntry h;
    h.id = id;
    h.name = id;
    h.enabled = enabled;
    return h;
}

Combo combo(const QString &id, bool active) {
    Combo c;
    c.id = id;
    c.name = id;
    c.active = active;
    return c;
}

// A container without configured instances, so only the test decides the current model.
void startQuiet(UiHarness &ui, const QString &language = QStringLiteral("English")) {
    ui.configure(Json{{"language", toStd(language)}, {"instances", Json::array()}});
    ui.start();
    ui.settle();
}

// The image chooser of a desktop: answers `answer` (nullopt: cancelled) after `delayMs` of
// virtual time, as a user would after looking around.
class ChooserHost : public RecordingHost {
public:
    explicit ChooserHost(ManualClock &clock) : m_clock(clock) {}
    std::optional<QString> answer;
    qint64 delayMs = 0;
    int opened = 0;
    QList<FileFilter> lastFilters;

    QCoro::Task<std::optional<QString>> chooseOpenFile(QList<FileFilter> filters) override {
        ++opened;
        lastFilters = filters;
        const std::optional<QString> chosen = answer;
        co_await m_clock.sleep(delayMs);
        co_return chosen;
    }

private:
    ManualClock &m_clock;
};

void showModel(UiHarness &ui, const std::optional<QString> &modelId, const QString &icon = {}) {
    ui.store->setState([&](State &s) {
        s.currentModelId = modelId;
        s.currentModelIcon = icon;
    });
}

} // namespace

class AsideTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- picture downscale -------------------------------------------------------------------

    void downscaleKeepsTheLongestSideWithinTheLimit_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<int>("maxSide");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("wide avatar")
            << QSize(2000, 1000) << QByteArray("PNG") << 512 << QSize(512, 256);
        QTest::newRow("small stays, re-encoded as PNG")
            << QSize(300, 200) << QByteArray("JPEG") << 512 << QSize(300, 200);
        QTest::newRow("icon of a square")
            << QSize(1000, 1000) << QByteArray("BMP") << 128 << QSize(128, 128);
        QTest::newRow("tall icon")
            << QSize(600, 1200) << QByteArray("PNG") << 128 << QSize(64, 128);
        QTest::newRow("a sliver keeps one pixel")
            << QSize(1, 3000) << QByteArray("PNG") << 128 << QSize(1, 128);
    }
    void downscaleKeepsTheLongestSideWithinTheLimit() {
        QFETCH(QSize, source);
        QFETCH(QByteArray, format);
        QFETCH(int, maxSide);
        QFETCH(QSize, expected);
        QTemporaryDir dir;
        const QString path = writePicture(dir, QStringLiteral("in.img"), source, format.data());

        const Result<QString> url = downscaleImage(path, maxSide);
        QVERIFY2(url.ok(), qPrintable(url.error()));
        QVERIFY(url.value().startsWith(QLatin1String("data:image/png;base64,")));
        const QByteArray png = QByteArray::fromBase64(url.value().section(u',', 1).toLatin1());
        QVERIFY(png.startsWith("\x89PNG"));
        QCOMPARE(QImage::fromData(png).size(), expected);
    }

    void downscaleDefaultsToTheIconSideAndScalesSmoothly() {
        QTemporaryDir dir;
        // One-pixel black and white stripes average to grey when scaled down smoothly; picking
        // pixels would leave pure black or white.
        QImage stripes(1024, 1024, QImage::Format_RGB32);
        for (int x = 0; x < stripes.width(); ++x)
            for (int y = 0; y < stripes.height(); ++y)
                stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        const QString path = dir.filePath(QStringLiteral("stripes.png"));
        QVERIFY(stripes.save(path));

        const Result<QString> url = downscaleImage(path);
        QVERIFY(url.ok());
        const QImage out = decodeDataUrl(url.value());
        QCOMPARE(out.size(), QSize(128, 128));
        const int grey = qGray(out.pixel(64, 64));
        QVERIFY2(grey > 80 && grey < 175, qPrintable(QString::number(grey)));
    }

    void downscaleFailures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing file") << "missing"
                                      << "read failed";
        QTest::newRow("a folder") << "folder"
                                  << "read failed";
        QTest::newRow("not a picture") << "text"
                                       << "decode failed";
        QTest::newRow("empty file") << "empty"
                                    << "decode failed";
    }
    void downscaleFailures() {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("nothing.png"));
        if (kind == u"folder") {
            path = dir.path();
        } else if (kind != u"missing") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (kind == u"text")
                file.write("just some words, no picture");
        }
        const Result<QString> url = downscaleImage(path, 512);
        QVERIFY(!url.ok());
        QCOMPARE(url.error(), error);
    }

    // ---- avatar rules ------------------------------------------------------------------------

    void panAndZoomClamps_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expectedScale");
        QTest::addColumn<double>("expectedPan");
        QTest::newRow("zoom 1 allows 26 px") << 1.0 << 100.0 << 1.0 << 26.0;
        QTest::newRow("zoom 1 the other way") << 1.0 << -27.0 << 1.0 << -26.0;
        QTest::newRow("zoom 3 allows 200 px") << 3.0 << -1000.0 << 3.0 << -200.0;
        QTest::newRow("inside the limit stays") << 2.0 << 100.0 << 2.0 << 100.0;
        QTest::newRow("zoom 2 limit") << 2.0 << 150.0 << 2.0 << 113.0;
        QTest::newRow("zoom below 1") << 0.4 << 30.0 << 1.0 << 26.0;
        QTest::newRow("zoom above 3") << 7.0 << 250.0 << 3.0 << 200.0;
        QTest::newRow("zoom on the 0.01 grid") << 1.23456 << 0.0 << 1.23 << 0.0;
        QTest::newRow("not a number") << std::nan("") << std::nan("") << 1.0 << 0.0;
    }
    void panAndZoomClamps() {
        QFETCH(double, scale);
        QFETCH(double, value);
        QFETCH(double, expectedScale);
        QFETCH(double, expectedPan);
        QCOMPARE(avatar::clampScale(scale), expectedScale);
        QCOMPARE(avatar::clampPan(value, avatar::clampScale(scale)), expectedPan);
    }

    void avatarRecordsRead_data() {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("hasPicture");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::newRow("empty") << "{}" << false << 1.0 << 0.0 << 0.0;
        QTest::newRow("as stored")
            << R"({"src":"data:image/png;base64,AA","scale":2,"x":-50,"y":9})" << true << 2.0
            << -50.0 << 9.0;
        QTest::newRow("offsets beyond the limit")
            << R"({"src":"data:image/png;base64,AA","x":99,"y":-99})" << true << 1.0 << 26.0
            << -26.0;
        QTest::newRow("zoom out of range")
            << R"({"scale":9,"x":500})" << false << 3.0 << 200.0 << 0.0;
        QTest::newRow("wrong types")
            << R"({"src":5,"scale":"2","x":null})" << false << 1.0 << 0.0 << 0.0;
        QTest::newRow("not a picture of ours")
            << R"({"src":"https://example.com/a.png"})" << false << 1.0 << 0.0 << 0.0;
    }
    void avatarRecordsRead() {
        QFETCH(QString, record);
        QFETCH(bool, hasPicture);
        QFETCH(double, scale);
        QFETCH(double, x);
        QFETCH(double, y);
        const avatar::View view = avatar::readRecord(*parseJson(record));
        QCOMPARE(!view.src.isEmpty(), hasPicture);
        QCOMPARE(view.scale, scale);
        QCOMPARE(view.x, x);
        QCOMPARE(view.y, y);
    }

    void avatarFollowsTheCurrentModel() {
        UiHarness ui;
        startQuiet(ui);
        const QString own = QStringLiteral("data:image/png;base64,b3du");
        const QString icon = QStringLiteral("data:image/png;base64,aWNvbg==");
        ui.config.putAvatar(QStringLiteral("m1"),
                            Json{{"src", toStd(own)}, {"scale", 2}, {"x", 40}, {"y", -3}});

        AvatarModel model(ui.services.get(), &ui.host);
        QVERIFY(!model.hasModel());
        QVERIFY(model.picture().isEmpty());

        QSignalSpy changed(&model, &AvatarModel::changed);
        showModel(ui, QStringLiteral("m1"), icon);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model.picture(), own);
        QVERIFY(model.ownPicture());
        QCOMPARE(model.scale(), 2.0);
        QCOMPARE(model.offsetX(), 40.0);

        // A model without a record shows its own icon, unmoved and unzoomed.
        showModel(ui, QStringLiteral("m2"), icon);
        QCOMPARE(model.picture(), icon);
        QVERIFY(!model.ownPicture());
        QCOMPARE(model.scale(), 1.0);
        QCOMPARE(model.offsetX(), 0.0);
        QVERIFY(!model.beginPan(QPointF(10, 10))); // the model's icon cannot be panned
        model.setZoom(2.5);
        QCOMPARE(ui.config.avatarKeys(), QStringList{ConfigStore::avatarKey("m1")});

        // The icon arriving later is shown too.
        const QString later = QStringLiteral("data:image/png;base64,bGF0ZXI=");
        ui.store->setState([&](State &s) { s.currentModelIcon = later; });
        QCOMPARE(model.picture(), later);

        showModel(ui, std::nullopt, later);
        QVERIFY(!model.hasModel());
        QVERIFY(model.picture().isEmpty());
        QCOMPARE_JSON(model.record(), Json::object());
    }

    void zoomAndPanAreStoredAtOnce() {
        UiHarness ui;
        startQuiet(ui);
        QTemporaryDir dir;
        const QString file = writePicture(dir, QStringLiteral("me.png"), QSize(1024, 768));
        ui.config.putAvatar(QStringLiteral("m1"), Json{{"note", "kept"}, {"scale", 2}, {"x", 9}});
        showModel(ui, QStringLiteral("m1"));
        AvatarModel model(ui.services.get(), &ui.host);
        auto stored = [&] { return ui.config.getAvatar(QStringLiteral("m1")); };

        // A new picture: downscaled to 512, zoom and offsets back to 1, 0, 0, written at once.
        QVERIFY(model.setPictureFromFile(file));
        QCOMPARE(decodeDataUrl(model.picture()).size(), QSize(512, 384));
        QCOMPARE(stored()["scale"].get<double>(), 1.0);
        QCOMPARE(stored()["x"].get<double>(), 0.0);
        QCOMPARE(toQt(stored()["note"].get<std::string>()), QStringLiteral("kept"));
        QCOMPARE(toQt(stored()["src"].get<std::string>()), model.picture());

        model.setZoom(3);
        QVERIFY(model.beginPan(QPointF(100, 100)));
        QVERIFY(model.panning());
        model.movePan(QPointF(400, 60)); // +300, −40
        QCOMPARE(model.offsetX(), 200.0);
        QCOMPARE(model.offsetY(), -40.0);
        model.movePan(QPointF(130, 90)); // from the pan's start, not from the last move
        QCOMPARE(model.offsetX(), 30.0);
        QCOMPARE(model.offsetY(), -10.0);
        model.movePan(QPointF(500, 100));
        model.endPan();
        QVERIFY(!model.panning());
        model.movePan(QPointF(0, 0)); // after the release nothing moves
        QCOMPARE(model.offsetX(), 200.0);
        QCOMPARE(stored()["x"].get<double>(), 200.0);
        QCOMPARE(stored()["y"].get<double>(), 0.0);

        // Lowering the zoom pulls the offset back onto the new limit.
        model.setZoom(1.5);
        QCOMPARE(model.offsetX(), 69.5);
        QCOMPARE(stored()["scale"].get<double>(), 1.5);
        QCOMPARE(stored()["x"].get<double>(), 69.5);

        // A file that is not a picture changes nothing.
        const Json before = stored();
        QFile junk(dir.filePath(QStringLiteral("junk.png")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("junk");
        junk.close();
        QVERIFY(!model.setPictureFromFile(junk.fileName()));
        QCOMPARE_JSON(stored(), before);
        QCOMPARE(model.scale(), 1.5);

        // A second picture starts unzoomed again.
        QVERIFY(model.setPictureFromFile(file));
        QCOMPARE(model.scale(), 1.0);
        QCOMPARE(model.offsetX(), 0.0);
        QCOMPARE(stored()["x"].get<double>(), 0.0);
    }

    void aChosenPictureGoesOnlyToTheModelItWasChosenFor() {
        UiHarness ui;
        startQuiet(ui);
        QTemporaryDir dir;
        const QString file = writePicture(dir, QStringLiteral("me.png"), QSize(64, 64));
        ChooserHost chooser(ui.clock);
        chooser.answer = file;
        chooser.delayMs = 1000;
        AvatarModel model(ui.services.get(), &chooser);

        // Without a model the chooser does not open and a picture is not kept anywhere.
        model.choosePicture();
        QCOMPARE(chooser.opened, 0);
        QVERIFY(!model.setPictureFromFile(file));
        QVERIFY(ui.config.avatarKeys().isEmpty());

        // The model changes while the chooser is open: the picture is dropped.
        showModel(ui, QStringLiteral("m1"));
        model.choosePicture();
        QCOMPARE(chooser.opened, 1);
        QVERIFY(model.choosing());
        model.choosePicture(); // one chooser at a time
        QCOMPARE(chooser.opened, 1);
        QVERIFY(chooser.lastFilters.size() == 1 &&
                chooser.lastFilters[0].extensions.contains(QStringLiteral("png")));
        showModel(ui, QStringLiteral("m2"));
        ui.clock.advance(1000);
        QVERIFY(!model.choosing());
        QVERIFY(ui.config.avatarKeys().isEmpty());

        // Cancelled: nothing changes.
        chooser.answer.reset();
        model.choosePicture();
        ui.clock.advance(1000);
        QVERIFY(ui.config.avatarKeys().isEmpty());

        // Chosen for the model that is still current: stored for it.
        chooser.answer = file;
        model.choosePicture();
        ui.clock.advance(1000);
        QCOMPARE(ui.config.avatarKeys(), QStringList{ConfigStore::avatarKey("m2")});
        QVERIFY(model.ownPicture());

        // A model switch during a pan ends it.
        QVERIFY(model.beginPan(QPointF(0, 0)));
        showModel(ui, QStringLiteral("m1"));
        QVERIFY(!model.panning());

        // The view going away while the chooser is open is harmless.
        auto shortLived = std::make_unique<AvatarModel>(ui.services.get(), &chooser);
        shortLived->choosePicture();
        shortLived.reset();
        ui.clock.advance(1000);
        QCOMPARE(ui.config.avatarKeys(), QStringList{ConfigStore::avatarKey("m2")});
    }

    void pictureCoversTheCircle_data() {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("wide picture fills the height")
            << QSizeF(400, 200) << 1.0 << QPointF() << QRectF(-93.5, 0, 374, 187);
        QTest::newRow("tall picture fills the width")
            << QSizeF(100, 300) << 1.0 << QPointF() << QRectF(0, -187, 187, 561);
        QTest::newRow("zoomed about the centre, then moved")
            << QSizeF(512, 512) << 2.0 << QPointF(10, -20) << QRectF(-83.5, -113.5, 374, 374);
    }
    void pictureCoversTheCircle() {
        QFETCH(QSizeF, picture);
        QFETCH(double, zoom);
        QFETCH(QPointF, offset);
        QFETCH(QRectF, expected);
        QCOMPARE(AvatarPicture::placement(picture, QSizeF(187, 187), zoom, offset), expected);
    }

    void pictureIsCutToTheCircleAndNeverRepeated() {
        QImage solid(100, 100, QImage::Format_RGB32);
        solid.fill(QColor(0x6c, 0x5c, 0xe7));
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && solid.save(&buffer, "PNG"));
        AvatarPicture picture;
        picture.setSize(QSizeF(187, 187));
        picture.setSource(QStringLiteral("data:image/png;base64,") +
                          QString::fromLatin1(png.toBase64()));
        QVERIFY(picture.hasPicture());
        picture.setOffsetX(26); // panned to the limit at zoom 1

        QImage out(187, 187, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter painter(&out);
        picture.paint(&painter);
        painter.end();
        QCOMPARE(out.pixelColor(93, 93).rgb(), QColor(0x6c, 0x5c, 0xe7).rgb());
        QCOMPARE(qAlpha(out.pixel(10, 93)), 0);  // uncovered: what lies below shows
        QCOMPARE(qAlpha(out.pixel(180, 10)), 0); // outside the circle
        QCOMPARE(qAlpha(out.pixel(150, 93)), 255);

        picture.setSource(QStringLiteral("https://example.com/a.png")); // never fetched
        QVERIFY(!picture.hasPicture());
    }

    // ---- live card ---------------------------------------------------------------------------

    void activeCountAddsHotkeysAndCombosThatAreOn() {
        UiHarness ui;
        startQuiet(ui);
        LiveStatusModel live(ui.services.get(), ui.engine.get());
        QCOMPARE(live.activeCount(), 0);
        QSignalSpy changed(&live, &LiveStatusModel::activeCountChanged);
        ui.store->setState([](State &s) {
            s.hotkeys = {hotkey("a", true), hotkey("b", false), hotkey("c", true)};
            s.combos = {combo("x", true), combo("y", false)};
        });
        QCOMPARE(live.activeCount(), 3);
        ui.store->setState([](State &s) { s.searchQuery = QStringLiteral("unrelated"); });
        QCOMPARE(changed.size(), 1);

        // Reset all switches everything off.
        live.resetAll();
        QCOMPARE(live.activeCount(), 0);
        QCOMPARE(live.resetCount(), 1);
        for (const HotkeyEntry &h : ui.store->state().hotkeys)
            QVERIFY(!h.enabled);
    }

    void resetTimeline_data() {
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<QList<qint64>>("resetsAt");
        // Checkpoints: time, back face shown, angle, effect shown, flip pending.
        QTest::addColumn<QList<QList<qint64>>>("checks");
        QTest::newRow("one reset")
            << false << QList<qint64>{0}
            << QList<QList<qint64>>{{0, 0, 90, 1, 1},    {229, 0, 90, 1, 1},  {230, 1, 0, 1, 1},
                                    {799, 1, 0, 1, 1},   {800, 1, 0, 0, 1},   {1379, 1, 0, 0, 1},
                                    {1380, 1, 90, 0, 1}, {1609, 1, 90, 0, 1}, {1610, 0, 0, 0, 0}};
        QTest::newRow("a second reset restarts the flip and the effect")
            << false << QList<qint64>{0, 500}
            << QList<QList<qint64>>{{500, 1, 90, 1, 1},  {730, 1, 0, 1, 1},  {1299, 1, 0, 1, 1},
                                    {1300, 1, 0, 0, 1},  {1400, 1, 0, 0, 1}, {1610, 1, 0, 0, 1},
                                    {1880, 1, 90, 0, 1}, {2110, 0, 0, 0, 0}};
        QTest::newRow("reduced motion: the flip without the effect")
            << true << QList<qint64>{0}
            << QList<QList<qint64>>{{0, 0, 90, 0, 1}, {230, 1, 0, 0, 1}, {1610, 0, 0, 0, 0}};
    }
    void resetTimeline() {
        QFETCH(bool, reducedMotion);
        QFETCH(QList<qint64>, resetsAt);
        QFETCH(QList<QList<qint64>>, checks);
        UiHarness ui;
        startQuiet(ui);
        LiveStatusModel live(ui.services.get(), ui.engine.get());
        live.setReducedMotion(reducedMotion);
        QVERIFY(!live.backFace());
        QCOMPARE(live.angle(), 0);

        const qint64 start = ui.clock.now();
        auto advanceTo = [&](qint64 at) { ui.clock.advance(start + at - ui.clock.now()); };
        qsizetype nextReset = 0;
        for (const QList<qint64> &check : checks) {
            // Resets due at or before this checkpoint happen first, in time order.
            while (nextReset < resetsAt.size() && resetsAt[nextReset] <= check[0]) {
                advanceTo(resetsAt[nextReset++]);
                live.resetAll();
            }
            advanceTo(check[0]);
            const QString at = QStringLiteral("at %1 ms").arg(check[0]);
            QVERIFY2(live.backFace() == bool(check[1]), qPrintable(at));
            QVERIFY2(live.angle() == int(check[2]), qPrintable(at));
            QVERIFY2(live.effectActive() == bool(check[3]), qPrintable(at));
            QVERIFY2(live.flipping() == bool(check[4]), qPrintable(at));
        }
        QCOMPARE(live.resetCount(), int(resetsAt.size()));
    }

    // ---- instances card ----------------------------------------------------------------------

    void leadingInteger_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected"); // -1 for none
        QTest::newRow("plain") << "8001" << qint64(8001);
        QTest::newRow("spaces and trailing text") << "  8002abc" << qint64(8002);
        QTest::newRow("plus sign") << "+12" << qint64(12);
        QTest::newRow("decimal point") << "1.9" << qint64(1);
        QTest::newRow("leading zeros") << "007" << qint64(7);
        QTest::newRow("no digits") << "abc" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("sign alone") << "-" << qint64(-1);
    }
    void leadingInteger() {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        const std::optional<qint64> value = instances::leadingInteger(text);
        QCOMPARE(value.value_or(-1), expected);
    }

    void portToAdd_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // 0 for none
        QTest::newRow("a free port") << "8002" << 8002;
        QTest::newRow("already configured") << "8001" << 0;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("above the range") << "70000" << 0;
        QTest::newRow("negative") << "-8003" << 0;
        QTest::newRow("far too many digits") << "99999999999999999999999999" << 0;
        QTest::newRow("upper bound") << "65535" << 65535;
        QTest::newRow("lower bound") << "1" << 1;
        QTest::newRow("with trailing text") << "8003 second" << 8003;
        QTest::newRow("nothing typed") << "" << 0;
    }
    void portToAdd() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        InstanceState existing;
        existing.config.port = 8001;
        QCOMPARE(instances::portToAdd(text, {existing}).value_or(0), expected);
    }

    void statusDotsAndSteps_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("dot");
        QTest::newRow("connected") << "connected"
                                   << "on";
        QTest::newRow("connecting") << "connecting"
                                    << "plain";
        QTest::newRow("awaitingAuth") << "awaitingAuth"
                                      << "warning";
        QTest::newRow("disconnected") << "disconnected"
                                      << "error";
        QTest::newRow("error") << "error"
                               << "error";
        QTest::newRow("denied") << "denied"
                                << "error";
        QTest::newRow("unknown") << "sleeping"
                                 << "plain";
    }
    void statusDotsAndSteps() {
        QFETCH(QString, status);
        QFETCH(QString, dot);
        QCOMPARE(instances::statusDot(status), dot);
    }

    void portSteps_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("expected");
        QTest::newRow("up") << "8001" << 1 << "8002";
        QTest::newRow("down") << "8001" << -1 << "8000";
        QTest::newRow("up from empty") << "" << 1 << "1";
        QTest::newRow("down from empty") << "" << -1 << "65535";
        QTest::newRow("held at the top") << "65535" << 1 << "65535";
        QTest::newRow("out of range comes back") << "90000" << -1 << "65535";
    }
    void portSteps() {
        QFETCH(QString, text);
        QFETCH(int, delta);
        QFETCH(QString, expected);
        QCOMPARE(instances::steppedPort(text, delta), expected);
    }

    void instancesCardAddsRemovesAndReloads() {
        UiHarness ui;
        ui.peer(8001);
        ui.peer(8002);
        ui.configure(Json{{"language", "日本語"}});
        ui.start();
        InstancesModel model(ui.services.get());
        const auto tester = conformanceTester(&model);
        QCOMPARE(model.count(), 1);
        for (int i = 0;
             i < 100 && ui.store->state().instances[0].status != SessionStatus::Connected; ++i)
            ui.settle(50);
        QCOMPARE(model.data(model.index(0), InstancesModel::DotRole).toString(),
                 QStringLiteral("on"));

        // A port in use adds nothing and keeps the text.
        model.setPortText(QStringLiteral("8001"));
        QVERIFY(!model.canAdd());
        QVERIFY(!model.add());
        QCOMPARE(model.portText(), QStringLiteral("8001"));

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setPortText(QStringLiteral("8002"));
        QVERIFY(model.canAdd());
        QVERIFY(model.add());
        QVERIFY(model.portText().isEmpty());
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(model.count(), 2);
        // The label is the current language's `portLabel` and the port.
        QCOMPARE(model.data(model.index(1), InstancesModel::LabelRole).toString(),
                 QStringLiteral("ポート 8002"));
        QCOMPARE(model.data(model.index(1), InstancesModel::StatusRole).toString(),
                 QStringLiteral("connecting"));

        for (int i = 0;
             i < 100 && ui.store->state().instances[1].status != SessionStatus::Connected; ++i)
            ui.settle(50);
        QCOMPARE(model.data(model.index(1), InstancesModel::DotRole).toString(),
                 QStringLiteral("on"));
        // Status reports touched only the new row.
        QVERIFY(!changed.isEmpty());
        for (const QList<QVariant> &args : changed) {
            QCOMPARE(args.at(0).toModelIndex().row(), 1);
            QCOMPARE(args.at(1).toModelIndex().row(), 1);
        }

        // Reload reconnects every session.
        const int before1 = ui.peers.at(8001).socketsCreated();
        const int before2 = ui.peers.at(8002).socketsCreated();
        model.reload();
        ui.settle(100);
        QCOMPARE(ui.peers.at(8001).socketsCreated(), before1 + 1);
        QCOMPARE(ui.peers.at(8002).socketsCreated(), before2 + 1);

        // Remove takes the instance away at once.
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        model.remove(model.data(model.index(0), InstancesModel::IdRole).toString());
        QCOMPARE(removed.size(), 1);
        QCOMPARE(model.count(), 1);
        QCOMPARE(model.data(model.index(0), InstancesModel::PortRole).toInt(), 8002);
        // Port 8001 is free again.
        model.setPortText(QStringLiteral("8001"));
        QVERIFY(model.canAdd());
    }

    // ---- the views ---------------------------------------------------------------------------

    // While changes cannot reach the disk the live card says so, readable by assistive
    // technology too, and the notice goes once a retry has stored them.
    void liveCardSaysWhenChangesCannotBeSaved() {
        UiHarness ui;
        ui.configure(Json{{"language", "English"}});
        ui.start();
        QTemporaryDir dir;
        const QString blocker = dir.filePath("data"); // a file where the folder should be
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        auto kv = KvStore::open(QDir(blocker).filePath("kumopad.sqlite3"));
        QVERIFY(kv && !kv->writable());
        SaveRetry saves(*kv, ui.clock);
        UiContext::current().saves = &saves;

        QAccessible::setActive(true);
        QuickSnippet aside;
        QVERIFY2(aside.load(QStringLiteral("LiveAside { anchors.fill: parent }"), QSize(264, 720)),
                 qPrintable(aside.errors().join(u'\n')));
        QQuickItem *notice = aside.find(QStringLiteral("liveSaveNotice"));
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(notice);
        QVERIFY(a11y);
        QCOMPARE(a11y->text(QAccessible::Name), QStringLiteral("Changes can't be saved right now"));
        aside.saveRendering(QStringLiteral("aside-cannot-save"));

        ui.clock.advance(SaveRetry::retryMs);
        QVERIFY(notice->isVisible()); // still blocked
        QVERIFY(QFile::remove(blocker));
        ui.clock.advance(SaveRetry::retryMs);
        QVERIFY(!notice->isVisible());
        UiContext::current().saves = nullptr;
    }

    void asideAndAvatarRenderInBothThemes_data() { addThemeAndLanguageRows(); }
    void asideAndAvatarRenderInBothThemes() {
        QFETCH(QString, theme);
        QFETCH(QString, language);
        const QString tag = screenTag();
        UiHarness ui;
        ui.peer(8001).hotkeys = Json::array(
            {vtsHotkey("h1", "Smile"), vtsHotkey("h2", "Wave"), vtsHotkey("h3", "Blush")});
        ui.peer(8002);
        ui.configure(Json{{"language", toStd(language)}, {"theme", toStd(theme)}});
        ui.start();
        ui.storeObject->setReducedMotion(true); // the pictures show each end state at once
        ui.peers.at(8003).setOpenMode(FakePeer::OpenMode::Refuse);
        ui.services->instances().addInstance(8002, QStringLiteral("Port 8002"));
        ui.services->instances().addInstance(8003, QStringLiteral("Backup camera"));
        for (int i = 0; i < 100 && ui.store->state().hotkeys.isEmpty(); ++i)
            ui.settle(50);
        ui.store->setState([](State &s) {
            s.hotkeys[0].enabled = true;
            s.hotkeys[2].enabled = true;
        });

        QuickSnippet aside;
        QVERIFY2(
            aside.load(QStringLiteral("LiveAside { anchors.fill: parent; anchors.margins: 16 }"),
                       QSize(264 + 32, 720)),
            qPrintable(aside.errors().join(u'\n')));
        QQuickItem *count = aside.find(QStringLiteral("liveCount"));
        QVERIFY(count);
        QCOMPARE(count->property("text").toString(), QStringLiteral("2"));
        QQuickItem *list = aside.find(QStringLiteral("instanceList"));
        QVERIFY(list);
        QCOMPARE(list->property("count").toInt(), 3);
        aside.saveRendering(QStringLiteral("aside-") + tag);

        // A port typed into the field and Enter add an instance and empty the field.
        QQuickItem *field = aside.find(QStringLiteral("portField"));
        QVERIFY(field);
        field->forceActiveFocus();
        for (char digit : {'8', '0', '0', '4'})
            QTest::keyClick(aside.window(), digit);
        QCOMPARE(field->property("text").toString(), QStringLiteral("8004"));
        QTest::keyClick(aside.window(), Qt::Key_Return);
        QCOMPARE(list->property("count").toInt(), 4);
        QVERIFY(field->property("text").toString().isEmpty());

        // A click on the reset button resets and flips the card.
        QQuickItem *reset = aside.find(QStringLiteral("liveReset"));
        QVERIFY(reset);
        const QPointF centre = reset->mapToScene(QPointF(reset->width() / 2, reset->height() / 2));
        QTest::mouseClick(aside.window(), Qt::LeftButton, {}, centre.toPoint());
        QCOMPARE(count->property("text").toString(), QStringLiteral("0"));
        ui.clock.advance(300);
        QQuickItem *back = aside.find(QStringLiteral("liveBack"));
        QVERIFY(back && back->isVisible());
        aside.saveRendering(QStringLiteral("aside-reset-") + tag);
        ui.clock.advance(1400);
        QVERIFY(!back->isVisible());
        if (!qEnvironmentVariableIsEmpty("KUMOPAD_RENDER_DIR")) {
            // Only for looking at the effect: its drawing runs on the animation clock.
            ui.storeObject->setReducedMotion(false);
            QTest::mouseClick(aside.window(), Qt::LeftButton, {}, centre.toPoint());
            QTest::qWait(60);
            aside.saveRendering(QStringLiteral("aside-effect-") + tag);
            ui.clock.advance(2000);
            ui.storeObject->setReducedMotion(true);
        }

        // The avatar without a picture, then with one chosen through the change chip.
        ChooserHost chooser(ui.clock);
        UiContext::current().host = &chooser;
        QuickSnippet avatar;
        QVERIFY2(avatar.load(QStringLiteral("Avatar { x: 24; y: 24; width: 187; height: 187 }"),
                             QSize(235, 235)),
                 qPrintable(avatar.errors().join(u'\n')));
        QQuickItem *picture = avatar.find(QStringLiteral("avatarPicture"));
        QVERIFY(picture);
        QVERIFY(!picture->property("hasPicture").toBool());
        avatar.saveRendering(QStringLiteral("avatar-placeholder-") + tag);

        QTemporaryDir dir;
        QImage art(640, 480, QImage::Format_RGB32);
        QPainter painter(&art);
        painter.fillRect(art.rect(), QColor(0xf6, 0xc6, 0xd8));
        painter.setBrush(QColor(0x6c, 0x5c, 0xe7));
        painter.drawEllipse(QPoint(320, 240), 150, 150);
        painter.end();
        const QString file = dir.filePath(QStringLiteral("art.png"));
        QVERIFY(art.save(file));
        AvatarModel *model = avatar.root()->findChild<AvatarModel *>();
        QVERIFY(model);
        chooser.answer = file;

        // Hovering shows the change chip; the zoom slider only comes with a picture of its own.
        QQuickItem *chip = avatar.find(QStringLiteral("avatarChange"));
        QQuickItem *zoom = avatar.find(QStringLiteral("avatarZoom"));
        QVERIFY(chip && zoom);
        QVERIFY(!chip->parentItem()->isVisible());
        QTest::mouseMove(avatar.window(), QPoint(24 + 120, 24 + 100));
        QCoreApplication::processEvents();
        QVERIFY(chip->isVisible());
        QVERIFY(!zoom->isVisible());
        const QPointF chipCentre = chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2));
        QTest::mouseClick(avatar.window(), Qt::LeftButton, {}, chipCentre.toPoint());
        QCOMPARE(chooser.opened, 1);
        QVERIFY(!model->panning()); // a press on the controls never starts a pan
        ui.settle();
        QVERIFY(model->ownPicture());
        QVERIFY(zoom->isVisible());
        model->setZoom(1.4);
        QVERIFY(picture->property("hasPicture").toBool());
        QCOMPARE(picture->property("zoom").toDouble(), 1.4);
        avatar.saveRendering(QStringLiteral("avatar-hover-") + tag);
        QTest::mouseMove(avatar.window(), QPoint(1, 1));
        QCoreApplication::processEvents();
        QVERIFY(!chip->isVisible());
        const QImage shot = avatar.grab();
        // The circle is filled by the picture, the corner of the window is not.
        QCOMPARE(shot.pixelColor(24 + 93, 24 + 93).rgb(), QColor(0x6c, 0x5c, 0xe7).rgb());
        QVERIFY(shot.pixelColor(26, 26) != QColor(0x6c, 0x5c, 0xe7));
        avatar.saveRendering(QStringLiteral("avatar-picture-") + tag);

        QVERIFY2(aside.errors().isEmpty(), qPrintable(aside.errors().join(u'\n')));
        QVERIFY2(avatar.errors().isEmpty(), qPrintable(avatar.errors().join(u'\n')));
    }
};

KUMOPAD_TEST(AsideTest)
#include "tst_aside.moc"
