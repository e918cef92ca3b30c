#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

namespace kumopad {

// The two themes; the stored values are "light" (the default) and "dark".
enum class ThemeName { Light, Dark };

// Anything other than "dark" is the light theme, so a damaged setting still draws.
ThemeName themeFromString(QStringView value);
QString themeToString(ThemeName theme);

inline constexpr const char *kDefaultAccent = "#c4b5ff";
inline constexpr const char *kOnAccentLight = "#ffffff";
inline constexpr const char *kOnAccentDark = "#0c0c0d";

// mix(A p%, B): every channel is p% of A's plus (100 - p)% of B's, computed on the gamma-encoded
// 0-255 values and rounded to the nearest integer. p is clamped to 0-100; the result is opaque.
QColor mixColours(const QColor &a, int percent, const QColor &b);
// The colour with opacity `percent` (0-100).
QColor withOpacity(const QColor &colour, int percent);

// Six hexadecimal digits with or without a leading "#", any case. Nothing else parses (not the
// three-digit form, not colour names).
std::optional<QColor> parseHexColour(QStringView text);
// WCAG 2 relative luminance of an opaque colour (0 for black, 1 for white).
double relativeLuminance(const QColor &colour);
// WCAG 2 contrast ratio of two luminances, 1 to 21, in either order.
double contrastRatio(double luminanceA, double luminanceB);
// The text colour drawn on `colour`: "#ffffff" when white contrasts at least as well with it as
// "#0c0c0d" does, else "#0c0c0d". A colour that does not parse counts as luminance 1.
QString onAccentColour(QStringView colour);

// The least contrast text (4.5:1) and marks such as dots and bars (3:1) keep with what is
// behind them (WCAG 2, level AA).
inline constexpr double kTextContrast = 4.5;
inline constexpr double kMarkContrast = 3.0;
// `colour` when its contrast with every colour of `behind` reaches `minRatio`; otherwise the
// shade of the same hue and saturation, lightened or darkened (whichever is the smaller step
// that gets there) by as little as reaches it. When no shade does, the one of black and white
// that comes closest. `behind` holds opaque colours, all lighter or all darker than the result.
QColor legibleShade(const QColor &colour, const QList<QColor> &behind, double minRatio);

// One layer of a box shadow, in logical pixels.
struct ShadowLayer {
    int offsetX = 0;
    int offsetY = 0;
    int blur = 0;
    int spread = 0;
    QColor colour;
    friend bool operator==(const ShadowLayer &, const ShadowLayer &) = default;
};

// Every token of one theme with one accent.
struct ThemeTokens {
    ThemeName theme = ThemeName::Light;

    QColor background;
    QColor surface;  // cards
    QColor surface2; // raised or inset areas
    QColor text;
    QColor textDim;
    QColor textFaint;
    QColor invert;   // strong fill
    QColor onInvert; // text on the strong fill
    QColor hair;     // thin lines
    QColor hairStrong;
    QColor tintBase; // what the accent tints are mixed with
    QColor surfaceLocked;
    QColor danger;
    QColor warn;
    QColor warnDeep;

    QColor accent;
    QColor onAccent;
    QColor accentSoft;
    QColor accentSoft2;
    QColor accentEdge;
    QColor accentDeep;
    QColor accentText; // the accent as text or icon on the theme's surfaces, at least 4.5:1
    QColor accentMark; // the accent as a dot, bar or outline on them, at least 3:1

    int radiusLarge = 18;
    int radiusMedium = 14;
    int radiusSmall = 10;

    QList<ShadowLayer> softShadow;
    QList<ShadowLayer> floatingShadow;
    QList<ShadowLayer> windowShadow;
};

// The tokens for a theme and an accent setting. The accent tokens need a real colour: an accent
// that is not six hexadecimal digits tints with the default accent, and its on-accent colour is
// the contrast rule's answer for the setting itself (#0c0c0d), which stays legible on that tint.
ThemeTokens themeTokens(ThemeName theme, QStringView accent);

// The colour tokens under their names ("background", "text-dim", "accent-soft-2", ...), in the
// order of the token tables; for swatch pages and for checks over all tokens.
QList<std::pair<QString, QColor>> colourTokens(const ThemeTokens &tokens);

// The accent dialog's swatches, in order: colour and the text key of its name.
struct AccentSwatch {
    const char *colour;
    const char *nameKey;
};
const std::array<AccentSwatch, 7> &accentSwatches();

// Typeface preferences, best first. Each ends in the system's interface sans-serif (monospace
// for numbers), which the caller supplies because only a running GUI knows it.
QStringList headingFamilies();
QStringList bodyFamilies();
QStringList numberFamilies();
// The first family of `preferred` that is installed (case-insensitive), else `fallback`.
QString pickFamily(const QStringList &preferred, const QStringList &installed,
                   const QString &fallback);

} // namespace kumopad
