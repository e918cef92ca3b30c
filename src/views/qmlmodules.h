#pragma once

#include <QtQml/qqmlextensionplugin.h>

// Every QML module of the program is a static plugin; a program (or test) that loads QML links
// kumopad_qml and expands this once at file scope.
#define KUMOPAD_IMPORT_QML_MODULES()                                                               \
    Q_IMPORT_QML_PLUGIN(KumopadPlugin)                                                             \
    Q_IMPORT_QML_PLUGIN(Kumopad_DialogsPlugin)                                                     \
    Q_IMPORT_QML_PLUGIN(Kumopad_EditorsPlugin)                                                     \
    Q_IMPORT_QML_PLUGIN(Kumopad_DeckPlugin)                                                        \
    Q_IMPORT_QML_PLUGIN(Kumopad_LivePlugin)                                                        \
    Q_IMPORT_QML_PLUGIN(Kumopad_CompactPlugin)                                                     \
    Q_IMPORT_QML_PLUGIN(Kumopad_ShellPlugin)

// The imports a QML snippet needs to use any of the program's components.
inline constexpr char kumopadQmlImports[] =
    "import QtQuick\nimport Kumopad\nimport Kumopad.Dialogs\nimport Kumopad.Editors\n"
    "import Kumopad.Deck\nimport Kumopad.Live\nimport Kumopad.Compact\nimport Kumopad.Shell\n";
