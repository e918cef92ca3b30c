/*
 * Runs the scanner in virtual time against two fake VTube Studio instances and checks what is sent
 * and marked at which millisecond. A fixture connects a deck of three hotkeys, then logs the
 * triggers each peer receives, the on and off marks the store reports and the end of the scan. The
 * timed tests save a scan config where they need one, call startScan, move the clock on and
 * compare those logs with expected lines. The filter and option tests need no fixture: they call
 * scanIncludes and scanMotionOptions directly on a parsed config.
 */
#include "engine/scanner.h"
#include "motion/idlemotion.h"

#include "storeharness.h"
#include "testmain.h"

#include <QTest>

#include <memory>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

// The parse result is dereferenced unchecked, so the text must be valid JSON. Keys left out keep
// the defaults of ScanConfig: "{}" scans with a hold of 2.5 s and an interval of 400 ms.
ScanConfig configFrom(const char *json) {
    return ScanConfig::fromJson(*parseJson(QByteArray(json)));
}

// Deck A (expression), B (animation), C (expression in category "Faces") on two instances.
// A carries every rule that firing through the deck would apply, and all three form one
// exclusive group, so a scan that applied any rule would show it.
struct ScanFixture {
    // Declared first and so destroyed last: motion, scanner and subscription all work on its
    // services or its store.
    StoreHarness h;
    QStringList timeline; // "<ms> >X" trigger on 8001, "<ms> X+" / "<ms> X-" marks, "<ms> end"
    QStringList triggers8002;
    QList<QPair<qint64, bool>> injections; // time and faceFound, on 8001
    std::unique_ptr<IdleMotion> motion;
    std::unique_ptr<Scanner> scanner;
    std::shared_ptr<void> subscription;
    qint64 start = 0;

    // The order matters: the deck has to be connected before its entries can be given rules, and
    // the subscription comes after both, so the timeline holds nothing of the setup. The start
    // time is taken last, which makes a startScan called right after construction happen at 0.
    ScanFixture() {
        Json deck = Json::array();
        deck.push_back(vtsHotkey("A", "Smile", "ToggleExpression", "A.exp3.json"));
        deck.push_back(vtsHotkey("B", "Wave", "TriggerAnimation"));
        deck.push_back(vtsHotkey("C", "Blush", "ToggleExpression", "C.exp3.json"));
        h.startConnected(deck, {8002});
        h.store->setState([&](State &s) {
            for (auto &hk : s.hotkeys) {
                if (hk.id == QLatin1String("A")) {
                    // Each rule would show in the timeline if it were applied. The 30 s cooldown
                    // outlasts the longest run of 20 s, B is off when a sequential scan reaches A,
                    // and a revert after 1 s would send a trigger inside the default hold of 2520
                    // ms.
                    hk.locked = true;
                    hk.cooldown = 30;
                    hk.cooldownUntil = h.clock.wallMs() + 30000;
                    hk.autorevert = 1;
                    hk.conditions = {Condition{QStringLiteral("B"), QStringLiteral("hotkey"),
                                               QStringLiteral("on")}};
                }
                if (hk.id == QLatin1String("C"))
                    hk.cat = QStringLiteral("Faces");
            }
            // A mixed scan has all three on at the same time, so an exclusive group that took
            // effect would add off marks between the on marks.
            s.exclusiveGroups = {
                ExclusiveGroup{QStringLiteral("g1"), QStringLiteral("All"), {"A", "B", "C"}, {}}};
        });
        // The port is captured by value because the handler runs long after the loop variable is
        // gone. Triggers on 8001 share the timeline with the marks, so their order against each
        // other is checked too; those on 8002 get a list of their own.
        for (int port : {8001, 8002})
            h.peers.at(port).on(
                QStringLiteral("HotkeyTriggerRequest"), [this, port](const Json &request) {
                    const QString id = toQt(request.at("data").value("hotkeyID", ""));
                    if (port == 8001)
                        log(QStringLiteral(">") + id);
                    else
                        triggers8002 << stamp(id);
                    return FakePeer::Reply::with({{"hotkeyID", toStd(id)}});
                });
        // Times here are absolute clock values, unlike the stamps in the timeline, so a comparison
        // has to add the start time.
        h.peers.at(8001).on(QStringLiteral("InjectParameterDataRequest"), [this](const Json &r) {
            injections.push_back({h.clock.now(), r.at("data").value("faceFound", false)});
            return FakePeer::Reply::with(Json::object());
        });
        // The scanner keeps working with this motion object, so it is built after it and has to go
        // before it.
        motion = std::make_unique<IdleMotion>(*h.services);
        scanner = std::make_unique<Scanner>(*h.services, *motion);
        // Entries are compared by position, which holds as long as the deck keeps its order during
        // a scan. Only a change is logged: triggering a hotkey that is already marked on adds a
        // ">" line but no "+" line.
        subscription = h.store->subscribe([this](const State &now, const State &before, Fields) {
            for (qsizetype i = 0; i < now.hotkeys.size() && i < before.hotkeys.size(); ++i)
                if (now.hotkeys[i].enabled != before.hotkeys[i].enabled)
                    log(now.hotkeys[i].id + (now.hotkeys[i].enabled ? "+" : "-"));
            // Logs the step from scanning to not scanning, so a restart that leaves the flag on
            // adds no "end".
            if (before.scanning && !now.scanning)
                log(QStringLiteral("end"));
        });
        start = h.clock.now();
    }
    // The subscription goes first so that a state change made during teardown is not logged, then
    // the scanner before the motion it uses.
    ~ScanFixture() {
        subscription.reset();
        scanner.reset();
        motion.reset();
    }

    QString stamp(const QString &what) const {
        return QStringLiteral("%1 %2").arg(h.clock.now() - start).arg(what);
    }
    void log(const QString &what) { timeline << stamp(what); }
    // Scanner draws: the given values in order, then the last one again and again.
    void setDraws(const QList<double> &draws) {
        // The position is shared, so copies of the lambda go on counting together. With 0.2, 0.2,
        // 0.9 the third and every later draw give 0.9. An empty list makes the index -1, for which
        // value() returns 0.0.
        auto next = std::make_shared<qsizetype>(0);
        scanner->setRandomSource([draws, next] {
            const double u = draws.value(std::min(*next, draws.size() - 1), 0.0);
            ++*next;
            return u;
        });
    }
    // Moves virtual time on to `ms` after the start.
    void runTo(qint64 ms) { h.settle(start + ms - h.clock.now()); }
    // Removing the mark turns "2520 >A" into "2520 A", the form stamp() gives the triggers of
    // 8002, so the two lists can be compared directly.
    QStringList triggers8001() const {
        QStringList out;
        for (const QString &e : timeline)
            if (e.contains('>'))
                out << QString(e).remove('>');
        return out;
    }
};

} // namespace

class ScanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A filter leaves a hotkey out only where its key is present and false; a key that is missing
    // lets it through. The "-" keeps a category that was never set apart from one set to the empty
    // string.
    void includes_data() {
        QTest::addColumn<QByteArray>("filters");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("cat"); // "-" for none
        QTest::addColumn<bool>("included");
        QTest::newRow("no filters") << QByteArray("{}") << "TriggerAnimation"
                                    << "-" << true;
        QTest::newRow("type off") << QByteArray(R"({"typeFilter":{"TriggerAnimation":false}})")
                                  << "TriggerAnimation"
                                  << "-" << false;
        QTest::newRow("type on") << QByteArray(R"({"typeFilter":{"TriggerAnimation":true}})")
                                 << "TriggerAnimation"
                                 << "-" << true;
        QTest::newRow("type not mentioned")
            << QByteArray(R"({"typeFilter":{"TriggerAnimation":false}})") << "ToggleExpression"
            << "-" << true;
        QTest::newRow("category off")
            << QByteArray(R"({"catFilter":{"Faces":false}})") << "ToggleExpression"
            << "Faces" << false;
        QTest::newRow("category not mentioned")
            << QByteArray(R"({"catFilter":{"Faces":false}})") << "ToggleExpression"
            << "Hands" << true;
        // "__uncat" is the key for hotkeys without a category. Faces being on does not help them,
        // just as Faces being off does not harm them in the row further down.
        QTest::newRow("uncategorised off")
            << QByteArray(R"({"catFilter":{"__uncat":false,"Faces":true}})") << "ToggleExpression"
            << "-" << false;
        QTest::newRow("empty category counts as none")
            << QByteArray(R"({"catFilter":{"__uncat":false}})") << "ToggleExpression"
            << "" << false;
        QTest::newRow("uncategorised on, other category off")
            << QByteArray(R"({"catFilter":{"__uncat":true,"Faces":false}})") << "ToggleExpression"
            << "-" << true;
        // Both filters have to let a hotkey through; one that says no is enough.
        QTest::newRow("type on, category off")
            << QByteArray(R"({"typeFilter":{"ToggleExpression":true},"catFilter":{"Faces":false}})")
            << "ToggleExpression"
            << "Faces" << false;
    }
    void includes() {
        QFETCH(QByteArray, filters);
        QFETCH(QString, type);
        QFETCH(QString, cat);
        QFETCH(bool, included);
        HotkeyEntry hk;
        hk.id = QStringLiteral("X");
        hk.type = type;
        if (cat != QLatin1String("-"))
            hk.cat = cat;
        QCOMPARE(scanIncludes(configFrom(filters.constData()), hk), included);
    }

    void motionOptions() {
        ScanConfig c = configFrom(
            R"({"speed":1.5,"ampl":250,"jitter":false,"blinkCount":4,"blinkSpeed":90,
                "closeStay":0.5,"closeSmile":0.25,"staticStay":3,"staticSmile":0,
                "paramOn":{"FaceAngleY":true,"MouthOpen":false,"EyeLeftX":true}})");
        IdleMotionOptions o = scanMotionOptions(c);
        // The comparison covers the order as well as the content. MouthOpen is listed but false,
        // so it is dropped.
        QCOMPARE(o.paramIds, QStringList({"FaceAngleY", "EyeLeftX"}));
        QCOMPARE(o.speed, 1.5);
        // The amplitude is a percentage in the config and a factor in the options: 250 becomes
        // 2.5.
        QCOMPARE(o.ampMul, 2.5);
        QVERIFY(!o.random);
        QVERIFY(o.eye && o.eye->enabled);
        QCOMPARE(o.eye->blinkCount, 4);
        QCOMPARE(o.eye->blinkSpeedMs, 90.0);
        QCOMPARE(o.eye->closedSec, 0.5);
        QCOMPARE(o.eye->smileClosedSec, 0.25);
        QCOMPARE(o.eye->staticSec, 3.0);
        QCOMPARE(o.eye->smileStaticSec, 0.0);

        // paramOn still has two parameters on, so the empty list shows that autoMotion overrides
        // it. Without autoBlink the eye options are absent altogether, not merely disabled.
        c.autoMotion = false;
        c.autoBlink = false;
        o = scanMotionOptions(c);
        QVERIFY(o.paramIds.isEmpty());
        QVERIFY(!o.eye);
    }

    // What is fired and marked when, in virtual time: waits end on the first 60 ms check at
    // which their time has passed.
    void timeline_data() {
        // Each visited hotkey is triggered twice, once to turn it on and once to turn it off, with
        // the trigger logged before its mark. The interval also follows the last one: in the first
        // row C goes off at 8400 and the scan ends 420 ms later, at 8820.
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QList<double>>("draws");
        QTest::addColumn<int>("stopAt");    // setScanning(false) then; -1 never
        QTest::addColumn<int>("restartAt"); // startScan again then; -1 never
        QTest::addColumn<QStringList>("expected");
        const QList<double> none;

        // Hold 2.5 s -> 2520 ms, interval 400 -> 420 ms.
        QTest::newRow("sequential, fixed")
            << QByteArray("{}") << none << -1 << -1
            << QStringList{"0 >A",    "0 A+",    "2520 >A", "2520 A-", "2940 >B",
                           "2940 B+", "5460 >B", "5460 B-", "5880 >C", "5880 C+",
                           "8400 >C", "8400 C-", "8820 end"};
        // An interval of 0 skips the wait entirely instead of costing one check, so C starts at
        // 1020, in the same millisecond in which A goes off.
        QTest::newRow("interval 0, type not in the filter included")
            << QByteArray(R"({"holdSec":1,"intervalMs":0,"typeFilter":{"TriggerAnimation":false}})")
            << none << -1 << -1
            << QStringList{"0 >A",    "0 A+",    "1020 >A", "1020 A-", "1020 >C",
                           "1020 C+", "2040 >C", "2040 C-", "2040 end"};
        // A wait of exactly 60 ms ends on the first check, not the second. A and B have no
        // category, so switching Faces off removes C alone.
        QTest::newRow("category filter, waits on a check")
            << QByteArray(R"({"holdSec":0.06,"intervalMs":60,"catFilter":{"Faces":false}})") << none
            << -1 << -1 << QStringList{"0 >A",   "0 A+",   "60 >A",  "60 A-",  "120 >B",
                                       "120 B+", "180 >B", "180 B-", "240 end"};
        // Random speed: 0.4 + 0.5 x 1.4 = 1.1 of the hold; the interval stays fixed.
        QTest::newRow("sequential, random hold")
            << QByteArray(R"({"speedMode":"random","holdSec":1,"intervalMs":300})")
            << QList<double>{0.5} << -1 << -1
            << QStringList{"0 >A",    "0 A+",    "1140 >A", "1140 A-", "1440 >B",
                           "1440 B+", "2580 >B", "2580 B-", "2880 >C", "2880 C+",
                           "4020 >C", "4020 C-", "4320 end"};
        // Draws 0.2: the shuffle swaps 2<->0 then 1<->0, giving B, C, A.
        QTest::newRow("mixed, fixed")
            << QByteArray(R"({"order":"mixed","holdSec":1,"intervalMs":300})") << QList<double>{0.2}
            << -1 << -1 << QStringList{"0 >B",    "0 B+",    "300 >C",  "300 C+",  "600 >A",
                                       "600 A+",  "1920 >B", "1920 B-", "1920 >C", "1920 C-",
                                       "1920 >A", "1920 A-", "2220 end"};
        // The gap follows the last hotkey too, so the hold runs from 900 to 1920 and 1000 falls
        // inside it. Stopping sends no triggers to turn the three off again and leaves their marks
        // on.
        QTest::newRow("mixed, stopped during the hold")
            << QByteArray(R"({"order":"mixed","holdSec":1,"intervalMs":300})") << QList<double>{0.2}
            << 1000 << -1
            << QStringList{"0 >B", "0 B+", "300 >C", "300 C+", "600 >A", "600 A+", "1000 end"};
        // Draws 0.5: A, C, B; gaps 330 -> 360 ms, hold 1100 -> 1140 ms, interval fixed.
        QTest::newRow("mixed, random gaps and hold")
            << QByteArray(R"({"order":"mixed","speedMode":"random","holdSec":1,"intervalMs":300})")
            << QList<double>{0.5} << -1 << -1
            << QStringList{"0 >A",    "0 A+",    "360 >C",  "360 C+",  "720 >B",
                           "720 B+",  "2220 >A", "2220 A-", "2220 >C", "2220 C-",
                           "2220 >B", "2220 B-", "2520 end"};
        // The second pass shuffles afresh (draws 0.9 keep A, B, C).
        QTest::newRow("mixed, cycle reshuffles")
            << QByteArray(R"({"order":"mixed","holdSec":0.3,"intervalMs":120,"cycle":true})")
            << QList<double>{0.2, 0.2, 0.9} << 1600 << -1
            << QStringList{"0 >B",    "0 B+",    "120 >C",  "120 C+",  "240 >A",  "240 A+",
                           "660 >B",  "660 B-",  "660 >C",  "660 C-",  "660 >A",  "660 A-",
                           "780 >A",  "780 A+",  "900 >B",  "900 B+",  "1020 >C", "1020 C+",
                           "1440 >A", "1440 A-", "1440 >B", "1440 B-", "1440 >C", "1440 C-",
                           "1560 >A", "1560 A+", "1600 end"};
        // Only C has a category, so it is the only one visited. The hold of 500 becomes 540 ms and
        // the interval of 100 becomes 120, so passes start at 0, 660 and 1320; the stop at 1500
        // comes before the third hold ends at 1860.
        QTest::newRow("sequential, cycle, stopped during a hold")
            << QByteArray(
                   R"({"holdSec":0.5,"intervalMs":100,"cycle":true,"catFilter":{"__uncat":false}})")
            << none << 1500 << -1
            << QStringList{"0 >C",    "0 C+",    "540 >C",  "540 C-",  "660 >C",  "660 C+",
                           "1200 >C", "1200 C-", "1320 >C", "1320 C+", "1500 end"};
        // Without any wait a cycling pass still lets one check go by before the next.
        QTest::newRow("cycle without waits")
            << QByteArray(
                   R"({"holdSec":0,"intervalMs":0,"cycle":true,"catFilter":{"__uncat":false}})")
            << none << 150 << -1
            << QStringList{"0 >C",  "0 C+",   "0 >C",   "0 C-",   "60 >C",  "60 C+",  "60 >C",
                           "60 C-", "120 >C", "120 C+", "120 >C", "120 C-", "150 end"};
        // The end is logged at 1000, when the flag is cleared, and does not wait for the next
        // check at 1020.
        QTest::newRow("stopped during the first hold")
            << QByteArray("{}") << none << 1000 << -1 << QStringList{"0 >A", "0 A+", "1000 end"};
        // The superseded run sends nothing more; the new one starts over and ends the scan.
        QTest::newRow("superseded by a new start")
            << QByteArray("{}") << none << -1 << 1000
            << QStringList{"0 >A",    "0 A+",    "1000 >A", "3520 >A", "3520 A-",
                           "3940 >B", "3940 B+", "6460 >B", "6460 B-", "6880 >C",
                           "6880 C+", "9400 >C", "9400 C-", "9820 end"};
        // A JSON fragment without outer braces, to which the rows add a mode. The deck has just
        // these two types, so no hotkey is left to visit.
        const QByteArray noneVisited =
            R"("typeFilter":{"ToggleExpression":false,"TriggerAnimation":false})";
        QTest::newRow("nothing to visit, hotkeys only")
            << "{\"mode\":\"hk\"," + noneVisited + "}" << none << -1 << -1 << QStringList{"0 end"};
        // Unlike in the row above, an empty hotkey pass does not end the scan here.
        QTest::newRow("nothing to visit, motion runs until stopped")
            << "{\"mode\":\"full\"," + noneVisited + "}" << none << 2000 << -1
            << QStringList{"2000 end"};
        QTest::newRow("model only never fires")
            << QByteArray(R"({"mode":"model"})") << none << 3000 << -1 << QStringList{"3000 end"};
    }
    void timeline() {
        QFETCH(QByteArray, config);
        QFETCH(QList<double>, draws);
        QFETCH(int, stopAt);
        QFETCH(int, restartAt);
        QFETCH(QStringList, expected);
        ScanFixture f;
        f.h.services->settings().setScanConfig(configFrom(config.constData()));
        if (!draws.isEmpty())
            f.setDraws(draws);
        // Taken after the scan config is set, so that saving the config itself cannot count as a
        // write made by the scan.
        const auto storedBefore = f.h.config.storedConfigText();

        f.scanner->startScan();
        // With nothing to visit in hotkey mode the scan is over before startScan returns, so the
        // flag is already off for that row.
        QVERIFY(f.h.store->state().scanning || expected.first() == QLatin1String("0 end"));
        // In the restart row A is still on at 1000, so the new run sends its trigger without a new
        // "+" mark. Its hold counts from there: 1000 + 2520 = 3520. The first run would have sent
        // its second trigger at 2520.
        if (restartAt >= 0) {
            f.runTo(restartAt);
            f.scanner->startScan();
        }
        if (stopAt >= 0) {
            f.runTo(stopAt);
            f.scanner->setScanning(false);
        }
        // Well past the longest row, which ends at 9820, so a run that failed to stop would leave
        // extra lines.
        f.runTo(20000);

        QCOMPARE(f.timeline, expected);
        // Stamps are part of the comparison: both instances must get the same triggers at the same
        // millisecond.
        QCOMPARE(f.triggers8002, f.triggers8001());
        QVERIFY(!f.h.store->state().scanning);
        // Marks only: nothing of a scan is written.
        QCOMPARE(f.h.config.storedConfigText(), storedBefore);
    }

    // Motion is expected in the modes "full" and "model" when at least one of the two switches is
    // on. In "hk" both are on and still nothing moves.
    void motionAlongside_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("autoMotion");
        QTest::addColumn<bool>("autoBlink");
        QTest::addColumn<bool>("moves");
        QTest::newRow("full, motion") << "full" << true << false << true;
        QTest::newRow("full, blink only") << "full" << false << true << true;
        QTest::newRow("full, neither") << "full" << false << false << false;
        QTest::newRow("hotkeys only") << "hk" << true << true << false;
        QTest::newRow("model, motion") << "model" << true << true << true;
        QTest::newRow("model, neither") << "model" << false << false << false;
    }
    void motionAlongside() {
        QFETCH(QString, mode);
        QFETCH(bool, autoMotion);
        QFETCH(bool, autoBlink);
        QFETCH(bool, moves);
        ScanFixture f;
        ScanConfig c;
        c.mode = mode;
        c.autoMotion = autoMotion;
        c.autoBlink = autoBlink;
        c.holdSec = 0.5;   // 540 ms
        c.intervalMs = 60; // the three hotkeys end at 1800 ms
        f.h.services->settings().setScanConfig(c);
        f.scanner->startScan();
        // Checked before the clock moves: startScan itself has to start the motion, and the
        // runtime flag has to agree with the object.
        QCOMPARE(f.h.runtime.motionRunning, moves);
        QCOMPARE(f.motion->running(), moves);
        f.runTo(1000);
        QVERIFY(f.h.store->state().scanning);
        QCOMPARE(!f.injections.isEmpty(), moves);

        // Model only runs until stopped; the hotkey scan ends by itself, taking the motion along.
        const qint64 end = mode == QLatin1String("model") ? 1000 : 1800;
        if (mode == QLatin1String("model"))
            f.scanner->setScanning(false);
        f.runTo(5000);
        QVERIFY(!f.h.store->state().scanning);
        QVERIFY(!f.h.runtime.motionRunning);
        QVERIFY(!f.motion->running());
        QCOMPARE(f.timeline.last(), QStringLiteral("%1 end").arg(end));
        if (moves) {
            // The last injection goes out in the very millisecond the scan ends, with faceFound
            // false, and none follows up to 5000.
            QCOMPARE(f.injections.last().first, f.start + end);
            QVERIFY(!f.injections.last().second);
        }
    }

    // A is in its hold, which would end at 2520, when the scanner is destroyed. Neither the off
    // trigger nor an "end" may appear, so destruction does not clear the scanning flag.
    void scannerGoneDuringAWait() {
        ScanFixture f;
        f.scanner->startScan();
        f.runTo(1000);
        f.scanner.reset(); // its pending check resumes later and must touch nothing
        f.runTo(5000);
        QCOMPARE(f.timeline, QStringList({"0 >A", "0 A+"}));
    }

    // Setting the flag does not start a run: the token stays as it is and no hotkey fires,
    // although startScan would trigger A at once.
    void setScanningTrueOnlySetsTheFlag() {
        ScanFixture f;
        const int token = f.h.runtime.scanToken;
        f.scanner->setScanning(true);
        QVERIFY(f.h.store->state().scanning);
        QCOMPARE(f.h.runtime.scanToken, token);
        f.runTo(5000);
        QVERIFY(f.timeline.isEmpty());
        f.scanner->setScanning(false);
        // Stopping raises the token by one even though no run was in progress.
        QCOMPARE(f.h.runtime.scanToken, token + 1);
        QVERIFY(!f.h.store->state().scanning);
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file; without
// it the meta-object code of ScanTest would be missing at link time.
KUMOPAD_TEST(ScanTest)
#include "tst_scan.moc"
