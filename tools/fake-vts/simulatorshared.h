#pragma once

// What the simulator's request handlers share: the API's names, its error ids and the member
// reader every handler uses.

#include "base/json.h"

#include <QString>

namespace fakevts {

inline constexpr char kApiName[] = "VTubeStudioPublicAPI";
inline constexpr char kApiVersion[] = "1.0";
inline const QString kExpressionSuffix = QStringLiteral(".exp3.json");

// Error ids of the VTube Studio Public API (its ErrorID list).
namespace ErrorID {
enum : int {
    JSONInvalid = 2,
    APINameInvalid = 3,
    APIVersionInvalid = 4,
    RequestIDInvalid = 5,
    RequestTypeMissingOrEmpty = 6,
    RequestTypeUnknown = 7,
    RequestRequiresAuthentication = 8,
    TokenRequestDenied = 50,
    TokenRequestCurrentlyOngoing = 51,
    TokenRequestPluginNameInvalid = 52,
    TokenRequestDeveloperNameInvalid = 53,
    TokenRequestPluginIconInvalid = 54,
    AuthenticationTokenMissing = 100,
    AuthenticationPluginNameMissing = 101,
    AuthenticationPluginDeveloperMissing = 102,
    ModelIDNotFound = 152,
    HotkeyQueueFull = 200,
    HotkeyExecutionFailedBecauseNoModelLoaded = 201,
    HotkeyIDNotFoundInModel = 202,
    HotkeyIDFoundButHotkeyDataInvalid = 204,
    HotkeyExecutionFailedBecauseLive2DItemNotFound = 207,
    ColorTintRequestNoModelLoaded = 250,
    ColorTintRequestMatchOrColorMissing = 251,
    ColorTintRequestInvalidColorValue = 252,
    InjectDataNoDataProvided = 450,
    InjectDataValueInvalid = 451,
    InjectDataWeightInvalid = 452,
    InjectDataParamNameNotFound = 453,
    InjectDataParamControlledByOtherPlugin = 454,
    InjectDataModeUnknown = 455,
    ExpressionStateRequestInvalidFilename = 600,
    ExpressionStateRequestFileNotFound = 601,
    ExpressionActivationRequestInvalidFilename = 650,
    ExpressionActivationRequestFileNotFound = 651,
    ExpressionActivationRequestNoModelLoaded = 652,
    EventSubscriptionRequestEventTypeUnknown = 950,
    PostProcessingUpdateRequestCannotUpdateRightNow = 1200,
    PostProcessingUpdateRequestFadeTimeInvalid = 1201,
    PostProcessingUpdateRequestLoadingPresetAndValues = 1202,
    PostProcessingUpdateRequestPresetFileLoadFailed = 1203,
};
} // namespace ErrorID

// A string member, "" when it is missing or not a string.
inline QString str(const kumopad::Json &obj, const char *key) {
    return kumopad::toQt(kumopad::stringMember(obj, key).value_or(""));
}

} // namespace fakevts
