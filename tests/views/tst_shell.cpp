/*
 * Tests the window shell at three levels. Plain functions of the shell namespace are checked with
 * tables of geometry, window requests and texts; a ShellController is driven through ShellFixture
 * with a fake window, a fake host and a clock moved by hand; and QML snippets receive real mouse
 * events. The fake window logs requests as strings, so what the code asks of the window is
 * compared as an ordered list, and a test empties that log before the step it wants to look at.
 * Calls to the services change the store, and the controller's phase, shown view and window
 * requests follow from that.
 */
#include "fakehost.h"
#include "fakewindowops.h"
#include "testmain.h"
#include "viewharness.h"

#include "resources/texts.h"
#include "views/shellcontroller.h"
#include "views/uicontext.h"

#include <QMetaProperty>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;
using Phase = ShellController::Phase;

// QFETCH and addColumn carry values through QVariant, which needs these types registered. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<MonitorInfo>)
Q_DECLARE_METATYPE(InstanceState)
Q_DECLARE_METATYPE(shell::SavedBounds)

namespace {

// The last value stays 1.0 even in the scaled rows, where the scale under test is passed to the
// shell functions on its own.
MonitorInfo monitorAt(QRect physical) { return MonitorInfo{QStringLiteral("m"), physical, 1.0}; }

// The id is made from the status, so two instances of the same status get the same id, as in the
// row where both are connected. Without the optional arguments the instance has no model.
InstanceState instance(SessionStatus status, std::optional<QString> modelId = std::nullopt,
                       std::optional<QString> modelName = std::nullopt) {
    InstanceState inst;
    inst.config.id = QStringLiteral("i") + sessionStatusName(status);
    inst.status = status;
    inst.modelId = std::move(modelId);
    inst.modelName = std::move(modelName);
    return inst;
}

// A container with its engine, a fake window and a host that delivers events, and a shell
// controller on them.
struct ShellFixture {
    // The controller gets plain pointers to the members above it. It is declared last so that it
    // is destroyed first, while the services, engine, window and host still exist.
    UiHarness ui;
    FakeWindowOps window;
    FakeHost host;
    std::unique_ptr<ShellController> shell;

    explicit ShellFixture(bool reducedMotion = false) {
        ui.configure(Json{{"language", "English"}});
        ui.start();
        ui.settle();
        shell = std::make_unique<ShellController>(ShellController::Deps{
            ui.services.get(), ui.engine.get(), &window, &host, nullptr, reducedMotion});
        ui.settle(); // the first window requests wait for the next event-loop turn
    }
    AppStore &store() { return *ui.store; }
    Services &services() { return *ui.services; }
    // Hands over the log and leaves it empty, so the next check sees only requests made after this
    // call.
    QStringList takeCalls() { return std::exchange(window.calls, {}); }
};

// The position belongs to the window and monitor set up in windowChange. The corner rule gives 300
// + 1200 - 24 - 420 = 1056 and 200 + 760 - 24 - 620 = 316; the 1400 x 900 monitor then limits that
// to 1400 - 420 = 980 and 900 - 620 = 280. Tests with another window can compare only the number
// of requests.
const QStringList enterCalls = {"setMinimumSize 80x80", "setResizable off", "setMaximizable off",
                                "setSkipTaskbar on",    "setSize 420x620",  "setPosition 980,280"};
// The part common to returns with saved bounds. Size and position come after it and depend on
// those bounds, so the rows append them.
const QStringList leaveCalls = {"setMinimumSize 100x100", "setResizable on", "setMaximizable on",
                                "setSkipTaskbar off", "setMinimumSize 1100x700"};

} // namespace

class ShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Entering compact mode: bounds saved in logical pixels, the compact window's corner 24 px
    // inside the full window's, kept on the monitor.
    void compactGeometry_data() {
        // With a compact window of 420 x 620, the unclamped corner is x + width - 24 - 420 and y +
        // height - 24 - 620, in logical pixels. The first row gives 240 + 1440 - 444 = 1236 and
        // 100 + 880 - 644 = 336.
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<double>("scale");
        QTest::addColumn<std::optional<MonitorInfo>>("monitor");
        QTest::addColumn<shell::SavedBounds>("saved");
        QTest::addColumn<QPoint>("compactAt");

        const auto full = monitorAt(QRect(0, 0, 1920, 1080));
        QTest::newRow("inside the monitor")
            << QSize(1440, 880) << QPoint(240, 100) << 1.0 << std::optional(full)
            << shell::SavedBounds{1440, 880, 240, 100, false} << QPoint(1236, 336);
        // Unclamped this would be 1996,836, as the next row shows. The monitor allows at most 1920
        // - 420 = 1500 and 1080 - 620 = 460.
        QTest::newRow("corner off the monitor is pulled back inside")
            << QSize(1440, 880) << QPoint(1000, 600) << 1.0 << std::optional(full)
            << shell::SavedBounds{1440, 880, 1000, 600, false} << QPoint(1500, 460);
        QTest::newRow("no monitor known: unclamped")
            << QSize(1440, 880) << QPoint(1000, 600) << 1.0 << std::optional<MonitorInfo>()
            << shell::SavedBounds{1440, 880, 1000, 600, false} << QPoint(1996, 836);
        // The right limit, 1920 + 400 - 420 = 1900, lies left of the monitor's own edge at 1920,
        // and the lower limit is 600 - 620 = -20. The top-left edge has to win over these limits,
        // which a clamp with its bounds the wrong way round would not ensure.
        QTest::newRow("monitor smaller than the compact window: its top-left corner")
            << QSize(1440, 880) << QPoint(1900, 40) << 1.0
            << std::optional(monitorAt(QRect(1920, 0, 400, 600)))
            << shell::SavedBounds{1440, 880, 1900, 40, true} << QPoint(1920, 0);
        // The monitor is divided too: 2880 x 1620 becomes 1920 x 1080, so the result equals that
        // of the first row.
        QTest::newRow("scale 1.5: physical pixels divided")
            << QSize(2160, 1320) << QPoint(360, 150) << 1.5
            << std::optional(monitorAt(QRect(0, 0, 2880, 1620)))
            << shell::SavedBounds{1440, 880, 240, 100, false} << QPoint(1236, 336);
        // 1801 / 1.25 = 1440.8 is saved as 1441, 1101 / 1.25 = 880.8 as 881 and 301 / 1.25 = 240.8
        // as 241. The corner is computed from the rounded values: 241 + 1441 - 444 = 1238 and 100
        // + 881 - 644 = 337.
        QTest::newRow("scale 1.25 rounds")
            << QSize(1801, 1101) << QPoint(301, 125) << 1.25
            << std::optional(monitorAt(QRect(0, 0, 2400, 1350)))
            << shell::SavedBounds{1441, 881, 241, 100, false} << QPoint(1238, 337);
        // Negative coordinates are valid: x = -1900 + 1440 - 444 = -904 lies within -1920 to -420
        // and stays. Only y is pulled back, from 536 to 460.
        QTest::newRow("monitor left of the primary")
            << QSize(1440, 880) << QPoint(-1900, 300) << 1.0
            << std::optional(monitorAt(QRect(-1920, 0, 1920, 1080)))
            << shell::SavedBounds{1440, 880, -1900, 300, false} << QPoint(-904, 460);
    }
    void compactGeometry() {
        QFETCH(QSize, outer);
        QFETCH(QPoint, position);
        QFETCH(double, scale);
        QFETCH(std::optional<MonitorInfo>, monitor);
        QFETCH(shell::SavedBounds, saved);
        QFETCH(QPoint, compactAt);

        // The maximized flag is an input here and only has to come through unchanged; the other
        // four values are derived from size, position and scale.
        const shell::SavedBounds got =
            shell::savedBoundsFrom(outer, position, scale, saved.maximized);
        QCOMPARE(QList<int>({got.w, got.h, got.x, got.y}),
                 QList<int>({saved.w, saved.h, saved.x, saved.y}));
        QCOMPARE(got.maximized, saved.maximized);
        // Works on the computed bounds, not the expected ones, so both functions are tested in the
        // order in which an entry uses them.
        QCOMPARE(shell::compactPosition(got, monitor, scale), compactAt);
    }

    // The window requests on entry and on return, including failed queries and requests.
    void windowChange_data() {
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QStringList>("enter");
        QTest::addColumn<QStringList>("leave");

        QTest::newRow("restored window comes back where it was")
            << QStringList() << false << enterCalls
            << leaveCalls + QStringList{"setSize 1200x760", "setPosition 300,200"};
        // The entry makes the same requests as for a restored window. The difference shows on
        // return: the measured 1200 x 760 at 300,200 is not used, and maximize comes last, after
        // the normal size and place are set.
        QTest::newRow("maximized window comes back at 1440 x 880, centred, maximized")
            << QStringList() << true << enterCalls
            << leaveCalls + QStringList{"setSize 1440x880", "center", "maximize"};
        // The window really is maximized in this row, but the failed query hides it, so the
        // measured bounds are restored.
        QTest::newRow("failed maximized query counts as not maximized")
            << QStringList{"isMaximized"} << true << enterCalls
            << leaveCalls + QStringList{"setSize 1200x760", "setPosition 300,200"};
        // Without a size there are no saved bounds, and the entry stops before its first request.
        // The return then has no size or position to set, but still puts the switches and the
        // minimum size back.
        QTest::newRow("failed size query: window untouched, return re-applies the switches")
            << QStringList{"outerSize"} << false << QStringList()
            << QStringList{"setResizable on", "setMaximizable on", "setSkipTaskbar off",
                           "setMinimumSize 1100x700"};
        QTest::newRow("failed scale query is a failed entry")
            << QStringList{"scaleFactor"} << false << QStringList()
            << QStringList{"setResizable on", "setMaximizable on", "setSkipTaskbar off",
                           "setMinimumSize 1100x700"};
        // Without a monitor the corner stays at 1056,316 instead of being limited to 980,280.
        QTest::newRow("failed monitor query: position unclamped")
            << QStringList{"currentMonitor"} << false
            << QStringList{"setMinimumSize 80x80", "setResizable off", "setMaximizable off",
                           "setSkipTaskbar on",    "setSize 420x620",  "setPosition 1056,316"}
            << leaveCalls + QStringList{"setSize 1200x760", "setPosition 300,200"};
        // The lists are complete although two kinds of request fail, because the fake logs a
        // request even when it reports failure. This shows that the ones after a failure are still
        // made.
        QTest::newRow("a failed request is skipped, the rest still run")
            << QStringList{"setResizable", "setMinimumSize"} << false << enterCalls
            << leaveCalls + QStringList{"setSize 1200x760", "setPosition 300,200"};
    }
    void windowChange() {
        QFETCH(QStringList, failing);
        QFETCH(bool, maximized);
        QFETCH(QStringList, enter);
        QFETCH(QStringList, leave);

        FakeWindowOps window;
        window.size = QSize(1200, 760);
        window.position = QPoint(300, 200);
        window.maximized = maximized;
        window.monitor = monitorAt(QRect(0, 0, 1400, 900));
        window.failing = QSet<QString>(failing.begin(), failing.end());

        const std::optional<shell::SavedBounds> saved = shell::enterCompactWindow(window);
        QCOMPARE(window.calls, enter);
        // Saved bounds exist exactly when the entry went ahead; the return relies on them to tell
        // a real entry from a failed one.
        QCOMPARE(saved.has_value(), !enter.isEmpty());
        window.calls.clear();
        shell::leaveCompactWindow(window, saved);
        QCOMPARE(window.calls, leave);
    }

    // The switch plays its exit for 230 ms, changes the window, then plays the entrance for
    // 480 ms; the way back does the same.
    void modeSwitchRunsItsPhasesOnTheClock() {
        ShellFixture f;
        // Pinning is the one request made at start. Taking it here also empties the log for the
        // checks below.
        QCOMPARE(f.takeCalls(), QStringList{"setAlwaysOnTop on"});
        QSignalSpy shown(f.shell.get(), &ShellController::compactShownChanged);

        f.services().ui().setCompactOpen(true);
        QCOMPARE(f.shell->phase(), Phase::Out);
        // One millisecond before the end of the exit neither the view nor the window may have
        // changed; the next millisecond changes both.
        f.ui.clock.advance(229);
        QVERIFY(!f.shell->compactShown());
        QVERIFY(f.window.calls.isEmpty());
        f.ui.clock.advance(1);
        QVERIFY(f.shell->compactShown());
        QCOMPARE(f.shell->phase(), Phase::In);
        // Compares the count only, since enterCalls holds the position for a window of another
        // size and place.
        QCOMPARE(f.takeCalls().size(), enterCalls.size());
        QVERIFY(f.shell->savedBounds());
        f.ui.clock.advance(479);
        QCOMPARE(f.shell->phase(), Phase::In);
        f.ui.clock.advance(1);
        QCOMPARE(f.shell->phase(), Phase::None);

        f.services().ui().setCompactOpen(false);
        QCOMPARE(f.shell->phase(), Phase::Out);
        // On the way back the compact view stays up during its own exit, just as the full view
        // did.
        QVERIFY(f.shell->compactShown());
        f.ui.clock.advance(230);
        QVERIFY(!f.shell->compactShown());
        const QStringList back =
            leaveCalls + QStringList{"setSize 1440x880", "setPosition 240,100"};
        QCOMPARE(f.takeCalls(), back);
        // The bounds are dropped once used, so the next entry has to measure the window again.
        QVERIFY(!f.shell->savedBounds());
        f.ui.clock.advance(480);
        QCOMPARE(f.shell->phase(), Phase::None);
        // One change in each direction; the phases in between must not signal it.
        QCOMPARE(shown.count(), 2);
    }

    // Asking for the full window again within the exit phase keeps the full view as it is;
    // turning around during the entrance starts a new switch.
    void modeSwitchTurnsAround() {
        ShellFixture f;
        f.takeCalls();
        f.services().ui().setCompactOpen(true);
        f.ui.clock.advance(120);
        f.services().ui().setCompactOpen(false);
        QCOMPARE(f.shell->phase(), Phase::None);
        // Far beyond both phases: if the cancelled exit had left its timer running, the compact
        // view would appear and the window would be changed here.
        f.ui.clock.advance(2000);
        QVERIFY(!f.shell->compactShown());
        QVERIFY(f.window.calls.isEmpty());

        f.services().ui().setCompactOpen(true);
        // 230 ms finish the exit and the rest falls into the 480 ms entrance, so the compact view
        // is already up. Turning back now cannot simply cancel, and a full exit and entrance
        // follow.
        f.ui.clock.advance(230 + 100); // entering, 100 ms into the entrance
        QCOMPARE(f.shell->phase(), Phase::In);
        f.services().ui().setCompactOpen(false);
        QCOMPARE(f.shell->phase(), Phase::Out);
        f.ui.clock.advance(230);
        QVERIFY(!f.shell->compactShown());
        QCOMPARE(f.shell->phase(), Phase::In);
        f.ui.clock.advance(480);
        QCOMPARE(f.shell->phase(), Phase::None);
    }

    // With reduced motion the requested view is shown at once, without phases.
    void reducedMotionSwitchesAtOnce() {
        ShellFixture f(true);
        QSignalSpy phases(f.shell.get(), &ShellController::phaseChanged);
        f.services().ui().setCompactOpen(true);
        QVERIFY(f.shell->compactShown());
        QVERIFY(f.window.calls.contains("setSize 420x620"));
        f.services().ui().setCompactOpen(false);
        QVERIFY(!f.shell->compactShown());
        // Checking the end state would miss a phase that came and went within the call, so the spy
        // counts the signals.
        QCOMPARE(phases.count(), 0);
    }

    // QML reads and writes the settings through `Store.settings`: one property per setting,
    // each notifying only for its own field, and a write goes through the settings service.
    void settingsPropertiesFollowTheirOwnField() {
        UiHarness h;
        h.start();
        QObject *settings = h.storeObject->property("settings").value<QObject *>();
        QVERIFY(settings);
        const QMetaObject *meta = settings->metaObject();
        QStringList names;
        // Starting at propertyOffset leaves out what QObject itself declares. The comparison below
        // covers order as well as names, so a new setting has to be added to the list at its place
        // of declaration.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            names << QString::fromLatin1(meta->property(i).name());
        QCOMPARE(names, (QStringList{"theme", "accent", "language", "showBindings", "pinnedTop",
                                     "hotkeyView", "comboView"}));
        QCOMPARE(settings->property("showBindings").toBool(), true);
        // The object is known here only as a QObject, so the signals are named by string.
        QSignalSpy bindings(settings, SIGNAL(showBindingsChanged()));
        QSignalSpy theme(settings, SIGNAL(themeChanged()));
        QVERIFY(settings->setProperty("showBindings", false));
        QCOMPARE(h.store->state().showBindings, false);
        QCOMPARE(bindings.count(), 1);
        QCOMPARE(theme.count(), 0);
        // The other direction: a change made through the service has to reach the property and
        // notify for theme alone, with the count for showBindings still at 1.
        h.services->settings().setTheme(QStringLiteral("dark"));
        QCOMPARE(settings->property("theme").toString(), QStringLiteral("dark"));
        QCOMPARE(theme.count(), 1);
        QCOMPARE(bindings.count(), 1);
        QVERIFY(QMetaObject::invokeMethod(settings, "setHotkeyView",
                                          Q_ARG(QString, QStringLiteral("list"))));
        QCOMPARE(h.store->state().hotkeyView, QStringLiteral("list"));
        // Reads back the stored text to show that writes from QML reach the configuration and not
        // just the state in memory.
        const Json stored = *parseJson(*h.config.storedConfigText());
        QCOMPARE_JSON(stored["showBindings"], Json(false));
        QCOMPARE_JSON(stored["hotkeyView"], Json("list"));
    }

    // The tray's "Expand window" arrives as the host's expand request; the connection goes with
    // the shell.
    void expandEventReturnsToTheFullWindow() {
        // With reduced motion the switch completes within the call, so the result can be checked
        // right after the request.
        ShellFixture f(true);
        QCOMPARE(f.host.expandListenerCount(), 1);
        f.services().ui().setCompactOpen(true);
        Q_EMIT f.host.expandRequested();
        QVERIFY(!f.store().state().compactOpen);
        QVERIFY(!f.shell->compactShown());
        QCOMPARE(f.window.listenerCount(), 1);
        // Only the shell goes; window and host live on, so a listener left behind would show up in
        // their counts.
        f.shell.reset();
        QCOMPARE(f.host.expandListenerCount(), 0);
        QCOMPARE(f.window.listenerCount(), 0);
    }

    // Always-on-top follows pinnedTop in both modes; the maximized flag follows resizes, and a
    // failed query leaves it as it was.
    void windowFlags() {
        ShellFixture f(true);
        f.takeCalls();
        f.shell->togglePinnedTop();
        // The first toggle switches pinning off, as it is on by default.
        QCOMPARE(f.takeCalls(), QStringList{"setAlwaysOnTop off"});
        f.services().ui().setCompactOpen(true);
        // Throws away the requests of the entry, so that only the toggle's own request is
        // compared.
        f.takeCalls();
        f.shell->togglePinnedTop();
        QCOMPARE(f.takeCalls(), QStringList{"setAlwaysOnTop on"});
        QVERIFY(f.store().state().pinnedTop);

        QVERIFY(!f.shell->maximized());
        f.window.maximized = true; // read once at start
        // A second shell on the same window, without engine or host. It does not read the flag in
        // its constructor but on a later turn of the event loop, hence false before settle and
        // true after it.
        ShellController second(ShellController::Deps{&f.services(), nullptr, &f.window, nullptr});
        QVERIFY(!second.maximized());
        f.ui.settle();
        QVERIFY(second.maximized());
        // Brings the window back to restored and lets both shells know, so that the toggle starts
        // from a known state.
        f.window.maximized = false;
        f.window.notify();
        f.shell->toggleMaximize();
        QVERIFY(f.shell->maximized());
        // The window is no longer maximized, but the query fails, so the shell keeps its last
        // known value of true. Once the query works again, the next notification corrects it.
        f.window.failing << "isMaximized";
        f.window.maximized = false;
        f.window.notify();
        QVERIFY(f.shell->maximized());
        f.window.failing.clear();
        f.window.notify();
        QVERIFY(!f.shell->maximized());
    }

    // The menu hangs 6 px from the button, and its right edge lines up with the button's. The
    // first row gives top = 88 + 40 + 6 = 134 and right = 1440 - 1340 = 100.
    void gearMenuAnchor_data() {
        QTest::addColumn<QRectF>("button");
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<QString>("anchor");

        QTest::newRow("top bar: below the button")
            << QRectF(1300, 88, 40, 40) << QSizeF(1440, 880) << R"({"top":134.0,"right":100.0})";
        // The button's bottom edge, 640, is past 55 % of the height, which is 484. The distance is
        // then measured from the bottom of the view: 880 - 600 + 6 = 286.
        QTest::newRow("low in the view: above the button")
            << QRectF(1300, 600, 40, 40) << QSizeF(1440, 880)
            << R"({"bottom":286.0,"right":100.0})";
        // 510 + 40 = 550 is exactly 55 % of 1000, so the limit itself already counts as low.
        QTest::newRow("bottom exactly at 55 %: above")
            << QRectF(100, 510, 40, 40) << QSizeF(1000, 1000)
            << R"({"bottom":496.0,"right":860.0})";
        // The button ends at 1460, which would give -20; the distance from the right edge is never
        // less than 8.
        QTest::newRow("right edge past the view: 8 px")
            << QRectF(1420, 10, 40, 40) << QSizeF(1440, 880) << R"({"top":56.0,"right":8.0})";
    }
    void gearMenuAnchor() {
        QFETCH(QRectF, button);
        QFETCH(QSizeF, view);
        QFETCH(QString, anchor);
        QCOMPARE(dumpQt(shell::gearMenuAnchor(button, view.width(), view.height())), anchor);
    }

    void topBarTexts_data() {
        QTest::addColumn<QList<InstanceState>>("instances");
        QTest::addColumn<QList<bool>>("hotkeysOn");
        QTest::addColumn<QList<bool>>("combosOn");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("title");

        using L = QList<InstanceState>;
        // Zero of zero connected is not live, so live needs more than two equal numbers.
        QTest::newRow("nothing configured")
            << L{} << QList<bool>{} << QList<bool>{} << "English"
            << "0/0 Connected \u00b7 0 Hotkeys \u00b7 0/0 Combos" << false << "No model loaded";
        // Hotkeys show just the number switched on, two of three here, while connections and
        // combos also show their total.
        QTest::newRow("one of two connected, first word of the model name")
            << L{instance(SessionStatus::Connected, "m1", "Hiyori Momose Pro"),
                 instance(SessionStatus::Connecting)}
            << QList<bool>{true, false, true} << QList<bool>{false, true} << "English"
            << "1/2 Connected \u00b7 2 Hotkeys \u00b7 1/2 Combos" << false << "Hiyori";
        // The first instance is connected but has no model, so the search for a title goes on to
        // the second.
        QTest::newRow("all connected is live; the first instance with a model names it")
            << L{instance(SessionStatus::Connected),
                 instance(SessionStatus::Connected, "m2", "Cloud")}
            << QList<bool>{} << QList<bool>{false} << "English"
            << "2/2 Connected \u00b7 0 Hotkeys \u00b7 0/1 Combos" << true << "Cloud";
        QTest::newRow("Japanese") << L{instance(SessionStatus::Error)} << QList<bool>{true}
                                  << QList<bool>{} << "日本語"
                                  << "0/1 接続済み \u00b7 1 ホットキー \u00b7 0/0 コンボ" << false
                                  << "モデル未読込";
    }
    void topBarTexts() {
        QFETCH(QList<InstanceState>, instances);
        QFETCH(QList<bool>, hotkeysOn);
        QFETCH(QList<bool>, combosOn);
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(bool, live);
        QFETCH(QString, title);

        State s;
        s.instances = instances;
        for (bool on : hotkeysOn) {
            HotkeyEntry h;
            h.enabled = on;
            s.hotkeys << h;
        }
        for (bool on : combosOn) {
            Combo c;
            c.active = on;
            s.combos << c;
        }
        // Works on a plain State filled by hand, so neither a store nor an engine is involved.
        const shell::Counters counters = shell::countersOf(s);
        QCOMPARE(shell::countersText(counters, language), text);
        QCOMPARE(counters.live(), live);
        QCOMPARE(shell::modelTitle(s, language), title);
    }

    // Rail and top-bar buttons act on the store and the engine.
    void buttonsActOnTheStore() {
        ShellFixture f(true);
        f.shell->loopClicked(); // no perma loop yet: its editor opens
        QCOMPARE(dumpQt(f.store().state().dialog), R"({"type":"permaLoop"})");
        f.shell->openScanSettings();
        QCOMPARE(dumpQt(f.store().state().dialog), R"({"type":"scan"})");

        // With a loop defined, the same button starts and stops it instead of opening the editor.
        f.ui.engine->schedules().setPermaLoop(Schedule::fromJson(
            Json{{"steps", Json::array({Json{{"action", "gap"}, {"delay", 5}}})}}));
        // Clears the scan dialog left from above; otherwise the check for no dialog after the
        // click could not hold.
        f.services().ui().setDialog(nullptr);
        f.shell->loopClicked();
        QVERIFY(f.shell->loopRunning());
        QVERIFY(f.store().state().dialog.is_null());
        f.shell->loopClicked();
        QVERIFY(!f.shell->loopRunning());

        f.shell->scanClicked();
        QVERIFY(f.shell->scanning());
        f.shell->scanClicked();
        QVERIFY(!f.shell->scanning());

        f.shell->toggleTheme();
        QCOMPARE(f.store().state().theme, QStringLiteral("dark"));
        f.shell->openGearMenu(QRectF(1300, 88, 40, 40), 1440, 880);
        QCOMPARE(dumpQt(f.store().state().gearMenu), R"({"top":134.0,"right":100.0})");
        f.shell->openCompact();
        QVERIFY(f.store().state().compactOpen);
    }

    // A tooltip is made when first hovered, shows while hovered, goes with the press (it would
    // cover the menu the click opens) and comes back only after the pointer has left and
    // returned.
    void buttonTooltipGoesWithThePress() {
        UiHarness ui;
        ui.start();
        QuickSnippet view;
        QVERIFY2(view.load("UiIconButton { objectName: \"button\"; x: 40; y: 40; icon: \"gear\";"
                           " tooltip: \"Menu\" }",
                           QSize(200, 200)),
                 qPrintable(view.errors().join('\n')));
        QQuickItem *button = findItem(view.root(), "button");
        QVERIFY(button);
        // No popup until the tip is first wanted: a window has dozens of these buttons.
        QVERIFY(!button->findChild<QObject *>("tooltip"));
        // Both points are in window coordinates. The pointer first goes to the outside point, so
        // that the next move really enters the button, wherever the pointer was before.
        const QPoint inside(60, 60), outside(150, 150);
        QTest::mouseMove(view.window(), outside);
        QTest::mouseMove(view.window(), inside);
        QObject *tip = nullptr; // a popup
        QTRY_VERIFY((tip = button->findChild<QObject *>("tooltip")));
        // Keeps using the popup found above, which works because this button hides its tip and
        // does not destroy it.
        auto shown = [tip] { return tip->property("visible").toBool(); };
        QTRY_VERIFY(shown());
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, inside);
        QTRY_VERIFY(!shown());
        QTest::mouseMove(view.window(), QPoint(62, 62));
        // A check that something does not happen cannot poll for it, so the test gives the tip a
        // moment to come back wrongly. The pointer has moved but is still on the button.
        QTest::qWait(50);
        QVERIFY(!shown());
        QTest::mouseMove(view.window(), outside);
        QTest::mouseMove(view.window(), inside);
        QTRY_VERIFY(shown());
    }

    // The small buttons of tiles and rows make their tip only while it shows: a deck holds
    // hundreds of them and no popup at rest. It comes after the pointer rests, goes when it
    // leaves, and is made again on the next visit.
    void smallButtonMakesItsTipOnlyWhileShown() {
        UiHarness ui;
        ui.start();
        QuickSnippet view;
        QVERIFY2(view.load("UiIconButton { objectName: \"button\"; x: 40; y: 40; small: true;"
                           " icon: \"locked\"; tooltip: \"Lock\" }",
                           QSize(200, 200)),
                 qPrintable(view.errors().join('\n')));
        QQuickItem *button = findItem(view.root(), "button");
        QVERIFY(button);
        // Looks the tip up anew each time, as the popup is destroyed between visits and a kept
        // pointer would dangle.
        auto tip = [button] { return button->findChild<QObject *>("tooltip"); };
        const QPoint inside(50, 50), outside(150, 150);
        // The second round shows that the tip can be made again after it was destroyed.
        for (int visit = 0; visit < 2; ++visit) {
            QTest::mouseMove(view.window(), outside);
            QTRY_VERIFY(!tip());
            QTest::mouseMove(view.window(), inside);
            QTRY_VERIFY(tip() && tip()->property("visible").toBool());
            QCOMPARE(tip()->property("text").toString(), QStringLiteral("Lock"));
        }
        QTest::mouseMove(view.window(), outside);
        QTRY_VERIFY(!tip());
    }

    // The whole window in QML: texts from the store, the margin dropped when maximized, the
    // menu button anchoring the gear menu, the compact view after the switch. Renders both
    // themes for looking at (KUMOPAD_RENDER_DIR).
    void windowShellInQml() {
        UiHarness ui;
        ui.configure(Json{{"language", "English"}});
        // The peer and its hotkeys are set up before start, so that the connection made while
        // settling finds a model to name in the top bar.
        ui.peer(8001, "m1", "Hiyori Momose").hotkeys =
            Json::array({vtsHotkey("h1", "Smile"), vtsHotkey("h2", "Angry face")});
        ui.start();
        ui.settle(1000);
        ui.storeObject->setReducedMotion(true);
        // Declared before the view, so that it outlives the QML that calls it through the context.
        FakeWindowOps window;
        UiContext::current().window = &window;

        QuickSnippet view;
        QVERIFY2(view.load("WindowShell { anchors.fill: parent }", QSize(1440, 880)),
                 qPrintable(view.errors().join('\n')));
        QQuickItem *frame = view.find("frame");
        QVERIFY(frame);
        QCOMPARE(frame->x(), 16.0);
        auto *title = view.find("modelTitle");
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Hiyori"));
        view.saveRendering("shell-light");

        ui.services->settings().setTheme("dark");
        view.saveRendering("shell-dark");

        // The window bar: a double click toggles maximize (and the margin goes), a drag past
        // the threshold hands the move to the window system.
        QTest::mouseDClick(view.window(), Qt::LeftButton, {}, QPoint(700, 30));
        QVERIFY(window.calls.contains("toggleMaximize"));
        QCOMPARE(frame->x(), 0.0);
        // A double click contains presses too, and these must not begin a move.
        QVERIFY(!window.calls.contains("startSystemMove"));
        QTest::mousePress(view.window(), Qt::LeftButton, {}, QPoint(700, 18));
        // Moves in steps of 4 px, as a real drag sends a series of moves and not one jump.
        for (int dx = 4; dx <= 40; dx += 4)
            QTest::mouseMove(view.window(), QPoint(700 + dx, 18));
        QTest::mouseRelease(view.window(), Qt::LeftButton, {}, QPoint(740, 18));
        QVERIFY(window.calls.contains("startSystemMove"));
        // The bottom-right corner handle, now at the window's edge.
        QTest::mousePress(view.window(), Qt::LeftButton, {}, QPoint(1436, 876));
        QTest::mouseRelease(view.window(), Qt::LeftButton, {}, QPoint(1436, 876));
        QVERIFY(window.calls.contains("startSystemResize 7"));

        QQuickItem *menu = view.find("menuButton");
        QVERIFY(menu);
        const QPointF centre = menu->mapToScene(QPointF(menu->width() / 2, menu->height() / 2));
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, centre.toPoint());
        const Json anchor = ui.store->state().gearMenu;
        QVERIFY(anchor.is_object());
        // The same 6 px gap as in gearMenuAnchor, here measured from the place where QML really
        // put the button.
        QCOMPARE(anchor["top"].get<double>(), menu->mapToScene(QPointF(0, menu->height())).y() + 6);

        // Reduced motion is on, so the views and the window change within this call and need no
        // wait.
        ui.services->ui().setCompactOpen(true);
        QVERIFY(!frame->isVisible());
        QVERIFY(view.find("compactLayer")->isVisible());
        QVERIFY(window.calls.contains("setSize 420x620"));
        // The regions inside belong to other views; only the shell's own files are checked here.
        static const QRegularExpression own(
            QStringLiteral("/(WindowShell|WindowBar|TopBar|Rail|ResizeHandles|Ui\\w+)\\.qml"));
        // Keeps only the messages that name one of these QML files.
        const QStringList problems = view.errors().filter(own);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    }
};

// As ShellTest is a Q_OBJECT class defined in a .cpp, the moc output is included after it.
KUMOPAD_TEST(ShellTest)
#include "tst_shell.moc"
