#pragma once

#include "resources/theme.h"

#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

namespace kumopad {

// The file, colour and message dialogs: the desktop's own where the platform offers them, else
// Qt's widget dialogs drawn in the program's theme (its palette and body typeface), so a dark
// window never opens a light dialog.

enum class DialogKind { File, Colour, Message };
enum class DesktopOs { Linux, Windows, MacOS, Other };

// What decides between the desktop's dialog and the themed one.
struct DialogPlatform {
    DesktopOs os = DesktopOs::Other;
    // The Qt platform theme in use: the user's QT_QPA_PLATFORMTHEME, or the one asked for by
    // preparePlatformDialogs(); empty for Qt's own choice.
    QString platformTheme;
    // The XDG desktop portal (org.freedesktop.portal.Desktop) answers on the session bus.
    bool portalOnBus = false;
};

// The platform theme to ask Qt for before the application object exists, or empty to leave
// Qt's choice alone: on Linux, with a session bus, the desktop-portal theme when its plugin is
// installed and the user chose no theme of their own (it forwards everything else to the
// desktop's usual theme, and falls back to the widget dialog where no portal answers).
QString platformThemeRequest(DesktopOs os, const QString &userTheme, bool sessionBus,
                             bool portalPluginInstalled);

// Whether a dialog of `kind` is the desktop's own:
// - files: always on Windows and macOS; on Linux when the portal answers and the platform theme
//   is one that hands file dialogs to it or to the desktop (xdgdesktopportal, gtk3, kde, flatpak,
//   snap);
// - colours: on macOS only (its colour panel reports every change as the user moves; the
//   Windows and portal pickers report only the end, and the accent follows the picker live);
// - messages: never (Qt has no desktop message box on these platforms).
bool useNativeDialog(DialogKind kind, const DialogPlatform &platform);

// The widget palette of a theme: surfaces, text, accent highlight, dimmed disabled text, all
// opaque.
QPalette dialogPalette(const ThemeTokens &tokens);

// Before QApplication: sets QT_QPA_PLATFORMTHEME when platformThemeRequest() asks for a theme.
void preparePlatformDialogs();
// The running process's platform (asks the session bus whether the portal is there, once).
DialogPlatform currentDialogPlatform();
// Draws a widget dialog like the rest: the current theme's palette, the body typeface and a
// style that follows the palette (Fusion). Also marks a QFileDialog or QColorDialog as not
// native, so what was themed is what opens.
void themeWidgetDialog(QWidget *dialog);

} // namespace kumopad
