#include "views/reducedmotion.h"

#include <QtGlobal>

#include <optional>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#endif

namespace kumopad {

namespace {

#if defined(Q_OS_WIN)
bool readPreference() {
    BOOL animate = TRUE;
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0))
        return false;
    return animate == FALSE;
}
#else
// GNOME keeps the setting in dconf; gsettings is the supported way to read it.
std::optional<bool> fromGSettings() {
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                              QStringLiteral("enable-animations")});
    if (!process.waitForFinished(500) || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(100);
        return std::nullopt;
    }
    const QByteArray answer = process.readAllStandardOutput().trimmed();
    if (answer == "false")
        return true;
    if (answer == "true")
        return false;
    return std::nullopt;
}

// Other GTK desktops write gtk-enable-animations into the GTK settings files.
std::optional<bool> fromGtkSettings() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    for (const char *version : {"gtk-4.0", "gtk-3.0"}) {
        const QString path =
            QDir(config).filePath(QLatin1String(version) + QStringLiteral("/settings.ini"));
        if (!QFile::exists(path))
            continue;
        QSettings ini(path, QSettings::IniFormat);
        const QVariant value = ini.value(QStringLiteral("Settings/gtk-enable-animations"));
        if (!value.isValid())
            continue;
        const QString text = value.toString().trimmed().toLower();
        return text == u"false" || text == u"0";
    }
    return std::nullopt;
}

bool readPreference() {
    if (const auto gnome = fromGSettings())
        return *gnome;
    return fromGtkSettings().value_or(false);
}
#endif

} // namespace

bool platformPrefersReducedMotion() {
    static const bool reduced = readPreference();
    return reduced;
}

} // namespace kumopad
