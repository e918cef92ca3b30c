/*
 * Keeps the ordered vocabulary of icon ids, sorts icon values into pictures and ids, and turns SVG
 * path text into painter paths. Glyph data flows from loadGlyphTables through addGlyphLines, which
 * cuts a file into rows, to parsePathData, which pulls tokens from a PathReader and hands arcs to
 * arcTo. The id lists, the id set and the compiled-in glyph table are function-local statics, so
 * each is built on first use from the ones it depends on. A bad row ends up as text in
 * GlyphTable::errors and does not stop the load.
 */
#include "resources/icons.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtMath>

#include <cmath>

namespace kumopad::icons {

namespace {

// The order matters beyond the pickers: iconWords hands out words while walking iconIds(), so
// moving an id can change which of two icons gets a keyword they share.
QStringList makePickerIcons() {
    return {
        "f-smile",      "f-laugh",     "f-wink",       "f-love",      "f-star",
        "f-neutral",    "f-surprise",  "f-tongue",     "f-sleep",     "f-cry",
        "f-angry",      "f-blush",     "f-sob",        "f-cool",      "f-xeyes",
        "f-kiss",       "f-sweat",     "f-uwu",        "f-money",     "f-shock",
        "f-evil",       "f-frown",     "f-annoyed",    "f-smileplus", "f-skull",
        "f-baby",       "f-dizzy",     "f-confused",   "f-smug",      "f-scared",
        "f-determined", "f-pout",      "f-drowsy",     "f-curious",   "f-proud",
        "f-bored",      "g-heart",     "g-wave",       "g-thumb",     "g-peace",
        "g-fist",       "g-ok",        "g-heartcrack", "g-handheart", "g-heartpulse",
        "g-handshake",  "g-thumbdown", "sym-female",   "sym-male",    "c-shirt",
        "c-dress",      "c-skirt",     "c-pants",      "c-hoodie",    "c-cap",
        "c-tophat",     "c-bowtie",    "c-bow",        "p-glasses",   "o-ring",
        "o-lipstick",   "o-bag",       "o-mirror",     "o-crown",     "h-short",
        "h-bob",        "h-twin",      "h-bun",        "h-pony",      "h-curl",
        "h-long",       "h-braid",     "h-bangs",      "h-odango",    "h-drill",
        "h-wavy",       "h-side",      "h-ahoge",      "b-head",      "b-torso",
        "b-arm",        "b-leg",       "b-spine",      "b-shoulder",  "b-hip",
        "b-chest",      "pose-stand",  "pose-sit",     "pose-lean",   "pose-bow",
        "pose-jump",    "pose-cross",  "pose-tilt",    "pose-hip",    "p-cat",
        "a-catears",    "a-paw",       "a-rabbit",     "a-bear",      "a-dog",
        "a-fox",        "a-bird",      "a-fish",       "l-turtle",    "l-bug",
        "a-butterfly",  "l-feather",   "l-bone",       "tail-up",     "tail-down",
        "tail-curl",    "tail-fluff",  "p-mic",        "x-confetti",  "x-sparkle",
        "x-spark",      "l-wand",      "l-stars",      "o-balloon",   "o-gift",
        "o-cake",       "o-gem",       "l-diamond",    "l-trophy",    "l-medal",
        "o-award",      "o-flame",     "o-ghost",      "l-rocket",    "l-puzzle",
        "l-dice",       "l-bot",       "l-origami",    "o-infinity",  "l-cherry",
        "l-apple",      "l-icecream",  "l-pizza",      "l-cookie",    "l-candy",
        "l-croissant",  "l-egg",       "l-carrot",     "l-drumstick", "l-soda",
        "l-wine",       "o-coffee",    "l-flower",     "l-sprout",    "l-clover",
        "l-tree",       "l-banana",    "l-grape",      "l-sandwich",  "l-donut",
        "l-popcorn",    "l-beer",      "l-salad",      "l-citrus",    "l-milk",
        "l-soup",       "o-music",     "o-headphone",  "o-volume",    "o-mute",
        "o-video",      "o-image",     "o-palette",    "o-scissors",  "o-game",
        "l-camera",     "l-film",      "l-clapper",    "l-tv",        "l-disc",
        "l-guitar",     "l-piano",     "o-cloud",      "o-rain",      "o-snow",
        "o-rainbow",    "o-umbrella",  "o-leaf",       "o-moonstar",  "sun",
        "moon",         "droplet",     "o-clock",      "o-calendar",  "l-mountain",
        "l-compass",    "l-anchor",    "l-tent",       "l-plane",     "l-car",
        "l-bike",       "o-cloudsun",  "o-cloudmoon",  "o-cloudbolt", "o-wind",
        "o-sunrise",    "o-sunset",    "a-squirrel",   "a-snail",     "l-footprints",
        "l-sofa",       "o-move",      "o-rotate",     "o-layers",    "o-focus",
        "o-crosshair",  "o-timer",     "o-activity",   "o-waves",     "o-webcam",
        "o-keyboard",   "o-blend",     "o-monitor",    "o-contrast",  "o-fingerprint",
        "o-scanface",   "o-vibrate",   "sym-hash",     "sym-at",      "sym-ast",
        "sym-check",    "sym-cross",   "sym-badge",    "sym-shield",  "sym-atom",
        "sym-percent",  "sym-orbit",   "sym-dot",      "sym-target",  "o-bell",
        "o-bulb",       "l-lamp",      "o-eye",        "o-shield",    "o-flag",
        "o-bookmark",   "l-book",      "o-tag",        "o-power",     "o-shuffle",
        "o-repeat",     "bolt",        "star",         "link",        "pin",
        "snooze",       "gear",        "play",
    };
}

// These follow the picker ids in iconIds(), so they choose their words last. An id must not stand
// in both lists: the joined list would keep the duplicate, and the word table would count it
// twice.
QStringList makeInterfaceIcons() {
    return {
        "card",    "sym-user", "plug",   "check",    "search",   "stop",     "grid",
        "list",    "plus",     "x",      "locked",   "unlocked", "dots",     "chevd",
        "chevr",   "chevl",    "globe",  "reload",   "drag",     "camera",   "warn",
        "trash",   "save",     "upload", "download", "minus",    "sq",       "pencil",
        "sliders", "expand",   "panelR", "panelL",   "c-shoe",   "a-dragon",
    };
}

const QSet<QString> &idSet() {
    // Both calls return the same static list, so the two iterators form a valid range.
    static const QSet<QString> set(iconIds().cbegin(), iconIds().cend());
    return set;
}

// Reads SVG path data: numbers, flags and command letters, with white space and commas between.
class PathReader {
public:
    // Holds only a view, so the text must outlive the reader.
    explicit PathReader(QStringView data) : m_data(data) {}

    void skipSeparators() {
        while (m_pos < m_data.size() && (m_data[m_pos].isSpace() || m_data[m_pos] == u','))
            ++m_pos;
    }
    // Skips separators first, so trailing blanks count as the end, and after a false result peek()
    // and take() have a character to read.
    bool atEnd() {
        skipSeparators();
        return m_pos >= m_data.size();
    }
    qsizetype pos() const { return m_pos; }
    // Neither peek() nor take() checks bounds; callers test the position or atEnd() first.
    QChar peek() const { return m_data[m_pos]; }
    QChar take() { return m_data[m_pos++]; }

    // True when a number starts here (so a command's parameters repeat).
    bool numberAhead() {
        if (atEnd())
            return false;
        const QChar c = peek();
        return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
    }

    // Reads one number as far as it goes, so numbers need no separator: "10-5" gives 10 and -5,
    // and "1.5.5" gives 1.5 and .5. On failure the position returns to the start of the number,
    // which is where an error message then points.
    std::optional<double> number() {
        skipSeparators();
        const qsizetype start = m_pos;
        auto digits = [this] {
            qsizetype n = 0;
            while (m_pos < m_data.size() && m_data[m_pos].isDigit()) {
                ++m_pos;
                ++n;
            }
            return n;
        };
        if (m_pos < m_data.size() && (peek() == u'-' || peek() == u'+'))
            ++m_pos;
        qsizetype mantissa = digits();
        if (m_pos < m_data.size() && peek() == u'.') {
            ++m_pos;
            mantissa += digits();
        }
        // A sign or a dot without a digit on either side is not a number.
        if (mantissa == 0) {
            m_pos = start;
            return std::nullopt;
        }
        if (m_pos < m_data.size() && (peek() == u'e' || peek() == u'E')) {
            const qsizetype mark = m_pos++;
            if (m_pos < m_data.size() && (peek() == u'-' || peek() == u'+'))
                ++m_pos;
            if (digits() == 0)
                m_pos = mark; // an 'e' without digits is not part of the number
        }
        bool ok = false;
        const double value = m_data.sliced(start, m_pos - start).toDouble(&ok);
        // Catches values too large for a double, such as 1e999, before they can reach the path.
        if (!ok || !std::isfinite(value)) {
            m_pos = start;
            return std::nullopt;
        }
        return value;
    }

    // Arc flags are single characters and may be written without separators ("a1 1 0 0110 10").
    std::optional<bool> flag() {
        // Takes a single character where number() would swallow the whole run: "0110" must give
        // flag 0, flag 1 and then the coordinate 10.
        skipSeparators();
        if (m_pos < m_data.size() && (peek() == u'0' || peek() == u'1'))
            return take() == u'1';
        return std::nullopt;
    }

private:
    QStringView m_data;
    qsizetype m_pos = 0;
};

// Appends an elliptical arc from `from` to `to` as cubic curves (SVG's endpoint parameterisation).
void arcTo(QPainterPath &path, QPointF from, double rx, double ry, double rotationDeg,
           bool largeArc, bool sweep, QPointF to) {
    // Coinciding end points draw nothing; they define no chord, and den below would be zero.
    if (from == to)
        return;
    // The sign of a radius is ignored. A zero radius becomes a straight line, which also keeps the
    // divisions by rx and ry valid.
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const double phi = qDegreesToRadians(rotationDeg);
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    // Half the chord, turned by -phi into the frame where the ellipse's axes are the coordinate
    // axes.
    const double dx = (from.x() - to.x()) / 2, dy = (from.y() - to.y()) / 2;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    // Above 1 the ellipse is too small to reach both points, so both radii grow by the same factor
    // until it just fits. For a chord from (0,0) to (10,0) with radii 2, x1 is -5, lambda is 25/4
    // = 6.25, and the radii become 2 * 2.5 = 5, half the chord.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After the radii were enlarged num is zero in theory and may round to slightly below it; the
    // clamp keeps the square root real.
    double coef = std::sqrt(std::max(0.0, num / den));
    // Two ellipses of this size pass through both points, with centres on opposite sides of the
    // chord. The flags choose between them, and equal flags take the negative root.
    if (largeArc == sweep)
        coef = -coef;
    const double cxp = coef * rx * y1 / ry;
    const double cyp = -coef * ry * x1 / rx;
    // Turns the centre back by phi and moves it by the midpoint of the chord.
    const double cx = cosPhi * cxp - sinPhi * cyp + (from.x() + to.x()) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (from.y() + to.y()) / 2;

    // The start (u) and the end (v) as seen from the centre on a unit circle, which turns the rest
    // into plain angles.
    const double ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry;
    const double vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
    const double theta1 = std::atan2(uy, ux);
    // Cross and dot product give the signed angle from u to v, between -pi and pi. A full turn is
    // then added or taken away where the sign disagrees with sweep, so -90 degrees with sweep set
    // becomes 270.
    double delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    if (!sweep && delta > 0)
        delta -= 2 * M_PI;
    else if (sweep && delta < 0)
        delta += 2 * M_PI;

    // One cubic covers at most a quarter turn, beyond which the approximation gets visibly worse.
    // The small subtraction stops rounding from adding a piece: a half turn computed as
    // 2.0000000001 quarters stays at 2.
    const int segments = std::max(1, int(std::ceil(std::abs(delta) / (M_PI / 2) - 1e-9)));
    const double step = delta / segments;
    // Length of the control handles on the unit circle, about 0.552 for a quarter turn. It carries
    // the sign of step, so the same formulas serve both directions.
    const double t = 4.0 / 3.0 * std::tan(step / 4);
    // Takes a unit circle point to the real ellipse: scale by the radii, rotate by phi, move to
    // the centre.
    auto map = [&](double x, double y) {
        return QPointF(cx + rx * x * cosPhi - ry * y * sinPhi,
                       cy + rx * x * sinPhi + ry * y * cosPhi);
    };
    double a = theta1;
    for (int i = 0; i < segments; ++i) {
        const double b = a + step;
        // Each control point lies on the tangent at its end of the piece, which makes neighbouring
        // pieces join smoothly.
        const QPointF c1 = map(std::cos(a) - t * std::sin(a), std::sin(a) + t * std::cos(a));
        const QPointF c2 = map(std::cos(b) + t * std::sin(b), std::sin(b) - t * std::cos(b));
        // The last piece ends exactly on `to`, not on a computed point, so the path agrees with
        // the position the parser carries on from.
        const QPointF end = i == segments - 1 ? to : map(std::cos(b), std::sin(b));
        path.cubicTo(c1, c2, end);
        a = b;
    }
}

} // namespace

const QStringList &pickerIcons() {
    static const QStringList list = makePickerIcons();
    return list;
}

const QStringList &interfaceIcons() {
    static const QStringList list = makeInterfaceIcons();
    return list;
}

const QStringList &iconIds() {
    static const QStringList list = pickerIcons() + interfaceIcons();
    return list;
}

// Exact, case-sensitive match on the full id, prefix included.
bool isIconId(QStringView id) { return idSet().contains(id.toString()); }

bool isImageValue(QStringView value) {
    // The match is case-sensitive: "HTTP:" is not taken as a picture, so such a value is treated
    // as an id and drawn with the fallback glyph.
    for (const char *prefix : {"data:", "blob:", "http:", "https:", "img:"}) {
        if (value.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

QString imageSource(QStringView value) {
    // Removes one prefix only: "img:data:..." becomes "data:...".
    if (value.startsWith(u"img:"))
        value = value.sliced(4);
    return value.toString();
}

QString glyphIdFor(QStringView value) {
    return isIconId(value) ? value.toString() : QString(unknownIcon);
}

int imageCornerRadius(qreal size) { return qRound(size * 0.26); }

// Runs one command with one set of parameters per loop pass. On failure the partial path is
// dropped and `error`, if given, receives the reason and the character offset; on success `error`
// is left untouched.
std::optional<QPainterPath> parsePathData(QStringView data, QString *error) {
    PathReader in(data);
    QPainterPath path;
    // All three are absolute, even for relative commands. lastControl means something only while
    // `previous` names a curve of the same family.
    QPointF current, subpathStart, lastControl;
    QChar command, previous;
    bool started = false;

    auto fail = [&](const QString &what) -> std::optional<QPainterPath> {
        if (error)
            *error = QStringLiteral("%1 at %2").arg(what).arg(in.pos());
        return std::nullopt;
    };

    while (!in.atEnd()) {
        // A letter starts a new command; otherwise `command` keeps its value, so "L1 1 2 2" draws
        // two lines.
        if (in.peek().isLetter()) {
            command = in.take();
        } else if (command.isNull() || command == u'z' || command == u'Z') {
            return fail(QStringLiteral("expected a command"));
        } // else: the previous command's parameters repeat
        if (!started && command != u'M' && command != u'm')
            return fail(QStringLiteral("path data must start with M"));
        started = true;

        const bool rel = command.isLower();
        // Fixed before the command moves `current`, so the control points and end point of a
        // relative curve all count from where that curve starts, not from each other.
        const QPointF origin = rel ? current : QPointF();
        // Writes p only when both coordinates were read.
        auto point = [&](QPointF &p) {
            const auto x = in.number();
            const auto y = x ? in.number() : std::nullopt;
            if (!y)
                return false;
            p = origin + QPointF(*x, *y);
            return true;
        };
        const QChar upper = command.toUpper();
        switch (upper.unicode()) {
        case 'M': {
            QPointF p;
            if (!point(p))
                return fail(QStringLiteral("M needs x y"));
            path.moveTo(p);
            current = subpathStart = p;
            // Further coordinate pairs after a moveto are linetos.
            command = rel ? u'l' : u'L';
            previous = u'M';
            continue;
        }
        case 'Z':
            path.closeSubpath();
            // A relative command after Z counts from the start of the closed subpath: "M5 5 l10 0
            // z m2 0" moves to (7,5).
            current = subpathStart;
            break;
        case 'L': {
            QPointF p;
            if (!point(p))
                return fail(QStringLiteral("L needs x y"));
            path.lineTo(p);
            current = p;
            break;
        }
        case 'H':
        case 'V': {
            const auto v = in.number();
            if (!v)
                return fail(QStringLiteral("%1 needs a number").arg(upper));
            // Starts from the current point, so the coordinate that is not given stays the same.
            QPointF p = current;
            if (upper == u'H')
                p.setX(rel ? current.x() + *v : *v);
            else
                p.setY(rel ? current.y() + *v : *v);
            path.lineTo(p);
            current = p;
            break;
        }
        case 'C':
        case 'S': {
            QPointF c1, c2, p;
            if (upper == u'C') {
                if (!point(c1))
                    return fail(QStringLiteral("C needs six numbers"));
            } else {
                // A smooth curve mirrors the previous control point about the current point: at
                // (10,10) with the last control at (8,6) it uses (12,14). After any other command
                // there is nothing to mirror, and the current point itself serves.
                const bool follows = previous == u'C' || previous == u'S';
                c1 = follows ? 2 * current - lastControl : current;
            }
            if (!point(c2) || !point(p))
                return fail(QStringLiteral("%1 needs more numbers").arg(upper));
            path.cubicTo(c1, c2, p);
            lastControl = c2;
            current = p;
            break;
        }
        case 'Q':
        case 'T': {
            QPointF c, p;
            if (upper == u'Q') {
                if (!point(c))
                    return fail(QStringLiteral("Q needs four numbers"));
            } else {
                const bool follows = previous == u'Q' || previous == u'T';
                c = follows ? 2 * current - lastControl : current;
            }
            if (!point(p))
                return fail(QStringLiteral("%1 needs more numbers").arg(upper));
            path.quadTo(c, p);
            // For T this stores the mirrored point, so a chain of T commands keeps mirroring from
            // one to the next.
            lastControl = c;
            current = p;
            break;
        }
        case 'A': {
            // Each value is read only if the one before it was found, so a set `sweep` proves that
            // all five are there. Radii and rotation are never offset by the origin; only the end
            // point is.
            const auto rx = in.number();
            const auto ry = rx ? in.number() : std::nullopt;
            const auto rot = ry ? in.number() : std::nullopt;
            const auto large = rot ? in.flag() : std::nullopt;
            const auto sweep = large ? in.flag() : std::nullopt;
            QPointF p;
            if (!sweep || !point(p))
                return fail(QStringLiteral("A needs rx ry rotation large-arc sweep x y"));
            arcTo(path, current, *rx, *ry, *rot, *large, *sweep, p);
            current = p;
            break;
        }
        default:
            return fail(QStringLiteral("unknown command %1").arg(command));
        }
        previous = upper;
        // Z takes no parameters, so numbers cannot repeat it.
        if ((upper == u'Z') && in.numberAhead())
            return fail(QStringLiteral("numbers after Z"));
    }
    // Reached for text that is empty or holds only separators.
    if (!started)
        return fail(QStringLiteral("empty path data"));
    return path;
}

void addGlyphLines(GlyphTable &table, QStringView text, const QString &source) {
    qsizetype lineNo = 0;
    for (QStringView line : text.split(u'\n')) {
        // Counts blank and comment lines too, so reported numbers match the file.
        ++lineNo;
        // Lets files with CRLF line ends load the same way.
        if (line.endsWith(u'\r'))
            line.chop(1);
        // '#' marks a comment only in the first column.
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        auto report = [&](const QString &what) {
            table.errors << QStringLiteral("%1:%2: %3").arg(source).arg(lineNo).arg(what);
        };
        const qsizetype tab = line.indexOf(u'\t');
        // Covers both a missing tab (-1) and an empty id (0).
        if (tab <= 0) {
            report(QStringLiteral("expected id<TAB>path data"));
            continue;
        }
        const QString id = line.first(tab).trimmed().toString();
        const QString data = line.sliced(tab + 1).trimmed().toString();
        // The first drawing wins, also across files, since they share one table. A row that failed
        // to parse was not inserted, so a later row may still supply that id.
        if (table.paths.contains(id)) {
            report(QStringLiteral("%1 drawn twice").arg(id));
            continue;
        }
        QString why;
        const auto path = parsePathData(data, &why);
        if (!path) {
            report(QStringLiteral("%1: %2").arg(id, why));
            continue;
        }
        // The three containers are filled together, after the last check, so they hold the same
        // ids.
        table.paths.insert(id, *path);
        table.pathData.insert(id, data);
        table.ids << id;
    }
}

GlyphTable loadGlyphTables(const QString &dir) {
    GlyphTable table;
    const QDir folder(dir);
    // Name order makes the result repeatable: it fixes the order of `ids` and which of two
    // duplicates is kept.
    const QStringList files =
        folder.entryList({QStringLiteral("glyphs*.tsv")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        table.errors << QStringLiteral("%1: no glyphs*.tsv").arg(dir);
    for (const QString &name : files) {
        QFile file(folder.filePath(name));
        // An unreadable file is recorded and the others still load.
        if (!file.open(QIODevice::ReadOnly)) {
            table.errors << QStringLiteral("%1: %2").arg(name, file.errorString());
            continue;
        }
        addGlyphLines(table, QString::fromUtf8(file.readAll()), name);
    }
    return table;
}

const GlyphTable &glyphTable() {
    static const GlyphTable table = loadGlyphTables(QStringLiteral(":/kumopad/glyphs"));
    return table;
}

// Looks in the drawings, not in the id list. If even the fallback glyph is absent, the result is
// an empty path, which draws nothing.
QPainterPath glyphPath(QStringView id) {
    const auto &paths = glyphTable().paths;
    auto it = paths.constFind(id.toString());
    if (it == paths.cend())
        it = paths.constFind(QString(unknownIcon));
    return it == paths.cend() ? QPainterPath() : *it;
}

} // namespace kumopad::icons
