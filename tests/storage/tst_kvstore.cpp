/*
 * Drives a key-value store through real files in temporary folders and checks what is left after
 * reopening, blocked or refused writes, damaged files and killed writer processes. Writes are
 * stopped in two ways: FileBlock makes the store's surroundings refuse them, while
 * setGrowthBlocked makes an open store turn down data that needs more room. Checks often open a
 * second store on the same path, because the first could answer from what it holds in memory. The
 * kill test runs tornWriter in a child process, which picks up from the stored number, so
 * successive rounds form one rising sequence in one file.
 */
#include "storage/kvstore.h"
#include "storage/configstore.h"
#include "storage/saveretry.h"

#include "killedwriter.h"
#include "storefixture.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>

using namespace kumopad;
using kumopad::testing::setGrowthBlocked;

namespace {

using SignalHandler = void (*)(int);

// Makes a store's folder refuse writes, as far as this machine and user allow.
class FileBlock {
public:
    // Only records what to block; nothing changes until on(). Any kind other than the two names
    // compared below is handled as a full disk.
    FileBlock(QString kind, QString folder) : m_kind(std::move(kind)), m_folder(std::move(folder)) {}
    // Lifts the block when a failed check returns early. Otherwise the lowered limit would stay on
    // the whole test process, or the folder would stay read-only when the temporary directory is
    // removed.
    ~FileBlock() { off(); }

    // Whether this kind of block works here: permissions do not stop the superuser.
    bool armed() const {
#ifdef Q_OS_UNIX
        // Only the read-only kind depends on the user: with effective user id 0 it reports false
        // and the caller skips the row.
        return m_kind != QLatin1String("read-only folder") || ::geteuid() != 0;
#else
        // Elsewhere the file size limit does not exist, so only the file put in the folder's place
        // is relied on.
        return m_kind == QLatin1String("folder cannot be made");
#endif
    }

    void on() {
        // A second on() would save the already lowered limit and the ignored signal as the
        // originals, and off() would then restore those.
        if (m_on)
            return;
        m_on = true;
        if (m_kind == QLatin1String("folder cannot be made")) {
            // A file where the folder should be.
            QFile f(m_folder);
            // Opening for writing creates the empty file, which is all that is needed. It works
            // only while the folder does not exist yet, so this kind goes with an unseeded store.
            if (f.open(QIODevice::WriteOnly))
                f.close();
        } else if (m_kind == QLatin1String("read-only folder")) {
            // Without the write bit no file can be created beside the database; the execute bit
            // stays so that existing files can still be reached and read.
            QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        } else {
#ifdef Q_OS_UNIX
            // No file may grow by a byte: the disk is full. (Output to a regular file is lost
            // meanwhile, so nothing is checked until off().)
            ::getrlimit(RLIMIT_FSIZE, &m_limit);
            // By default SIGXFSZ ends the process. With the signal ignored, the write that hits
            // the limit fails with an error the store can handle.
            m_signal = std::signal(SIGXFSZ, SIG_IGN);
            rlimit full = m_limit;
            // Only the soft limit drops to 0. The hard limit keeps its value, so an ordinary user
            // may raise the soft one again in off().
            full.rlim_cur = 0;
            ::setrlimit(RLIMIT_FSIZE, &full);
#endif
        }
    }
    void off() {
        // Tests call off() themselves and the destructor calls it again; the flag turns the second
        // call into a no-op.
        if (!m_on)
            return;
        m_on = false;
        if (m_kind == QLatin1String("folder cannot be made")) {
            // Frees the path, so that the next attempt to write can make a real folder there.
            QFile::remove(m_folder);
        } else if (m_kind == QLatin1String("read-only folder")) {
            QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);
        } else {
#ifdef Q_OS_UNIX
            ::setrlimit(RLIMIT_FSIZE, &m_limit);
            // Restored after the limit, so that no write can meet the zero limit while the signal
            // would still end the process.
            std::signal(SIGXFSZ, m_signal);
#endif
        }
    }

private:
    QString m_kind;
    QString m_folder;
    bool m_on = false;
#ifdef Q_OS_UNIX
    // The soft and hard limits as they were before on(); meaningful only while the block is on.
    rlimit m_limit{};
    SignalHandler m_signal = SIG_DFL;
#endif
};

// The record the torn-write child writes: its sequence number and a payload whose letter and
// length both follow from that number, so a record mixed from two writes cannot pass as whole.
QString tornRecordPad(qint64 seq) {
    // For seq 27 the letter is 'b' (27 % 26 = 1) and the length 150,000 + 6 * 20,000 = 270,000.
    // Neighbouring numbers differ in both, and a pair of letter and length comes back only after
    // 182 writes.
    return QString(QChar(char16_t(u'a' + seq % 26))).repeated(150'000 + (seq % 7) * 20'000);
}

// The number is stored beside the payload, so a reader can work out the expected payload from the
// record alone, and a restarted child knows where to go on.
QString tornRecord(qint64 seq) {
    return dumpQt(Json{{"seq", seq}, {"pad", toStd(tornRecordPad(seq))}});
}

const QString kTornKey = QStringLiteral("vts-multi-controller-config");

// Child process: writes records with rising numbers until it is killed, reporting each number
// on stdout once its write has been committed.
int tornWriter(const QStringList &args) {
    // Only the path is read here, but the whole list is handed to writerOrphaned. The exit codes
    // tell the causes apart: 2 for missing arguments, 3 for no store, 4 for an orphaned writer.
    if (args.size() < 2)
        return 2;
    auto kv = KvStore::open(args.at(0));
    if (!kv)
        return 3;
    // Numbering goes on from the stored record, or from 0 if there is none or it does not parse.
    // The test relies on this when it expects each round to end on a higher number than the last.
    qint64 seq = 0;
    if (auto stored = kv->get(kTornKey))
        if (auto j = parseJson(*stored))
            seq = j->value("seq", qint64(0));
    for (int i = 0; i < 5000; ++i) {
        if (kumopad::testing::writerOrphaned(args))
            return 4; // the test is gone: do not write on forever
        // Raised even if the write then fails, so a refused number is skipped and not reported.
        ++seq;
        // The report must follow the successful put. A kill between the two leaves a stored number
        // above the last reported one, which the test accepts; the reverse order would make it see
        // lost writes.
        if (kv->put(kTornKey, tornRecord(seq)))
            kumopad::testing::reportCommitted(seq);
    }
    return 0;
}

#ifdef Q_OS_UNIX
// Gives the permission bits alone, or -1 if the path cannot be examined, which no expected mode
// equals. Expected values are therefore written in octal, such as 0600.
int modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}
#endif

} // namespace

// The kill test passes this name as text to killWriterMidWrite, so the two have to change
// together.
KUMOPAD_TEST_CHILD(kvTornWriter, tornWriter)

class KvStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valuesRoundTripAndSurviveReopening() {
        QTemporaryDir dir;
        const QString path = dir.filePath("kumopad.sqlite3");
        {
            // This store closes at the end of the block, so the values compared below come from
            // the file and not from a store that is still open.
            auto kv = KvStore::open(path);
            QVERIFY(kv);
            QVERIFY(!kv->get("missing"));
            QVERIFY(kv->put("vts-avatar:模型 1", R"({"src":"data:x","scale":2})"));
            QVERIFY(kv->put("vts-avatar:%_", "1"));
            QVERIFY(kv->put("vts-avatarX", "not an avatar key"));
            QVERIFY(kv->put("empty", QString()));
            QVERIFY(kv->put("k", "first"));
            QVERIFY(kv->put("k", "second")); // replaces
            // Removing a key that was not there counts as success.
            QVERIFY(kv->remove("gone-anyway"));
        }
        auto kv = KvStore::open(path);
        QVERIFY(kv);
        QCOMPARE(kv->get("k"), std::optional<QString>("second"));
        // An empty value is still a stored value: get gives an empty string here, while a missing
        // key gives no value at all.
        QCOMPARE(kv->get("empty"), std::optional<QString>(""));
        QCOMPARE(kv->get("vts-avatar:模型 1"),
                 std::optional<QString>(R"({"src":"data:x","scale":2})"));
        // The prefix is matched as text: '%' and '_' are no wildcards, the colon is required.
        QCOMPARE(kv->keys("vts-avatar:"), QStringList({"vts-avatar:%_", "vts-avatar:模型 1"}));
        // Taken as a wildcard, '%' would also bring back the other avatar key.
        QCOMPARE(kv->keys("vts-avatar:%"), QStringList({"vts-avatar:%_"}));
        // Seven calls, five keys: the second put on "k" replaced the first, and the removal
        // concerned a key that did not exist.
        QCOMPARE(kv->keys().size(), 5);
        QVERIFY(kv->remove("k"));
        QVERIFY(!kv->get("k"));
        // A missing key is not a read error: get gives nothing, yet read reports ok.
        QVERIFY(kv->read("k").ok());
    }

    void noLocationGivesNoStore() {
        // Has to be set up before the call that logs. It also makes the warning compulsory, since
        // the test fails if the message does not come.
        QTest::ignoreMessage(QtWarningMsg, "no location for the store");
        QVERIFY(!KvStore::open(QString()));
        // The fallback for a caller with nowhere to keep a file.
        auto memory = KvStore::open(":memory:");
        QVERIFY(memory);
        QVERIFY(memory->put("k", "v"));
        QCOMPARE(memory->get("k"), std::optional<QString>("v"));
    }

    // A store whose file cannot take writes at start still gives what it holds, keeps the
    // changes made meanwhile, and stores them once the file takes writes again.
    void unwritableStoreKeepsWorkingFromWhatItHolds_data() {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<bool>("seeded");
        QTest::newRow("full disk") << "full disk" << true;
        QTest::newRow("read-only folder") << "read-only folder" << true;
        // Unseeded because seeding would create the folder, and then no file could be put in its
        // place.
        QTest::newRow("folder cannot be made") << "folder cannot be made" << false;
    }
    void unwritableStoreKeepsWorkingFromWhatItHolds() {
        QFETCH(QString, blocker);
        QFETCH(bool, seeded);
        QTemporaryDir dir;
        const QString folder = dir.filePath("data");
        const QString path = QDir(folder).filePath("kumopad.sqlite3");
        const QString configKey = QString::fromLatin1(ConfigStore::configKey);
        const QString accentsKey = QString::fromLatin1(ConfigStore::accentsKey);
        const QString record = dumpQt(Json{
            {"instances", Json::array({{{"id", "i1"}, {"port", 8002}, {"label", "Studio"},
                                        {"authToken", "tok-7"}}})}});
        const QString accents = QStringLiteral("[\"#123456\"]");
        // The seeding store is closed before the block starts, so the store under test meets the
        // blocked file from its very first access.
        if (seeded) {
            auto kv = KvStore::open(path);
            QVERIFY(kv);
            QVERIFY(kv->put(configKey, record));
            QVERIFY(kv->put("vts-avatar:m", "{}"));
        }
        FileBlock block(blocker, folder);
        if (!block.armed())
            QSKIP("cannot be arranged here (running as root?)");

        block.on();
        auto kv = KvStore::open(path);
        // Everything done under the block is kept in locals and checked later. Each step is
        // guarded by opened, because a null store would otherwise be used before the check on it
        // is reached.
        const bool opened = bool(kv);
        const bool writableAtStart = opened && kv->writable();
        const auto stored = opened ? kv->get(configKey) : std::nullopt;
        const Json loaded = opened ? ConfigStore(*kv).loadConfig() : Json();
        const bool put = opened && kv->put(accentsKey, accents);
        const bool removed = opened && kv->remove("vts-avatar:m");
        const bool retriedWhileBlocked = opened && kv->retryWrites();
        block.off();

        QVERIFY(opened);
        QVERIFY(!writableAtStart);
        if (seeded) {
            QCOMPARE(stored, std::optional<QString>(record));
            const auto instances = ControllerConfig::fromJson(loaded).instances;
            QCOMPARE(instances.size(), 1);
            QCOMPARE(instances.first().port, 8002);
            QCOMPARE(instances.first().authToken, std::optional<QString>("tok-7"));
        } else {
            QCOMPARE(stored, std::optional<QString>());
        }
        QVERIFY(put);
        QVERIFY(removed);
        QVERIFY(!retriedWhileBlocked);
        // The block is already gone here, but the store stays unwritable until retryWrites() is
        // called; until then the change is answered from what it holds.
        QVERIFY(!kv->writable());
        QCOMPARE(kv->get(accentsKey), std::optional<QString>(accents));

        QVERIFY(kv->retryWrites());
        QVERIFY(kv->writable());
        auto other = KvStore::open(path); // what the file holds now
        QVERIFY(other && other->writable());
        QCOMPARE(other->get(accentsKey), std::optional<QString>(accents));
        // Removals made during the block have to reach the file as well, not only new values. In
        // the unseeded row this key never existed.
        QCOMPARE(other->get("vts-avatar:m"), std::optional<QString>());
        QCOMPARE(other->get(configKey), seeded ? std::optional<QString>(record) : std::nullopt);
        // From now on writes go to the file.
        QVERIFY(kv->put("k", "v"));
        // The second store was opened before this put, so it can see the value only if the write
        // went to the shared file.
        QCOMPARE(other->get("k"), std::optional<QString>("v"));
    }

    // Retried on the clock until the file takes the writes; then the retries stop.
    void saveRetryStoresOnceTheFileTakesWrites() {
        QTemporaryDir dir;
        const QString folder = dir.filePath("data");
        FileBlock block(QStringLiteral("folder cannot be made"), folder);
        QVERIFY(block.armed());
        block.on();
        auto kv = KvStore::open(QDir(folder).filePath("kumopad.sqlite3"));
        QVERIFY(kv && !kv->writable());
        QVERIFY(kv->put("k", "v"));
        ManualClock clock;
        SaveRetry retry(*kv, clock);
        QSignalSpy changed(&retry, &SaveRetry::writableChanged);
        QVERIFY(!retry.writable());
        // Three whole periods pass under the block without a signal. The clock then stands exactly
        // on a retry, so the next one is due a full retryMs later, which the two advances below
        // pin to the millisecond.
        clock.advance(3 * SaveRetry::retryMs);
        QCOMPARE(changed.size(), 0);

        block.off();
        clock.advance(SaveRetry::retryMs - 1);
        QCOMPARE(changed.size(), 0);
        QVERIFY(!kv->writable());
        clock.advance(1);
        QCOMPARE(changed.size(), 1);
        QVERIFY(retry.writable());
        QCOMPARE(KvStore::open(QDir(folder).filePath("kumopad.sqlite3"))->get("k"),
                 std::optional<QString>("v"));
        // No timer may be left once the write has succeeded, or the retries would go on for a
        // store that no longer needs them.
        QCOMPARE(clock.pendingTimers(), std::size_t(0));
    }

    void fileIsPrivateToItsUser() {
#ifndef Q_OS_UNIX
        QSKIP("POSIX permissions only");
#else
        QTemporaryDir dir;
        // Neither level of this path exists yet, so opening the store has to create both; the mode
        // is checked on the inner one.
        const QString folder = dir.filePath("new/app");
        const QString path = folder + "/kumopad.sqlite3";
        auto kv = KvStore::open(path);
        QVERIFY(kv);
        // A write comes before the checks so that the -wal and -shm files exist; modeOf would give
        // -1 for a missing one.
        QVERIFY(kv->put("k", "token"));
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(path + "-wal"), 0600);
        QCOMPARE(modeOf(path + "-shm"), 0600);
        // Closed first, so that the tightening seen below is the work of a fresh opening.
        kv.reset();

        // An existing file with looser permissions is tightened on opening.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadGroup | QFile::ReadOther));
        kv = KvStore::open(path);
        QVERIFY(kv);
        QCOMPARE(modeOf(path), 0600);
#endif
    }

    void unusableFileIsMovedAsideNotDeleted_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("broken");
        QTest::newRow("not a database") << "garbage" << true;
        QTest::newRow("truncated database") << "truncated" << true;
        // A file of zero bytes is a valid new SQLite database, so it is used in place and no
        // warning is expected.
        QTest::newRow("empty file is a new database") << "empty" << false;
    }
    void unusableFileIsMovedAsideNotDeleted() {
        QFETCH(QString, kind);
        QFETCH(bool, broken);
        QTemporaryDir dir;
        const QString path = dir.filePath("kumopad.sqlite3");
        QByteArray content;
        if (kind == "garbage") {
            content = QByteArray("this is not a database\n").repeated(200);
        } else if (kind == "truncated") {
            {
                auto kv = KvStore::open(path);
                QVERIFY(kv);
                // About 600,000 characters of values, far more than the 12,388 bytes kept below.
                // The cut file thus begins like a real database but lacks most of its content.
                for (int i = 0; i < 200; ++i)
                    QVERIFY(kv->put(QString("key-%1").arg(i), QString(3000, QChar('v'))));
            }
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            content = f.readAll().left(3 * 4096 + 100);
        }
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        if (kind == "garbage") {
            // A leftover log beside the unusable file. It has to move aside with it under the
            // matching name, so that it does not end up next to the new database.
            QFile wal(path + "-wal");
            QVERIFY(wal.open(QIODevice::WriteOnly));
            wal.write("stale wal");
        }

        if (broken) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot use the store"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("it was kept as .*broken-"));
        }
        auto kv = KvStore::open(path);
        QVERIFY(kv); // never a crash, never a missing store
        // The replacement starts empty: not even the truncated database, which held this key, has
        // its entries carried over.
        QVERIFY(!kv->get("key-1"));
        QVERIFY(kv->put("k", "v"));
        QCOMPARE(kv->get("k"), std::optional<QString>("v"));

        // The pattern also matches companions such as a -wal file. Sorting by name puts the
        // database first, since its name is the shorter beginning of theirs.
        const QStringList aside =
            QDir(dir.path()).entryList({"kumopad.sqlite3.broken-*"}, QDir::Files, QDir::Name);
        if (!broken) {
            QVERIFY(aside.isEmpty());
            return;
        }
        QVERIFY(!aside.isEmpty());
        QVERIFY(aside.first().contains(QRegularExpression("^kumopad\\.sqlite3\\.broken-\\d+$")));
        QFile kept(dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The kept file must match byte for byte what was there before opening, so nothing may
        // have been repaired or written in it.
        QCOMPARE(kept.readAll(), content);
        if (kind == "garbage") {
            QFile wal(dir.filePath(aside.first() + "-wal"));
            QVERIFY(wal.open(QIODevice::ReadOnly));
            QCOMPARE(wal.readAll(), QByteArray("stale wal"));
        }
    }

    void refusedWriteChangesNothing() {
        kumopad::testing::TempStore store;
        QVERIFY(store.kv);
        KvStore &kv = *store.kv;
        QVERIFY(kv.put("k", "old"));
        QVERIFY(kv.put("other", "kept"));

        setGrowthBlocked(kv, true);
        // The refusal is logged with the key, never with the value.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^writing \"k\" refused: (?!.*ZZ)"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^writing \"new\" refused"));
        // The value is long enough to need new space, which an overwrite in place would not. Its
        // letter is the one the expected log line must not contain, and the key has none of it.
        QVERIFY(!kv.put("k", QString(400'000, QChar('Z'))));
        QVERIFY(!kv.put("new", QString(400'000, QChar('n'))));
        QCOMPARE(kv.get("k"), std::optional<QString>("old"));
        QVERIFY(!kv.get("new"));
        QCOMPARE(kv.keys(), QStringList({"k", "other"}));

        setGrowthBlocked(kv, false);
        // The same length as the refused values, which shows that the block caused the refusals
        // and not a limit on size.
        QVERIFY(kv.put("k", QString(400'000, QChar('n'))));
        QCOMPARE(kv.get("k")->size(), 400'000);
    }

    // A batch is one transaction: refused as a whole, nothing of it is stored.
    void batchIsAllOrNothing() {
        kumopad::testing::TempStore store;
        QVERIFY(store.kv);
        KvStore &kv = *store.kv;
        QVERIFY(kv.put("a", "old"));
        QVERIFY(kv.put("gone", "x"));
        // An empty batch succeeds and changes nothing.
        QVERIFY(kv.apply({}));

        setGrowthBlocked(kv, true);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^writing \"big\" refused"));
        // The change that cannot be stored comes last, so the two before it have to be undone: "a"
        // must keep its old value and "gone" must still exist.
        QVERIFY(!kv.apply({{"a", QString("new")},
                           {"gone", std::nullopt},
                           {"big", QString(400'000, QChar('b'))}}));
        QCOMPARE(kv.keys(), QStringList({"a", "gone"}));
        QCOMPARE(kv.get("a"), std::optional<QString>("old"));

        setGrowthBlocked(kv, false);
        QVERIFY(kv.apply({{"a", QString("new")},
                          {"gone", std::nullopt},
                          {"big", QString(400'000, QChar('b'))},
                          {"a", QString("newer")}})); // in order: the last change wins
        QCOMPARE(kv.keys(), QStringList({"a", "big"}));
        QCOMPARE(kv.get("a"), std::optional<QString>("newer"));
    }

    // A write killed at any moment leaves the previous or the new record, each whole, and
    // every write that reported success is there. The kills are spread over the time one write
    // takes, measured from the child's own pace.
    void killedWriterNeverLeavesATornRecord() {
        QTemporaryDir dir;
        const QString path = dir.filePath("kumopad.sqlite3");
        qint64 lastSeen = 0;
        // All rounds use the same file, so each one also opens what the kill before it left
        // behind.
        for (double fraction : {0.0, 0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9, 0.97}) {
            const auto reported =
                kumopad::testing::killWriterMidWrite("kvTornWriter", path, fraction);
            QVERIFY2(reported, "the writer reported nothing");
            const qint64 committed = *reported;

            auto kv = KvStore::open(path);
            QVERIFY(kv);
            const auto stored = kv->get(kTornKey);
            QVERIFY(stored);
            const auto record = parseJson(*stored);
            QVERIFY2(record, "the stored value is not whole JSON");
            // Reported numbers start at 1, so a record without a number gives -1 and fails the
            // next check.
            const qint64 seq = record->value("seq", qint64(-1));
            // Greater is allowed, since a write may have been committed just before the kill with
            // its report still to come.
            QVERIFY2(seq >= committed, "a committed write was lost");
            // Each child starts from the stored number and has reported at least one write, so an
            // equal number would mean that the round added nothing.
            QVERIFY(seq > lastSeen);
            // The payload is worked out again from the stored number, so parts of two writes would
            // show as a wrong letter or length.
            QCOMPARE(toQt(record->value("pad", std::string())), tornRecordPad(seq));
            lastSeen = seq;
        }
    }
};

KUMOPAD_TEST(KvStoreTest)
#include "tst_kvstore.moc"
