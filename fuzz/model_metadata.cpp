// The model settings import on arbitrary text: the file as the model search would hand it over,
// through the parser alone and through the whole import with a search that answers at once.

#include "base/host.h"
#include "fuzzsupport.h"
#include "host/modelmetadata.h"

#include <QRegularExpression>
#include <QSet>

#include <cstddef>
#include <cstdint>

using namespace kumopad;

namespace {

// Answers every search with the given lookup, at once.
class AnsweringFiles final : public ModelFiles {
public:
    explicit AnsweringFiles(ModelLookupResult answer) : m_answer(std::move(answer)) {}
    QCoro::Task<ModelLookupResult> readVtsModel(QString, QString, QString) override {
        ModelLookupResult answer = m_answer; // a copy: g++ 12 moves a member in co_return
        co_return answer;
    }

private:
    ModelLookupResult m_answer;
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

    // The same text through the search's answer; it must give the same record.
    AnsweringFiles files(lookup);
    std::optional<ModelMetadata> viaSearch;
    [](ModelFiles &f, std::optional<ModelMetadata> &out) -> QCoro::Task<> {
        out = co_await importModelMetadata(f, QStringLiteral("m.vtube.json"),
                                           QStringLiteral("i.png"));
    }(files, viaSearch);
    FUZZ_CHECK(viaSearch.has_value());
    FUZZ_CHECK(*viaSearch == direct);
    return 0;
}
