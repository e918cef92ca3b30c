// The state container against two simulated VTube Studio instances over real loopback sockets,
// with the sample model's settings file found on disk under a temporary home folder.

#include "fakevtsprocess.h"
#include "host/modellookup.h"
#include "motion/idlemotion.h"
#include "resources/texts.h"
#include "state/services.h"
#include "storage/configstore.h"
#include "storage/kvstore.h"
#include "vts/vtsclient.h"

#include "testmain.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

// The real machine, except that the home folder is a temporary one.
class HomeEnvironment : public SystemEnvironment {
public:
    explicit HomeEnvironment(QString home) : m_home(std::move(home)) {}
    // Both names are answered because Unix systems use HOME and Windows uses USERPROFILE. Any
    // other variable reads as unset, so the search cannot be led elsewhere by the settings of the
    // machine running the test.
    std::optional<QString> variable(const QString &name) const override {
        if (name == QLatin1String("HOME") || name == QLatin1String("USERPROFILE"))
            return m_home;
        return std::nullopt;
    }

private:
    QString m_home;
};

// Searches for model files for real, in a home folder of the test's own.
class SearchingHost : public Host {
public:
    explicit SearchingHost(QString home)
        : m_env(std::make_shared<HomeEnvironment>(std::move(home))) {}
    // Passes the names and the hint on unchanged and adds only the environment, so the search that
    // runs is the program's own.
    QCoro::Task<ModelLookupResult> readVtsModel(QString vtsModelName, QString vtsModelIconName,
                                                QString hint) override {
        return readVtsModelAsync(std::move(vtsModelName), std::move(vtsModelIconName),
                                 std::move(hint), m_env);
    }

private:
    std::shared_ptr<const Environment> m_env;
};

// Copies the plain files directly inside `from`, without subfolders. mkpath creates missing
// parents and accepts an existing folder, but QFile::copy never overwrites, so a file already
// present in `to` gives false. A source folder without files copies nothing and returns true.
bool copyTree(const QString &from, const QString &to) {
    QDir().mkpath(to);
    for (const auto &name : QDir(from).entryList(QDir::Files))
        if (!QFile::copy(from + '/' + name, to + '/' + name))
            return false;
    return true;
}

} // namespace

// Each test builds the whole chain itself: simulators, database, config, then Services on top.
// Services comes after what it is given and is destroyed before it.
class StoreLiveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twoInstancesShowTheFirstModelWithItsFolders() {
        FakeVtsProcess first, second;
        // Port 0 asks for no particular port, so two simulators can run side by side. The ports
        // they got are read with port() when the config is written.
        QVERIFY(first.start(0, {"--model-file", FakeVtsProcess::sampleModels()}));
        QVERIFY(second.start(0, {"--model-file", FakeVtsProcess::sampleModels()}));

        QTemporaryDir home;
        const QString sampleDir =
            QFileInfo(FakeVtsProcess::sampleModels()).absolutePath() + "/Sample";
        // The model goes below the temporary home, where the lookup has to find it by searching;
        // no path is handed to it.
        QVERIFY(copyTree(sampleDir, home.filePath("Documents/Live2DModels/Sample")));

        QTemporaryDir data;
        auto kv = KvStore::open(data.filePath("kumopad.sqlite3"));
        QVERIFY(kv);
        ConfigStore config(*kv);
        Json instances = Json::array();
        // A null token means that this instance has none yet, so each of the two sessions has to
        // ask for one. The stored strings checked further down can only come from that.
        instances.push_back(
            Json{{"id", "i1"}, {"port", first.port()}, {"label", "Main"}, {"authToken", nullptr}});
        instances.push_back(
            Json{{"id", "i2"}, {"port", second.port()}, {"label", "Side"}, {"authToken", nullptr}});
        // Merged before Services is built. Nothing below adds or connects an instance, so Services
        // has to take both from the config.
        config.mergeConfig(Json{{"instances", instances}});

        SystemClock clock;
        SearchingHost host(home.path());
        Translator translator;
        Runtime runtime;
        auto services = std::make_unique<Services>(
            ServiceDeps{config, clock, webSocketFactory(), host, translator, runtime});

        // The expected values are read from the same file the simulator is started with, so the
        // test keeps no names of its own that could drift from it.
        const Json file = *parseJson(QString::fromUtf8([&] {
            QFile f(sampleDir + "/Sample.vtube.json");
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }()));
        QStringList folders;
        for (const auto &f : file["FolderInfo"]["HotkeyFolders"])
            folders << toQt(f["Name"].get<std::string>());

        // Both connect; the deck is the first instance's model with the folders as categories.
        QTRY_VERIFY_WITH_TIMEOUT(services->instances().connectedSessions().size() == 2, 15000);
        // Waited for separately, since being connected does not mean that the file search has
        // finished. The categories and keys are checked only after this.
        QTRY_VERIFY_WITH_TIMEOUT(!services->store().state().currentModelIcon.isEmpty(), 15000);
        const State &s = services->store().state();
        QStringList categoryNames;
        for (const auto &c : s.categories)
            categoryNames << c.name;
        QCOMPARE(categoryNames, folders);
        QVERIFY(s.currentModelIcon.startsWith("data:image/png;base64,"));
        const auto firstHotkey = toQt(file["Hotkeys"][0]["HotkeyID"].get<std::string>());
        // The result is a pointer, null for an unknown id, hence the check before it is used.
        const HotkeyEntry *h = s.hotkey(firstHotkey);
        QVERIFY(h);
        QCOMPARE(h->cat,
                 std::optional<QString>(toQt(file["Hotkeys"][0]["Folder"].get<std::string>())));
        QVERIFY2(h->key != QStringLiteral("—") && h->key.contains("1"), qPrintable(h->key));

        // Both tokens were granted and stored.
        const Json stored = *parseJson(*kv->get("vts-multi-controller-config"));
        QVERIFY(stored["instances"][0]["authToken"].is_string());
        QVERIFY(stored["instances"][1]["authToken"].is_string());

        // Removing the first keeps the deck; the second stays connected.
        const QList<HotkeyEntry> deck = s.hotkeys;
        services->instances().removeInstance("i1");
        QCOMPARE(services->store().state().hotkeys, deck);
        QCOMPARE(services->instances().connectedSessions().size(), 1);
        // The label and id are not looked at; the port tells which of the two sessions is left.
        QCOMPARE(services->instances().connectedSessions()[0]->port(), int(second.port()));
        services.reset();
    }

    // The idle motion's frames are timed and written without the UI thread: while it is stuck in
    // a busy loop for 150 ms (a long layout, a heavy redraw), the simulator keeps receiving them.
    void motionFramesKeepArrivingWhileTheUiThreadIsBlocked() {
        FakeVtsProcess sim;
        QVERIFY(sim.start(0, {"--model-file", FakeVtsProcess::sampleModels()}));
        QTemporaryDir data;
        auto kv = KvStore::open(data.filePath("kumopad.sqlite3"));
        QVERIFY(kv);
        ConfigStore config(*kv);
        config.mergeConfig(Json{{"instances", Json::array({Json{{"id", "i1"},
                                                                {"port", sim.port()},
                                                                {"label", "Main"},
                                                                {"authToken", nullptr}}})}});
        SystemClock clock;
        QTemporaryDir home;
        SearchingHost host(home.path());
        Translator translator;
        Runtime runtime;
        auto services = std::make_unique<Services>(
            ServiceDeps{config, clock, webSocketFactory(), host, translator, runtime});
        QTRY_VERIFY_WITH_TIMEOUT(services->instances().connectedSessions().size() == 1, 15000);

        // Built on *services, so it has to be destroyed first, as the resets at the end do.
        auto motion = std::make_unique<IdleMotion>(*services);
        IdleMotionOptions options;
        options.paramIds = {QStringLiteral("FaceAngleX")};
        motion->startIdleMotion(options);
        // Lets the motion get going before the block, so that its start is not part of what is
        // measured.
        QTest::qWait(300);

        QElapsedTimer busy;
        busy.start();
        // Two clocks on purpose: the elapsed timer measures the 150 ms and cannot jump, while the
        // wall-clock time can be compared with the `ts` values in the simulator's log.
        const qint64 from = QDateTime::currentMSecsSinceEpoch();
        // The empty loop never returns to the event loop, so no timer, queued signal or socket of
        // this thread gets a turn until it ends.
        while (busy.elapsed() < 150) {
        }
        const qint64 to = QDateTime::currentMSecsSinceEpoch();

        QTest::qWait(200);
        motion->stopIdleMotion();
        // Received well inside the block: not a frame written just before it.
        auto during = [&] {
            int n = 0;
            for (const Json &line : sim.logLines()) {
                // Log lines can lack a message, so the pointer is tested before it is
                // dereferenced.
                const Json *message = member(line, "message");
                if (stringMember(line, "dir") != "in" || !message ||
                    stringMember(*message, "messageType") != "InjectParameterDataRequest")
                    continue;
                const qint64 ts = line.value("ts", qint64(0));
                // With a block from 1000 to 1150, frames stamped 1010 to 1150 count, while 1005
                // and 1151 do not. A line without `ts` reads as 0 and is left out.
                n += ts >= from + 10 && ts <= to ? 1 : 0;
            }
            return n;
        };
        // A single frame could have been under way when the block began; two show that they kept
        // coming. The check is repeated, reading the log anew each time, because another process
        // writes it.
        QTRY_VERIFY2(during() >= 2, qPrintable(QString::number(during())));
        motion.reset();
        services.reset();
    }
};

KUMOPAD_TEST(StoreLiveTest)
#include "tst_store_live.moc"
