/*
 * Exports the stored configuration with its avatars to one JSON file and imports such a file
 * again. Exporting asks for a path, builds the text from the store and writes it through the host;
 * importing asks for a path, reads the text and applies it. The "__vtsExport" marker decides how
 * an import works: with it the file's configuration is laid over the defaults, without it the
 * file's members are laid over the current configuration. Both coroutines return false on
 * cancelling and on failure, but show a message only for a failure.
 */
#include "host/configfiles.h"

#include "base/logging.h"
#include "storage/configstore.h"
#include "storage/kvstore.h"

#include <QDateTime>

namespace kumopad {

namespace {

const QString kAvatarPrefix = QString::fromLatin1(ConfigStore::avatarPrefix);

// Only the two members whose kind the interface relies on are checked; everything else is
// taken as it is.
Status checkConfig(const Json &config) {
    // A value that counts as unset passes whatever its kind: "instances" may be null, 0 or "", but
    // "x" is refused. For modelProfiles a list is accepted as well as an object.
    if (isSetMember(config, "instances") && !config["instances"].is_array())
        return failed(QStringLiteral("instances is not a list"));
    if (isSetMember(config, "modelProfiles") && !config["modelProfiles"].is_object() &&
        !config["modelProfiles"].is_array())
        return failed(QStringLiteral("modelProfiles is not an object"));
    return succeeded();
}

} // namespace

QList<Host::FileFilter> configFileFilters() {
    return {Host::FileFilter{QStringLiteral("JSON"), {QStringLiteral("json")}}};
}

QString exportTimestamp(qint64 msSinceEpoch) {
    // UTC is needed because the trailing Z is literal text in the format: 0 gives
    // "1970-01-01T00:00:00.000Z".
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// Follows JavaScript truthiness: missing, null, false, 0 and "" are unset, while the string "0"
// and even an empty list or object are set. A file with "__vtsExport": 0 is therefore imported as
// a bare record.
bool isSetMember(const Json &object, const char *key) {
    const Json *m = member(object, key);
    if (!m || m->is_null())
        return false;
    if (m->is_boolean())
        return m->get<bool>();
    if (m->is_number())
        return m->get<double>() != 0;
    if (m->is_string())
        return !m->get<std::string>().empty();
    return true;
}

Result<QString> buildExport(ConfigStore &config, qint64 nowMs) {
    Json stored = Json::object();
    if (const std::optional<QString> text = config.storedConfigText()) {
        std::optional<Json> parsed = parseJson(*text);
        // Text that does not parse stops the export; with no stored text at all, "config" is an
        // empty object.
        if (!parsed)
            return Result<QString>::failure(
                QStringLiteral("the stored configuration is not valid JSON"));
        stored = std::move(*parsed);
    }
    Json avatars = Json::object();
    KvStore &kv = config.kv();
    // Avatars keep their full store keys, which applyImport later tests for the prefix. Missing or
    // empty ones are left out.
    for (const QString &key : config.avatarKeys()) {
        const std::optional<QString> value = kv.get(key);
        if (value && !value->isEmpty())
            avatars[toStd(key)] = toStd(*value);
    }
    Json file = Json::object();
    file["__vtsExport"] = 1;
    file["exportedAt"] = toStd(exportTimestamp(nowMs));
    file["config"] = std::move(stored);
    file["avatars"] = std::move(avatars);
    // With the replace handler, invalid UTF-8 in a string becomes a replacement character; the
    // default handler would throw.
    return Result<QString>::success(toQt(file.dump(2, ' ', false, Json::error_handler_t::replace)));
}

ImportOutcome applyImport(ConfigStore &config, const QString &text) {
    using Kind = ImportOutcome::Kind;
    std::optional<Json> parsed = parseJson(text);
    if (!parsed || !parsed->is_object())
        return {Kind::InvalidFile, QStringLiteral("the file is not a JSON object")};
    const Json &file = *parsed;
    auto stored = [](bool written) {
        return written
                   ? ImportOutcome{}
                   : ImportOutcome{Kind::NotStored, QStringLiteral("the store refused the write")};
    };

    if (!isSetMember(file, "__vtsExport")) {
        // A bare record: its members replace the current ones, the rest stays. Its export
        // holds it one level further down, where it must still read back.
        if (nestingDepth(file) >= kMaxJsonDepth)
            return {Kind::InvalidFile, QStringLiteral("the file nests too deep")};
        if (Status checked = checkConfig(file); !checked)
            return {Kind::InvalidFile, checked.error()};
        return stored(config.saveConfig(ConfigStore::overlay(config.loadConfig(), file)));
    }

    // An export file replaces the configuration: the stored record does not take part.
    const Json *exported = member(file, "config");
    // A "config" that is not an object is treated as absent, and the file's avatars are still
    // applied on their own.
    const bool hasConfig = exported && exported->is_object();
    if (hasConfig)
        if (Status checked = checkConfig(*exported); !checked)
            return {Kind::InvalidFile, checked.error()};
    QList<KvChange> avatars;
    if (const Json *list = member(file, "avatars"); list && list->is_object()) {
        // Entries without the avatar prefix or with a value that is not a string are dropped
        // silently, so this list cannot write to other keys of the store.
        for (const auto &[name, value] : list->items()) {
            const QString key = toQt(name);
            if (key.startsWith(kAvatarPrefix) && value.is_string())
                avatars.push_back({key, toQt(value.get<std::string>())});
        }
    }
    // The record and the avatars go in together: a file is imported whole or not at all.
    if (hasConfig)
        return stored(
            config.saveConfig(ConfigStore::overlay(ConfigStore::defaults(), *exported), avatars));
    return stored(config.kv().apply(avatars));
}

// host and config are references used after the dialog returns, so both must outlive the
// coroutine. The time is fixed by the caller, while the content is read only once a path is
// chosen.
QCoro::Task<bool> exportConfig(Host &host, ConfigStore &config, qint64 nowMs,
                               QString failureMessage) {
    const std::optional<QString> path =
        co_await host.chooseSaveFile(QString::fromLatin1(kExportFileName), configFileFilters());
    if (!path)
        co_return false;
    QString error;
    const Result<QString> text = buildExport(config, nowMs);
    if (!text)
        error = text.error();
    else if (const Status written = host.writeTextFile(*path, text.value()); !written)
        error = written.error();
    if (error.isEmpty())
        co_return true;
    qCWarning(lcHost).noquote() << "export failed:" << error;
    co_await host.showMessage(failureMessage);
    co_return false;
}

QCoro::Task<bool> importConfig(Host &host, ConfigStore &config, ImportMessages messages) {
    const std::optional<QString> path = co_await host.chooseOpenFile(configFileFilters());
    if (!path)
        co_return false;
    const Result<QString> read = host.readTextFile(*path);
    // A file that cannot be read counts as InvalidFile, so the user sees the same message as for
    // bad content; the log line keeps the actual reason.
    const ImportOutcome applied =
        read ? applyImport(config, read.value())
             : ImportOutcome{ImportOutcome::Kind::InvalidFile, read.error()};
    if (applied)
        co_return true;
    qCWarning(lcHost).noquote() << "import failed:" << applied.error;
    co_await host.showMessage(
        applied.kind == ImportOutcome::Kind::NotStored ? messages.notStored : messages.invalidFile);
    co_return false;
}

} // namespace kumopad
