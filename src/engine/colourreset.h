#pragma once

#include "base/vtshotkey.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace kumopad {

class VtsClient;

// A hotkey that looks like one of the model's own colour resets: its type (lower case) names a
// colour ("color", "colour", "tint") and its name (lower case, white space removed) holds one of
// the fourteen reset words.
bool isColorResetHotkey(const QString &name, const QString &type);
QList<VtsHotkey> colorResetHotkeys(const QList<VtsHotkey> &hotkeys);

// Fires the model's own colour resets on one session: reads the hotkey list afresh (not the
// deck), then triggers every colour reset in it, all at once. Completes when every request has
// settled; failures are ignored.
QCoro::Task<> resetArtMeshColors(std::shared_ptr<VtsClient> session);

} // namespace kumopad
