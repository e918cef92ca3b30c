#include "resources/autoicon.h"
#include "resources/iconkeywords.h"

#include "testmain.h"

#include <QSet>
#include <QTest>

using namespace kumopad;

namespace {

// The icon set's ids: the 253 the pickers offer, then the 34 the interface and the automatic
// choice use on their own.
const QStringList &iconSetIds() {
    static const QStringList ids =
        QStringLiteral(
            "f-smile f-laugh f-wink f-love f-star f-neutral f-surprise f-tongue f-sleep f-cry "
            "f-angry f-blush f-sob f-cool f-xeyes f-kiss f-sweat f-uwu f-money f-shock f-evil "
            "f-frown f-annoyed f-smileplus f-skull f-baby f-dizzy f-confused f-smug f-scared "
            "f-determined f-pout f-drowsy f-curious f-proud f-bored g-heart g-wave g-thumb g-peace "
            "g-fist g-ok g-heartcrack g-handheart g-heartpulse g-handshake g-thumbdown sym-female "
            "sym-male c-shirt c-dress c-skirt c-pants c-hoodie c-cap c-tophat c-bowtie c-bow "
            "p-glasses o-ring o-lipstick o-bag o-mirror o-crown h-short h-bob h-twin h-bun h-pony "
            "h-curl h-long h-braid h-bangs h-odango h-drill h-wavy h-side h-ahoge b-head b-torso "
            "b-arm b-leg b-spine b-shoulder b-hip b-chest pose-stand pose-sit pose-lean pose-bow "
            "pose-jump pose-cross pose-tilt pose-hip p-cat a-catears a-paw a-rabbit a-bear a-dog "
            "a-fox a-bird a-fish l-turtle l-bug a-butterfly l-feather l-bone tail-up tail-down "
            "tail-curl tail-fluff p-mic x-confetti x-sparkle x-spark l-wand l-stars o-balloon "
            "o-gift o-cake o-gem l-diamond l-trophy l-medal o-award o-flame o-ghost l-rocket "
            "l-puzzle l-dice l-bot l-origami o-infinity l-cherry l-apple l-icecream l-pizza "
            "l-cookie l-candy l-croissant l-egg l-carrot l-drumstick l-soda l-wine o-coffee "
            "l-flower l-sprout l-clover l-tree l-banana l-grape l-sandwich l-donut l-popcorn "
            "l-beer "
            "l-salad l-citrus l-milk l-soup o-music o-headphone o-volume o-mute o-video o-image "
            "o-palette o-scissors o-game l-camera l-film l-clapper l-tv l-disc l-guitar l-piano "
            "o-cloud o-rain o-snow o-rainbow o-umbrella o-leaf o-moonstar sun moon droplet o-clock "
            "o-calendar l-mountain l-compass l-anchor l-tent l-plane l-car l-bike o-cloudsun "
            "o-cloudmoon o-cloudbolt o-wind o-sunrise o-sunset a-squirrel a-snail l-footprints "
            "l-sofa o-move o-rotate o-layers o-focus o-crosshair o-timer o-activity o-waves "
            "o-webcam o-keyboard o-blend o-monitor o-contrast o-fingerprint o-scanface o-vibrate "
            "sym-hash sym-at sym-ast sym-check sym-cross sym-badge sym-shield sym-atom sym-percent "
            "sym-orbit sym-dot sym-target o-bell o-bulb l-lamp o-eye o-shield o-flag o-bookmark "
            "l-book o-tag o-power o-shuffle o-repeat bolt star link pin snooze gear play "
            "card sym-user plug check search stop grid list plus x locked unlocked dots chevd "
            "chevr "
            "chevl globe reload drag camera warn trash save upload download minus sq pencil "
            "sliders "
            "expand panelR panelL c-shoe a-dragon")
            .split(u' ');
    return ids;
}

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
        const QSet<QString> set(iconSetIds().begin(), iconSetIds().end());
        QCOMPARE(set.size(), 287);
        const auto &rows = iconKeywordRows();
        QCOMPARE(rows.size(), 190u);
        QSet<QString> distinct;
        int keywords = 0;
        int ascii = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const QString icon = QString::fromLatin1(rows[i].icon);
            QVERIFY2(set.contains(icon), qPrintable(QString("row %1: %2").arg(i + 1).arg(icon)));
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
