#pragma once

#include "base/json.h"
#include "base/result.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace fakevts {

// The simulated models, read from a JSON description of our own:
//   { "vTubeStudioVersion": "...", "loadedModel": "<modelID>" | null,
//     "effectPresets": ["<name>", ...], "sceneItems": ["<item file name>", ...],
//     "models": [ { "modelID", "modelName", "vtsModelName", "vtsModelIconName",
//                   "live2DModelName", "artMeshCount",
//                   "hotkeys": [ { "hotkeyID", "name", "type", "file", "description",
//                                  "onScreenButtonID" } ],
//                   "expressions": [ { "file", "name", "active" } ] } ] }
struct SimHotkey {
    QString hotkeyID;
    QString name;
    QString type;
    QString file;
    QString description;
    int onScreenButtonID = -1;
};

struct SimExpression {
    QString file;
    QString name;
    bool active = false;
};

struct SimModel {
    QString modelID;
    QString modelName;
    QString vtsModelName;
    QString vtsModelIconName;
    QString live2DModelName;
    int artMeshCount = 0;
    QList<SimHotkey> hotkeys;
    QList<SimExpression> expressions;

    const SimHotkey *hotkeyById(const QString &id) const;
    SimExpression *expression(const QString &file);
};

struct Catalog {
    QString vtsVersion = QStringLiteral("1.28.15");
    QList<SimModel> models;
    QString loadedAtStart;     // empty: no model loaded
    QStringList effectPresets; // post-processing presets the user has saved
    QStringList sceneItems;    // items in the scene at start

    const SimModel *model(const QString &modelID) const;
};

// The text VTube Studio shows for a hotkey type when the description names none.
QString defaultHotkeyDescription(const QString &type);

kumopad::Result<Catalog> parseCatalog(const kumopad::Json &json);
kumopad::Result<Catalog> loadCatalog(const QString &path);

} // namespace fakevts
