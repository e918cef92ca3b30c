/*
 * Hands QML the icon data by forwarding each call straight to the icons functions and constants
 * and to iconWords, keeping no state of its own between calls.
 */
#include "resources/qml/iconset.h"

#include "resources/icons.h"
#include "resources/iconwords.h"

namespace kumopad {

QStringList IconSet::ids() const { return icons::iconIds(); }
QStringList IconSet::picker() const { return icons::pickerIcons(); }
QString IconSet::hotkeyIcon() const { return icons::hotkeyIcon; }
QString IconSet::comboIcon() const { return icons::comboIcon; }
QString IconSet::scheduleIcon() const { return icons::scheduleIcon; }
QString IconSet::permaLoopIcon() const { return icons::permaLoopIcon; }
QString IconSet::editorStartIcon() const { return icons::editorStartIcon; }
bool IconSet::isImage(const QString &value) const { return icons::isImageValue(value); }
QString IconSet::imageSource(const QString &value) const { return icons::imageSource(value); }
// Passes the caller's language through, so the words follow the argument rather than any language
// stored here.
QString IconSet::words(const QString &icon, const QString &lang) const {
    return iconWords(icon, lang);
}

} // namespace kumopad
