/*
 * Decides whether a dialog is the desktop's own or Qt's, and dresses Qt's in the application's
 * colours and fonts. preparePlatformDialogs() must run before QApplication is constructed, because
 * Qt reads the platform theme variable at that point. Later, currentDialogPlatform() collects the
 * facts that useNativeDialog() judges. Both decisions, platformThemeRequest() and
 * useNativeDialog(), take their facts as arguments and probe nothing themselves.
 * themeWidgetDialog() handles the dialogs that Qt draws.
 */
#include "host/app/platformdialogs.h"

#include "resources/qml/themeobject.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStyle>
#include <QStyleFactory>

#ifdef KUMOPAD_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#endif

namespace kumopad {

namespace {

constexpr const char *kPortalTheme = "xdgdesktopportal";
constexpr const char *kPortalService = "org.freedesktop.portal.Desktop";

// Flattens a translucent colour onto the one behind it. The alpha goes to mixColours() as a whole
// percentage: 128 of 255 becomes 50.
QColor opaqueOn(const QColor &colour, const QColor &behind) {
    if (colour.alpha() == 255)
        return colour;
    return mixColours(colour, qRound(colour.alphaF() * 100), behind);
}

// FreeBSD is reported as Linux, so the portal rules below apply to it as well.
DesktopOs thisOs() {
#if defined(Q_OS_WIN)
    return DesktopOs::Windows;
#elif defined(Q_OS_MACOS)
    return DesktopOs::MacOS;
#elif defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    return DesktopOs::Linux;
#else
    return DesktopOs::Other;
#endif
}

// Runs before the application exists, so it looks for the plugin's file on disk. The wildcards
// allow for a library prefix and suffix around the name. A match shows that the file is there, not
// that it will load.
bool portalPluginInstalled() {
    QStringList folders =
        qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString &folder : folders) {
        const QDir themes(folder + QStringLiteral("/platformthemes"));
        if (!themes.entryList({QStringLiteral("*qxdgdesktopportal*")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

// A build without QtDBus, a missing session bus and a failed call all count as no portal.
bool portalAnswers() {
#ifdef KUMOPAD_HAVE_QTDBUS
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString service = QString::fromLatin1(kPortalService);
    if (bus.interface()->isServiceRegistered(service))
        return true;
    // The portal usually starts on first use: activatable counts as there.
    const QDBusReply<QStringList> activatable =
        bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(service);
#else
    return false;
#endif
}

// QWidget::setStyle() takes no ownership, so the application is made the parent that deletes the
// style. If Fusion cannot be created, the null is remembered too and dialogs keep the style they
// have.
QStyle *paletteStyle() {
    // One instance for every themed dialog, alive as long as the application.
    static QStyle *style = [] {
        QStyle *s = QStyleFactory::create(QStringLiteral("Fusion"));
        if (s && qApp)
            s->setParent(qApp);
        return s;
    }();
    return style;
}

} // namespace

// An empty result means that the environment is left alone. A theme chosen by the user therefore
// wins, and the portal theme is requested only on Linux with both a session bus and the plugin.
QString platformThemeRequest(DesktopOs os, const QString &userTheme, bool sessionBus,
                             bool pluginInstalled) {
    if (os != DesktopOs::Linux || !userTheme.isEmpty() || !sessionBus || !pluginInstalled)
        return {};
    return QString::fromLatin1(kPortalTheme);
}

bool useNativeDialog(DialogKind kind, const DialogPlatform &platform) {
    switch (kind) {
    case DialogKind::File:
        if (platform.os == DesktopOs::Windows || platform.os == DesktopOs::MacOS)
            return true;
        if (platform.os == DesktopOs::Linux && platform.portalOnBus) {
            static const QStringList handing{QString::fromLatin1(kPortalTheme),
                                             QStringLiteral("gtk3"), QStringLiteral("kde"),
                                             QStringLiteral("flatpak"), QStringLiteral("snap")};
            // QT_QPA_PLATFORMTHEME may list several themes, the first that loads wins.
            const QString first = platform.platformTheme.section(u':', 0, 0).trimmed();
            // Only the first entry counts: "kde:gtk3" gives "kde" and a native dialog, while
            // "other:kde" gives "other" and Qt's. An unset variable gives an empty name, which is
            // not in the list.
            return handing.contains(first, Qt::CaseInsensitive);
        }
        return false;
    case DialogKind::Colour:
        return platform.os == DesktopOs::MacOS;
    case DialogKind::Message:
        return false;
    }
    // Reached only by a value outside the three kinds above.
    return false;
}

QPalette dialogPalette(const ThemeTokens &t) {
    // The hairline colours may be translucent, so they are made solid against the surface they are
    // drawn on.
    const QColor hair = opaqueOn(t.hair, t.surface);
    const QColor hairStrong = opaqueOn(t.hairStrong, t.surface);
    QPalette p;
    // Both groups get the same colours, so a dialog looks the same when it loses the focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, t.surface);
        p.setColor(group, QPalette::WindowText, t.text);
        p.setColor(group, QPalette::Base, t.surface2);
        p.setColor(group, QPalette::AlternateBase, mixColours(t.text, 4, t.surface2));
        p.setColor(group, QPalette::Text, t.text);
        p.setColor(group, QPalette::PlaceholderText, t.textFaint);
        p.setColor(group, QPalette::Button, t.surface2);
        p.setColor(group, QPalette::ButtonText, t.text);
        p.setColor(group, QPalette::BrightText, t.danger);
        p.setColor(group, QPalette::Highlight, t.accent);
        p.setColor(group, QPalette::HighlightedText, t.onAccent);
        p.setColor(group, QPalette::Link, t.accentText);
        p.setColor(group, QPalette::LinkVisited, t.accentText);
        p.setColor(group, QPalette::ToolTipBase, t.invert);
        p.setColor(group, QPalette::ToolTipText, t.onInvert);
        p.setColor(group, QPalette::Light, mixColours(t.surface2, 70, t.invert));
        p.setColor(group, QPalette::Midlight, hairStrong);
        p.setColor(group, QPalette::Mid, hairStrong);
        p.setColor(group, QPalette::Dark, hair);
        p.setColor(group, QPalette::Shadow,
                   t.theme == ThemeName::Dark ? QColor(0, 0, 0) : QColor(0x0c, 0x0c, 0x0d));
    }
    // Disabled: the same surfaces, the faint text.
    p.setColor(QPalette::Disabled, QPalette::Window, t.surface);
    p.setColor(QPalette::Disabled, QPalette::Base, t.surface);
    p.setColor(QPalette::Disabled, QPalette::Button, t.surface);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, t.textFaint);
    // A selection in a disabled view stays visible but loses the accent colour.
    p.setColor(QPalette::Disabled, QPalette::Highlight, hairStrong);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, t.textFaint);
    return p;
}

void preparePlatformDialogs() {
    const QString request = platformThemeRequest(
        thisOs(), qEnvironmentVariable("QT_QPA_PLATFORMTHEME"),
        qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), portalPluginInstalled());
    // Changes this process's own environment, so currentDialogPlatform() later reads the same
    // theme name back.
    if (!request.isEmpty())
        qputenv("QT_QPA_PLATFORMTHEME", request.toLatin1());
}

DialogPlatform currentDialogPlatform() {
    // Asked once per process, since the bus calls block; a portal installed later goes unnoticed.
    // Outside Linux the bus is not asked at all. The theme variable, in contrast, is read on each
    // call.
    static const bool portal = thisOs() == DesktopOs::Linux && portalAnswers();
    return DialogPlatform{thisOs(), qEnvironmentVariable("QT_QPA_PLATFORMTHEME"), portal};
}

// Needs a non-null dialog, and should be called before it is shown. The native variants are
// switched off because a dialog drawn by the desktop would ignore the style, palette and font set
// here.
void themeWidgetDialog(QWidget *dialog) {
    if (auto *file = qobject_cast<QFileDialog *>(dialog))
        file->setOption(QFileDialog::DontUseNativeDialog, true);
    if (auto *colour = qobject_cast<QColorDialog *>(dialog))
        colour->setOption(QColorDialog::DontUseNativeDialog, true);
    const ThemeObject *theme = ThemeObject::instance();
    if (QStyle *style = paletteStyle()) {
        dialog->setStyle(style);
        // setStyle() does not reach children created later by the dialog itself; they take
        // the application style but inherit the palette and font set below.
    }
    dialog->setPalette(dialogPalette(theme->tokens()));
    // The body typeface first, then the rest of its list (the CJK families cover Chinese and
    // Japanese labels), then whatever the system falls back to.
    QFont font = dialog->font();
    // With body font A, body families A and B and a dialog font X, the list becomes A, B, X. Order
    // matters, because Qt tries the families from the front for each missing character.
    QStringList families{theme->bodyFont()};
    for (const QString &family : theme->bodyFamilies())
        if (!families.contains(family))
            families << family;
    families << font.families();
    font.setFamilies(families);
    dialog->setFont(font);
}

} // namespace kumopad
