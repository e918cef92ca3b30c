#include "storage/kvstore.h"

#include "base/logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

namespace kumopad {

namespace {

constexpr auto kFileName = "kumopad.sqlite3";
constexpr auto kMemory = ":memory:";

// SQLite result codes (primary part) that say the file itself is unusable.
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADb = 26;

constexpr QFileDevice::Permissions kUserOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kUserOnlyDir =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

int primaryCode(const QSqlError &e) {
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

QString describe(const QSqlError &e) {
    return QStringLiteral("%1 (%2)").arg(e.text(), e.nativeErrorCode());
}

QString nextConnectionName() {
    static int counter = 0;
    return QStringLiteral("kumopad-kv-%1").arg(++counter);
}

enum class Verdict { Usable, Broken, Failed };

struct Check {
    Verdict verdict;
    QString reason;
};

Check classify(const QSqlError &e, bool fileExists) {
    const int code = primaryCode(e);
    const bool broken =
        code == kSqliteCorrupt || code == kSqliteNotADb || (code == kSqliteCantOpen && fileExists);
    return {broken ? Verdict::Broken : Verdict::Failed, describe(e)};
}

// Whether the file is a sound store, checked on a read-only connection: SQLite then neither
// checkpoints nor deletes a -wal file next to a damaged database, so what is moved aside is
// exactly what was there.
Check inspect(const QString &connection, const QString &path) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    const bool existed = QFileInfo::exists(path);
    if (!db.open())
        return classify(db.lastError(), existed);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA quick_check")))
        return classify(q.lastError(), existed);
    const QString integrity = q.next() ? q.value(0).toString() : QString();
    q.finish();
    if (integrity != QLatin1String("ok"))
        return {Verdict::Broken, QStringLiteral("integrity check failed")};
    if (!q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kv'")))
        return classify(q.lastError(), existed);
    const bool hasTable = q.next();
    q.finish();
    // A kv table of some other shape would fail every later statement.
    if (hasTable && !q.exec(QStringLiteral("SELECT key, value FROM kv LIMIT 0")))
        return {Verdict::Broken, describe(q.lastError())};
    return {Verdict::Usable, {}};
}

// Opens the connection for use and sets it up.
Check prepare(const QString &connection, const QString &path, bool inMemory) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    // Only this process writes; the wait only covers a checkpoint of another connection.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open())
        return {Verdict::Failed, describe(db.lastError())};

    QSqlQuery q(db);
    auto single = [&](const QString &sql, QString *out) -> std::optional<QSqlError> {
        if (!q.exec(sql))
            return q.lastError();
        if (out)
            *out = q.next() ? q.value(0).toString() : QString();
        q.finish();
        return std::nullopt;
    };

    QString mode;
    if (auto e = single(QStringLiteral("PRAGMA journal_mode=WAL"), &mode))
        return {Verdict::Failed, describe(*e)};
    if (!inMemory && mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return {Verdict::Failed, QStringLiteral("WAL mode refused (journal mode %1)").arg(mode)};
    // FULL: a committed write also survives a power cut, not only a crash of the program.
    // Writes are small and follow user actions, so one fsync per commit costs nothing noticeable,
    // and a lost token would make VTube Studio ask the user again.
    if (auto e = single(QStringLiteral("PRAGMA synchronous=FULL"), nullptr))
        return {Verdict::Failed, describe(*e)};
    if (auto e = single(QStringLiteral("CREATE TABLE IF NOT EXISTS kv("
                                       "key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
                        nullptr))
        return {Verdict::Failed, describe(*e)};
    // SQLite opens a file it may not write read-only without saying so; taking the write lock
    // tells (it writes nothing).
    if (auto e = single(QStringLiteral("BEGIN IMMEDIATE"), nullptr))
        return {Verdict::Failed, describe(*e)};
    if (auto e = single(QStringLiteral("ROLLBACK"), nullptr))
        return {Verdict::Failed, describe(*e)};
    return {Verdict::Usable, {}};
}

void dropConnection(const QString &connection) {
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

// Creates the file with user-only permissions before SQLite touches it; SQLite gives its
// -wal and -shm files the permissions of the database file.
bool ensureUserOnlyFile(const QString &path) {
    QFile f(path);
    if (!f.exists()) {
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kUserOnlyFile)) {
            qCWarning(lcStorage) << "cannot create" << path << ":" << f.errorString();
            return false;
        }
        return true;
    }
    for (const QString &p : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        if (QFile::exists(p) && !QFile::setPermissions(p, kUserOnlyFile))
            qCWarning(lcStorage) << "cannot restrict the permissions of" << p;
    return true;
}

// Renames the database and its companions to "<path>.broken-<ms>[-wal|-shm]".
bool moveAside(const QString &path) {
    QString target;
    for (int n = 0;; ++n) {
        target = QStringLiteral("%1.broken-%2").arg(path).arg(QDateTime::currentMSecsSinceEpoch());
        if (n > 0)
            target += QStringLiteral("-%1").arg(n);
        if (!QFileInfo::exists(target))
            break;
    }
    if (!QFile::rename(path, target)) {
        qCWarning(lcStorage) << "cannot move the unusable store" << path << "aside";
        return false;
    }
    for (const char *suffix : {"-wal", "-shm"})
        if (QFile::exists(path + QLatin1String(suffix)))
            QFile::rename(path + QLatin1String(suffix), target + QLatin1String(suffix));
    qCWarning(lcStorage) << "the store could not be read; it was kept as" << target
                         << "and a new one was started";
    return true;
}

// Opens the store file at `path` for reading and writing, creating it (and its folder) when
// missing and moving an unusable one aside first; the connection's name, or nullopt with the
// reason in the log.
std::optional<QString> openWritable(const QString &path) {
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir(dir).exists()) {
        if (!QDir().mkpath(dir)) {
            qCWarning(lcStorage) << "cannot create the folder" << dir;
            return std::nullopt;
        }
        QFile::setPermissions(dir, kUserOnlyDir);
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!ensureUserOnlyFile(path))
            return std::nullopt;
        const QString probe = nextConnectionName();
        Check check = inspect(probe, path);
        dropConnection(probe);
        const QString connection = nextConnectionName();
        if (check.verdict == Verdict::Usable) {
            check = prepare(connection, path, false);
            if (check.verdict == Verdict::Usable)
                return connection;
            dropConnection(connection);
        }
        qCWarning(lcStorage) << "cannot use the store" << path << ":" << check.reason;
        if (check.verdict == Verdict::Failed || attempt > 0 || !moveAside(path))
            return std::nullopt;
    }
    return std::nullopt;
}

using Rows = QList<std::pair<QString, QString>>;

// Everything the file at `path` holds, read without writing anything: read-only, or where SQLite
// cannot even set up its shared memory for that (a full disk, a read-only folder) as an
// immutable file, which leaves out what only its write-ahead log holds. nullopt when it cannot
// be read.
std::optional<Rows> readOnlyCopy(const QString &path) {
    if (!QFileInfo::exists(path))
        return std::nullopt;
    for (const bool immutable : {false, true}) {
        const QString connection = nextConnectionName();
        std::optional<Rows> rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            if (immutable) {
                db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                                   QStringLiteral("?immutable=1"));
                db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
            } else {
                db.setDatabaseName(path);
                db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            }
            if (db.open()) {
                QSqlQuery q(db);
                q.setForwardOnly(true);
                if (q.exec(QStringLiteral("SELECT key, value FROM kv"))) {
                    Rows out;
                    while (q.next())
                        out.push_back({q.value(0).toString(), q.value(1).toString()});
                    if (!q.lastError().isValid())
                        rows = std::move(out);
                }
                if (!rows)
                    qCWarning(lcStorage) << "reading the store" << path
                                       << (immutable ? "as an immutable file" : "read-only")
                                       << "failed:" << describe(q.lastError());
            }
        }
        dropConnection(connection);
        if (rows)
            return rows;
    }
    return std::nullopt;
}

} // namespace

QString KvStore::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QLatin1String(kFileName));
}

std::unique_ptr<KvStore> KvStore::open(const QString &path) {
    if (path.isEmpty()) {
        qCWarning(lcStorage) << "no location for the store";
        return nullptr;
    }
    if (path == QLatin1String(kMemory)) {
        const QString connection = nextConnectionName();
        const Check check = prepare(connection, path, true);
        if (check.verdict == Verdict::Usable)
            return std::unique_ptr<KvStore>(new KvStore(path, connection));
        dropConnection(connection);
        qCWarning(lcStorage) << "cannot use a store in memory:" << check.reason;
        return nullptr;
    }
    if (const auto connection = openWritable(path))
        return std::unique_ptr<KvStore>(new KvStore(path, *connection));

    // The file cannot take writes (a full disk, a read-only folder or file): what it holds is
    // worked from in memory, and retryWrites() stores the changes once it can.
    const QString connection = nextConnectionName();
    const Check check = prepare(connection, QLatin1String(kMemory), true);
    if (check.verdict != Verdict::Usable) {
        dropConnection(connection);
        qCWarning(lcStorage) << "cannot use a store in memory:" << check.reason;
        return nullptr;
    }
    std::unique_ptr<KvStore> store(new KvStore(path, connection));
    store->m_writable = false;
    const auto rows = readOnlyCopy(path);
    QList<KvChange> copy;
    if (rows)
        for (const auto &[key, value] : *rows)
            copy.push_back({key, value});
    if (!store->apply(copy))
        return nullptr;
    store->m_pending.clear(); // the copy itself is already stored
    store->m_writes = 0;
    qCWarning(lcStorage).nospace() << "the store " << path << " cannot be written; "
                                 << (rows ? qsizetype(rows->size()) : 0)
                                 << " stored values are used from memory and changes are kept "
                                    "there until it can";
    return store;
}

bool KvStore::retryWrites() {
    if (m_writable)
        return true;
    const auto connection = openWritable(m_path);
    if (!connection)
        return false;
    QSqlDatabase file = QSqlDatabase::database(*connection, false);

    // What was changed here, as it stands now, and what the file lacks (all of it when the file
    // was started afresh); values the file holds and nothing here changed stay as they are.
    QSet<QString> inFile;
    {
        QSqlQuery q(file);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT key FROM kv"))) {
            qCWarning(lcStorage) << "reading the store failed:" << describe(q.lastError());
            dropConnection(*connection);
            return false;
        }
        while (q.next())
            inFile.insert(q.value(0).toString());
    }
    const auto held = entries({});
    if (!held.ok()) {
        dropConnection(*connection);
        return false;
    }
    QList<KvChange> changes;
    QSet<QString> present;
    for (const auto &[key, value] : held.value()) {
        present.insert(key);
        if (m_pending.contains(key) || !inFile.contains(key))
            changes.push_back({key, value});
    }
    for (const QString &key : std::as_const(m_pending))
        if (!present.contains(key) && inFile.contains(key))
            changes.push_back({key, std::nullopt});

    const QString memory = m_connection;
    QSqlDatabase memoryDb = m_db;
    m_db = file;
    m_connection = *connection;
    m_writable = true;
    if (!apply(changes)) {
        m_db = memoryDb;
        m_connection = memory;
        m_writable = false;
        file = QSqlDatabase();
        dropConnection(*connection);
        return false;
    }
    memoryDb = QSqlDatabase();
    dropConnection(memory);
    m_pending.clear();
    // Another connection from here on: whatever a caller kept of what it read is checked again.
    ++m_writes;
    qCInfo(lcStorage) << "the store" << m_path << "takes writes again;" << changes.size()
                    << "changes were stored";
    return true;
}

KvStore::KvStore(QString path, QString connection)
    : m_path(std::move(path)), m_connection(std::move(connection)),
      m_db(QSqlDatabase::database(m_connection, false)) {}

KvStore::~KvStore() {
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

Result<std::optional<QString>> KvStore::read(const QString &key) {
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT value FROM kv WHERE key = ?"));
    q.addBindValue(key);
    if (!q.exec()) {
        qCWarning(lcStorage) << "reading" << key << "failed:" << describe(q.lastError());
        return Result<std::optional<QString>>::failure(q.lastError().text());
    }
    if (!q.next())
        return Result<std::optional<QString>>::success(std::nullopt);
    return Result<std::optional<QString>>::success(q.value(0).toString());
}

std::optional<QString> KvStore::get(const QString &key) {
    auto r = read(key);
    return r.ok() ? r.value() : std::nullopt;
}

bool KvStore::apply(const QList<KvChange> &changes) {
    if (changes.isEmpty())
        return true;
    // The key is logged, never the value: values may hold tokens.
    auto refused = [](const KvChange &c, const QSqlError &e) {
        qCWarning(lcStorage) << (c.value ? "writing" : "removing") << c.key
                             << "refused:" << describe(e);
    };
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        refused(changes.first(), q.lastError());
        return false;
    }
    q.finish();
    QSqlQuery upsert(m_db);
    QSqlQuery erase(m_db);
    bool upsertReady = false;
    bool eraseReady = false;
    for (const KvChange &c : changes) {
        QSqlQuery &stmt = c.value ? upsert : erase;
        bool &ready = c.value ? upsertReady : eraseReady;
        if (!ready) {
            ready = c.value ? stmt.prepare(QStringLiteral(
                                  "INSERT INTO kv(key, value) VALUES(?, ?) "
                                  "ON CONFLICT(key) DO UPDATE SET value = excluded.value"))
                            : stmt.prepare(QStringLiteral("DELETE FROM kv WHERE key = ?"));
        }
        bool ok = ready;
        if (ok) {
            stmt.bindValue(0, c.key);
            // A null QString would bind as SQL NULL; the column holds text.
            if (c.value)
                stmt.bindValue(1, c.value->isNull() ? QStringLiteral("") : *c.value);
            ok = stmt.exec();
        }
        if (!ok) {
            refused(c, stmt.lastError());
            QSqlQuery rollback(m_db);
            rollback.exec(QStringLiteral("ROLLBACK"));
            return false;
        }
        stmt.finish();
    }
    if (!q.exec(QStringLiteral("COMMIT"))) {
        refused(changes.first(), q.lastError());
        QSqlQuery rollback(m_db);
        rollback.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    ++m_writes;
    if (!m_writable)
        for (const KvChange &c : changes)
            m_pending.insert(c.key);
    return true;
}

bool KvStore::put(const QString &key, const QString &value) { return apply({{key, value}}); }

bool KvStore::remove(const QString &key) { return apply({{key, std::nullopt}}); }

QStringList KvStore::keys(const QString &prefix) {
    QSqlQuery q(m_db);
    q.prepare(
        QStringLiteral("SELECT key FROM kv WHERE substr(key, 1, length(?)) = ? ORDER BY key"));
    const QString p = prefix.isNull() ? QStringLiteral("") : prefix;
    q.addBindValue(p);
    q.addBindValue(p);
    QStringList out;
    if (!q.exec()) {
        qCWarning(lcStorage) << "listing keys failed:" << describe(q.lastError());
        return out;
    }
    while (q.next())
        out << q.value(0).toString();
    return out;
}

Result<QList<std::pair<QString, QString>>> KvStore::entries(const QString &prefix) {
    using Entries = QList<std::pair<QString, QString>>;
    // Walks the key index from the prefix on and stops at the first key past it, so only the
    // matching rows are read.
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT key, value FROM kv WHERE key >= ? ORDER BY key"));
    q.addBindValue(prefix.isNull() ? QStringLiteral("") : prefix);
    if (!q.exec()) {
        qCWarning(lcStorage) << "reading the keys under" << prefix
                             << "failed:" << describe(q.lastError());
        return Result<Entries>::failure(q.lastError().text());
    }
    Entries out;
    while (q.next()) {
        QString key = q.value(0).toString();
        if (!key.startsWith(prefix))
            break;
        out.push_back({std::move(key), q.value(1).toString()});
    }
    if (q.lastError().isValid()) {
        qCWarning(lcStorage) << "reading the keys under" << prefix
                             << "failed:" << describe(q.lastError());
        return Result<Entries>::failure(q.lastError().text());
    }
    return Result<Entries>::success(std::move(out));
}

std::optional<qint64> KvStore::dataVersion() {
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("PRAGMA data_version")) || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

} // namespace kumopad
