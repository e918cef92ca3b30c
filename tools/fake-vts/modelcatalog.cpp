/*
 * Reads the model file into a Catalog and offers lookups on the result. loadCatalog reads and
 * parses the file, parseCatalog checks the top level, and parseModel builds each model with its
 * hotkeys and expressions. The first failure ends the load and its text travels up unchanged, so a
 * caller gets either a complete catalog or one message. The lookups return pointers into the lists
 * of the object they are called on, or null when nothing matches.
 */
#include "modelcatalog.h"

#include <QFile>
#include <QHash>
#include <QSet>

using kumopad::Json;
using kumopad::Result;

namespace fakevts {

namespace {

const QString kExpressionSuffix = QStringLiteral(".exp3.json");

// Gives an empty string when the member has no string value, so callers need only isEmpty() to
// detect a missing field.
QString text(const Json &obj, const char *key) {
    return kumopad::toQt(kumopad::stringMember(obj, key).value_or(""));
}

// Entries that are not strings are skipped, and a missing list or one that is not an array gives
// an empty result.
QStringList texts(const Json &obj, const char *key) {
    QStringList out;
    if (const Json *list = kumopad::member(obj, key); list && list->is_array())
        for (const auto &e : *list)
            if (e.is_string())
                out << kumopad::toQt(e.get<std::string>());
    return out;
}

// Only modelID and modelName are required. Optional fields fall back to an empty text or a
// default, while a hotkey without a usable ID or an expression with another file ending rejects
// the whole model.
Result<SimModel> parseModel(const Json &m) {
    using R = Result<SimModel>;
    if (!m.is_object())
        return R::failure(QStringLiteral("a model is not an object"));
    SimModel model;
    model.modelID = text(m, "modelID");
    model.modelName = text(m, "modelName");
    if (model.modelID.isEmpty() || model.modelName.isEmpty())
        return R::failure(QStringLiteral("a model needs modelID and modelName"));
    model.vtsModelName = text(m, "vtsModelName");
    model.vtsModelIconName = text(m, "vtsModelIconName");
    model.live2DModelName = text(m, "live2DModelName");
    model.artMeshCount = static_cast<int>(kumopad::numberMember(m, "artMeshCount", 100));

    // Lives for one model, so two models may use the same hotkeyID but one model may not use it
    // twice. hotkeyById relies on this, as it stops at the first match.
    QSet<QString> ids;
    if (const Json *hotkeys = kumopad::member(m, "hotkeys"); hotkeys && hotkeys->is_array()) {
        for (const auto &h : *hotkeys) {
            SimHotkey hk;
            hk.hotkeyID = text(h, "hotkeyID");
            if (hk.hotkeyID.isEmpty() || ids.contains(hk.hotkeyID))
                return R::failure(
                    QStringLiteral("model %1: missing or repeated hotkeyID").arg(model.modelID));
            ids.insert(hk.hotkeyID);
            hk.name = text(h, "name");
            hk.type = text(h, "type");
            // The type has to be settled before the description, which is derived from it. A
            // hotkey with neither becomes "Unset", which is not in the table and so gets "No
            // action set for hotkey".
            if (hk.type.isEmpty())
                hk.type = QStringLiteral("Unset");
            hk.file = text(h, "file");
            hk.description = text(h, "description");
            if (hk.description.isEmpty())
                hk.description = defaultHotkeyDescription(hk.type);
            hk.onScreenButtonID =
                static_cast<int>(kumopad::numberMember(h, "onScreenButtonID", -1));
            model.hotkeys << hk;
        }
    }

    if (const Json *exps = kumopad::member(m, "expressions"); exps && exps->is_array()) {
        for (const auto &e : *exps) {
            SimExpression ex;
            ex.file = text(e, "file");
            if (!ex.file.endsWith(kExpressionSuffix, Qt::CaseInsensitive))
                return R::failure(QStringLiteral("model %1: expression files end in .exp3.json")
                                      .arg(model.modelID));
            ex.name = text(e, "name");
            // The name defaults to the file name without its ending: "smile.exp3.json" has 15
            // characters, the suffix 10, and the first 5 give "smile". The ending was checked
            // above without regard to case, and its length is the same in any case.
            if (ex.name.isEmpty())
                ex.name = ex.file.left(ex.file.size() - kExpressionSuffix.size());
            ex.active = kumopad::boolMember(e, "active");
            model.expressions << ex;
        }
    }
    return R::success(std::move(model));
}

} // namespace

// The pointer goes into this model's own list, so it must not be kept beyond a change to that list
// or the end of the model.
const SimHotkey *SimModel::hotkeyById(const QString &id) const {
    for (const auto &h : hotkeys)
        if (h.hotkeyID == id)
            return &h;
    return nullptr;
}

// Returns a mutable entry, so that a caller can change the expression in place. The file name must
// match exactly, including case, unlike the check of its ending at load time.
SimExpression *SimModel::expression(const QString &file) {
    for (auto &e : expressions)
        if (e.file == file)
            return &e;
    return nullptr;
}

const SimModel *Catalog::model(const QString &modelID) const {
    for (const auto &m : models)
        if (m.modelID == modelID)
            return &m;
    return nullptr;
}

// The table is built on the first call and shared by later ones. Type names are matched exactly,
// and one that is not listed gets the fallback text.
QString defaultHotkeyDescription(const QString &type) {
    static const QHash<QString, QString> texts = {
        {QStringLiteral("TriggerAnimation"), QStringLiteral("Plays an animation")},
        {QStringLiteral("ChangeIdleAnimation"), QStringLiteral("Changes the idle animation")},
        {QStringLiteral("ToggleExpression"), QStringLiteral("Toggles an expression")},
        {QStringLiteral("RemoveAllExpressions"), QStringLiteral("Removes all expressions")},
        {QStringLiteral("MoveModel"), QStringLiteral("Moves the model")},
        {QStringLiteral("ChangeBackground"), QStringLiteral("Changes the background")},
        {QStringLiteral("ReloadMicrophone"), QStringLiteral("Reloads the microphone")},
        {QStringLiteral("ReloadTextures"), QStringLiteral("Reloads the model textures")},
        {QStringLiteral("CalibrateCam"), QStringLiteral("Calibrates the camera")},
        {QStringLiteral("ChangeVTSModel"), QStringLiteral("Changes the VTS model")},
        {QStringLiteral("TakeScreenshot"), QStringLiteral("Takes a screenshot")},
        {QStringLiteral("ScreenColorOverlay"), QStringLiteral("Toggles the screen color overlay")},
        {QStringLiteral("RemoveAllItems"), QStringLiteral("Removes all items")},
        {QStringLiteral("ToggleItemScene"), QStringLiteral("Toggles an item scene")},
        {QStringLiteral("DownloadRandomWorkshopItem"),
         QStringLiteral("Downloads a random Workshop item")},
        {QStringLiteral("ExecuteItemAction"), QStringLiteral("Executes an item action")},
        {QStringLiteral("ArtMeshColorPreset"), QStringLiteral("Loads an ArtMesh color preset")},
        {QStringLiteral("ToggleTracker"), QStringLiteral("Toggles the tracker")},
        {QStringLiteral("ToggleTwitchFeature"), QStringLiteral("Toggles a Twitch feature")},
        {QStringLiteral("LoadEffectPreset"), QStringLiteral("Loads an effect preset")},
    };
    return texts.value(type, QStringLiteral("No action set for hotkey"));
}

Result<Catalog> parseCatalog(const Json &json) {
    using R = Result<Catalog>;
    if (!json.is_object())
        return R::failure(QStringLiteral("the model file is not a JSON object"));
    Catalog catalog;
    // Without this member the version keeps the value that Catalog starts with.
    if (auto v = kumopad::stringMember(json, "vTubeStudioVersion"))
        catalog.vtsVersion = kumopad::toQt(*v);
    const Json *models = kumopad::member(json, "models");
    // At least one model is required; an empty array is refused like a missing one.
    if (!models || !models->is_array() || models->empty())
        return R::failure(QStringLiteral("the model file has no models"));
    for (const auto &m : *models) {
        auto model = parseModel(m);
        if (!model)
            return R::failure(model.error());
        // Checked against the models added so far, before this one is appended; afterwards it
        // would find itself.
        if (catalog.model(model->modelID))
            return R::failure(QStringLiteral("repeated modelID %1").arg(model->modelID));
        catalog.models << std::move(model).value();
    }
    catalog.effectPresets = texts(json, "effectPresets");
    catalog.sceneItems = texts(json, "sceneItems");
    catalog.loadedAtStart = text(json, "loadedModel");
    // Can only be checked once all models are in the catalog. An empty or absent loadedModel is
    // allowed and names no model to start with.
    if (!catalog.loadedAtStart.isEmpty() && !catalog.model(catalog.loadedAtStart))
        return R::failure(
            QStringLiteral("loadedModel %1 is not among the models").arg(catalog.loadedAtStart));
    return R::success(std::move(catalog));
}

// Failures to open or parse name the path; those from parseCatalog describe only the content.
Result<Catalog> loadCatalog(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<Catalog>::failure(
            QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    auto json = kumopad::parseJson(file.readAll());
    if (!json)
        return Result<Catalog>::failure(QStringLiteral("%1 is not valid JSON").arg(path));
    return parseCatalog(*json);
}

} // namespace fakevts
