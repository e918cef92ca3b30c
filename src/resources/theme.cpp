/*
 * Turns a theme and an accent setting into a set of drawing tokens, and picks typefaces from what
 * is installed. The theme selects a column of base colours, further colours are mixed from those,
 * and the accent is then shifted in lightness until it stands out enough from that theme's
 * surfaces. Legibility is measured by going from channels to luminance to contrast ratio, on
 * colours already rounded to 8 bits. Nothing but constant tables is kept between calls, so equal
 * inputs give equal tokens.
 */
#include "resources/theme.h"

#include <algorithm>
#include <cmath>

namespace kumopad {
namespace {

// The optional is dereferenced unchecked, so the text must be six hexadecimal digits. Pass only
// literals and constants from the source; a setting goes through parseHexColour, where a failure
// can be handled.
QColor hex(const char *text) { return *parseHexColour(QString::fromLatin1(text)); }

int mixChannel(int a, int percent, int b) {
    // Integer arithmetic, so 50% of 0 and 255 is exactly 127.5 and rounds up to 128.
    return (percent * a + (100 - percent) * b + 50) / 100;
}

// Undoes the sRGB gamma encoding of one 0-255 channel, giving 0 to 1. The straight segment near
// black covers values up to 10 (10 / 255 is about 0.039); from 11 on the power curve applies.
double linearChannel(int value) {
    const double s = value / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// The base values of one theme. The text percentages are shares of the text colour mixed into the
// surface, while the hair percentages are opacities. Each colour string must parse, because it is
// read through hex.
struct BaseColumn {
    const char *background, *surface, *surface2, *text, *invert, *onInvert, *tintBase;
    int textDimPercent, textFaintPercent;
    const char *hairColour;
    int hairPercent, hairStrongPercent;
};

// The values are matched to the fields by position, so a new field needs its value at the same
// place in both columns.
constexpr BaseColumn kLight{"#f3f4f2", "#ffffff", "#f7f7f8", "#0c0c0d", "#0c0c0d", "#f6f7f4",
                            "#ffffff", 58,        48,        "#0c0c0d", 11,        18};
constexpr BaseColumn kDark{"#0c0c0e", "#1a1b1f", "#26282e", "#f1f1ee", "#f1f1ee", "#0c0c0d",
                           "#1a1b1f", 62,        48,        "#ffffff", 11,        20};

// A wide, low layer gives the depth and a tight one marks the edge. The negative spread shrinks
// each layer, so that it shows mainly below the box. The dark theme uses fully opaque black, the
// light one a partly transparent near-black.
QList<ShadowLayer> floatingShadow(ThemeName theme) {
    if (theme == ThemeName::Dark)
        return {{0, 22, 48, -20, hex("#000000")}, {0, 2, 10, -4, hex("#000000")}};
    return {{0, 18, 40, -22, withOpacity(hex("#0c0c0d"), 60)},
            {0, 2, 8, -4, withOpacity(hex("#0c0c0d"), 40)}};
}

QList<ShadowLayer> windowShadow(ThemeName theme) {
    if (theme == ThemeName::Dark)
        return {{0, 5, 18, -7, withOpacity(hex("#000000"), 55)},
                {0, 1, 4, -2, withOpacity(hex("#000000"), 40)}};
    return {{0, 5, 18, -8, withOpacity(hex("#0c0c0d"), 26)},
            {0, 1, 4, -2, withOpacity(hex("#0c0c0d"), 16)}};
}

} // namespace

// The comparison is exact and case-sensitive, so "Dark" gives the light theme.
ThemeName themeFromString(QStringView value) {
    return value == u"dark" ? ThemeName::Dark : ThemeName::Light;
}

QString themeToString(ThemeName theme) {
    return theme == ThemeName::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

QColor mixColours(const QColor &a, int percent, const QColor &b) {
    // The clamp keeps each mixed channel within 0-255: 100 returns a's channels unchanged and 0
    // returns b's.
    const int p = std::clamp(percent, 0, 100);
    return QColor(mixChannel(a.red(), p, b.red()), mixChannel(a.green(), p, b.green()),
                  mixChannel(a.blue(), p, b.blue()));
}

QColor withOpacity(const QColor &colour, int percent) {
    QColor c = colour;
    // Replaces the alpha the colour had; it does not multiply it.
    c.setAlphaF(std::clamp(percent, 0, 100) / 100.0f);
    return c;
}

std::optional<QColor> parseHexColour(QStringView text) {
    if (text.startsWith(u'#'))
        text = text.mid(1);
    // Just one "#" has been removed, so "##c4b5ff" still has seven characters and fails here.
    if (text.size() != 6)
        return std::nullopt;
    // Checked by hand: toUInt alone would also take a sign or a "0x" prefix.
    const bool allHex = std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    });
    if (!allHex)
        return std::nullopt;
    // Six digits fit in 24 bits, so the conversion cannot overflow, and fromRgb makes the colour
    // opaque.
    return QColor::fromRgb(QRgb(text.toUInt(nullptr, 16)));
}

double relativeLuminance(const QColor &colour) {
    return 0.2126 * linearChannel(colour.red()) + 0.7152 * linearChannel(colour.green()) +
           0.0722 * linearChannel(colour.blue());
}

double contrastRatio(double luminanceA, double luminanceB) {
    const auto [darker, lighter] = std::minmax(luminanceA, luminanceB);
    return (lighter + 0.05) / (darker + 0.05);
}

QString onAccentColour(QStringView colour) {
    const std::optional<QColor> parsed = parseHexColour(colour);
    // With luminance 1 for an unparsable colour, white scores 1 and the dark colour about 19.5, so
    // the dark one is returned.
    const double l = parsed ? relativeLuminance(*parsed) : 1.0;
    const double withWhite = contrastRatio(1.0, l);
    const double withDark = contrastRatio(relativeLuminance(hex(kOnAccentDark)), l);
    return QString::fromLatin1(withWhite >= withDark ? kOnAccentLight : kOnAccentDark);
}

namespace {

// An opaque colour on the 8-bit grid, as it is drawn.
QColor hslShade(double hue, double saturation, double lightness) {
    // The search can overshoot 0 or 1 by a rounding error, hence the clamp. Rounding to whole
    // channels afterwards means contrast is measured on the colour that is really painted.
    const QColor c =
        QColor::fromHslF(float(hue), float(saturation), float(std::clamp(lightness, 0.0, 1.0)));
    return QColor(c.red(), c.green(), c.blue());
}

double leastContrast(const QColor &colour, const QList<QColor> &behind) {
    const double l = relativeLuminance(colour);
    // 21 is the highest possible ratio. An empty list therefore returns 21, and legibleShade gives
    // the colour back unshifted for any ratio up to that.
    double least = 21.0;
    for (const QColor &b : behind)
        least = std::min(least, contrastRatio(l, relativeLuminance(b)));
    return least;
}

} // namespace

QColor legibleShade(const QColor &colour, const QList<QColor> &behind, double minRatio) {
    // Drops the alpha, since luminance is defined for opaque colours.
    const QColor start(colour.red(), colour.green(), colour.blue());
    if (leastContrast(start, behind) >= minRatio)
        return start;
    const QColor hsl = start.toHsl();
    // An achromatic colour has no hue (-1); any hue at saturation 0 is the same grey.
    const double hue = std::max(0.0, double(hsl.hslHueF()));
    const double saturation = hsl.hslSaturationF();
    const double lightness = hsl.lightnessF();

    // Luminance grows with HSL lightness at a fixed hue and saturation, so against backgrounds
    // on one side the contrast grows with the step away from them: the least step is found by
    // halving.
    std::optional<std::pair<double, QColor>> best; // step, shade
    // Lightness 1 is white and 0 is black at any hue. When even that end misses the ratio, the
    // whole direction is skipped, which also guarantees that the halving starts with a passing
    // `high`.
    for (const double towards : {1.0, 0.0}) {
        const double range = std::abs(towards - lightness);
        if (range <= 0 || leastContrast(hslShade(hue, saturation, towards), behind) < minRatio)
            continue;
        double low = 0, high = range; // high always reaches the ratio
        // Thirty halvings narrow a range of at most 1 to about a billionth, far finer than one
        // channel step.
        for (int i = 0; i < 30; ++i) {
            const double mid = (low + high) / 2;
            const double l = towards > lightness ? lightness + mid : lightness - mid;
            (leastContrast(hslShade(hue, saturation, l), behind) >= minRatio ? high : low) = mid;
        }
        // Built from `high`, the bound that is known to pass; `low` starts at the unshifted
        // colour, which has already failed.
        const QColor shade =
            hslShade(hue, saturation, towards > lightness ? lightness + high : lightness - high);
        // Lightening is tried first, and the strict comparison keeps it when both steps are equal.
        if (!best || high < best->first)
            best = std::pair{high, shade};
    }
    if (best)
        return best->second;
    // Reached when neither direction gets there. Against #808080 with a ratio of 7, white manages
    // about 3.95 and black about 5.3, so black is returned.
    const QColor white(255, 255, 255), black(0, 0, 0);
    return leastContrast(white, behind) >= leastContrast(black, behind) ? white : black;
}

ThemeTokens themeTokens(ThemeName theme, QStringView accent) {
    const BaseColumn &col = theme == ThemeName::Dark ? kDark : kLight;
    ThemeTokens t;
    t.theme = theme;
    t.background = hex(col.background);
    t.surface = hex(col.surface);
    t.surface2 = hex(col.surface2);
    t.text = hex(col.text);
    // The mixes read t.text and t.surface, so those must be set first. In the light theme the red
    // channel is 58% of 12 plus 42% of 255, which rounds to 114.
    t.textDim = mixColours(t.text, col.textDimPercent, t.surface);
    t.textFaint = mixColours(t.text, col.textFaintPercent, t.surface);
    t.invert = hex(col.invert);
    t.onInvert = hex(col.onInvert);
    t.hair = withOpacity(hex(col.hairColour), col.hairPercent);
    t.hairStrong = withOpacity(hex(col.hairColour), col.hairStrongPercent);
    t.tintBase = hex(col.tintBase);
    t.surfaceLocked = mixColours(t.text, 7, t.surface);
    t.danger = hex("#e5484d");
    t.warn = hex("#f59e0b");
    t.warnDeep = hex("#b45309");

    t.accent = parseHexColour(accent).value_or(hex(kDefaultAccent));
    // The dereference holds for any setting, because onAccentColour returns one of two constants
    // that both parse.
    t.onAccent = *parseHexColour(onAccentColour(accent));
    // The tints start from t.accent, which is already a real colour here. The default accent
    // #c4b5ff at 20% over white gives #f3f0ff.
    t.accentSoft = mixColours(t.accent, 20, t.tintBase);
    t.accentSoft2 = mixColours(t.accent, 34, t.tintBase);
    t.accentEdge = mixColours(t.accent, 58, t.tintBase);
    t.accentDeep = mixColours(t.accent, 72, hex("#0c0c0d"));
    // Text and marks start from the accent on dark surfaces and from its deep shade on light
    // ones, and move away from the surfaces only as far as legibility needs.
    const QList<QColor> surfaces{t.background, t.surface, t.surface2};
    const QColor markBase = theme == ThemeName::Dark ? t.accent : t.accentDeep;
    // On light surfaces the default accent's deep shade has only about 3.3:1 against white, so the
    // text token is darkened further to reach 4.5:1.
    t.accentText = legibleShade(markBase, surfaces, kTextContrast);
    t.accentMark = legibleShade(markBase, surfaces, kMarkContrast);

    // One pixel down with no blur or spread draws a thin line under the box. It copies t.hair, so
    // it must follow that assignment.
    t.softShadow = {{0, 1, 0, 0, t.hair}};
    t.floatingShadow = floatingShadow(theme);
    t.windowShadow = windowShadow(theme);
    return t;
}

// The list is written by hand: a colour added to ThemeTokens stays out of any check over all
// tokens until it is added here too. The two hair colours carry transparency.
QList<std::pair<QString, QColor>> colourTokens(const ThemeTokens &t) {
    return {{"background", t.background},
            {"surface", t.surface},
            {"surface-2", t.surface2},
            {"text", t.text},
            {"text-dim", t.textDim},
            {"text-faint", t.textFaint},
            {"invert", t.invert},
            {"on-invert", t.onInvert},
            {"hair", t.hair},
            {"hair-strong", t.hairStrong},
            {"tint-base", t.tintBase},
            {"surface-locked", t.surfaceLocked},
            {"danger", t.danger},
            {"warn", t.warn},
            {"warn-deep", t.warnDeep},
            {"accent", t.accent},
            {"on-accent", t.onAccent},
            {"accent-soft", t.accentSoft},
            {"accent-soft-2", t.accentSoft2},
            {"accent-edge", t.accentEdge},
            {"accent-deep", t.accentDeep},
            {"accent-text", t.accentText},
            {"accent-mark", t.accentMark}};
}

const std::array<AccentSwatch, 7> &accentSwatches() {
    // The array is static, so the returned reference stays valid. Its size is part of the type:
    // raising it without adding an entry would leave null pointers at the end.
    static constexpr std::array<AccentSwatch, 7> swatches{{{"#c4b5ff", "swLavender"},
                                                           {"#ff8fd6", "swPink"},
                                                           {"#c6ef4e", "swLime"},
                                                           {"#f3f04a", "swYellow"},
                                                           {"#8fd0ff", "swSky"},
                                                           {"#ff9e7a", "swCoral"},
                                                           {"#8ff0c4", "swMint"}}};
    return swatches;
}

QStringList headingFamilies() { return {QStringLiteral("Bricolage Grotesque")}; }

QStringList bodyFamilies() {
    // Noto Sans TC is rarely installed on its own; the Noto Sans CJK families cover the same
    // Chinese and Japanese text where it is missing.
    return {QStringLiteral("Noto Sans TC"), QStringLiteral("Bricolage Grotesque"),
            QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Noto Sans CJK JP")};
}

QStringList numberFamilies() { return {QStringLiteral("JetBrains Mono")}; }

// The order of `preferred` decides, not that of `installed`. The name is returned as spelled in
// `preferred`, and an empty list on either side gives the fallback.
QString pickFamily(const QStringList &preferred, const QStringList &installed,
                   const QString &fallback) {
    for (const QString &family : preferred) {
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    }
    return fallback;
}

} // namespace kumopad
