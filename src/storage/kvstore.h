#pragma once

#include "base/result.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <QList>
#include <QSet>

#include <memory>
#include <optional>
#include <utility>

namespace kumopad {

// One change of a batch: the value to store under `key`, or nullopt to remove the key.
struct KvChange {
    QString key;
    std::optional<QString> value;
};

// The persistent key-value store: one SQLite file with a single table
// kv(key TEXT PRIMARY KEY, value TEXT NOT NULL). Every write is its own transaction, so a crash
// or a kill in the middle of a write leaves either the old or the new value, never a mix.
//
// The file and its WAL/SHM companions are readable by their user only (0600; a folder we create
// is 0700): the store holds VTube Studio tokens.
//
// A database file that SQLite cannot use (not a database, corrupted, unreadable) is moved aside
// as "<file>.broken-<ms>" (with its "-wal"/"-shm" files renamed alongside) and a fresh store is
// started in its place, so the program starts with defaults and the user can still recover the
// old file. Nothing is ever deleted.
//
// A file that can be read but not written (a full disk, a read-only folder or file), or a folder
// that cannot be made, does not lose what is stored: the store then works from a copy in memory
// of what the file holds (writable() is false), keeps every change there, and retryWrites()
// stores them in the file once it takes writes again.
class KvStore {
public:
    // Opens (creating when missing) the store at `path`. ":memory:" gives a store that lives
    // only as long as this object, for a caller that has nowhere else to keep settings.
    // nullptr, with the reason in the log, when no usable store can be opened.
    static std::unique_ptr<KvStore> open(const QString &path);
    // "kumopad.sqlite3" in the application data folder.
    static QString defaultPath();

    ~KvStore();
    KvStore(const KvStore &) = delete;
    KvStore &operator=(const KvStore &) = delete;

    // The stored value; nullopt when the key is absent or the read failed.
    std::optional<QString> get(const QString &key);
    // Distinguishes "absent" (success holding nullopt) from a failed read, for callers that
    // must not mistake an unreadable value for a missing one (read-modify-write).
    Result<std::optional<QString>> read(const QString &key);
    // false when the store refused the write; the stored value is then unchanged.
    bool put(const QString &key, const QString &value);
    // Removes the key (true also when it was absent); false when the store refused.
    bool remove(const QString &key);
    // Every change in one transaction, in order: all of them are stored or none (false, with
    // the store as it was). An empty batch stores nothing and succeeds.
    bool apply(const QList<KvChange> &changes);
    // Keys that begin with `prefix` (all keys for an empty one), in ascending order.
    QStringList keys(const QString &prefix = {});
    // The keys that begin with `prefix` and their values, in ascending key order; a failure
    // when the store could not be read.
    Result<QList<std::pair<QString, QString>>> entries(const QString &prefix);

    // How many writes this object has committed. With dataVersion() it tells a caller that keeps
    // a copy of stored values whether anything may have changed them since it looked.
    quint64 writeCount() const { return m_writes; }
    // SQLite's data_version of this connection: it changes when another connection (another
    // process, or another KvStore on the same file) commits, never for this object's own
    // writes. nullopt when it cannot be read.
    std::optional<qint64> dataVersion();

    // False while the file cannot take writes and changes are only kept in memory.
    bool writable() const { return m_writable; }
    // Tries the file again when it could not be written; once it can, everything changed since
    // is stored there (in one transaction) and the store works on the file again. True when the
    // store is writable now.
    bool retryWrites();

    QString path() const { return m_path; }
    // Name of the QtSql connection, for diagnostics and for tests that need to reach it.
    QString connectionName() const { return m_connection; }

private:
    KvStore(QString path, QString connection);

    QString m_path;
    QString m_connection;
    QSqlDatabase m_db;
    quint64 m_writes = 0;
    bool m_writable = true;
    QSet<QString> m_pending; // keys changed while not writable
};

} // namespace kumopad
