#include "host/app/interface.h"

#include "base/clock.h"
#include "engine/engine.h"
#include "resources/qml/themeobject.h"
#include "state/appstore.h"
#include "storage/configstore.h"
#include "storage/kvstore.h"
#include "views/avatarmodel.h"
#include "views/compactmodel.h"
#include "views/menumodel.h"
#include "views/storeobject.h"
#include "views/uicontext.h"

#include "../storage/storefixture.h"
#include "fakehost.h"
#include "testmain.h"

#include <QRegularExpression>

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kumopad;

namespace {

// A desktop whose open dialog answers a file of `files`; everything else as the idle desktop.
class ImportingHost final : public testing::FakeHost {
public:
    std::optional<QString> openPath;
    QStringList messages;

    QCoro::Task<std::optional<QString>> chooseOpenFile(QList<FileFilter>) override {
        std::optional<QString> answer = openPath; // a copy: g++ 12 moves a member in co_return
        co_return answer;
    }
    QCoro::Task<> showMessage(QString text) override {
        messages << text;
        co_return;
    }
};

// The interface layer as the program puts it together, on a store file in a temporary folder
// and a virtual clock, without any VTube Studio instance. Restarts go through the same path
// the gear menu and the clear dialog take.
struct Program {
    QTemporaryDir dir;
    std::unique_ptr<KvStore> kv = KvStore::open(dir.filePath(QStringLiteral("kumopad.sqlite3")));
    ManualClock clock;
    ImportingHost host;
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
    Services &services() const { return ui->services(); }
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
    // The gear menu's import entry, with `text` as the chosen file.
    void importFile(const QString &text) {
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        host.files[path] = text;
        host.openPath = path;
        GearMenuModel gear;
        gear.activate(QStringLiteral("import"));
        settle();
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
        p.services().settings().setScanConfig(scan);
        p.showDeck();

        p.engine().scanner().startScan();
        p.engine().schedules().triggerSchedule(QStringLiteral("s1"));
        QVERIFY(p.on("a"));
        p.settle(500);
        const int scanToken = p.services().runtime().scanToken;
        const int scheduleToken = p.services().runtime().scheduleToken(QStringLiteral("s1"));
        const int generation = p.services().generation();

        p.restart();
        QCOMPARE(p.services().generation(), generation + 1);
        QVERIFY(!p.store().state().scanning);
        QVERIFY(p.store().state().runningSchedules.isEmpty());
        QVERIFY(p.services().runtime().scanToken > scanToken);
        QVERIFY(p.services().runtime().scheduleToken(QStringLiteral("s1")) > scheduleToken);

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

    // An imported file reaches every view that shows stored data, not only the state: the
    // accent, the avatar of the full window and the compact view's avatar. A file the store
    // refuses changes none of them, restarts nothing and says that nothing was imported.
    void importShowsInEveryView_data() {
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("stored") << false;
        QTest::newRow("store refuses") << true;
    }
    void importShowsInEveryView() {
        QFETCH(bool, diskFull);
        const QString oldPicture = QStringLiteral("data:image/png;base64,b2xk");
        const QString newPicture = QStringLiteral("data:image/png;base64,bmV3");
        Program p(Json{{"accent", "#c4b5ff"}});
        QVERIFY(p.services().configStore().putAvatar(
            QStringLiteral("m1"), Json{{"src", toStd(oldPicture)}, {"scale", 1.5}}));
        p.showDeck();
        AvatarModel avatar; // as QML creates them, from the context
        CompactModel compact(&p.ui->storeObject(), nullptr);
        QCOMPARE(avatar.picture(), oldPicture);
        QCOMPARE(compact.card()->avatarSource(), oldPicture);
        const int generation = p.services().generation();

        Json file{
            {"__vtsExport", 1},
            {"config",
             {{"language", "English"}, {"accent", "#ff8a65"}, {"instances", Json::array()}}},
            {"avatars",
             {{"vts-avatar:m1", toStd(dumpQt(Json{{"src", toStd(newPicture)}, {"scale", 2}}))}}}};
        if (diskFull) {
            file["config"]["pad"] = std::string(400'000, 'p');
            testing::setGrowthBlocked(*p.kv, true);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^writing .* refused"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^import failed"));
        }
        p.importFile(dumpQt(file));
        testing::setGrowthBlocked(*p.kv, false);

        if (diskFull) {
            QCOMPARE(p.host.messages,
                     QStringList{QStringLiteral("Import failed: the settings could not be saved, "
                                                "nothing was imported")});
            QCOMPARE(p.services().generation(), generation);
            QCOMPARE(p.store().state().currentModelId, std::optional<QString>("m1"));
            QCOMPARE(p.store().state().hotkeys.size(), 2);
        } else {
            QVERIFY(p.host.messages.isEmpty());
            QCOMPARE(p.services().generation(), generation + 1);
            // The sessions bring the model back; here the test does.
            p.showDeck();
        }
        const QString accent = diskFull ? QStringLiteral("#c4b5ff") : QStringLiteral("#ff8a65");
        const QString picture = diskFull ? oldPicture : newPicture;
        QCOMPARE(p.store().state().accent, accent);
        QCOMPARE(ThemeObject::instance()->accent(), QColor(accent));
        QCOMPARE(avatar.picture(), picture);
        QCOMPARE(avatar.scale(), diskFull ? 1.5 : 2.0);
        QCOMPARE(compact.card()->avatarSource(), picture);
        QCOMPARE(compact.card()->avatarScale(), diskFull ? 1.5 : 2.0);
    }
};

KUMOPAD_TEST(InterfaceTest)
#include "tst_interface.moc"
