#pragma once

#include "base/json.h"
#include "host/modellookup.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kumopad {

// One of the model's hotkey folders; color is "#rrggbb" when the file gives one.
struct HotkeyFolder {
    QString name;
    std::optional<QString> color;

    bool operator==(const HotkeyFolder &) const = default;
};

// What the model's settings file adds to the deck beyond what VTube Studio reports.
// Default-constructed, it is the empty metadata.
struct ModelMetadata {
    bool found = false;
    QList<HotkeyFolder> folders;     // file order, no repeats
    QHash<QString, QString> catById; // hotkey id -> folder name
    QHash<QString, QString> keyById; // hotkey id -> binding text, e.g. "Ctrl + Shift + Z"
    QString iconDataUrl;             // data URL or ""
    QStringList resetColorIds;       // colour-preset hotkeys that restore the neutral colours

    bool operator==(const ModelMetadata &) const = default;
};

// Display label of one key token (a key name or a Windows virtual-key code); "" drops it.
QString keyLabel(const Json &token);
// The key tokens of one hotkey object of the settings file: its Triggers, else the first usable
// alternative binding member.
QList<Json> bindingTokens(const Json &hotkey);
// The labels of bindingTokens joined with " + "; "" when the hotkey has no binding.
QString bindingText(const Json &hotkey);
// "#rrggbb" of a {r, g, b} object with components 0..1; nullopt without an `r` member.
std::optional<QString> folderColor(const Json &color);
// True when a colour-preset value "MULTIPLY|SCREEN" is the neutral white multiply and black
// screen colour (or is missing).
bool isResetColorValue(const Json &value);

// Parses a lookup answer. Never fails: anything that cannot be walked gives the empty metadata.
ModelMetadata modelMetadataFromLookup(const ModelLookupResult &lookup);

// Reads the model's settings file and parses it. Always completes with a record; an empty name
// gives the empty metadata without searching. `files` must outlive the returned task.
QCoro::Task<ModelMetadata> importModelMetadata(ModelFiles &files, QString name, QString iconName,
                                               QString hint = {});

} // namespace kumopad
