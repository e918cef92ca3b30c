#pragma once

#include "base/json.h"
#include "storage/configstore.h"
#include "storage/kvstore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace kumopad::testing {

// A real store file in a temporary folder, with a ConfigStore on it.
struct TempStore {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("kumopad.sqlite3"));
    std::unique_ptr<KvStore> kv = KvStore::open(path);
    ConfigStore config{*kv};

    // The stored record as one text, whatever rows hold it.
    std::optional<QString> raw() const { return config.storedConfigText(); }
    // Stores `text` as the whole record, as a store of an earlier version holds it.
    void setRaw(const QString &text) { kv->put(QString::fromLatin1(ConfigStore::configKey), text); }
};

// Simulates a full disk: the database may not grow beyond the pages it has now, so a write
// that needs more room is refused by SQLite itself.
inline void setGrowthBlocked(KvStore &kv, bool blocked) {
    QSqlDatabase db = QSqlDatabase::database(kv.connectionName(), false);
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA page_count"));
    const qint64 pages = q.next() ? q.value(0).toLongLong() : 1;
    q.finish();
    q.exec(QStringLiteral("PRAGMA max_page_count=%1").arg(blocked ? pages : 1073741823));
}

inline QString compact(const char *jsonText) { return dumpQt(Json::parse(jsonText)); }

} // namespace kumopad::testing
