/*
 * Keeps the theme and accent for the whole process and turns them into one set of colour, radius
 * and shadow tokens that QML reads as properties. setTheme and setAccent store a changed value and
 * call recompute, which replaces the full set and then emits tokensChanged. Fonts and swatches do
 * not depend on either setting, so they are read apart from the tokens.
 */
#include "resources/qml/themeobject.h"

#include <QFontDatabase>
#include <QJSEngine>
#include <QVariantMap>

namespace kumopad {
namespace {

QVariantList shadowList(const QList<ShadowLayer> &layers) {
    QVariantList list;
    for (const ShadowLayer &layer : layers) {
        list.append(QVariantMap{{"x", layer.offsetX},
                                {"y", layer.offsetY},
                                {"blur", layer.blur},
                                {"spread", layer.spread},
                                {"color", layer.colour}});
    }
    return list;
}

// Font families are looked up once: the installed set does not change while we run, and the
// lookup needs the GUI application, which exists by the time QML first reads a font token.
struct ResolvedFonts {
    QString heading, body, number;
};

const ResolvedFonts &resolvedFonts() {
    static const ResolvedFonts fonts = [] {
        const QStringList installed = QFontDatabase::families();
        const QString sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        const QString mono = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        // Headings and body text are picked with the general system family as the last argument,
        // numbers with the fixed-width one.
        return ResolvedFonts{pickFamily(headingFamilies(), installed, sans),
                             pickFamily(bodyFamilies(), installed, sans),
                             pickFamily(numberFamilies(), installed, mono)};
    }();
    return fonts;
}

} // namespace

// The first set is computed here, so the getters have values before any setter is called.
ThemeObject::ThemeObject(QObject *parent) : QObject(parent) { recompute(); }

ThemeObject *ThemeObject::instance() {
    static ThemeObject theme;
    return &theme;
}

ThemeObject *ThemeObject::create(QQmlEngine *, QJSEngine *) {
    ThemeObject *theme = instance();
    // Shared by every engine (and by C++), so no engine may delete it.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

void ThemeObject::setTheme(const QString &theme) {
    // Compared after parsing, so an unknown name counts as light and changes nothing when the
    // theme is light already.
    const ThemeName next = themeFromString(theme);
    if (next == m_theme)
        return;
    m_theme = next;
    recompute();
}

void ThemeObject::setAccent(const QString &accent) {
    // Compared as plain text, so #AABBCC after #aabbcc still recomputes and signals.
    if (accent == m_accent)
        return;
    m_accent = accent;
    recompute();
}

void ThemeObject::recompute() {
    // Replaced before the signal, since bindings read the getters again once it is emitted.
    m_tokens = themeTokens(m_theme, m_accent);
    Q_EMIT tokensChanged();
}

QString ThemeObject::onAccentColour(const QString &colour) const {
    return kumopad::onAccentColour(colour);
}

QColor ThemeObject::mix(const QColor &a, qreal percent, const QColor &b) const {
    // mixColours gets a whole percentage: 12.6 becomes 13.
    return mixColours(a, qRound(percent), b);
}

QVariantList ThemeObject::softShadow() const { return shadowList(m_tokens.softShadow); }
QVariantList ThemeObject::floatingShadow() const { return shadowList(m_tokens.floatingShadow); }
QVariantList ThemeObject::windowShadow() const { return shadowList(m_tokens.windowShadow); }

QString ThemeObject::headingFont() const { return resolvedFonts().heading; }
QString ThemeObject::bodyFont() const { return resolvedFonts().body; }
QString ThemeObject::numberFont() const { return resolvedFonts().number; }

QVariantList ThemeObject::swatches() const {
    QVariantList list;
    for (const AccentSwatch &swatch : accentSwatches()) {
        list.append(QVariantMap{{"colour", QString::fromLatin1(swatch.colour)},
                                {"nameKey", QString::fromLatin1(swatch.nameKey)}});
    }
    return list;
}

} // namespace kumopad
