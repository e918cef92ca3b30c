// Crash safety of the configuration store: a writer process is killed (SIGKILL) at random
// moments of a loop of every kind of configuration write, 200 times over the same file. After
// each kill the store must open as it is (not be moved aside as broken) and hold exactly one of
// the states the writer committed: the last one it reported, or the one it was committing.

#include "storage/configstore.h"
#include "storage/kvstore.h"
#include "storage/records.h"

#include "killedwriter.h"
#include "testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace kumopad;

namespace {

// Step k of the write loop, on any ConfigStore: whole saves, merges of one or two members and
// profile writes (with pictures) take turns. Each payload's letter and length follow from k, so a
// record made of parts of two writes cannot equal any committed state.
bool writeStep(ConfigStore &config, qint64 k) {
    const auto pad = [k](int salt) {
        return std::string(std::size_t(20'000 + ((k * 7 + salt) % 11) * 3'000), char('a' + k % 26));
    };
    switch (k % 4) {
    case 0: {
        Json record = config.loadConfig();
        record["seq"] = k;
        record["theme"] = k % 8 == 0 ? "dark" : "light";
        record["pad"] = pad(0);
        return config.saveConfig(record);
    }
    case 1:
        return config.mergeConfig(Json{{"seq", k}, {"pad", pad(1)}});
    case 2: {
        Json profile = Json::object();
        profile["categories"] = Json::array({Json{{"id", "c"}, {"name", pad(2)}}});
        profile["hotkey_meta"] = Json{{"h1", Json{{"enabled", k % 3 == 0}, {"cooldown", k % 5}}}};
        profile["pinned"] = Json::array({"h1"});
        profile["seq"] = k;
        // Uploaded pictures that change, appear and go, saved in both forms.
        const auto picture = [k](int salt) {
            return "img:data:image/png;base64," +
                   std::string(std::size_t(600 + ((k * 13 + salt) % 17) * 100), char('A' + k % 26));
        };
        profile["hotkey_meta"]["h1"]["icon"] = picture(0);
        if (k % 3 == 0)
            profile["hotkey_meta"]["h2"] = Json{{"icon", picture(1)}};
        const QString model = QStringLiteral("model-%1").arg(k % 3);
        if (k % 8 == 6)
            return config.putModelProfile(model, ModelProfile::fromJson(profile));
        return config.putModelProfile(model, profile);
    }
    default: {
        Json instances = Json::array();
        for (int i = 0; i < 1 + k % 3; ++i)
            instances.push_back(Json{{"id", "i" + std::to_string(i + 1)},
                                     {"port", 8001 + i},
                                     {"label", pad(3).substr(0, 40)},
                                     {"authToken", "token-" + std::to_string(k)}});
        return config.mergeConfig(Json{{"instances", instances}, {"seq", k}});
    }
    }
}

// Child: continues the loop after step `from`, printing each step once it is committed.
int killedWriter(const QStringList &args) {
    if (args.size() < 3)
        return 2;
    auto kv = KvStore::open(args.at(0));
    if (!kv)
        return 3;
    ConfigStore config(*kv);
    for (qint64 k = args.at(2).toLongLong() + 1;; ++k) {
        if (kumopad::testing::writerOrphaned(args))
            return 4; // the test is gone: stop writing
        if (!writeStep(config, k))
            return 5;
        kumopad::testing::reportCommitted(k);
    }
}

// The states the writer goes through, replayed on a store in memory.
class Replay {
public:
    Replay() : m_kv(KvStore::open(QStringLiteral(":memory:"))), m_config(*m_kv) {
        m_states.push_back(m_config.loadConfig());
    }
    const Json &state(qint64 k) {
        while (qint64(m_states.size()) <= k) {
            writeStep(m_config, qint64(m_states.size()));
            m_states.push_back(m_config.loadConfig());
        }
        return m_states[std::size_t(k)];
    }

private:
    std::unique_ptr<KvStore> m_kv;
    ConfigStore m_config;
    std::vector<Json> m_states;
};

} // namespace

KUMOPAD_TEST_CHILD(configKilledWriter, killedWriter)

class CrashSafetyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void twoHundredKillsLeaveACommittedState() {
        const quint32 seed = qEnvironmentVariableIsSet("KUMOPAD_CRASH_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("KUMOPAD_CRASH_SEED"))
                                 : QRandomGenerator::global()->generate();
        qInfo("kill moments from seed %u (set KUMOPAD_CRASH_SEED to repeat)", seed);
        QRandomGenerator random(seed);

        QTemporaryDir dir;
        const QString path = dir.filePath("kumopad.sqlite3");
        Replay replay;
        qint64 at = 0;                 // the state the store holds
        qint64 perWriteNs = 2'000'000; // refined from the writer's own pace
        int midLoop = 0;
        int unreported = 0; // kills between a commit and its report

        for (int kill = 0; kill < 200; ++kill) {
            QProcess child;
            QVERIFY(kumopad::testing::startWriter(child, "configKilledWriter", path,
                                                  {QString::number(at)}));

            // Most kills land inside the loop, at any point of a write; every tenth lands at a
            // random moment from the start, which may be while the store opens and recovers.
            QElapsedTimer clock;
            clock.start();
            qint64 committed = at;
            if (kill % 10 == 9) {
                const qint64 wait = qint64(random.bounded(40'000'000));
                while (clock.nsecsElapsed() < wait)
                    committed = readCommitted(child, committed);
            } else {
                int reports = 0;
                qint64 firstAt = 0;
                while (reports < 3) {
                    if (!child.canReadLine() && !child.waitForReadyRead(120'000))
                        QFAIL(qPrintable(QStringLiteral("kill %1: the writer reported nothing "
                                                        "(state %2, exit %3, seed %4)")
                                             .arg(kill)
                                             .arg(at)
                                             .arg(child.exitCode())
                                             .arg(seed)));
                    while (child.canReadLine() && reports < 3) {
                        committed = child.readLine().trimmed().toLongLong();
                        if (reports++ == 0)
                            firstAt = clock.nsecsElapsed();
                    }
                }
                perWriteNs = std::max<qint64>(1, (clock.nsecsElapsed() - firstAt) / 2);
                const qint64 from = clock.nsecsElapsed();
                const qint64 wait = qint64(random.bounded(quint32(
                    std::min<qint64>(std::numeric_limits<quint32>::max(), perWriteNs * 3))));
                while (clock.nsecsElapsed() - from < wait) {
                }
                ++midLoop;
            }
            child.kill(); // SIGKILL: no clean-up, no checkpoint
            QVERIFY(child.waitForFinished());
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            while (child.canReadLine())
                committed = child.readLine().trimmed().toLongLong();

            auto kv = KvStore::open(path);
            QVERIFY2(kv, "the store does not open after a kill");
            const Json stored = ConfigStore(*kv).loadConfig();
            kv.reset();
            if (stored == replay.state(committed)) {
                at = committed;
            } else if (stored == replay.state(committed + 1)) {
                at = committed + 1; // committed, killed before it could say so
                ++unreported;
            } else {
                QFAIL(qPrintable(QStringLiteral("kill %1: the store holds none of the states "
                                                "%2 and %3 (seed %4)")
                                     .arg(kill)
                                     .arg(committed)
                                     .arg(committed + 1)
                                     .arg(seed)));
            }
            // Opened as it was: never moved aside as a broken file.
            QCOMPARE(QDir(dir.path()).entryList({"*.broken-*"}), QStringList());
        }
        qInfo("%d kills inside the loop, %d between a commit and its report; %lld writes", midLoop,
              unreported, static_cast<long long>(at));
        QVERIFY(midLoop >= 150);
        QVERIFY2(at > 400, "the writer hardly got to write");
    }

private:
    static qint64 readCommitted(QProcess &child, qint64 committed) {
        child.waitForReadyRead(1);
        while (child.canReadLine())
            committed = child.readLine().trimmed().toLongLong();
        return committed;
    }
};

KUMOPAD_TEST(CrashSafetyTest)
#include "tst_crashsafety.moc"
