#pragma once

#include "base/json.h"
#include "base/vtshotkey.h"

#include <QList>
#include <QString>

#include <optional>

namespace kumopad {

// The requests Kumopad sends to VTube Studio: message types, plugin identity and the `data`
// objects, built in one place so the member order on the wire is fixed.
namespace vtsrequest {

inline constexpr char apiName[] = "VTubeStudioPublicAPI";
inline constexpr char apiVersion[] = "1.0";
inline constexpr char pluginName[] = "Kumopad";
inline constexpr char pluginDeveloper[] = "Tokinoya Studio";

// The whole envelope of one request, members in wire order.
Json envelope(const QString &requestId, const QString &messageType, Json data);

Json tokenRequest();
Json authentication(const QString &token);
Json hotkeysInCurrentModel(const std::optional<QString> &modelId);
Json hotkeyTrigger(const QString &hotkeyId);
Json expressionActivation(const QString &file, bool active, double fadeTime);
Json expressionStateAll();
Json colorTintReset();
Json postProcessingReset();
Json itemUnloadAll();

struct ParameterValue {
    QString id;
    double value = 0;
};
Json injectParameters(const QList<ParameterValue> &values, bool faceFound);

// A hotkey that looks like one of the model's own colour resets: its type names a colour and its
// name (lower case, white space removed) holds one of the reset words.
bool isColorResetHotkey(const QString &name, const QString &type);
QList<VtsHotkey> colorResetHotkeys(const QList<VtsHotkey> &hotkeys);

} // namespace vtsrequest
} // namespace kumopad
