#pragma once

// The icon set: the fixed vocabulary of icon ids, the order the pickers offer them in, the icons
// records fall back to, and the glyph drawings (outline paths on a 24 × 24 grid, kept as data in
// glyphs*.tsv and compiled in as a resource).

#include <QHash>
#include <QLatin1String>
#include <QPainterPath>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace kumopad::icons {

// Every id of the set: the picker list first, then the ids only the interface (or the automatic
// choice) uses.
const QStringList &iconIds();
bool isIconId(QStringView id);
// The 253 ids the icon pickers offer, in their order.
const QStringList &pickerIcons();
// The ids of the set that the pickers do not offer.
const QStringList &interfaceIcons();

// Icons a record falls back to when it has none.
inline constexpr QLatin1String hotkeyIcon{"bolt"};     // placeholder on a hotkey button
inline constexpr QLatin1String comboIcon{"link"};      // combos without an icon, and new combos
inline constexpr QLatin1String scheduleIcon{"snooze"}; // schedules without an icon
inline constexpr QLatin1String permaLoopIcon{"reload"};
inline constexpr QLatin1String editorStartIcon{"bolt"}; // icon editor, item without an icon
// Drawn for an icon value that is neither a picture nor an id of the set.
inline constexpr QLatin1String unknownIcon{"dots"};

// Icon values: a picture (data:, blob:, http:, https: or img: followed by a data URL) or an id.
bool isImageValue(QStringView value);
// The picture's source: the value without a leading "img:"; other values as they are.
QString imageSource(QStringView value);
// The glyph drawn for a value that is not a picture: the id itself, or `unknownIcon`.
QString glyphIdFor(QStringView value);
// Corner radius of a picture drawn at `size` logical pixels.
int imageCornerRadius(qreal size);

// SVG path data (M L H V C S Q T A Z, absolute and relative) to a painter path.
std::optional<QPainterPath> parsePathData(QStringView data, QString *error = nullptr);

// Glyph drawings, loaded from lines "id<TAB>path data"; '#' starts a comment line.
struct GlyphTable {
    QHash<QString, QPainterPath> paths;
    QHash<QString, QString> pathData;
    QStringList ids;    // in the order read
    QStringList errors; // "<source>:<line>: <what>"
};
void addGlyphLines(GlyphTable &table, QStringView text, const QString &source);
// Reads every glyphs*.tsv in `dir`, in name order, into one table.
GlyphTable loadGlyphTables(const QString &dir);
// The compiled-in drawings, loaded on first use.
const GlyphTable &glyphTable();
// The drawing for an id; an id without a drawing gets the `unknownIcon` drawing.
QPainterPath glyphPath(QStringView id);

} // namespace kumopad::icons
