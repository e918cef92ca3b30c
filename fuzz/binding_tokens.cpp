// Key bindings of the model settings file on arbitrary JSON: the value as a token, as a hotkey
// object, and in each of the places a binding may be kept.

#include "fuzzsupport.h"
#include "host/modelmetadata.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace kumopad;

namespace {

void checkHotkey(const Json &hotkey) {
    const QList<Json> tokens = bindingTokens(hotkey);
    QStringList labels;
    for (const Json &t : tokens) {
        const QString label = keyLabel(t);
        if (!label.isEmpty())
            labels << label;
    }
    const QString text = bindingText(hotkey);
    FUZZ_CHECK(text == labels.join(QStringLiteral(" + ")));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::initQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    // Text that is not JSON still makes a token: the string itself.
    Json value = parseJson(bytes).value_or(
        Json(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).toStdString()));

    (void)keyLabel(value);

    if (const auto colour = folderColor(value)) {
        static const QRegularExpression shape(QStringLiteral("^#[0-9a-f]{6}$"));
        FUZZ_CHECK(shape.match(*colour).hasMatch());
    }
    (void)isResetColorValue(value);

    checkHotkey(value);
    for (const char *place : {"Triggers", "KeyCodes", "KeyCombination", "KeyCombinations", "Keys",
                              "Keybinding", "keyCombination", "keyCodes"}) {
        checkHotkey(Json{{place, value}});
        if (value.is_array())
            for (const auto &element : value)
                (void)keyLabel(element);
    }
    Json colours = Json::object();
    colours["ColorScreenMultiplyPreset"]["ArtMeshMultiplyAndScreenColors"] = value;
    checkHotkey(colours);
    if (value.is_object())
        for (auto it = value.begin(); it != value.end(); ++it) {
            (void)keyLabel(it.value());
            (void)folderColor(it.value());
            (void)isResetColorValue(it.value());
        }
    return 0;
}
