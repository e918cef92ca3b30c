/*
 * Runs a timed walk over the deck's hotkeys, with idle motion beside it if the settings ask for
 * it. startScan picks the ids and hands them to runPasses, which repeats sequentialPass or
 * mixedPass; both trigger hotkeys on the connected sessions and update the deck's picture in the
 * store. A run belongs to the scanToken it was started with: a new start or setScanning(false)
 * bumps it, and the older run finds the mismatch at its next check and ends. Because waits
 * suspend, the code looks at m_alive before touching members again, then at the token.
 */
#include "engine/scanner.h"

#include "motion/motionmath.h"
#include "state/services.h"
#include "vts/vtsclient.h"

#include <cmath>
#include <utility>

namespace kumopad {

namespace {

constexpr qint64 checkMs = 60; // how often a wait looks at the token; a stop is seen this soon

const QString uncategorised = QStringLiteral("__uncat");

// A filter that does not mention a key lets it through; only an explicit false excludes.
bool passes(const std::optional<FlagMap> &filter, const QString &key) {
    if (!filter)
        return true;
    const bool *flag = filter->find(key);
    return !flag || *flag;
}

} // namespace

bool scanIncludes(const ScanConfig &config, const HotkeyEntry &hotkey) {
    // A missing and an empty category share one filter key, so a single flag governs both.
    const QString cat = hotkey.cat && !hotkey.cat->isEmpty() ? *hotkey.cat : uncategorised;
    return passes(config.typeFilter, hotkey.type) && passes(config.catFilter, cat);
}

IdleMotionOptions scanMotionOptions(const ScanConfig &config) {
    IdleMotionOptions o;
    if (config.autoMotion && config.paramOn)
        for (const auto &[name, on] : config.paramOn->entries())
            if (on)
                o.paramIds << name;
    o.speed = config.speed;
    // ampl is a percentage: 100 gives a multiplier of 1.
    o.ampMul = config.ampl / 100;
    o.random = config.jitter;
    if (config.autoBlink) {
        EyeOptions eye;
        eye.enabled = true;
        eye.blinkCount = config.blinkCount;
        eye.blinkSpeedMs = config.blinkSpeed;
        eye.closedSec = config.closeStay;
        eye.smileClosedSec = config.closeSmile;
        eye.staticSec = config.staticStay;
        eye.smileStaticSec = config.staticSmile;
        o.eye = eye;
    }
    return o;
}

Scanner::Scanner(Services &services, IdleMotion &motion)
    : m_store(services.store()), m_services(services), m_motion(motion),
      m_uniform(defaultUniformSource()) {}

void Scanner::setRandomSource(std::function<double()> uniform) {
    // Calling an empty std::function throws, so an empty argument brings back the default source.
    m_uniform = uniform ? std::move(uniform) : defaultUniformSource();
}

void Scanner::startScan() {
    // A copy, so settings edited during the scan apply from the next start on.
    const ScanConfig config = m_store.state().scanConfig;
    // Bumped before the flag is set: a run still waiting would otherwise see scanning as true and
    // carry on beside the new one.
    const int token = ++m_services.runtime().scanToken;
    m_store.setState([](State &s) { s.scanning = true; });

    bool motionStarted = false;
    if (config.mode != QLatin1String("hk") && (config.autoMotion || config.autoBlink)) {
        m_motion.startIdleMotion(scanMotionOptions(config));
        motionStarted = true;
    }
    if (config.mode == QLatin1String("model"))
        return; // motion only, until stopped

    // Deck order, as VTube Studio reported the hotkeys, not the order the panel shows.
    QStringList visiting;
    for (const auto &h : m_store.state().hotkeys)
        if (scanIncludes(config, h))
            visiting << h.id;
    // With no hotkey to visit, only "full" mode with motion started keeps scanning; otherwise the
    // scan ends here and the flag is cleared again.
    if (visiting.isEmpty()) {
        if (!(config.mode == QLatin1String("full") && motionStarted))
            setScanning(false);
        return;
    }
    runPasses(token, config, std::move(visiting)); // runs on by itself
}

void Scanner::setScanning(bool scanning) {
    if (!scanning) {
        ++m_services.runtime().scanToken;
        m_motion.stopIdleMotion();
    }
    m_store.setState([scanning](State &s) { s.scanning = scanning; });
}

bool Scanner::stopped(int token) const {
    // The token catches a restart, where the flag is already true again; the flag catches a state
    // that was switched off without a bump.
    return m_services.runtime().scanToken != token || !m_store.state().scanning;
}

// In random mode the factor runs from 0.4 to just under 1.8 and is drawn anew on each call: a
// holdSec of 2 gives 800 to just under 3600 ms.
double Scanner::holdMs(const ScanConfig &config) {
    const double factor =
        config.speedMode == QLatin1String("random") ? 0.4 + m_uniform() * 1.4 : 1.0;
    return config.holdSec * factor * 1000;
}

double Scanner::gapMs(const ScanConfig &config) {
    const double factor =
        config.speedMode == QLatin1String("random") ? 0.4 + m_uniform() * 1.4 : 1.0;
    return config.intervalMs * factor;
}

void Scanner::fire(const QString &hotkeyId) {
    // Not awaited and failures ignored: the scan keeps its own timing whatever VTube Studio does.
    for (const auto &session : m_services.instances().connectedSessions())
        session->triggerHotkey(hotkeyId);
}

void Scanner::mark(const QString &hotkeyId, bool on) {
    // The deck's picture only: no rules, no sweep, nothing saved.
    m_store.setState([&](State &s) {
        for (auto &h : s.hotkeys)
            if (h.id == hotkeyId && h.enabled != on)
                h.enabled = on;
    });
}

// True means the scanner still exists, not that the time ran out: a stop also returns true early,
// so callers check stopped() themselves. Time is only compared at each check, so a wait of 100 ms
// ends at the second one, after about 120 ms.
QCoro::Task<bool> Scanner::scanWait(double ms, int token) {
    if (!(ms > 0))
        co_return true;
    // Taken before the first suspension, since m_alive itself can't be read once the scanner is
    // gone.
    std::weak_ptr<bool> alive = m_alive;
    Clock &clock = m_services.clock();
    const qint64 begin = clock.monotonicMs();
    for (;;) {
        co_await clock.sleep(checkMs);
        if (alive.expired())
            co_return false;
        if (stopped(token) || static_cast<double>(clock.monotonicMs() - begin) >= ms)
            co_return true;
    }
}

QCoro::Task<Scanner::PassEnd> Scanner::sequentialPass(int token, ScanConfig config,
                                                      QStringList visiting) {
    for (const QString &id : std::as_const(visiting)) {
        if (stopped(token))
            co_return PassEnd::Stopped;
        fire(id);
        mark(id, true);
        if (!co_await scanWait(holdMs(config), token))
            co_return PassEnd::Gone;
        if (stopped(token))
            co_return PassEnd::Stopped; // the hotkey stays on
        // The same trigger serves for on and off, so this second one is what switches the hotkey
        // back.
        fire(id);
        mark(id, false);
        if (!co_await scanWait(config.intervalMs, token))
            co_return PassEnd::Gone;
    }
    co_return PassEnd::Done;
}

QCoro::Task<Scanner::PassEnd> Scanner::mixedPass(int token, ScanConfig config,
                                                 QStringList visiting) {
    // Fisher–Yates, uniform over all orders.
    for (qsizetype i = visiting.size() - 1; i > 0; --i) {
        // The minimum keeps the index in range if a custom source returns exactly 1: with i at 4,
        // floor gives 5 and is cut to 4.
        const auto j = std::min(
            i, static_cast<qsizetype>(std::floor(m_uniform() * static_cast<double>(i + 1))));
        visiting.swapItemsAt(i, j);
    }
    for (const QString &id : std::as_const(visiting)) {
        if (stopped(token))
            co_return PassEnd::Stopped;
        fire(id);
        mark(id, true);
        // This gap also follows the last hotkey, so the hold below starts one gap after everything
        // is on.
        if (!co_await scanWait(gapMs(config), token))
            co_return PassEnd::Gone;
    }
    if (stopped(token))
        co_return PassEnd::Stopped;
    if (!co_await scanWait(holdMs(config), token))
        co_return PassEnd::Gone;
    // A stop during the hold leaves them all on: a stopped run sends nothing more.
    if (stopped(token))
        co_return PassEnd::Stopped;
    // No wait lies between these, so the whole set goes off in one burst.
    for (const QString &id : std::as_const(visiting)) {
        fire(id);
        mark(id, false);
    }
    if (!co_await scanWait(config.intervalMs, token))
        co_return PassEnd::Gone;
    co_return PassEnd::Done;
}

QCoro::Task<> Scanner::runPasses(int token, ScanConfig config, QStringList visiting) {
    std::weak_ptr<bool> alive = m_alive;
    Clock &clock = m_services.clock();
    const bool mixed = config.order == QLatin1String("mixed");
    for (;;) {
        const qint64 began = clock.monotonicMs();
        // Each pass gets its own copy of the list, so a shuffle starts from deck order every time.
        const PassEnd end = mixed ? co_await mixedPass(token, config, visiting)
                                  : co_await sequentialPass(token, config, visiting);
        // Must come before anything that reads m_services, which may no longer exist.
        if (end == PassEnd::Gone || alive.expired())
            co_return;
        if (end == PassEnd::Stopped || !config.cycle || m_services.runtime().scanToken != token)
            break;
        // A pass without any wait (hold and interval 0) would otherwise cycle forever without
        // letting the event loop run; give it one check before the next pass.
        if (clock.monotonicMs() == began && !co_await scanWait(1, token))
            co_return;
        if (m_services.runtime().scanToken != token)
            break;
    }
    // Only the run that still owns the token may end the scan; a superseded one would otherwise
    // stop its successor and the motion that goes with it.
    if (m_services.runtime().scanToken == token)
        setScanning(false);
}

} // namespace kumopad
