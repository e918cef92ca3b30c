// The model settings import on arbitrary text: the file as read_vts_model would hand it over,
// through the parser alone and through the whole import with a host that answers at once.

#include "base/host.h"
#include "fuzzsupport.h"
#include "host/modelmetadata.h"

#include <QRegularExpression>
#include <QSet>

#include <cstddef>
#include <cstdint>

using namespace kumopad;

namespace {

// Answers read_vts_model with the given lookup, inside invoke().
class AnsweringHost final : public Host {
public:
    explicit AnsweringHost(Json answer) : m_answer(std::move(answer)) {}
    QCoro::Task<Result<Json>> invoke(QString, Json) override {
        co_return Result<Json>::success(m_answer);
    }
    int listen(const QString &, EventHandler) override { return 0; }
    void unlisten(int) override {}

private:
    Json m_answer;
};

void checkShape(const ModelMetadata &m, const QString &iconDataUrl) {
    QSet<QString> names;
    for (const auto &f : m.folders) {
        FUZZ_CHECK(!f.name.isEmpty() && f.name == f.name.trimmed());
        FUZZ_CHECK(!names.contains(f.name));
        names.insert(f.name);
        static const QRegularExpression colour(QStringLiteral("^#[0-9a-f]{6}$"));
        FUZZ_CHECK(!f.color || colour.match(*f.color).hasMatch());
    }
    for (auto it = m.catById.begin(); it != m.catById.end(); ++it)
        FUZZ_CHECK(!it.key().isEmpty() && !it.value().isEmpty());
    for (auto it = m.keyById.begin(); it != m.keyById.end(); ++it) {
        FUZZ_CHECK(!it.key().isEmpty() && !it.value().isEmpty());
        FUZZ_CHECK(!it.value().startsWith(QLatin1String(" + ")));
        FUZZ_CHECK(!it.value().endsWith(QLatin1String(" + ")));
    }
    for (const auto &id : m.resetColorIds)
        FUZZ_CHECK(!id.isEmpty());
    // The empty metadata carries nothing but, at most, the icon.
    if (!m.found)
        FUZZ_CHECK(m.folders.isEmpty() && m.catById.isEmpty() && m.keyById.isEmpty() &&
                   m.resetColorIds.isEmpty());
    FUZZ_CHECK(m.iconDataUrl.isEmpty() || m.iconDataUrl == iconDataUrl);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::initQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString icon = QStringLiteral("data:image/png;base64,AAAA");

    ModelLookupResult lookup{true, QStringLiteral("C:\\m\\m.vtube.json"), text, icon};
    const ModelMetadata direct = modelMetadataFromLookup(lookup);
    checkShape(direct, icon);

    // The same text through the host command's answer; it must give the same record.
    AnsweringHost host(toJson(lookup));
    std::optional<ModelMetadata> viaHost;
    [](Host &h, std::optional<ModelMetadata> &out) -> QCoro::Task<> {
        out = co_await importModelMetadata(h, QStringLiteral("m.vtube.json"),
                                           QStringLiteral("i.png"));
    }(host, viaHost);
    FUZZ_CHECK(viaHost.has_value());
    FUZZ_CHECK(*viaHost == direct);

    // An answer of the wrong shape (the text itself as the answer) never fails the import.
    if (auto parsed = parseJson(text)) {
        AnsweringHost odd(*parsed);
        std::optional<ModelMetadata> fromOdd;
        [](Host &h, std::optional<ModelMetadata> &out) -> QCoro::Task<> {
            out = co_await importModelMetadata(h, QStringLiteral("m.vtube.json"), QString());
        }(odd, fromOdd);
        FUZZ_CHECK(fromOdd.has_value());
        checkShape(*fromOdd, fromOdd->iconDataUrl);
    }
    return 0;
}
