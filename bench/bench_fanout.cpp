// Figure 4: fan-out to 8 connected instances (simulators on loopback). For triggerHotkey and
// toggleCombo: when the last request of the call was handed to its socket, measured from the
// call, and when the deck changed, measured from the last reply.

#include "benchsupport.h"

#include "engine/engine.h"
#include "state/services.h"

#include <QGuiApplication>

#include <cmath>

using namespace kumopad;
using namespace kumopad::bench;

namespace {

// Also written out as "8 instances" in the figure texts in run, which must be changed along with
// it.
constexpr int kInstances = 8;

// The id is taken by value so that the coroutine's frame keeps its own copy across suspensions.
// The flag is set only after the awaited call has finished, and must outlive the coroutine.
QCoro::Task<> fire(Engine *engine, QString id, bool combo, bool *done) {
    if (combo)
        co_await engine->hotkeys().toggleCombo(id);
    else
        co_await engine->hotkeys().triggerHotkey(id);
    *done = true;
}

struct Timing {
    // NAN stands for "not seen"; run tests both fields for it before using them.
    double written = NAN; // last request handed to a socket, after the call
    double deckLag = NAN; // deck change after the last reply
};

Timing measureOnce(LiveDeck &deck, const QString &id, bool combo) {
    // Declared before the subscription, so it outlives the callback that appends to it. Times are
    // appended as changes happen and are therefore in ascending order.
    std::vector<double> changes;
    auto sub = deck.store().subscribe([&](const State &, const State &, Fields f) {
        if (f & (Fields(Field::Hotkeys) | Field::Combos))
            changes.push_back(nowMs());
    });
    // Drops the frames of earlier runs, so that the search below sees only this call's requests
    // and replies.
    deck.log().clear();
    bool done = false;
    const double t0 = nowMs();
    // A QCoro task starts at once and runs to its first suspension within this statement, so t0
    // has to be taken just before it.
    auto task = fire(&deck.engine(), id, combo, &done);
    spinUntil([&] { return done; }, 15000);
    // Keeps events running a little longer, so changes that arrive just after the call has
    // finished are still recorded.
    spinFor(2);
    Timing t;
    double lastSend = -1, lastReply = -1;
    for (const auto &socket : deck.log().sockets)
        for (const auto &frame : socket) {
            // The latest time over all sockets counts: with t0 at 100.0 and sends between 100.2
            // and 100.6, written is 0.6 ms.
            if (frame.sent && frame.text.contains(QLatin1String("HotkeyTriggerRequest")))
                lastSend = std::max(lastSend, frame.at);
            if (!frame.sent && frame.text.contains(QLatin1String("HotkeyTriggerResponse")))
                lastReply = std::max(lastReply, frame.at);
        }
    if (lastSend >= 0)
        t.written = lastSend - t0;
    // Takes the first change at or after the last reply. With that reply at 105.0 and changes at
    // 101.0 and 105.3, the lag is 0.3 ms; if every change came earlier, it stays NAN.
    for (double c : changes)
        if (lastReply >= 0 && c >= lastReply) {
            t.deckLag = c - lastReply;
            break;
        }
    return t;
}

LiveDeck &liveDeck() {
    static LiveDeck *deck = [] {
        auto *d = new LiveDeck;
        // A failed start is only printed; run skips the benchmark when a call sends no request.
        if (!d->start(kInstances, 200))
            std::fprintf(stderr, "bench_fanout: the simulated instances did not connect\n");
        Combo c;
        c.id = QStringLiteral("c1700000000001");
        c.name = QStringLiteral("Bench combo");
        c.members = {d->hotkeyId(10), d->hotkeyId(11), d->hotkeyId(12)};
        d->services().profiles().addCombo(c);
        return d;
    }();
    return *deck;
}

void run(benchmark::State &state, bool combo) {
    LiveDeck &deck = liveDeck();
    // The combo id must match the one liveDeck adds. The single hotkey, index 3, is not among the
    // combo's members, 10 to 12.
    const QString id = combo ? QStringLiteral("c1700000000001") : deck.hotkeyId(3);
    std::vector<double> written, lag;
    for (auto _ : state) {
        const Timing t = measureOnce(deck, id, combo);
        if (std::isnan(t.written)) {
            state.SkipWithError("no request was sent");
            return;
        }
        written.push_back(t.written);
        // Runs without a lag are left out, so this list can be shorter than the other; the report
        // gives both counts.
        if (!std::isnan(t.deckLag))
            lag.push_back(t.deckLag);
        state.SetIterationTime(t.written / 1000.0);
    }
    const QString what =
        combo ? QStringLiteral("toggleCombo (3 members)") : QStringLiteral("triggerHotkey");
    const QString key = combo ? QStringLiteral("4c") : QStringLiteral("4a");
    const double w = median(written), l = median(lag);
    state.counters["written_ms"] = w;
    state.counters["deck_ms"] = l;
    reportFigure(
        key,
        QStringLiteral("fan-out to 8 instances, %1: every request written after the call (median)")
            .arg(what),
        ms(w, 3), QStringLiteral("<= 1 ms"), w <= 1.0);
    // Needs at least one measured lag to pass, so a deck that never changed after the last reply
    // cannot meet the target.
    reportFigure(
        key + QStringLiteral("d"),
        QStringLiteral(
            "fan-out to 8 instances, %1: deck updated after the last reply (median, %2 of %3 runs)")
            .arg(what)
            .arg(lag.size())
            .arg(written.size()),
        ms(l, 3), QStringLiteral("<= 1 ms"), !lag.empty() && l <= 1.0);
}

void BM_FanOut_TriggerHotkey(benchmark::State &state) { run(state, false); }
void BM_FanOut_ToggleCombo(benchmark::State &state) { run(state, true); }

} // namespace

BENCHMARK(BM_FanOut_TriggerHotkey)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FanOut_ToggleCombo)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

KUMOPAD_BENCH_MAIN(QGuiApplication)
