// Figure 5: the hotkey panel's deck model with 1,000 hotkeys in 40 categories: one keystroke
// of search (filter, order, group) and one switch of tab, each measured from the state change
// to the rebuilt model. The scripted scroll of the grid is not measured here.

#include "benchsupport.h"

#include "base/clock.h"
#include "engine/engine.h"
#include "resources/texts.h"
#include "state/configstore.h"
#include "state/kvstore.h"
#include "store/appstore.h"
#include "store/runtime.h"
#include "views/deckmodel.h"

#include <QGuiApplication>
#include <QTemporaryDir>

using namespace kumopad;
using namespace kumopad::bench;

namespace {

constexpr int kHotkeys = 1000;
constexpr int kCategories = 40;

struct Deck {
    QTemporaryDir dir;
    std::unique_ptr<KvStore> kv = KvStore::open(dir.filePath(QStringLiteral("kumopad.sqlite3")));
    ConfigStore config{*kv};
    SystemClock clock;
    QuietHost host;
    Translator translator;
    Runtime runtime;
    std::unique_ptr<AppStore> store;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<DeckModel> model;

    Deck() {
        Json record = ConfigStore::defaults();
        record["instances"] = Json::array();
        config.saveConfig(record);
        store = std::make_unique<AppStore>(AppStore::Deps{
            config, clock, [] { return std::unique_ptr<VtsSocket>(); }, host, translator, runtime});
        engine = std::make_unique<Engine>(*store);
        store->setState([](State &s) {
            s.currentModelId = QStringLiteral("deck-1000");
            for (int c = 0; c < kCategories; ++c) {
                Category cat;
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
                h.cat = s.categories[i % kCategories].id;
                s.hotkeys.push_back(h);
                s.hotkeyOrder << h.id;
            }
        });
        model = std::make_unique<DeckModel>(store.get(), engine.get());
        model->setLayoutWidth(1000);
    }
};

Deck &deck() {
    static Deck *d = new Deck;
    return *d;
}

void BM_Deck_SearchKeystroke(benchmark::State &state) {
    Deck &d = deck();
    const QString typed = QStringLiteral("hotkey 12 expr");
    std::vector<double> samples;
    int n = 0;
    for (auto _ : state) {
        const int len = n++ % (typed.size() + 1); // types the text, then starts again empty
        const double t0 = nowMs();
        d.store->setSearchQuery(typed.left(len));
        const double dt = nowMs() - t0;
        samples.push_back(dt);
        state.SetIterationTime(dt / 1000.0);
    }
    const double m = median(samples);
    state.counters["median_ms"] = m;
    reportFigure("5a", "deck, 1,000 hotkeys in 40 categories: one search keystroke (median)",
                 ms(m, 3), QStringLiteral("<= 2 ms"), m <= 2.0);
    d.store->setSearchQuery(QString());
}

void BM_Deck_SwitchTab(benchmark::State &state) {
    Deck &d = deck();
    std::vector<double> samples;
    int n = 0;
    for (auto _ : state) {
        const int k = n++ % (kCategories + 1);
        const QString tab =
            k == kCategories ? QStringLiteral("all") : d.store->state().categories[k].id;
        const double t0 = nowMs();
        d.store->setActiveTab(tab);
        const double dt = nowMs() - t0;
        samples.push_back(dt);
        state.SetIterationTime(dt / 1000.0);
    }
    const double m = median(samples);
    state.counters["median_ms"] = m;
    reportFigure("5b", "deck, 1,000 hotkeys in 40 categories: switching tabs (median)", ms(m, 3),
                 QStringLiteral("<= 2 ms"), m <= 2.0);
}

} // namespace

BENCHMARK(BM_Deck_SearchKeystroke)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deck_SwitchTab)->Iterations(205)->UseManualTime()->Unit(benchmark::kMillisecond);

KUMOPAD_BENCH_MAIN(QGuiApplication)
