/*
 * Checks the theme code's colour arithmetic, token tables, shadows and font choice against literal
 * expected values, so a change to any checked figure has to be made here as well. Most tests build
 * a full token set from a theme and an accent string, then look up tokens by name or read the
 * fields directly. The small functions underneath (parsing, contrast, mixing, shade search) have
 * their own tables, which helps to tell a broken formula from a changed palette. The tests share
 * no state and can run in any order.
 */
#include "resources/theme.h"

#include "testmain.h"

#include <QSet>
#include <QTest>

#include <tuple>

using namespace kumopad;

// Lets the data tables carry ThemeName as a column type. The macro has to stand at global scope,
// hence the fully qualified name.
Q_DECLARE_METATYPE(kumopad::ThemeName)

namespace {

// Looks a token up by the name that colourTokens() gives it, so the tests that use it pin the
// published names as well as the values.
QColor token(const ThemeTokens &tokens, const QString &name) {
    for (const auto &[n, colour] : colourTokens(tokens)) {
        if (n == name)
            return colour;
    }
    // Aborts the whole run instead of returning an invalid colour: a misspelt or renamed token
    // then shows up as such, not as a puzzling colour mismatch. As qFatal does not return, no
    // value is needed after it.
    qFatal("no colour token %s", qPrintable(name));
}

// Gives lower-case #rrggbb and drops alpha, so expected values must be written in lower case and
// opacity has to be compared separately.
QString rgbName(const QColor &c) { return c.name(QColor::HexRgb); }

} // namespace

// Qt Test pairs each slot with the _data slot of the same name and runs the slot once per row, so
// the two must be renamed together. A failed check returns from the slot and ends only that row.
class ThemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesSixDigitColoursOnly_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour"); // empty: does not parse
        QTest::newRow("with #") << "#6c5ce7"
                                << "#6c5ce7";
        QTest::newRow("without #, upper case") << "6C5CE7"
                                               << "#6c5ce7";
        // QColor itself would accept this short form, and the colour name further down; the parser
        // has to be stricter than QColor.
        QTest::newRow("three digits") << "#abc"
                                      << "";
        QTest::newRow("five digits") << "#6c5ce"
                                     << "";
        QTest::newRow("seven digits") << "#6c5ce77"
                                      << "";
        QTest::newRow("not hex") << "#6c5cg7"
                                 << "";
        // Six characters long, so a length check alone lets it through, and QString's base-16
        // conversion accepts a 0x prefix. The digits have to be checked one by one. The sign row
        // below is the same kind of trap.
        QTest::newRow("hex prefix") << "0x5ce7"
                                    << "";
        QTest::newRow("sign") << "+6c5ce"
                              << "";
        QTest::newRow("leading space") << " #6c5ce7"
                                       << "";
        QTest::newRow("colour name") << "purple"
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void parsesSixDigitColoursOnly() {
        QFETCH(QString, text);
        QFETCH(QString, colour);
        const std::optional<QColor> parsed = parseHexColour(text);
        // A failed parse becomes a null QString, which compares equal to the empty string in the
        // table.
        QCOMPARE(parsed ? rgbName(*parsed) : QString(), colour);
    }

    void onAccentByContrast_data() {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("onAccent");
        // Every swatch is expected to take dark ink. A new swatch dark enough to need white ink
        // fails here, and this loop then needs an expected value per swatch.
        for (const AccentSwatch &swatch : accentSwatches())
            QTest::newRow(swatch.nameKey) << swatch.colour << "#0c0c0d";
        QTest::newRow("violet") << "#6c5ce7"
                                << "#ffffff";
        QTest::newRow("violet without #") << "6C5CE7"
                                          << "#ffffff";
        // The two greys bracket the switch point. #777777 has luminance about 0.184: white gives
        // 1.05 / 0.234 = 4.48 and #0c0c0d gives 0.234 / 0.054 = 4.37, so white wins narrowly.
        QTest::newRow("#777777 just white") << "#777777"
                                            << "#ffffff";
        // Luminance about 0.216: white gives 1.05 / 0.266 = 3.95, the dark ink 0.266 / 0.054 =
        // 4.95, so dark wins.
        QTest::newRow("#808080 just dark") << "#808080"
                                           << "#0c0c0d";
        QTest::newRow("black") << "#000000"
                               << "#ffffff";
        QTest::newRow("white") << "#ffffff"
                               << "#0c0c0d";
        // What does not parse counts as luminance 1, even when it would name a dark colour.
        QTest::newRow("three-digit black") << "#000"
                                           << "#0c0c0d";
        QTest::newRow("garbage") << "banana"
                                 << "#0c0c0d";
        QTest::newRow("empty") << ""
                               << "#0c0c0d";
    }
    void onAccentByContrast() {
        QFETCH(QString, colour);
        QFETCH(QString, onAccent);
        QCOMPARE(onAccentColour(colour), onAccent);
        // The ink depends on the accent alone, so both themes must agree with the plain function,
        // also for accents that do not parse.
        QCOMPARE(rgbName(themeTokens(ThemeName::Light, colour).onAccent), onAccent);
        QCOMPARE(rgbName(themeTokens(ThemeName::Dark, colour).onAccent), onAccent);
    }

    void contrastRatioIsSymmetric() {
        // The lighter luminance goes on top whatever the argument order: (1.0 + 0.05) / (0.0 +
        // 0.05) = 21, the largest ratio there is. Equal luminances give 1, the smallest.
        QCOMPARE(contrastRatio(1.0, 0.0), 21.0);
        QCOMPARE(contrastRatio(0.0, 1.0), 21.0);
        QCOMPARE(contrastRatio(0.3, 0.3), 1.0);
    }

    // The percentage is the share of the first colour, applied to the stored 8-bit channel values
    // and not to linear light.
    void mixesGammaEncodedChannels_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("mixed");
        QTest::newRow("all of a") << "#c4b5ff" << 100 << "#0c0c0d"
                                  << "#c4b5ff";
        QTest::newRow("none of a") << "#c4b5ff" << 0 << "#0c0c0d"
                                   << "#0c0c0d";
        // 255 * 0.5 = 127.5 rounds up to 128, which is 80 in hex. Truncating would give 7f, and
        // mixing in linear light would give bc.
        QTest::newRow("half, rounds up") << "#000000" << 50 << "#ffffff"
                                         << "#808080";
        // Red and green: 12 * 0.58 + 255 * 0.42 = 114.06, so 72. Blue starts at 13 and gives
        // 114.64, so 73; the ink's slight blue cast survives the rounding.
        QTest::newRow("light text-dim") << "#0c0c0d" << 58 << "#ffffff"
                                        << "#727273";
        // Red: 196 * 0.72 + 12 * 0.28 = 144.48, so 90. Green comes to 133.68, so 86, and blue to
        // 187.24, so bb.
        QTest::newRow("accent-deep") << "#c4b5ff" << 72 << "#0c0c0d"
                                     << "#9086bb";
        // Without the clamp red would be 196 * 1.5 - 12 * 0.5 = 288, beyond the channel range.
        QTest::newRow("over 100 clamps") << "#c4b5ff" << 150 << "#0c0c0d"
                                         << "#c4b5ff";
    }
    void mixesGammaEncodedChannels() {
        QFETCH(QString, a);
        QFETCH(int, percent);
        QFETCH(QString, b);
        QFETCH(QString, mixed);
        const QColor result = mixColours(QColor(a), percent, QColor(b));
        QCOMPARE(rgbName(result), mixed);
        QCOMPARE(result.alpha(), 255);
    }

    void baseTokens_data() {
        QTest::addColumn<ThemeName>("theme");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<int>("opacity");
        const ThemeName light = ThemeName::Light, dark = ThemeName::Dark;
        QTest::newRow("light background") << light << "background"
                                          << "#f3f4f2" << 100;
        QTest::newRow("dark surface-2") << dark << "surface-2"
                                        << "#26282e" << 100;
        QTest::newRow("light text-dim") << light << "text-dim"
                                        << "#727273" << 100;
        QTest::newRow("light text-faint") << light << "text-faint"
                                          << "#8a8a8b" << 100;
        QTest::newRow("dark text-dim") << dark << "text-dim"
                                       << "#9fa09f" << 100;
        QTest::newRow("dark text-faint") << dark << "text-faint"
                                         << "#818282" << 100;
        QTest::newRow("light on-invert") << light << "on-invert"
                                         << "#f6f7f4" << 100;
        QTest::newRow("dark invert") << dark << "invert"
                                     << "#f1f1ee" << 100;
        // Hairlines stay translucent: the token is the plain ink colour and the strength sits in
        // alpha, so they are not mixed with a surface beforehand as the dim text colours are.
        QTest::newRow("light hair") << light << "hair"
                                    << "#0c0c0d" << 11;
        QTest::newRow("light hair-strong") << light << "hair-strong"
                                           << "#0c0c0d" << 18;
        QTest::newRow("dark hair") << dark << "hair"
                                   << "#ffffff" << 11;
        QTest::newRow("dark hair-strong") << dark << "hair-strong"
                                          << "#ffffff" << 20;
        QTest::newRow("light tint base") << light << "tint-base"
                                         << "#ffffff" << 100;
        QTest::newRow("dark tint base") << dark << "tint-base"
                                        << "#1a1b1f" << 100;
        QTest::newRow("light surface-locked") << light << "surface-locked"
                                              << "#eeeeee" << 100;
        QTest::newRow("dark surface-locked") << dark << "surface-locked"
                                             << "#292a2d" << 100;
        QTest::newRow("dark danger") << dark << "danger"
                                     << "#e5484d" << 100;
        QTest::newRow("light warn-deep") << light << "warn-deep"
                                         << "#b45309" << 100;
    }
    void baseTokens() {
        QFETCH(ThemeName, theme);
        QFETCH(QString, name);
        QFETCH(QString, colour);
        QFETCH(int, opacity);
        const QColor c = token(themeTokens(theme, u"#c4b5ff"), name);
        QCOMPARE(rgbName(c), colour);
        // Compared in whole percent, because a stored alpha cannot hold a fraction such as 0.11
        // exactly.
        QCOMPARE(qRound(c.alphaF() * 100), opacity);
    }

    void accentTokens_data() {
        QTest::addColumn<ThemeName>("theme");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("colour");
        const ThemeName light = ThemeName::Light, dark = ThemeName::Dark;
        QTest::newRow("light accent") << light << "accent"
                                      << "#c4b5ff";
        // The soft tints are the accent mixed into the theme's tint base. With 20% accent on
        // white, red is 196 * 0.2 + 255 * 0.8 = 243.2, so f3. The dark row uses the same share on
        // #1a1b1f: 196 * 0.2 + 26 * 0.8 = 60, so 3c.
        QTest::newRow("light accent-soft") << light << "accent-soft"
                                           << "#f3f0ff";
        QTest::newRow("light accent-soft-2") << light << "accent-soft-2"
                                             << "#ebe6ff";
        QTest::newRow("light accent-edge") << light << "accent-edge"
                                           << "#ddd4ff";
        // Same value as in the dark rows, since this shade is mixed with the ink #0c0c0d and not
        // with the tint base.
        QTest::newRow("light accent-deep") << light << "accent-deep"
                                           << "#9086bb";
        QTest::newRow("dark accent-soft") << dark << "accent-soft"
                                          << "#3c3a4c";
        QTest::newRow("dark accent-soft-2") << dark << "accent-soft-2"
                                            << "#544f6b";
        QTest::newRow("dark accent-edge") << dark << "accent-edge"
                                          << "#7d74a1";
        QTest::newRow("dark accent-deep") << dark << "accent-deep"
                                          << "#9086bb";
    }
    void accentTokens() {
        QFETCH(ThemeName, theme);
        QFETCH(QString, name);
        QFETCH(QString, colour);
        // The accent is passed in upper case on purpose: the spelling of the setting must not
        // affect the tokens.
        QCOMPARE(rgbName(token(themeTokens(theme, u"#C4B5FF"), name)), colour);
    }

    void themeSwitchRetintsButKeepsAccentDeep_data() {
        QTest::addColumn<QString>("accent");
        for (const AccentSwatch &swatch : accentSwatches())
            QTest::newRow(swatch.nameKey) << swatch.colour;
        QTest::newRow("violet") << "#6c5ce7";
    }
    void themeSwitchRetintsButKeepsAccentDeep() {
        QFETCH(QString, accent);
        const ThemeTokens light = themeTokens(ThemeName::Light, accent);
        const ThemeTokens dark = themeTokens(ThemeName::Dark, accent);
        // These three are mixed into the tint base, which differs between the themes, so equal
        // values would mean that one theme uses the other's base.
        QVERIFY(light.accentSoft != dark.accentSoft);
        QVERIFY(light.accentSoft2 != dark.accentSoft2);
        QVERIFY(light.accentEdge != dark.accentEdge);
        QCOMPARE(light.accentDeep, dark.accentDeep);
        QCOMPARE(light.accent, dark.accent);
        QCOMPARE(light.onAccent, dark.onAccent);
        // The accent itself passes through untouched. This also obliges each swatch to be written
        // as lower-case #rrggbb with its #, because the comparison is between strings.
        QCOMPARE(rgbName(light.accent), accent);
    }

    // Wherever the accent is text or a mark it stays legible on every surface of the theme,
    // for the swatches and for accents the user picks that are close to the surfaces; a shade
    // that had to move keeps the hue, and moves away from the surfaces, not towards them.
    void accentTextAndMarksStayLegible_data() {
        QTest::addColumn<ThemeName>("theme");
        QTest::addColumn<QString>("accent");
        QStringList accents;
        for (const AccentSwatch &swatch : accentSwatches())
            accents << QString::fromLatin1(swatch.colour);
        // The hand-picked accents include the hardest cases: one equal to a surface starts at a
        // ratio of 1 against it, and black and white have no hue to keep.
        accents << "#1a1b1f"  // the dark surface itself
                << "#202a6b"  // navy
                << "#3b0a0a"  // near-black red
                << "#6c5ce7"  // mid violet
                << "#808080"  // mid grey
                << "#ffffff"  // white
                << "#f3f4f2"  // the light background itself
                << "#000000"; // black
        for (const QString &accent : accents) {
            QTest::addRow("light %s", qPrintable(accent)) << ThemeName::Light << accent;
            QTest::addRow("dark %s", qPrintable(accent)) << ThemeName::Dark << accent;
        }
    }
    void accentTextAndMarksStayLegible() {
        QFETCH(ThemeName, theme);
        QFETCH(QString, accent);
        const ThemeTokens t = themeTokens(theme, accent);
        // The shade search starts from a different colour in each theme: the accent itself on
        // dark, the already darkened accent-deep on light. "Moved" below means different from this
        // start.
        const QColor base = theme == ThemeName::Dark ? t.accent : t.accentDeep;
        // The braced list needs both tuples to have the same type, so the two contrast constants
        // must share one type too.
        for (const auto &[what, colour, least] :
             {std::tuple{"text", t.accentText, kTextContrast},
              std::tuple{"mark", t.accentMark, kMarkContrast}}) {
            // One shade has to serve all three surfaces, so the surface closest to it in luminance
            // decides how far it moves.
            for (const QColor &behind : {t.background, t.surface, t.surface2}) {
                const double ratio =
                    contrastRatio(relativeLuminance(colour), relativeLuminance(behind));
                QVERIFY2(ratio >= least, qPrintable(QStringLiteral("%1 %2 on %3: %4:1")
                                                        .arg(what, rgbName(colour), rgbName(behind))
                                                        .arg(ratio, 0, 'f', 2)));
            }
            // A start colour that is legible already is kept as it is, and then there is no
            // direction or hue to check.
            if (colour == base)
                continue;
            // Moved: lighter on the dark theme, darker on the light one, hue kept.
            const bool lighter = relativeLuminance(colour) > relativeLuminance(base);
            QCOMPARE(lighter, theme == ThemeName::Dark);
            // Near grey, black or white a rounding step in one 8-bit channel can swing the hue
            // widely, and a pure grey reports hue -1, so hue is compared only where it is well
            // defined.
            if (base.hslSaturation() > 25 && colour.hslSaturation() > 25 &&
                colour.lightness() > 25 && colour.lightness() < 230) {
                const int turn = std::abs(colour.hslHue() - base.hslHue());
                // Hue is a circle: 358 and 2 differ by 356 when subtracted, but min(356, 360 -
                // 356) gives the true distance of 4. The 6 degrees leave room for channel
                // rounding.
                QVERIFY2(std::min(turn, 360 - turn) <= 6,
                         qPrintable(rgbName(base) + " became " + rgbName(colour)));
            }
        }
        // Text needs more contrast than a mark, so it is never closer to the surfaces.
        const double text = relativeLuminance(t.accentText);
        const double mark = relativeLuminance(t.accentMark);
        // Equality is allowed because neither shade moves when the start colour already meets both
        // ratios.
        QVERIFY(theme == ThemeName::Dark ? text >= mark : text <= mark);
    }

    // The shade moves only as far as it must: a legible colour is kept, and a moved one sits
    // just past the ratio (one step less would miss it).
    void legibleShadeTakesTheLeastStep_data() {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("behind");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("kept");
        QTest::newRow("lavender on dark, kept") << "#c4b5ff"
                                                << "#1a1b1f" << 4.5 << true;
        QTest::newRow("navy on dark, text") << "#202a6b"
                                            << "#1a1b1f" << 4.5 << false;
        QTest::newRow("navy on dark, mark") << "#202a6b"
                                            << "#1a1b1f" << 3.0 << false;
        QTest::newRow("yellow on white, text") << "#f3f04a"
                                               << "#ffffff" << 4.5 << false;
        // Only one direction works here. Against #808080 white reaches just 1.05 / 0.266 = 3.95,
        // while black reaches 0.266 / 0.05 = 5.3, so the search has to go darker to meet 4.5.
        QTest::newRow("grey on mid grey, text") << "#777777"
                                                << "#808080" << 4.5 << false;
    }
    void legibleShadeTakesTheLeastStep() {
        QFETCH(QString, colour);
        QFETCH(QString, behind);
        QFETCH(double, ratio);
        QFETCH(bool, kept);
        // Both optionals are dereferenced unchecked, so every row must hold colours that parse.
        const QColor c = *parseHexColour(colour), b = *parseHexColour(behind);
        const QColor shade = legibleShade(c, {b}, ratio);
        const double reached = contrastRatio(relativeLuminance(shade), relativeLuminance(b));
        QVERIFY2(reached >= ratio, qPrintable(rgbName(shade)));
        // QColor equality also compares the colour model, so a kept colour has to come back as RGB
        // and not as an HSL equivalent.
        QCOMPARE(shade == c, kept);
        // A kept colour sits at no boundary, so the step below would prove nothing: for lavender
        // on dark it would go lighter and still pass the ratio.
        if (kept)
            return;
        // One step of lightness back towards the original no longer reaches the ratio.
        const QColor hsl = shade.toHsl();
        // Undoes part of the move, whichever way it went: a shade that became lighter is darkened
        // by 2 of Qt's 255 lightness units, one that became darker is lightened by 2.
        const int back = hsl.lightness() + (shade.lightness() > c.lightness() ? -2 : 2);
        // A grey shade reports hue -1. Hue 0 can stand in for it because the saturation is 0 and
        // the result stays grey.
        const QColor closer =
            QColor::fromHsl(std::max(0, hsl.hslHue()), hsl.hslSaturation(), back).toRgb();
        QVERIFY2(contrastRatio(relativeLuminance(closer), relativeLuminance(b)) < ratio,
                 qPrintable(rgbName(shade) + " could be " + rgbName(closer)));
    }

    void accentThatDoesNotParseTintsWithTheDefault_data() {
        QTest::addColumn<QString>("accent");
        // Read as a colour this would be a dark grey and call for white ink. The dark ink expected
        // below shows that it is treated as unparseable.
        QTest::newRow("three digits") << "#333";
        QTest::newRow("garbage") << "banana";
        QTest::newRow("empty") << "";
    }
    void accentThatDoesNotParseTintsWithTheDefault() {
        QFETCH(QString, accent);
        const ThemeTokens fallback = themeTokens(ThemeName::Dark, accent);
        const ThemeTokens standard =
            themeTokens(ThemeName::Dark, QString::fromLatin1(kDefaultAccent));
        QCOMPARE(fallback.accent, standard.accent);
        QCOMPARE(fallback.accentEdge, standard.accentEdge);
        // Dark ink fits both ways of looking at it: the unparsed text counts as luminance 1, and
        // the default accent that is actually shown takes dark ink too.
        QCOMPARE(rgbName(fallback.onAccent), QStringLiteral("#0c0c0d"));
    }

    void themeValues_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<ThemeName>("theme");
        QTest::newRow("light") << "light" << ThemeName::Light;
        QTest::newRow("dark") << "dark" << ThemeName::Dark;
        QTest::newRow("empty is light") << "" << ThemeName::Light;
        // Matching is case-sensitive, so a capitalised value counts as unknown and falls back to
        // light.
        QTest::newRow("unknown is light") << "Dark" << ThemeName::Light;
    }
    void themeValues() {
        QFETCH(QString, value);
        QFETCH(ThemeName, theme);
        QCOMPARE(themeFromString(value), theme);
        // Only the exact names survive the round trip; the empty and the capitalised value come
        // back as "light". An unknown value in lower case would get past this condition and fail,
        // so such a row needs the condition changed.
        if (!value.isEmpty() && value == value.toLower())
            QCOMPARE(themeToString(theme), value);
    }

    // Each layer takes four numbers in geometry and one entry in colours, in painting-list order,
    // so a two-layer shadow has eight numbers and two colours.
    void shadows_data() {
        QTest::addColumn<ThemeName>("theme");
        QTest::addColumn<QString>("which");
        QTest::addColumn<QList<int>>("geometry"); // x, y, blur, spread per layer
        QTest::addColumn<QStringList>("colours"); // #rrggbb@opacity per layer
        const ThemeName light = ThemeName::Light, dark = ThemeName::Dark;
        QTest::newRow("light soft")
            << light << "soft" << QList<int>{0, 1, 0, 0} << QStringList{"#0c0c0d@11"};
        QTest::newRow("dark soft")
            << dark << "soft" << QList<int>{0, 1, 0, 0} << QStringList{"#ffffff@11"};
        QTest::newRow("light floating")
            << light << "floating" << QList<int>{0, 18, 40, -22, 0, 2, 8, -4}
            << QStringList{"#0c0c0d@60", "#0c0c0d@40"};
        QTest::newRow("dark floating")
            << dark << "floating" << QList<int>{0, 22, 48, -20, 0, 2, 10, -4}
            << QStringList{"#000000@100", "#000000@100"};
        QTest::newRow("light window") << light << "window" << QList<int>{0, 5, 18, -8, 0, 1, 4, -2}
                                      << QStringList{"#0c0c0d@26", "#0c0c0d@16"};
        QTest::newRow("dark window") << dark << "window" << QList<int>{0, 5, 18, -7, 0, 1, 4, -2}
                                     << QStringList{"#000000@55", "#000000@40"};
    }
    void shadows() {
        QFETCH(ThemeName, theme);
        QFETCH(QString, which);
        QFETCH(QList<int>, geometry);
        QFETCH(QStringList, colours);
        const ThemeTokens t = themeTokens(theme, u"#c4b5ff");
        // Any name other than "soft" or "floating" selects the window shadow, so a typo in a new
        // row tests the wrong list without saying so.
        const QList<ShadowLayer> layers = which == "soft"       ? t.softShadow
                                          : which == "floating" ? t.floatingShadow
                                                                : t.windowShadow;
        // Flattening the layers lets one list comparison catch a missing or extra layer as well as
        // a wrong number.
        QList<int> actualGeometry;
        QStringList actualColours;
        for (const ShadowLayer &l : layers) {
            actualGeometry << l.offsetX << l.offsetY << l.blur << l.spread;
            actualColours
                << QString("%1@%2").arg(rgbName(l.colour)).arg(qRound(l.colour.alphaF() * 100));
        }
        QCOMPARE(actualGeometry, geometry);
        QCOMPARE(actualColours, colours);
        // The corner radii are the same in both themes, so every row can check them.
        QCOMPARE(QList<int>({t.radiusLarge, t.radiusMedium, t.radiusSmall}),
                 QList<int>({18, 14, 10}));
    }

    void swatchesStartWithTheDefaultAccent() {
        const auto &swatches = accentSwatches();
        // Compared as text, so the first swatch and the default must match in letter case as well
        // as in colour.
        QCOMPARE(QString::fromLatin1(swatches.front().colour), QString::fromLatin1(kDefaultAccent));
        QSet<QString> keys;
        for (const AccentSwatch &s : swatches) {
            QVERIFY2(parseHexColour(QString::fromLatin1(s.colour)), s.colour);
            keys.insert(QString::fromLatin1(s.nameKey));
        }
        // The set drops duplicates, so a repeated key makes it smaller than the swatch list. The
        // keys also serve as row names in the tests above.
        QCOMPARE(keys.size(), int(swatches.size()));
    }

    void picksTheFirstInstalledFamily_data() {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("numbers");
        QTest::newRow("nothing of ours") << QStringList{"DejaVu Sans"} << "Sans"
                                         << "Mono";
        // The order of the preference list decides, not the order of installation: the JP family
        // is installed first here, yet TC is picked.
        QTest::newRow("CJK fallback")
            << QStringList{"Noto Sans CJK JP", "Noto Sans CJK TC"} << "Noto Sans CJK TC"
            << "Mono";
        // The match ignores case, and the result takes the spelling of the preference list, not
        // that of the installed font.
        QTest::newRow("first choice, any case")
            << QStringList{"noto sans tc", "Bricolage Grotesque", "JetBrains Mono"}
            << "Noto Sans TC"
            << "JetBrains Mono";
        QTest::newRow("second choice")
            << QStringList{"Bricolage Grotesque", "Noto Sans CJK SC"} << "Bricolage Grotesque"
            << "Mono";
    }
    void picksTheFirstInstalledFamily() {
        QFETCH(QStringList, installed);
        QFETCH(QString, body);
        QFETCH(QString, numbers);
        // The last argument is returned when no preferred family is installed, as in the first
        // row, where both lookups fall through to the generic names.
        QCOMPARE(pickFamily(bodyFamilies(), installed, "Sans"), body);
        QCOMPARE(pickFamily(numberFamilies(), installed, "Mono"), numbers);
        // value(0) yields an empty string for an empty list, so that case fails the comparison
        // instead of asserting inside Qt.
        QCOMPARE(headingFamilies().value(0), QStringLiteral("Bricolage Grotesque"));
    }
};

// The class declares Q_OBJECT in a .cpp, so the moc output has to be included in this same source,
// after the class definition.
KUMOPAD_TEST(ThemeTest)
#include "tst_theme.moc"
