// The stored configuration on arbitrary stored text: what loadConfig makes of it, the typed
// record built from that, and the writes that follow a load.
//
// Input: the text of the main row, optionally followed by further rows, each introduced by a
// line "#@index" (the profile index) or "#@p:<model id>" (one profile row). In the index text,
// "$SHA" stands for the fingerprint of the main row, so the split layout can be reached.

#include "fuzzstore.h"
#include "storage/configstore.h"
#include "storage/kvstore.h"
#include "storage/records.h"

#include <QCryptographicHash>

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace kumopad;

namespace {

const QString kMain = QString::fromLatin1(ConfigStore::configKey);

void seed(KvStore &kv, const QString &input) {
    const QStringList parts = input.split(QStringLiteral("\n#@"));
    const QString main = parts.first();
    kv.put(kMain, main);
    const QString sha = QString::fromLatin1(
        QCryptographicHash::hash(main.toUtf8(), QCryptographicHash::Sha256).toHex());
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype eol = parts[i].indexOf(QLatin1Char('\n'));
        const QString head = eol < 0 ? parts[i] : parts[i].left(eol);
        QString value = eol < 0 ? QString() : parts[i].mid(eol + 1);
        if (head == QLatin1String("index"))
            kv.put(kMain + QStringLiteral("/profiles"), value.replace(QStringLiteral("$SHA"), sha));
        else if (head.startsWith(QLatin1String("p:")))
            kv.put(kMain + QStringLiteral("/profile/") + head.mid(2), value);
    }
}

void checkTypes(const Json &c) {
    FUZZ_CHECK(c.is_object());
    FUZZ_CHECK(c["theme"].is_string() && c["accent"].is_string() && c["language"].is_string());
    FUZZ_CHECK(c["showBindings"].is_boolean());
    FUZZ_CHECK(c["pinnedTop"].is_boolean() || c["pinnedTop"].is_null());
    FUZZ_CHECK(c["hotkeyView"].is_string() || c["hotkeyView"].is_null());
    FUZZ_CHECK(c["comboView"].is_string() || c["comboView"].is_null());
    FUZZ_CHECK(c["instances"].is_array());
    FUZZ_CHECK(c["modelProfiles"].is_object());
    FUZZ_CHECK(c["scanConfig"].is_object());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::initQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    KvStore &kv = fuzz::freshStore(0);
    seed(kv, input);
    ConfigStore config(kv);

    const Json loaded = config.loadConfig();
    checkTypes(loaded);
    FUZZ_CHECK(config.loadConfig() == loaded); // reading changes nothing

    // The typed record survives its own conversion pair.
    const ControllerConfig typed = ControllerConfig::fromJson(loaded);
    // Writing it gives the same JSON again, and after one write it is a fixed point (a missing
    // display order is written as an empty one, so only the first pass may change it).
    const ControllerConfig again = ControllerConfig::fromJson(typed.toJson());
    FUZZ_CHECK(again.toJson() == typed.toJson());
    FUZZ_CHECK(ControllerConfig::fromJson(again.toJson()) == again);
    for (auto it = loaded["modelProfiles"].begin(); it != loaded["modelProfiles"].end(); ++it) {
        const auto profile = config.getModelProfile(toQt(it.key()));
        FUZZ_CHECK(it->is_object() ? profile && *profile == *it : !profile);
        if (profile) {
            const ModelProfile p = ModelProfile::fromJson(*profile);
            const ModelProfile q = ModelProfile::fromJson(p.toJson());
            FUZZ_CHECK(q.toJson() == p.toJson() && ModelProfile::fromJson(q.toJson()) == q);
        }
    }

    // The export text is the same record: loaded elsewhere, it gives the same configuration.
    if (const auto text = config.storedConfigText()) {
        KvStore &other = fuzz::freshStore(1);
        other.put(kMain, *text);
        const Json again = ConfigStore(other).loadConfig();
        FUZZ_CHECK(again == loaded);
    }

    // A profile write on top of whatever is stored keeps everything else.
    Json expected = loaded;
    const Json profile = Json{{"categories", Json::array()}, {"fuzz", true}};
    expected["modelProfiles"]["fz"] = profile;
    if (config.putModelProfile(QStringLiteral("fz"), profile)) {
        const Json after = config.loadConfig();
        FUZZ_CHECK(after == expected);
        config.removeModelProfile(QStringLiteral("fz"));
        FUZZ_CHECK(!config.getModelProfile(QStringLiteral("fz")));
        expected["modelProfiles"].erase("fz");
        FUZZ_CHECK(config.loadConfig() == expected);
    }

    // A merge replaces one member; a whole write stores exactly what loads back.
    if (config.mergeConfig(Json{{"theme", "dark"}})) {
        expected["theme"] = "dark";
        FUZZ_CHECK(config.loadConfig() == expected);
    }
    FUZZ_CHECK(config.saveConfig(expected));
    FUZZ_CHECK(config.loadConfig() == expected);
    return 0;
}
