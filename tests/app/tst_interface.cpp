#include "host/app/interface.h"

#include "base/clock.h"
#include "engine/engine.h"
#include "state/configstore.h"
#include "state/kvstore.h"
#include "store/appstore.h"
#include "views/uicontext.h"

#include "fakehost.h"
#include "testmain.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kumopad;

namespace {

// The interface layer as the program puts it together, on a store file in a temporary folder
// and a virtual clock, without any VTube Studio instance. Restarts go through the same path
// the gear menu and the clear dialog take.
struct Program {
    QTemporaryDir dir;
    std::unique_ptr<KvStore> kv = KvStore::open(dir.filePath(QStringLiteral("kumopad.sqlite3")));
    ManualClock clock;
    testing::FakeHost host;
    std::unique_ptr<Interface> ui;

    explicit Program(const Json &settings = Json::object()) {
        Json config{{"language", "English"}, {"instances", Json::array()}};
        for (const auto &[key, value] : settings.items())
            config[key] = value;
        ConfigStore(*kv).saveConfig(ConfigStore::overlay(ConfigStore::defaults(), config));
        ui = std::make_unique<Interface>(*kv, clock, host, nullptr);
        settle();
    }
    ~Program() {
        ui.reset();
        clock.advance(13000);
    }
    AppStore &store() const { return ui->store(); }
    Engine &engine() const { return ui->engine(); }
    void settle(qint64 ms = 0) {
        clock.advance(ms);
        clock.runDue();
    }
    void restart() {
        UiContext::restart();
        settle();
    }
    // The deck of model m1 with hotkeys a and b, both off; sessions would bring it after a
    // restart, here the test does.
    void showDeck() {
        store().setState([](State &s) {
            s.currentModelId = QStringLiteral("m1");
            HotkeyEntry a, b;
            a.id = QStringLiteral("a");
            a.name = QStringLiteral("Wave");
            b.id = QStringLiteral("b");
            b.name = QStringLiteral("Nod");
            s.hotkeys = {a, b};
            Schedule lamp;
            lamp.id = QStringLiteral("s1");
            lamp.name = QStringLiteral("Lamp");
            ScheduleStep step;
            step.action = QStringLiteral("hotkey");
            step.target = QStringLiteral("b");
            step.mode = QStringLiteral("set on");
            step.delay = 1;
            lamp.steps = {step};
            s.schedules = {lamp};
        });
    }
    bool on(const QString &id) const {
        const HotkeyEntry *h = store().state().hotkey(id);
        return h && h->enabled;
    }
};

} // namespace

class InterfaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A scan and a schedule started before a restart never act again, even when new ones start
    // right after it; the run counters go on counting instead of starting again.
    void restartEndsEveryEarlierRun() {
        Program p;
        ScanConfig scan;
        scan.mode = QStringLiteral("hk"); // hotkeys only, no idle motion
        scan.holdSec = 1;
        scan.intervalMs = 0;
        p.store().setScanConfig(scan);
        p.showDeck();

        p.engine().scanner().startScan();
        p.engine().schedules().triggerSchedule(QStringLiteral("s1"));
        QVERIFY(p.on("a"));
        p.settle(500);
        const int scanToken = p.store().runtime().scanToken;
        const int scheduleToken = p.store().runtime().scheduleToken(QStringLiteral("s1"));
        const int generation = p.store().generation();

        p.restart();
        QCOMPARE(p.store().generation(), generation + 1);
        QVERIFY(!p.store().state().scanning);
        QVERIFY(p.store().state().runningSchedules.isEmpty());
        QVERIFY(p.store().runtime().scanToken > scanToken);
        QVERIFY(p.store().runtime().scheduleToken(QStringLiteral("s1")) > scheduleToken);

        // The new interface starts its own scan at 0.5 s: a on until 1.5 s, then b.
        p.showDeck();
        p.engine().scanner().startScan();
        QVERIFY(p.on("a"));
        QVERIFY(p.store().state().scanning);
        // The old scan would have turned a off and b on at about 1 s, and the old schedule's
        // step would have switched b on.
        p.settle(600);
        QVERIFY(p.on("a"));
        QVERIFY(!p.on("b"));
        p.settle(500);
        QVERIFY(!p.on("a"));
        QVERIFY(p.on("b"));
        p.settle(1100);
        QVERIFY(!p.store().state().scanning);
        QVERIFY(!p.on("b"));
    }
};

KUMOPAD_TEST(InterfaceTest)
#include "tst_interface.moc"
