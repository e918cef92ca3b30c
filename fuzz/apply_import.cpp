// Configuration import on arbitrary file text, over a store that already holds settings.
// A refused import must leave the store exactly as it was; an accepted one must leave a
// configuration that exports and imports again to itself.

#include "fuzzstore.h"
#include "host/configfiles.h"
#include "storage/configstore.h"
#include "storage/kvstore.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

using namespace kumopad;

namespace {

std::map<QString, QString> snapshot(KvStore &kv) {
    std::map<QString, QString> out;
    for (const QString &k : kv.keys())
        out[k] = kv.get(k).value_or(QStringLiteral("<unreadable>"));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::initQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    KvStore &kv = fuzz::freshStore(0);
    ConfigStore config(kv);
    // What a user has before importing: a theme, a profile and an avatar.
    config.mergeConfig(Json{{"theme", "dark"}});
    config.putModelProfile(QStringLiteral("m1"),
                           Json{{"categories", Json::array()}, {"pinned", Json::array({"h"})}});
    config.putAvatar(QStringLiteral("m1"), Json{{"scale", 2}});
    const auto before = snapshot(kv);

    const ImportOutcome applied = applyImport(config, text);
    if (!applied) {
        FUZZ_CHECK(snapshot(kv) == before);
        return 0;
    }
    const Json loaded = config.loadConfig();
    FUZZ_CHECK(loaded.is_object() && loaded["instances"].is_array() &&
               loaded["modelProfiles"].is_object());

    // The result travels: its export imported into an empty store gives the same settings.
    const Result<QString> exported = buildExport(config, 1'700'000'000'000);
    FUZZ_CHECK(exported.ok());
    KvStore &other = fuzz::freshStore(1);
    ConfigStore copy(other);
    FUZZ_CHECK(applyImport(copy, exported.value()).ok());
    FUZZ_CHECK(copy.loadConfig() == loaded);
    for (const QString &key : config.avatarKeys())
        FUZZ_CHECK(other.get(key) == kv.get(key) || kv.get(key)->isEmpty());
    return 0;
}
