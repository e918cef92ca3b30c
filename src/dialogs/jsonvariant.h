#pragma once

#include "base/json.h"

#include <QVariant>

namespace kumopad {

// JSON records as QML sees them and back: objects become QVariantMap, arrays QVariantList,
// null an invalid QVariant. A JavaScript value handed over from QML (QJSValue) is unwrapped
// first, so `Store.setDialog({type: "accent"})` arrives as the object it was written as.
QVariant jsonToVariant(const Json &json);
Json variantToJson(const QVariant &value);

} // namespace kumopad
