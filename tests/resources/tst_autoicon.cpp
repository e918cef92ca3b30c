/*
 * Checks autoIcon(), which picks an icon from the keywords found in a name. referenceIcon() states
 * the same rule as a slow, plain search, and the first test compares the two over names built from
 * the keyword table. The second test pins chosen names to fixed icons, including the bracket
 * prefix, which referenceIcon() doesn't handle. The last one checks the table itself.
 */
#include "resources/autoicon.h"
#include "resources/iconkeywords.h"
#include "resources/icons.h"

#include "testmain.h"

#include <QSet>
#include <QTest>

using namespace kumopad;

namespace {

// Decides which rule a keyword follows: ASCII ones must stand as words, others match anywhere in
// the text, since CJK text has no spaces between words.
bool isAsciiKeyword(const QString &k) {
    return std::all_of(k.begin(), k.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The rule as written, keyword by keyword over the whole name: the longest keyword found wins,
// ties by table order; ASCII keywords as words with an optional plural "s".
std::optional<QString> referenceIcon(const QString &text) {
    struct Entry {
        QString keyword, icon;
    };
    // Built once, as the function runs for several names per keyword.
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> out;
        for (const IconKeywordRow &row : iconKeywordRows())
            for (const char *raw : row.keywords)
                if (QString k = QString::fromUtf8(raw).trimmed().toLower(); !k.isEmpty())
                    out.push_back({k, QString::fromLatin1(row.icon)});
        // The sort has to be stable: among keywords of equal length, the one from the earlier row
        // must stay in front.
        std::stable_sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) {
            return a.keyword.size() > b.keyword.size();
        });
        return out;
    }();
    // ASCII letters only, so a CJK character next to a keyword counts as a word boundary.
    const auto letter = [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); };
    // The entries are in order of precedence, so the first valid hit is the answer, wherever it
    // stands in the name.
    for (const Entry &e : entries) {
        // Goes on after a rejected hit, because a later one may pass: in "scatter cat" the first
        // "cat" follows an "s", the second stands alone.
        for (qsizetype at = text.indexOf(e.keyword); at >= 0;
             at = text.indexOf(e.keyword, at + 1)) {
            if (!isAsciiKeyword(e.keyword))
                return e.icon;
            // A letter or a digit in front rules the hit out: "scatter" and "2cat" give nothing.
            if (at > 0 && text[at - 1].unicode() < 0x80 && text[at - 1].isLetterOrNumber())
                continue;
            // Steps over one plural "s" before looking at what follows. "cats" ends there and
            // matches; in "catsup" a "u" comes next and the hit is dropped.
            qsizetype end = at + e.keyword.size();
            if (end < text.size() && text[end] == u's')
                ++end;
            // Only a letter blocks at the end, unlike in front: "cat2" matches, "2cat" doesn't.
            if (end == text.size() || !letter(text[end]))
                return e.icon;
        }
    }
    return std::nullopt;
}

} // namespace

class AutoIconTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every keyword of the table, alone, inside words, next to others and repeated, chooses
    // what the rule as written chooses (the names are read once, not once per keyword).
    void agreesWithTheRuleForEveryKeyword() {
        QStringList keywords;
        for (const IconKeywordRow &row : iconKeywordRows())
            for (const char *raw : row.keywords)
                keywords << QString::fromUtf8(raw).trimmed().toLower();
        int checked = 0;
        for (qsizetype i = 0; i < keywords.size(); ++i) {
            const QString &k = keywords[i];
            // Pairs each keyword with one from elsewhere in the table (0 with 3, 1 with 10), the
            // same on each run, so a failure can be repeated.
            const QString &other = keywords[(i * 7 + 3) % keywords.size()];
            for (const QString &name :
                 {k, k + u's', u'x' + k, k + u'x', u'2' + k, k + QStringLiteral(" ") + other,
                  other + k, QStringLiteral("a") + k + k + QStringLiteral("s b"),
                  QStringLiteral("我") + k + QStringLiteral("的")}) {
                // referenceIcon() neither lowers nor trims its text, so that is done here;
                // autoIcon() gets the raw name.
                QCOMPARE(autoIcon(name), referenceIcon(name.toLower().trimmed()));
                ++checked;
            }
        }
        // Without this, an empty table would pass with nothing compared.
        QVERIFY(checked > 100);
    }

    void choosesByName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon"); // empty: no icon

        // Whole words for ASCII keywords, with an optional plural s.
        QTest::newRow("two-word keyword") << "Cat Ears ON"
                                          << "a-catears";
        QTest::newRow("plural s") << "cats"
                                  << "p-cat";
        QTest::newRow("letter follows") << "catgirl"
                                        << "";
        QTest::newRow("letter precedes") << "scatter"
                                         << "";
        QTest::newRow("s then a letter") << "catsup"
                                         << "";
        QTest::newRow("digit precedes") << "2cat"
                                        << "";
        QTest::newRow("digit follows") << "cat2"
                                       << "p-cat";
        QTest::newRow("upper case") << "CAT"
                                    << "p-cat";
        // The CJK character before "lol" is no ASCII letter or digit, so the word starts there.
        QTest::newRow("after a CJK character") << "超lol"
                                               << "f-laugh";
        QTest::newRow("short word alone") << "hi"
                                          << "g-wave";
        QTest::newRow("short word inside a word") << "this"
                                                  << "";
        QTest::newRow("no plain ok keyword") << "OK"
                                             << "";
        // Regular-expression characters in keywords mean themselves.
        QTest::newRow("dollar keyword") << "Pay $5"
                                        << "f-money";
        QTest::newRow("question mark keyword") << "Reaction !?"
                                               << "f-surprise";
        // The digit rule holds for signs as well: the 5 in front of "$" rules it out.
        QTest::newRow("dollar after a digit") << "5$"
                                              << "";

        // Longest keyword first, table order among equal lengths.
        QTest::newRow("longer keyword of a later row") << "mic mute"
                                                       << "o-mute";
        QTest::newRow("CJK compound over its part") << "猫耳"
                                                    << "a-catears";
        QTest::newRow("hair color over a colour word") << "Hair Color Red"
                                                       << "o-palette";
        // Both words have four letters, so the row decides and not the place in the name; the next
        // test swaps them and expects the same icon.
        QTest::newRow("equal length: earlier row") << "fish bear"
                                                   << "a-bear";
        QTest::newRow("equal length: order in name irrelevant") << "bear fish"
                                                                << "a-bear";
        QTest::newRow("substring inside CJK text") << "小猫咪"
                                                   << "p-cat";

        // The leading bracket prefix is not part of the name.
        QTest::newRow("only a prefix") << "[Face]"
                                       << "";
        QTest::newRow("empty prefix") << "【】cat"
                                      << "p-cat";
        QTest::newRow("prefix words ignored") << "[Sunglasses] cat"
                                              << "p-cat";
        // Spaces before the prefix are allowed, and the closing bracket may be of another kind
        // than the opening one.
        QTest::newRow("mixed brackets and spaces") << "  【Sunglasses]  cat"
                                                   << "p-cat";
        // Only the first bracket pair is dropped, so the word in the second still counts.
        QTest::newRow("one prefix only") << "[a][sunglasses]"
                                         << "f-cool";
        // Without a closing bracket there is no prefix. The "[" is neither letter nor digit, so
        // "cat ears" still starts a word.
        QTest::newRow("unclosed bracket stays") << "[cat ears"
                                                << "a-catears";
        QTest::newRow("prefix not at the start") << "cat [sunglasses]"
                                                 << "f-cool";

        QTest::newRow("empty name") << ""
                                    << "";
        QTest::newRow("white space only") << "   "
                                          << "";
        QTest::newRow("nothing matches") << "Hotkey 7"
                                         << "";
    }
    void choosesByName() {
        QFETCH(QString, name);
        QFETCH(QString, icon);
        // No icon is turned into an empty string to fit the data column.
        QCOMPARE(autoIcon(name).value_or(QString()), icon);
    }

    void tableRowsNameIconsOfTheSet() {
        const auto &rows = iconKeywordRows();
        // This and the three totals at the end are exact, so a change to the table has to update
        // them too.
        QCOMPARE(rows.size(), 190u);
        QSet<QString> distinct;
        int keywords = 0;
        int ascii = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const QString icon = QString::fromLatin1(rows[i].icon);
            // Rows are counted from 1 in the failure messages.
            QVERIFY2(icons::isIconId(icon), qPrintable(QString("row %1: %2").arg(i + 1).arg(icon)));
            distinct.insert(icon);
            // Duplicates are looked for within one row only. A keyword may stand in two rows; the
            // earlier row then wins.
            QSet<QString> inRow;
            for (const char *raw : rows[i].keywords) {
                const QString k = QString::fromUtf8(raw).trimmed().toLower();
                QVERIFY2(!k.isEmpty(), qPrintable(QString("row %1: empty keyword").arg(i + 1)));
                QVERIFY2(!inRow.contains(k),
                         qPrintable(QString("row %1: %2 twice").arg(i + 1).arg(k)));
                // Without surrogates each QChar is a whole character, so keyword length, which
                // decides precedence, counts characters.
                QVERIFY2(std::all_of(k.begin(), k.end(), [](QChar c) { return !c.isSurrogate(); }),
                         qPrintable(QString("row %1: %2 outside the BMP").arg(i + 1).arg(k)));
                inRow.insert(k);
                ++keywords;
                ascii += isAsciiKeyword(k) ? 1 : 0;
            }
        }
        QCOMPARE(distinct.size(), 160);
        QCOMPARE(keywords, 1584);
        QCOMPARE(ascii, 527);
    }
};

KUMOPAD_TEST(AutoIconTest)
#include "tst_autoicon.moc"
