/*
 * Checks how matchName() turns a typed name into one item of a deck, and how candidateLines()
 * prints a list of candidates. The lookup goes from strict to loose: an exact id, then an exact
 * name, then a name ignoring case. Several hits at the same level are Ambiguous; no hit is
 * Unknown, with close names as candidates.
 */
#include "remote/namematch.h"

#include "testmain.h"

#include <QTest>

using namespace kumopad::remote;

namespace {

using K = Candidate::Kind;

// Expected ids are compared in this order, so moving an entry changes the results.
QList<Candidate> deck() {
    return {
        {K::Hotkey, "hk-happy", "Happy face"},
        {K::Hotkey, "hk-HAPPY", "HAPPY FACE"}, // differs from the first only in case
        {K::Hotkey, "hk-wave", "Wave"},
        {K::Hotkey, "hk-twin-1", "Twin"},
        {K::Combo, "c-twin", "Twin"},
        {K::Cycle, "s-lamp", "Lamp"},
        {K::Hotkey, "Lamp", "Lantern"}, // an id that is another item's name
        {K::Hotkey, "hk-nameless", ""},
        {K::Hotkey, "hk-sad", "Sad face"},
    };
}

} // namespace

Q_DECLARE_METATYPE(kumopad::remote::NameMatch::Result)

class NameMatchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void match_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<NameMatch::Result>("result");
        QTest::addColumn<QStringList>("ids");
        using R = NameMatch::Result;
        QTest::newRow("exact name") << "Wave" << R::Found << QStringList{"hk-wave"};
        QTest::newRow("exact name beats case-folded")
            << "Happy face" << R::Found << QStringList{"hk-happy"};
        QTest::newRow("exact name, other case")
            << "HAPPY FACE" << R::Found << QStringList{"hk-HAPPY"};
        // Neither name is spelled this way, so both fit only when case is ignored.
        QTest::newRow("case-folded, two hits is ambiguous")
            << "happy face" << R::Ambiguous << QStringList{"hk-happy", "hk-HAPPY"};
        QTest::newRow("case-folded, one hit") << "wAVE" << R::Found << QStringList{"hk-wave"};
        QTest::newRow("same name across kinds is ambiguous")
            << "Twin" << R::Ambiguous << QStringList{"hk-twin-1", "c-twin"};
        QTest::newRow("the id tells them apart") << "c-twin" << R::Found << QStringList{"c-twin"};
        // "Lamp" is the id of Lantern and the name of a cycle; the id wins and there is no
        // ambiguity.
        QTest::newRow("id beats a name") << "Lamp" << R::Found << QStringList{"Lamp"};
        QTest::newRow("nameless hotkey by id")
            << "hk-nameless" << R::Found << QStringList{"hk-nameless"};
        QTest::newRow("ids are exact") << "HK-SAD" << R::Unknown << QStringList{};
        QTest::newRow("unknown lists close names")
            << "face" << R::Unknown << QStringList{"hk-happy", "hk-HAPPY", "hk-sad"};
        // Closeness works both ways: here the name lies inside the query, in the row above the
        // query lies inside the names.
        QTest::newRow("unknown, the name inside the query")
            << "Wave please" << R::Unknown << QStringList{"hk-wave"};
        QTest::newRow("unknown, nothing close") << "zzz" << R::Unknown << QStringList{};
        // An empty query must neither find the nameless hotkey nor list the deck as close,
        // although an empty text is contained in any name.
        QTest::newRow("empty names nothing") << "" << R::Unknown << QStringList{};
        // The leading space prevents a match, yet "Wave" lies inside the query and so is offered
        // as close.
        QTest::newRow("no trimming") << " Wave" << R::Unknown << QStringList{"hk-wave"};
    }
    void match() {
        QFETCH(QString, query);
        QFETCH(NameMatch::Result, result);
        QFETCH(QStringList, ids);
        const NameMatch m = matchName(deck(), query);
        QCOMPARE(m.result, result);
        QStringList got;
        for (const auto &c : m.candidates)
            got << c.id;
        QCOMPARE(got, ids);
    }

    void candidateLinesAreCapped() {
        QList<Candidate> many;
        for (int i = 0; i < 25; ++i)
            many << Candidate{K::Hotkey, QStringLiteral("id%1").arg(i),
                              QStringLiteral("n%1").arg(i)};
        // 25 candidates with a cap of 20 give 20 lines and one for the remaining 5, so 21.
        const QStringList lines = candidateLines(many, 20).split(u'\n');
        QCOMPARE(lines.size(), 21);
        QCOMPARE(lines.first(), QStringLiteral("  hotkey \"n0\" (id0)"));
        QCOMPARE(lines.last(), QStringLiteral("  and 5 more"));
    }
};

KUMOPAD_TEST(NameMatchTest)
#include "tst_namematch.moc"
