#include "views/compactmodel.h"

#include "fakewindowops.h"
#include "testmain.h"
#include "viewharness.h"

#include "views/avatarmodel.h"
#include "views/deckrules.h"
#include "views/uicontext.h"

#include <QAccessible>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace kumopad;
using namespace kumopad::compact;
using namespace kumopad::testing;

namespace {

Orientation orient(bool up, bool right) { return Orientation{up, right}; }

QString edgeName(Edge e) {
    switch (e) {
    case Edge::Left:
        return "left";
    case Edge::Right:
        return "right";
    case Edge::Top:
        return "top";
    case Edge::Bottom:
        return "bottom";
    case Edge::None:
        break;
    }
    return "none";
}

Edge edgeFrom(const QString &name) {
    if (name == "left")
        return Edge::Left;
    if (name == "right")
        return Edge::Right;
    if (name == "top")
        return Edge::Top;
    if (name == "bottom")
        return Edge::Bottom;
    return Edge::None;
}

Schedule timedSchedule(const QString &id, double seconds, double times) {
    Schedule s;
    s.id = id;
    s.name = "Cycle " + id;
    s.times = times;
    ScheduleStep gap;
    gap.action = "gap";
    gap.delay = seconds;
    if (seconds > 0)
        s.steps = {gap};
    return s;
}

QStringList keysOf(const KeyedRowModel &m) {
    QStringList out;
    for (const auto &r : m.rows())
        out << r.value("key").toString();
    return out;
}

// A started interface in English with a deck of four hotkeys in two categories, a compact model
// on a fake window, and a pointer the test moves (logical screen pixels).
struct Compact {
    UiHarness h;
    FakeWindowOps window;
    QPointF cursor;
    std::unique_ptr<CompactModel> model;

    Compact() {
        h.configure(Json{{"language", "English"}});
        h.peer(8001, "m1", "Hiyori Momose").hotkeys =
            Json::array({vtsHotkey("h1", "[Face] Smile big"), vtsHotkey("h2", "[Face] Angry"),
                         vtsHotkey("h3", "[Arms] Wave"), vtsHotkey("h4", "Blush")});
        h.start();
        h.settle();
        window.position = QPoint(1000, 300);
        window.scale = 1.0;
        model = std::make_unique<CompactModel>(h.storeObject.get(), &window);
        model->dock()->setCursorSource([this] { return cursor; });
    }
    const State &state() { return h.store->state(); }
    void advance(qint64 ms) { h.settle(ms); }
    // Press at the button's centre, move by `delta` (logical) in `steps`, release.
    void drag(QPointF delta, int steps = 1, bool release = true) {
        const QPointF offset =
            QPointF(buttonOffset(model->dock()->orientation())) + QPointF(30, 30);
        cursor = QPointF(window.position) / window.scale + offset;
        model->dock()->press();
        const QPointF start = cursor;
        for (int i = 1; i <= steps; ++i) {
            cursor = start + delta * (double(i) / steps);
            model->dock()->move();
        }
        advance(kFrameMs);
        if (release)
            model->dock()->release();
    }
    QStringList moves() const { return window.calls.filter("setPhysicalPosition"); }
};

} // namespace

class CompactTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buttonOffsets_data() {
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("right");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPoint>("logical");
        QTest::addColumn<QPoint>("physical");
        QTest::newRow("down left") << false << false << 1.0 << QPoint(10, 10) << QPoint(10, 10);
        QTest::newRow("down right") << false << true << 1.0 << QPoint(350, 10) << QPoint(350, 10);
        QTest::newRow("up left, 1.5") << true << false << 1.5 << QPoint(10, 550) << QPoint(15, 825);
        QTest::newRow("up right, 1.25")
            << true << true << 1.25 << QPoint(350, 550) << QPoint(438, 688);
    }
    void buttonOffsets() {
        QFETCH(bool, up);
        QFETCH(bool, right);
        QFETCH(double, scale);
        QTEST(buttonOffset(orient(up, right)), "logical");
        QTEST(buttonOffset(orient(up, right), scale), "physical");
    }

    // The desktop is the box around all monitors (1920 × 1080 at 0, 0 without any); the button
    // is kept wholly inside it, the top-left winning on a box smaller than the button.
    void desktopBoxAndClamp() {
        QCOMPARE(desktopBox({}), QRect(0, 0, 1920, 1080));
        const QList<MonitorInfo> two{{"a", QRect(0, 0, 1920, 1080), 1.0},
                                     {"b", QRect(1920, -200, 2560, 1440), 1.0}};
        const QRect box = desktopBox(two);
        QCOMPARE(box, QRect(0, -200, 4480, 1440));
        QCOMPARE(clampInto({-50, 2000}, 60, box), QPointF(0, 1180));
        QCOMPARE(clampInto({4470, -500}, 90, box), QPointF(4390, -200));
        QCOMPARE(clampInto({100, 100}, 60, box), QPointF(100, 100));
        QCOMPARE(clampInto({100, 100}, 60, QRect(0, 0, 40, 40)), QPointF(0, 0));
    }

    void orientationFollowsTheDropQuarter_data() {
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("right");
        QTest::newRow("top left") << QPointF(100, 100) << false << false;
        QTest::newRow("lower right quarter") << QPointF(1500, 800) << true << true;
        QTest::newRow("centre exactly on the middle stays") << QPointF(930, 510) << false << false;
        QTest::newRow("just past the middle") << QPointF(931, 511) << true << true;
        QTest::newRow("second monitor's left half") << QPointF(2000, 100) << false << false;
    }
    void orientationFollowsTheDropQuarter() {
        QFETCH(QPointF, pos);
        const QRect monitor =
            pos.x() >= 1920 ? QRect(1920, 0, 1920, 1080) : QRect(0, 0, 1920, 1080);
        const Orientation o = orientationAt(pos, 60, monitor);
        QTEST(o.up, "up");
        QTEST(o.right, "right");
    }

    void dockingEdges_data() {
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("edge");
        QTest::newRow("3 px from the left") << QPointF(3, 500) << 1.0 << "left";
        QTest::newRow("4 px from the left") << QPointF(4, 500) << 1.0 << "none";
        QTest::newRow("6 px at scale 2") << QPointF(6, 500) << 2.0 << "left";
        QTest::newRow("right side within 3") << QPointF(1857, 500) << 1.0 << "right";
        QTest::newRow("right side 4 short") << QPointF(1856, 500) << 1.0 << "none";
        QTest::newRow("right at scale 2 (button 120)") << QPointF(1794, 500) << 2.0 << "right";
        QTest::newRow("top") << QPointF(500, 2) << 1.0 << "top";
        QTest::newRow("bottom") << QPointF(500, 1018) << 1.0 << "bottom";
        QTest::newRow("corner: left wins") << QPointF(0, 0) << 1.0 << "left";
        QTest::newRow("top right corner: right before top") << QPointF(1860, 0) << 1.0 << "right";
    }
    void dockingEdges() {
        QFETCH(QPointF, pos);
        QFETCH(double, scale);
        QTEST(edgeName(edgeAt(pos, scale, QRect(0, 0, 1920, 1080))), "edge");
    }

    // Shown puts the button flush with the edge, tucked leaves 14 px of it (× scale) visible;
    // the other axis keeps the drop place.
    void dockedPositions_data() {
        QTest::addColumn<QString>("edge");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QPoint>("expected");
        const QPoint leftTop(10, 10), rightUp(350, 550);
        QTest::newRow("left shown") << "left" << true << 1.0 << leftTop << QPoint(90, 390);
        QTest::newRow("left tucked") << "left" << false << 1.0 << leftTop << QPoint(44, 390);
        QTest::newRow("right shown") << "right" << true << 1.0 << rightUp << QPoint(2570, -150);
        QTest::newRow("right tucked") << "right" << false << 1.0 << rightUp << QPoint(2616, -150);
        QTest::newRow("top tucked") << "top" << false << 1.0 << leftTop << QPoint(490, -56);
        QTest::newRow("bottom shown") << "bottom" << true << 1.0 << rightUp << QPoint(150, 470);
        QTest::newRow("bottom tucked") << "bottom" << false << 1.0 << rightUp << QPoint(150, 516);
        QTest::newRow("left tucked at 2")
            << "left" << false << 2.0 << QPoint(20, 20) << QPoint(-12, 380);
        QTest::newRow("right shown at 2")
            << "right" << true << 2.0 << QPoint(700, 20) << QPoint(2160, 380);
    }
    void dockedPositions() {
        QFETCH(QString, edge);
        QFETCH(bool, shown);
        QFETCH(double, scale);
        QFETCH(QPoint, offset);
        // A monitor at 100, 0 of 2880 × 1080; the button was dropped at 500, 400.
        const QRect monitor(100, 0, 2880, 1080);
        QTEST(dockedWindowPosition(edgeFrom(edge), shown, offset, monitor, {500, 400}, scale),
              "expected");
    }

    void slideEasesOutCubically() {
        QCOMPARE(slideProgress(0), 0.0);
        QCOMPARE(slideProgress(0.5), 0.875);
        QCOMPARE(slideProgress(1), 1.0);
        QCOMPARE(slideProgress(2), 1.0);
        QCOMPARE(slideProgress(-1), 0.0);
    }

    void scheduleFlashLasts_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("times");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("10 s three times") << 10.0 << 3.0 << qint64(30000);
        QTest::newRow("1 s once: at least 1.8 s") << 1.0 << 1.0 << qint64(1800);
        QTest::newRow("no steps") << 0.0 << 1.0 << qint64(1800);
        QTest::newRow("2.5 times plays three passes") << 10.0 << 2.5 << qint64(30000);
        QTest::newRow("unset times counts one") << 5.0 << 0.0 << qint64(5000);
    }
    void scheduleFlashLasts() {
        QFETCH(double, seconds);
        QFETCH(double, times);
        QTEST(flashMs(timedSchedule("s", seconds, times)), "ms");
    }

    // Page height, grid columns, where the cards stand and where the hint goes.
    void panelGeometry() {
        QCOMPARE(pageHeight(620), 330.0);
        QCOMPARE(pageHeight(800), 400.0);
        QCOMPARE(gridColumns(314), 4);
        QCOMPARE(gridColumns(128), 2);
        QCOMPARE(gridColumns(40), 1);
        QCOMPARE(panelArea(orient(false, false), 420, 620), QRectF(10, 80, 330, 530));
        QCOMPARE(panelArea(orient(false, true), 420, 620), QRectF(80, 80, 330, 530));
        QCOMPARE(panelArea(orient(true, true), 420, 620), QRectF(80, 10, 330, 530));
        // Centred on the button (centre x 40 or 380), 8 px away, at least 8 px from the sides.
        QCOMPARE(hintPosition(orient(false, false), 40, 30, 420), QPointF(20, 78));
        QCOMPARE(hintPosition(orient(false, false), 200, 30, 420), QPointF(8, 78));
        QCOMPARE(hintPosition(orient(true, true), 200, 30, 420), QPointF(212, 512));
        QCOMPARE(hintPosition(orient(true, true), 60, 30, 420), QPointF(350, 512));
    }

    // A press that moves at most 14 physical pixels on both axes is a click: the panel opens
    // 220 ms later and the window never moves.
    void pressWithoutMovingIsAClick_data() {
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("drag");
        QTest::newRow("still") << QPointF(0, 0) << 1.0 << false;
        QTest::newRow("14 physical") << QPointF(14, -14) << 1.0 << false;
        QTest::newRow("15 physical") << QPointF(15, 0) << 1.0 << true;
        QTest::newRow("9 logical at 1.5 is 13.5") << QPointF(0, 9) << 1.5 << false;
        QTest::newRow("10 logical at 1.5 is 15") << QPointF(0, 10) << 1.5 << true;
    }
    void pressWithoutMovingIsAClick() {
        QFETCH(QPointF, delta);
        QFETCH(double, scale);
        QFETCH(bool, drag);
        Compact c;
        c.window.scale = scale;
        QSignalSpy dragging(c.model->dock(), &CompactDock::draggingChanged);
        c.drag(delta);
        QCOMPARE(!c.moves().isEmpty(), drag);
        QCOMPARE(dragging.size(), drag ? 2 : 0);
        c.advance(kDoubleClickMs - 1);
        QVERIFY(!c.model->open());
        c.advance(1);
        QCOMPARE(c.model->open(), !drag);
    }

    // Two clicks within 220 ms return to the full window and the panel never opens.
    void doubleClickReturnsToTheFullWindow() {
        Compact c;
        c.h.services->ui().setCompactOpen(true);
        c.drag({});
        c.advance(100);
        c.drag({});
        QVERIFY(!c.state().compactOpen);
        c.advance(1000);
        QVERIFY(!c.model->open());
        // A single click later toggles again, and a second single click closes.
        c.drag({});
        c.advance(kDoubleClickMs);
        QVERIFY(c.model->open());
        c.drag({});
        c.advance(kDoubleClickMs);
        QVERIFY(!c.model->open());
    }

    // Moves are coalesced to one window move per frame, with the newest target; the button
    // never leaves the box around all monitors.
    void dragMovesOncePerFrameInsideTheDesktop() {
        Compact c;
        c.window.monitors = {{"a", QRect(0, 0, 1920, 1080), 1.0},
                             {"b", QRect(1920, 0, 1920, 1080), 1.0}};
        c.drag({80, 40}, 4, false);
        QCOMPARE(c.moves(), QStringList{"setPhysicalPosition 1080,340"});
        QVERIFY(c.model->dock()->dragging());
        c.cursor += QPointF(-5000, -5000);
        c.model->dock()->move();
        c.cursor += QPointF(1, 1);
        c.model->dock()->move();
        c.advance(kFrameMs);
        // Button clamped to 0, 0: the window stands 10, 10 further out.
        QCOMPARE(c.moves().last(), QStringLiteral("setPhysicalPosition -10,-10"));
        c.cursor = QPointF(9000, 9000);
        c.model->dock()->move();
        c.advance(kFrameMs);
        QCOMPARE(c.moves().last(), QStringLiteral("setPhysicalPosition 3770,1010"));
        QCOMPARE(c.moves().size(), 3);
    }

    // Dropping in the lower right quarter turns the button's place to the window's bottom
    // right and moves the window so that the button stays where it was dropped.
    void dropInTheLowerRightTurnsWithoutMovingTheButton() {
        Compact c;
        QSignalSpy repositioning(c.model->dock(), &CompactDock::repositioningChanged);
        c.drag({500, 400}); // button from 1010,310 to 1510,710
        QVERIFY(c.model->dock()->up());
        QVERIFY(c.model->dock()->anchoredRight());
        QCOMPARE(c.window.position + buttonOffset(c.model->dock()->orientation()),
                 QPoint(1510, 710));
        QVERIFY(c.model->dock()->repositioning());
        c.advance(2 * kFrameMs);
        QVERIFY(!c.model->dock()->repositioning());
        QCOMPARE(repositioning.size(), 2);
        QCOMPARE(c.model->dock()->edgeName(), QString());
        // The panel now opens upward and to the left.
        QCOMPARE(c.model->dock()->panelArea(420, 620), QRectF(80, 10, 330, 530));
    }

    // Dropped at the left edge the button tucks away to a 14 px strip in 200 ms; hovering slides
    // it out flush with the edge; leaving slides it back; an open panel keeps it out.
    void leftEdgeTucksAndHoverShows() {
        Compact c;
        c.drag({-1100, 0}); // button clamped to x 0
        QCOMPARE(c.model->dock()->edgeName(), QStringLiteral("left"));
        c.advance(100);
        const int midway = c.window.position.x();
        QVERIFY(midway < -10 && midway > -56);
        c.advance(120);
        QCOMPARE(c.window.position, QPoint(-56, 300)); // -(60 - 14) - 10
        c.model->setHovered(true);
        c.advance(kSlideMs + kFrameMs);
        QCOMPARE(c.window.position, QPoint(-10, 300));
        c.model->setHovered(false);
        c.advance(kSlideMs + kFrameMs);
        QCOMPARE(c.window.position, QPoint(-56, 300));
        c.model->clickButton();
        c.advance(kDoubleClickMs + kSlideMs + kFrameMs);
        QVERIFY(c.model->open());
        QCOMPARE(c.window.position, QPoint(-10, 300));
        c.model->setHovered(true);
        c.model->setHovered(false);
        c.advance(kSlideMs + kFrameMs);
        QCOMPARE(c.window.position, QPoint(-10, 300));
        c.model->closePanel();
        c.advance(kSlideMs + kFrameMs);
        QCOMPARE(c.window.position, QPoint(-56, 300));
        // Dragging away undocks.
        c.drag({300, 0});
        QCOMPARE(c.model->dock()->edgeName(), QString());
    }

    // Without the current monitor, docking measures against the box of all monitors, and a
    // newer slide stops an older one.
    void dockingWithoutTheCurrentMonitor() {
        Compact c;
        c.window.failing = {"currentMonitor"};
        c.window.monitors = {{"a", QRect(0, 0, 1920, 1080), 1.0},
                             {"b", QRect(1920, 0, 1920, 1080), 1.0}};
        c.drag({2900, 0}); // button to 3780 = the far right of the second monitor
        QCOMPARE(c.model->dock()->edgeName(), QStringLiteral("right"));
        c.advance(50);
        c.model->setHovered(true); // a newer slide, towards shown
        c.advance(kSlideMs + kFrameMs);
        // Shown: right edge 3840 − 60 − the button's offset (350 after turning right).
        QCOMPARE(c.window.position.x(), 3840 - 60 - 350);
    }

    // The hint shows after a second over the closed button and goes when the pointer leaves.
    void hintAfterASecondOfHover() {
        Compact c;
        c.model->setHovered(true);
        c.advance(kHintDelayMs - 1);
        QVERIFY(!c.model->hintVisible());
        c.advance(1);
        QVERIFY(c.model->hintVisible());
        c.model->setHovered(false);
        QVERIFY(!c.model->hintVisible());
        c.model->setHovered(true);
        c.advance(500);
        c.model->setHovered(false);
        c.advance(kHintDelayMs);
        QVERIFY(!c.model->hintVisible());
        // A drag puts the hint away.
        c.model->setHovered(true);
        c.advance(kHintDelayMs);
        QVERIFY(c.model->hintVisible());
        c.drag({40, 0}, 1, false);
        QVERIFY(!c.model->hintVisible());
        c.model->dock()->release();
        c.model->setHovered(false);
        // Not while the panel is open.
        c.model->clickButton();
        c.advance(kDoubleClickMs);
        c.model->setHovered(true);
        c.advance(kHintDelayMs);
        QVERIFY(!c.model->hintVisible());
    }

    // Reset all from the greeting card: everything stops, and the card turns to its back face
    // at 220 ms and back at 1540 ms; a second reset restarts the turn.
    void resetFlipsTheGreetingCard() {
        Compact c;
        c.h.store->setState([](State &s) { s.hotkeys[0].enabled = true; });
        QCOMPARE(c.model->card()->activeCount(), 1);
        c.model->card()->resetAll();
        QCOMPARE(c.model->card()->activeCount(), 0);
        QCOMPARE(c.model->card()->flipAngle(), 90);
        QVERIFY(!c.model->card()->flipBack());
        c.advance(220);
        QVERIFY(c.model->card()->flipBack());
        QCOMPARE(c.model->card()->flipAngle(), 0);
        c.advance(1100);
        QCOMPARE(c.model->card()->flipAngle(), 90);
        QVERIFY(c.model->card()->flipBack());
        c.model->card()->resetAll(); // at 1320: starts over
        c.advance(219);
        QVERIFY(c.model->card()->flipBack());
        QCOMPARE(c.model->card()->flipAngle(), 90);
        c.advance(1);
        QCOMPARE(c.model->card()->flipAngle(), 0);
        c.advance(1320);
        QVERIFY(!c.model->card()->flipBack());
        QCOMPARE(c.model->card()->flipAngle(), 0);
    }

    // The panel's contents: model name, pinned strip without missing ids, tabs with first
    // words, the grid of the active tab by hotkeyOrder, and the counts.
    void panelContents() {
        Compact c;
        const auto pinnedTester = conformanceTester(c.model->pinned());
        const auto gridTester = conformanceTester(c.model->grid());
        const auto actionsTester = conformanceTester(c.model->actions());
        QCOMPARE(c.model->card()->modelTitle(), QStringLiteral("Hiyori"));
        c.h.store->setState([](State &s) {
            s.pinnedIds = {"h3", "gone", "h1"};
            s.hotkeyOrder = {"h4", "h2"};
            s.combos = {Combo{}, Combo{}};
            s.combos[0].id = "c1";
            s.combos[1].id = "c2";
            s.combos[1].active = true;
            s.schedules = {timedSchedule("s1", 1, 1)};
            s.hotkeys[1].enabled = true;
        });
        QCOMPARE(keysOf(*c.model->pinned()), (QStringList{"h3", "h1"}));
        QCOMPARE(keysOf(*c.model->grid()), (QStringList{"h4", "h2", "h1", "h3"}));
        QCOMPARE(c.model->hotkeyCount(), 4);
        QCOMPARE(c.model->actions()->comboCount(), 2); // schedules are not counted here
        QCOMPARE(c.model->actions()->total(), 3);
        QCOMPARE(c.model->card()->activeCount(), 2);
        QCOMPARE(c.model->grid()->rowOf("h2").value("on").toBool(), true);
        QCOMPARE(c.model->grid()->rowOf("h1").value("shortName").toString(),
                 QStringLiteral("[Face]"));

        const QVariantList tabs = c.model->tabs();
        QCOMPARE(tabs.size(), 1 + c.state().categories.size());
        QCOMPARE(tabs[0].toMap().value("label").toString(), QStringLiteral("All"));
        QVERIFY(tabs[0].toMap().value("on").toBool());
        const QString faceId = c.state().hotkey("h1")->cat.value_or(QString());
        QVERIFY(!faceId.isEmpty());
        c.h.storeObject->setActiveTab(faceId);
        QCOMPARE(keysOf(*c.model->grid()), (QStringList{"h2", "h1"}));
        QCOMPARE(c.model->hotkeyCount(), 2);
        c.h.storeObject->setActiveTab("uncat");
        QCOMPARE(keysOf(*c.model->grid()), (QStringList{"h4"}));
        for (const auto &t : c.model->tabs())
            QVERIFY(!t.toMap().value("on").toBool());

        c.model->reorderHotkeys("h4", "h2");
        QCOMPARE(c.state().hotkeyOrder, (QStringList{"h2", "h4"}));
        c.model->reorderPinned("h1", "h3");
        QCOMPARE(c.state().pinnedIds, (QStringList{"h1", "h3", "gone"}));

        c.h.store->setState([](State &s) {
            for (auto &inst : s.instances)
                inst.modelId.reset();
            s.hotkeys.clear();
        });
        QCOMPARE(c.model->card()->modelTitle(), QStringLiteral("No model loaded"));
        QVERIFY(!c.model->hasHotkeys());
        QCOMPARE(c.model->grid()->rowCount(), 0);
    }

    // Panel clicks: a locked hotkey shakes and sends nothing; others fire. A schedule started
    // here flashes for its run; starting another replaces the flash.
    void panelClicksAndTheScheduleFlash() {
        Compact c;
        c.h.services->profiles().toggleLock("h2");
        c.h.peers.at(8001).clearSent();
        QSignalSpy refused(c.h.storeObject.get(), &StoreObject::refused);
        c.model->clickHotkey("h2");
        c.advance(0);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused[0], (QVariantList{"hotkey", "h2"}));
        c.model->clickHotkey("h1");
        c.advance(0);
        const auto sent = c.h.peers.at(8001).sent();
        QCOMPARE(std::count_if(sent.begin(), sent.end(),
                               [](const auto &s) {
                                   return s.type() == QLatin1String("HotkeyTriggerRequest");
                               }),
                 1);

        c.h.services->profiles().setSchedules(
            {timedSchedule("s1", 10, 3), timedSchedule("s2", 1, 1)});
        c.model->clickAction("s1");
        QCOMPARE(c.model->flashingId(), QStringLiteral("s1"));
        c.advance(29999);
        QCOMPARE(c.model->flashingId(), QStringLiteral("s1"));
        c.advance(1);
        QCOMPARE(c.model->flashingId(), QString());
        c.model->clickAction("s1"); // running → stops, no flash
        QCOMPARE(c.model->flashingId(), QString());
        c.model->clickAction("s1");
        c.advance(1000);
        c.model->clickAction("s2");
        QCOMPARE(c.model->flashingId(), QStringLiteral("s2"));
        c.advance(1800);
        QCOMPARE(c.model->flashingId(), QString());
        c.model->expand();
        QVERIFY(!c.state().compactOpen);
    }

    // The avatar: the record's picture with its zoom and offsets (scaled from the 174 px
    // reference), else the model's icon unmoved, else the placeholder.
    void avatarPicture() {
        Compact c;
        QCOMPARE(c.model->card()->avatarSource(), QString());
        c.h.store->setState([](State &s) { s.currentModelIcon = "data:image/png;base64,AAAA"; });
        QCOMPARE(c.model->card()->avatarSource(), QStringLiteral("data:image/png;base64,AAAA"));
        QVERIFY(!c.model->card()->avatarFromRecord());
        QCOMPARE(c.model->card()->avatarShift(60), QPointF());

        c.h.config.putAvatar(
            "m1", Json{{"src", "data:image/png;base64,BBBB"}, {"scale", 2}, {"x", 87}, {"y", -29}});
        c.model->card()->refreshAvatar();
        QCOMPARE(c.model->card()->avatarSource(), QStringLiteral("data:image/png;base64,BBBB"));
        QVERIFY(c.model->card()->avatarFromRecord());
        QCOMPARE(c.model->card()->avatarScale(), 2.0);
        QCOMPARE(c.model->card()->avatarShift(60), QPointF(30, -10));
        QCOMPARE(c.model->card()->avatarShift(42), QPointF(21, -7));
        QCOMPARE(c.model->card()->placeholderSize(42), 26);
        QCOMPARE(c.model->card()->placeholderSize(60), 37);
    }

    // The compact grid holds what the hotkey panel shows on the same tab (without a search):
    // an empty category counts as none on both, a category no tab names shows only on "All".
    void gridFollowsThePanelsTabRule_data() {
        QTest::addColumn<QString>("tab");
        QTest::newRow("all") << "all";
        QTest::newRow("uncategorized") << "uncat";
        QTest::newRow("a category") << "face";
        QTest::newRow("a category that is gone") << "ghost";
    }
    void gridFollowsThePanelsTabRule() {
        QFETCH(QString, tab);
        Compact c;
        c.h.store->setState([&](State &s) {
            s.hotkeys[0].cat = "face";
            s.hotkeys[1].cat = QString(); // an empty category, as a stored profile may hold
            s.hotkeys[2].cat = "ghost";
            s.hotkeys[3].cat.reset();
            Category face;
            face.id = "face";
            face.name = "Face";
            s.categories = {face};
            s.hotkeyOrder = {"h3", "h2"};
            s.searchQuery = "zzz"; // the full window's search does not apply here
            s.activeTab = tab;
        });
        State unsearched = c.state();
        unsearched.searchQuery.clear();
        QStringList panel;
        for (int i : deck::visibleHotkeys(unsearched))
            panel << unsearched.hotkeys[i].id;
        QCOMPARE(keysOf(*c.model->grid()), panel);
        static const QHash<QString, QStringList> expected{{"all", {"h3", "h2", "h1", "h4"}},
                                                          {"uncat", {"h2", "h4"}},
                                                          {"face", {"h1"}},
                                                          {"ghost", {"h3"}}};
        QCOMPARE(keysOf(*c.model->grid()), expected.value(tab));
    }

    // The compact avatar reads the record with the full window's checks: only a picture of our
    // own as a data URL, zoom and offsets pulled into range, nothing without a model id.
    void avatarReadsTheRecordAsTheFullWindowDoes_data() {
        QTest::addColumn<QString>("modelId");
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("source");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("shift174");
        const QString own = "data:image/png;base64,BBBB";
        const QString icon = "data:image/png;base64,AAAA";
        QTest::newRow("own picture")
            << "m1" << QVariantMap{{"src", own}, {"scale", 2}, {"x", 87}, {"y", -29}} << own << 2.0
            << QPointF(87, -29);
        QTest::newRow("remote address")
            << "m1" << QVariantMap{{"src", "https://example.com/a.png"}, {"scale", 2}, {"x", 40}}
            << icon << 1.0 << QPointF();
        QTest::newRow("file path")
            << "m1" << QVariantMap{{"src", "/home/u/a.png"}} << icon << 1.0 << QPointF();
        QTest::newRow("zoom beyond 3")
            << "m1" << QVariantMap{{"src", own}, {"scale", 9}} << own << 3.0 << QPointF();
        QTest::newRow("offsets beyond the limit")
            << "m1" << QVariantMap{{"src", own}, {"scale", 1}, {"x", 500}, {"y", -500}} << own
            << 1.0 << QPointF(26, -26);
        QTest::newRow("zoom not a number")
            << "m1" << QVariantMap{{"src", own}, {"scale", "2"}, {"x", 10}} << own << 1.0
            << QPointF(10, 0);
        QTest::newRow("empty model id")
            << "" << QVariantMap{{"src", own}} << QString() << 1.0 << QPointF();
    }
    void avatarReadsTheRecordAsTheFullWindowDoes() {
        QFETCH(QString, modelId);
        QFETCH(QVariantMap, record);
        QFETCH(QString, source);
        QFETCH(double, scale);
        QFETCH(QPointF, shift174);
        Compact c;
        Json stored = Json::object();
        for (auto it = record.cbegin(); it != record.cend(); ++it)
            stored[toStd(it.key())] = it.value().typeId() == QMetaType::QString
                                          ? Json(toStd(it.value().toString()))
                                          : Json(it.value().toDouble());
        c.h.config.putAvatar(modelId, stored);
        c.h.store->setState([&](State &s) {
            s.currentModelId = modelId;
            s.currentModelIcon = "data:image/png;base64,AAAA";
        });
        c.model->card()->refreshAvatar();
        QCOMPARE(c.model->card()->avatarSource(), source);
        QCOMPARE(c.model->card()->avatarScale(), scale);
        QCOMPARE(c.model->card()->avatarShift(kAvatarReference), shift174);

        AvatarModel full(c.h.services.get(), &c.h.host);
        QCOMPARE(c.model->card()->avatarSource(), full.picture());
        QCOMPARE(c.model->card()->avatarFromRecord(), full.ownPicture());
        QCOMPARE(c.model->card()->avatarScale(), full.scale());
        QCOMPARE(c.model->card()->avatarShift(kAvatarReference),
                 QPointF(full.offsetX(), full.offsetY()));
    }

    void panelOpacityStartsFullAndStaysInRange() {
        Compact c;
        QCOMPARE(c.model->panelOpacity(), 100);
        c.model->setPanelOpacity(10);
        QCOMPARE(c.model->panelOpacity(), 25);
        c.model->setPanelOpacity(60);
        QCOMPARE(c.model->panelOpacity(), 60);
        c.model->setPage(5);
        QCOMPARE(c.model->page(), 1);
        CompactModel fresh(c.h.storeObject.get(), &c.window);
        QCOMPARE(fresh.panelOpacity(), 100);
        QCOMPARE(fresh.page(), 0);
    }

    // A hotkey on in one VTube Studio window and off in another: its grid button and pin in
    // the compact panel look apart from both on and off, and read as mixed.
    void mixedHotkeyLooksAndReadsMixed() {
        Compact c;
        c.h.store->setState([](State &s) { s.pinnedIds = {"h2"}; });
        UiContext::current().window = &c.window;
        c.h.storeObject->setReducedMotion(true);
        QuickSnippet view;
        QVERIFY2(view.load("CompactView { anchors.fill: parent }", QSize(420, 620)),
                 qPrintable(view.errors().join('\n')));
        auto *model = view.root()->findChild<CompactModel *>();
        QVERIFY(model);
        model->clickButton();
        c.advance(kDoubleClickMs + 10);
        QTRY_VERIFY(model->open());
        QAccessible::setActive(true);
        const auto buttons = [&] {
            return findItems(view.root(), [](QQuickItem *item) {
                return item->property("key").toString() == u"h2" &&
                       item->property("mixed").isValid() && item->isVisible();
            });
        };
        const auto looks = [&](bool on, bool mixed) {
            c.h.store->setState([&](State &s) {
                for (auto &h : s.hotkeys)
                    if (h.id == "h2") {
                        h.enabled = on;
                        h.mixed = mixed;
                    }
            });
            QList<QImage> parts;
            for (QQuickItem *item : buttons())
                parts << view.grab().copy(
                    item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                        .toAlignedRect());
            return parts;
        };
        QCOMPARE(model->grid()->rowOf("h2").value("mixed").toBool(), false);
        const QList<QImage> off = looks(false, false), on = looks(true, false),
                            mixed = looks(false, true);
        QCOMPARE(model->grid()->rowOf("h2").value("mixed").toBool(), true);
        QCOMPARE(model->pinned()->rowOf("h2").value("mixed").toBool(), true);
        QCOMPARE(mixed.size(), 2); // the grid button and the pin
        QCOMPARE(off.size(), 2);
        QCOMPARE(on.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(mixed[i] != off[i]);
            QVERIFY(mixed[i] != on[i]);
        }
        for (QQuickItem *item : buttons()) {
            QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(item);
            QVERIFY(a11y);
            QVERIFY(a11y->state().checkable);
            QVERIFY(a11y->state().checkStateMixed);
            QVERIFY(!a11y->state().checked);
            QVERIFY2(a11y->text(QAccessible::Description)
                         .startsWith(QStringLiteral("On in some windows, off in others")),
                     qPrintable(a11y->text(QAccessible::Description)));
        }
        for (const char *theme : {"light", "dark"}) {
            c.h.services->settings().setTheme(theme);
            c.advance(100);
            view.saveRendering(QStringLiteral("compact-mixed-%1").arg(theme));
        }
        looks(true, false);
        for (QQuickItem *item : buttons())
            QVERIFY(!QAccessible::queryAccessibleInterface(item)->state().checkStateMixed);
        QVERIFY2(view.errors().isEmpty(), qPrintable(view.errors().join('\n')));
        UiContext::current().window = nullptr;
    }

    // The view in QML, closed and open on both pages, in both themes.
    void compactViewDraws() {
        Compact c;
        c.h.store->setState([](State &s) {
            s.pinnedIds = {"h1", "h3"};
            s.hotkeys[0].enabled = true;
            s.hotkeys[2].locked = true;
            Combo combo;
            combo.id = "c1";
            combo.name = "Party mode";
            combo.members = {"h1"};
            combo.active = true;
            s.combos = {combo};
            s.schedules = {timedSchedule("s1", 10, 3)};
            s.actionOrder = {"c1", "s1"};
        });
        UiContext::current().window = &c.window;
        // Without animations every change shows at once, so nothing here waits for real time.
        c.h.storeObject->setReducedMotion(true);
        QuickSnippet view;
        QVERIFY2(view.load("CompactView { anchors.fill: parent }", QSize(420, 620)),
                 qPrintable(view.errors().join('\n')));
        QVERIFY2(view.errors().isEmpty(), qPrintable(view.errors().join('\n')));
        QQuickItem *button = findItem(view.root(), "compactButton");
        QQuickItem *panel = findItem(view.root(), "compactPanel");
        QVERIFY(button && panel);
        QCOMPARE(button->position(), QPointF(10, 10));
        QVERIFY(!panel->isVisible());
        view.saveRendering("compact-closed");

        // A click on the button opens the panel 220 ms later (on the store's virtual clock).
        const QPoint centre = button->mapToScene(QPointF(30, 30)).toPoint();
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, centre);
        c.advance(kDoubleClickMs);
        QVERIFY(panel->isVisible());
        for (const char *theme : {"light", "dark"}) {
            c.h.services->settings().setTheme(theme);
            QObject *model =
                view.root()->childItems().first()->property("model").value<QObject *>();
            QVERIFY(model);
            model->setProperty("page", 0);
            view.saveRendering(QStringLiteral("compact-hotkeys-%1").arg(theme));
            model->setProperty("page", 1);
            view.saveRendering(QStringLiteral("compact-actions-%1").arg(theme));
        }
        // A press outside the cards closes the panel.
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, QPoint(400, 600));
        QVERIFY(!panel->isVisible());
        UiContext::current().window = nullptr;
    }
};

KUMOPAD_TEST(CompactTest)
#include "tst_compact.moc"
