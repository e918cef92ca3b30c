// Figure 5: the hotkey panel's deck model with 1,000 hotkeys in 40 categories: one keystroke
// of search (filter, order, group) and one switch of tab, each measured from the state change
// to the rebuilt model; and a scripted scroll of the hotkey panel's grid in a window
// (QT_QPA_PLATFORM as run.sh sets it), one step per frame, timed from the step to the frame.

#include "benchsupport.h"

#include "state/services.h"
#include "views/deckmodel.h"
#include "views/qmlmodules.h"
#include "views/storeobject.h"
#include "views/uicontext.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <numeric>

// Four kinds of measurement share one pattern: manual times go to the benchmark, samples gather in
// a vector, and the median (for the scroll, also p95 and p99) goes to reportFigure with its
// target. Search, tab and scroll work on one shared deck and pass its state on to each other; the
// build benchmarks make a fresh deck for each iteration.
KUMOPAD_IMPORT_QML_MODULES()

using namespace kumopad;
using namespace kumopad::bench;

namespace {

constexpr int kHotkeys = 1000;
constexpr int kCategories = 40;

// The hotkey panel's deck model, subscribed to services with no VTube Studio, on the state
// `fill` makes.
struct Deck {
    // Declared before the model, so it is destroyed after it: the model is built with pointers to
    // the rig's services and engine.
    OfflineServices rig;
    std::unique_ptr<DeckModel> model;

    explicit Deck(const std::function<void(State &)> &fill) {
        // The state is filled before the model exists, so the model is constructed on the finished
        // state and the filling itself needs no rebuild.
        rig.store().setState(fill);
        model = std::make_unique<DeckModel>(&rig.services(), &rig.engine());
        model->setLayoutWidth(1000);
    }
};

// kHotkeys hotkeys in kCategories categories, on model "deck-1000".
void fillLargeDeck(State &s) {
    s.currentModelId = QStringLiteral("deck-1000");
    for (int c = 0; c < kCategories; ++c) {
        Category cat;
        // Two digits with a leading zero give "Cat 00" to "Cat 39"; id and name are the same text,
        // and the id is what hotkeys and tabs refer to.
        cat.id = cat.name = QStringLiteral("Cat %1").arg(c, 2, 10, QChar('0'));
        s.categories.push_back(cat);
    }
    for (int i = 0; i < kHotkeys; ++i) {
        HotkeyEntry h;
        h.id = QStringLiteral("hk-%1").arg(i, 4, 10, QChar('0'));
        h.name = QStringLiteral("Hotkey %1 expression").arg(i);
        h.type = QStringLiteral("ToggleExpression");
        h.key = QStringLiteral("—");
        h.icon = QStringLiteral("star");
        // Deals the hotkeys out in turn: hotkey 41 goes to category 41 % 40 = 1, "Cat 01". Each
        // category ends with 1000 / 40 = 25 hotkeys.
        h.cat = s.categories[i % kCategories].id;
        s.hotkeys.push_back(h);
        s.hotkeyOrder << h.id;
    }
}

// Model "m1" on a connected instance, before its hotkey report.
void fillConnectedModel(State &s) {
    InstanceState inst;
    // buildDeck passes the same port, 8001, with its hotkey report; change both together. The
    // instance's model and the current model must likewise stay the same "m1".
    inst.config.port = 8001;
    inst.status = SessionStatus::Connected;
    inst.modelId = QStringLiteral("m1");
    s.instances = {inst};
    s.currentModelId = QStringLiteral("m1");
}

Deck &deck() {
    // Built on first use and never deleted, so no destructor runs at exit after the application
    // object is gone. Search, tab and scroll benchmarks share it, so a query or tab left set by
    // one is what the next one finds.
    static Deck *d = new Deck(fillLargeDeck);
    return *d;
}

void BM_Deck_SearchKeystroke(benchmark::State &state) {
    Deck &d = deck();
    const QString typed = QStringLiteral("hotkey 12 expr");
    std::vector<double> samples;
    int n = 0;
    for (auto _ : state) {
        // The text has 14 characters, so the length runs through 15 values, 0 to 14. The 300
        // registered iterations are 20 full rounds, which gives each prefix the same weight in the
        // median.
        const int len = n++ % (typed.size() + 1); // types the text, then starts again empty
        const double t0 = nowMs();
        d.rig.services().ui().setSearchQuery(typed.left(len));
        // The clock stops when the setter returns, so the sample holds only work done inside the
        // call, not anything left to the event loop.
        const double dt = nowMs() - t0;
        samples.push_back(dt);
        state.SetIterationTime(dt / 1000.0);
    }
    const double m = median(samples);
    state.counters["median_ms"] = m;
    reportFigure("5a", "deck, 1,000 hotkeys in 40 categories: one search keystroke (median)",
                 ms(m, 3), QStringLiteral("<= 2 ms"), m <= 2.0);
    // The deck is shared, and a filter left in place would shrink the work of the benchmarks that
    // follow.
    d.rig.services().ui().setSearchQuery(QString());
}

void BM_Deck_SwitchTab(benchmark::State &state) {
    Deck &d = deck();
    std::vector<double> samples;
    int n = 0;
    for (auto _ : state) {
        // Values 0 to 39 pick a category and 40 picks "all". The 205 registered iterations are
        // five rounds of 41, so the last one (204 % 41 = 40) leaves the deck on "all".
        const int k = n++ % (kCategories + 1);
        // The id is copied out before the clock starts, so the lookup is not timed.
        const QString tab =
            k == kCategories ? QStringLiteral("all") : d.rig.store().state().categories[k].id;
        const double t0 = nowMs();
        d.rig.services().ui().setActiveTab(tab);
        const double dt = nowMs() - t0;
        samples.push_back(dt);
        state.SetIterationTime(dt / 1000.0);
    }
    const double m = median(samples);
    state.counters["median_ms"] = m;
    reportFigure("5b", "deck, 1,000 hotkeys in 40 categories: switching tabs (median)", ms(m, 3),
                 QStringLiteral("<= 2 ms"), m <= 2.0);
}

// The hotkey panel in a window of the full window's middle column, on the same deck.
struct Panel {
    // Members are destroyed in reverse order: the window first, then the QML engine, and the store
    // object last, so it outlives the QML that can refer to it.
    StoreObject storeObject;
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem *root = nullptr;
    QQuickItem *flickable = nullptr;

    explicit Panel(Deck &d) : storeObject(d.rig.services(), d.rig.engine()) {
        // The context is shared, not owned by the panel, and is filled before the QML is created
        // so that the items find it complete. The deck passed in must outlive the panel, as only
        // addresses are kept.
        UiContext &ui = UiContext::current();
        ui.services = &d.rig.services();
        ui.store = &d.rig.store();
        ui.engine = &d.rig.engine();
        ui.host = &d.rig.host();
        ui.storeObject = &storeObject;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // The QML text is given directly; the URL serves as its base address and its name in error
        // messages, so no such resource has to exist.
        component.setData(QByteArray(kumopadQmlImports) +
                              "Rectangle { color: Theme.background\n"
                              "  HotkeyPanel { anchors.fill: parent; anchors.margins: 16 } }\n",
                          QUrl(QStringLiteral("qrc:/bench/Panel.qml")));
        root = qobject_cast<QQuickItem *>(component.create());
        // On failure the flickable stays null, which BM_Deck_ScrollGrid checks before it goes on.
        if (!root) {
            qWarning().noquote() << component.errorString();
            return;
        }
        window.resize(760, 820);
        // Sets the visual parent only. The object still belongs to the panel, which is why the
        // destructor deletes it.
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(760, 820));
        window.show();
        // The deck's body is the tallest flickable (the tab strip scrolls sideways).
        for (QQuickItem *item : root->findChildren<QQuickItem *>())
            if (item->inherits("QQuickFlickable") &&
                (!flickable || item->property("contentHeight").toReal() >
                                   flickable->property("contentHeight").toReal()))
                flickable = item;
    }
    ~Panel() {
        // Runs before the members are destroyed, so the items go while their window and QML engine
        // still exist. The context is then cleared because it holds the address of this panel's
        // store object.
        delete root;
        UiContext::current() = UiContext{};
    }
};

void BM_Deck_ScrollGrid(benchmark::State &state) {
    Deck &d = deck();
    // Puts back the full deck, whatever the benchmarks before it left, so the grid has all 1,000
    // tiles to scroll.
    d.rig.services().ui().setActiveTab(QStringLiteral("all"));
    d.rig.services().ui().setSearchQuery(QString());
    Panel panel(d);
    // A window that is not exposed draws no frames, so every later wait for a frame would time
    // out.
    if (!panel.flickable || !spinUntil([&] { return panel.window.isExposed(); }, 5000)) {
        state.SkipWithError("the hotkey panel did not show");
        return;
    }
    int swapped = 0;
    QObject::connect(
        &panel.window, &QQuickWindow::frameSwapped, &panel.window, [&swapped] { ++swapped; },
        Qt::DirectConnection);
    spinUntil([&] { return swapped > 0; }, 5000); // the first frame builds every tile
    QQuickItem *body = panel.flickable;
    // The largest contentY: content height less the visible height.
    const qreal range = body->property("contentHeight").toReal() - body->height();
    constexpr qreal kStep = 24; // about 1,400 px/s at 60 frames a second
    qreal y = 0, direction = 1;
    const int frames = envInt("KUMOPAD_BENCH_SCROLL_FRAMES", 600);
    std::vector<double> samples;
    for (auto _ : state) {
        for (int f = 0; f < frames; ++f) {
            y += direction * kStep;
            // Turns round at either end. With a range of 100, y goes 24, 48, 72, 96, then 120 is
            // cut to 100 and the next step gives 76; on the way up, -20 is cut to 0.
            if (y >= range || y <= 0) {
                y = std::clamp<qreal>(y, 0, range);
                direction = -direction;
            }
            const int before = swapped;
            const double t0 = nowMs();
            body->setProperty("contentY", y);
            if (!spinUntil([&] { return swapped > before; }, 2000)) {
                state.SkipWithError("a scroll step drew no frame");
                return;
            }
            samples.push_back(nowMs() - t0);
        }
        // One iteration covers the whole scroll, so its time is the sum of the frame times: 600
        // frames of 16 ms would give 9.6 s.
        state.SetIterationTime(std::accumulate(samples.begin(), samples.end(), 0.0) / 1000.0);
    }
    const double m = median(samples), p95 = percentile(samples, 95), p99 = percentile(samples, 99);
    state.counters["median_ms"] = m;
    state.counters["p95_ms"] = p95;
    state.counters["p99_ms"] = p99;
    const QString how =
        QStringLiteral("deck, 1,000 hotkeys in 40 categories: scripted scroll of the grid, %1 px a "
                       "frame, %2 frames (%3)")
            .arg(kStep)
            .arg(samples.size())
            .arg(QGuiApplication::platformName());
    reportFigure("5c", how + QStringLiteral(": median frame time"), ms(m, 2),
                 QStringLiteral("<= 16.7 ms (60 Hz)"), m <= 16.7);
    // The verdict rests on p99 alone; p95 is only shown beside it.
    reportFigure("5cp", how + QStringLiteral(": p95 / p99 frame time"),
                 ms(p95, 2) + QStringLiteral(" / ") + ms(p99, 2),
                 QStringLiteral("<= 16.7 ms (60 Hz)"), p99 <= 16.7);
}

// `count` hotkeys in 40 bracket categories; with `nameChars`, four of them get names that long.
QList<VtsHotkey> hotkeyReport(int count, int nameChars = 0) {
    QList<VtsHotkey> list;
    for (int i = 0; i < count; ++i) {
        VtsHotkey h;
        h.hotkeyID = QStringLiteral("hk-%1").arg(i, 5, 10, QChar('0'));
        // Hotkey 41 becomes "[Cat 1] Hotkey 41 expression": the category travels in the name,
        // since the report has no field set for it here.
        h.name = QStringLiteral("[Cat %1] Hotkey %2 expression").arg(i % 40).arg(i);
        // The long names repeat one letter each, "a" to "d", so they stay distinct. They also move
        // these four hotkeys from categories 0 to 3 into "Huge".
        if (nameChars > 0 && i < 4)
            h.name = QStringLiteral("[Huge] ") + QString(nameChars, QChar(u'a' + i));
        h.type = QStringLiteral("ToggleExpression");
        list.push_back(h);
    }
    return list;
}

// With `stored`, the model's profile already holds every hotkey's settings (a report that comes
// again, after a reconnect or a model reload).
void buildDeck(benchmark::State &state, int count, int nameChars, bool stored, const char *figure,
               const QString &what, double targetMs) {
    std::vector<double> samples;
    for (auto _ : state) {
        Deck r(fillConnectedModel); // a fresh deck for each report
        const QList<VtsHotkey> list = hotkeyReport(count, nameChars);
        // The same report is loaded once and saved untimed, so the timed load below meets settings
        // that already exist for every id.
        if (stored) {
            r.rig.services().instances()._onInstanceHotkeysLoaded(8001, list);
            r.rig.services().profiles().saveCurrentProfile();
        }
        const double t0 = nowMs();
        r.rig.services().instances()._onInstanceHotkeysLoaded(8001, list);
        const double dt = nowMs() - t0;
        // Checks that the model holds a row for each hotkey as soon as the call returns; otherwise
        // the time would cover only part of the build, and no figure is reported.
        if (r.model->count() != count) {
            state.SkipWithError("the deck was not built");
            return;
        }
        samples.push_back(dt);
        state.SetIterationTime(dt / 1000.0);
    }
    const double m = median(samples);
    state.counters["median_ms"] = m;
    reportFigure(figure, what + QStringLiteral(": deck built from the hotkey report (median)"),
                 ms(m, 1), QStringLiteral("<= %1 ms").arg(targetMs), m <= targetMs);
}

void BM_Deck_Build1000(benchmark::State &state) {
    buildDeck(state, 1000, 0, false, "5d", QStringLiteral("1,000 hotkeys in 40 categories"), 100);
}
void BM_Deck_Build4000(benchmark::State &state) {
    // The target grows with the count: 100 ms for 1,000 hotkeys and 400 ms for 4,000 both allow
    // 0.1 ms a hotkey.
    buildDeck(state, 4000, 0, false, "5e", QStringLiteral("4,000 hotkeys in 40 categories"), 400);
}
void BM_Deck_Build4000Stored(benchmark::State &state) {
    buildDeck(state, 4000, 0, true, "5f",
              QStringLiteral("4,000 hotkeys in 40 categories, all in the stored profile"), 400);
}
void BM_Deck_BuildHugeNames(benchmark::State &state) {
    // 1 << 20 is 1,048,576 characters a name, before the "[Huge] " prefix.
    buildDeck(state, 100, 1 << 20, false, "5g", QStringLiteral("100 hotkeys, four with 1 MB names"),
              400);
}

} // namespace

// Manual time counts only what SetIterationTime is given, which keeps the making of the deck and
// the report out of the result.
BENCHMARK(BM_Deck_Build1000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deck_Build4000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deck_Build4000Stored)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deck_BuildHugeNames)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deck_SearchKeystroke)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deck_SwitchTab)->Iterations(205)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deck_ScrollGrid)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

KUMOPAD_BENCH_MAIN(QGuiApplication)
