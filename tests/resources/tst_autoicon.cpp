#include "resources/autoicon.h"
#include "resources/iconkeywords.h"
#include "resources/icons.h"

#include "testmain.h"

#include <QSet>
#include <QTest>

using namespace kumopad;

namespace {

bool isAsciiKeyword(const QString &k) {
    return std::all_of(k.begin(), k.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

class AutoIconTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        QTest::newRow("dollar after a digit") << "5$"
                                              << "";

        // Longest keyword first, table order among equal lengths.
        QTest::newRow("longer keyword of a later row") << "mic mute"
                                                       << "o-mute";
        QTest::newRow("CJK compound over its part") << "猫耳"
                                                    << "a-catears";
        QTest::newRow("hair color over a colour word") << "Hair Color Red"
                                                       << "o-palette";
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
        QTest::newRow("mixed brackets and spaces") << "  【Sunglasses]  cat"
                                                   << "p-cat";
        QTest::newRow("one prefix only") << "[a][sunglasses]"
                                         << "f-cool";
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
        QCOMPARE(autoIcon(name).value_or(QString()), icon);
    }

    void tableRowsNameIconsOfTheSet() {
        const auto &rows = iconKeywordRows();
        QCOMPARE(rows.size(), 190u);
        QSet<QString> distinct;
        int keywords = 0;
        int ascii = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const QString icon = QString::fromLatin1(rows[i].icon);
            QVERIFY2(icons::isIconId(icon), qPrintable(QString("row %1: %2").arg(i + 1).arg(icon)));
            distinct.insert(icon);
            QSet<QString> inRow;
            for (const char *raw : rows[i].keywords) {
                const QString k = QString::fromUtf8(raw).trimmed().toLower();
                QVERIFY2(!k.isEmpty(), qPrintable(QString("row %1: empty keyword").arg(i + 1)));
                QVERIFY2(!inRow.contains(k),
                         qPrintable(QString("row %1: %2 twice").arg(i + 1).arg(k)));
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
