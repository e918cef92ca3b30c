/*
 * Feeds JSON texts to parseJson and compares the compact dump of the result, or its absence, with
 * the expected bytes. The rows cover the nesting cap from both sides, brackets that must not count
 * as nesting, and unpaired surrogate escapes, which become U+FFFD. A second table checks the depth
 * reported for values that parsed.
 */
#include "base/json.h"

#include "testmain.h"

#include <QTest>

using namespace kumopad;

namespace {

// Repeats open, then inner, then close: depth 2 with brackets around 1 gives [[1]]. It loops
// instead of recursing, so 100,000 levels cost no stack here.
std::string nested(int depth, const std::string &open, const std::string &inner,
                   const std::string &close) {
    std::string text;
    text.reserve(size_t(depth) * (open.size() + close.size()) + inner.size());
    for (int i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

std::string arrays(int depth) { return nested(depth, "[", "1", "]"); }

} // namespace

class JsonParseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // `expected` is the compact text of the parsed value, or empty when the input must be
    // refused. A refused input must come back as nullopt, without taking the stack with it.
    void parse_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");

        const auto text = [](const std::string &s) { return QByteArray::fromStdString(s); };
        // Empty marks a refusal, which is unambiguous because no JSON value dumps to empty text.
        const QByteArray refused;

        QTest::newRow("arrays at the cap") << text(arrays(kMaxJsonDepth))
                                           << text(arrays(kMaxJsonDepth));
        QTest::newRow("arrays one over the cap") << text(arrays(kMaxJsonDepth + 1)) << refused;
        QTest::newRow("objects at the cap")
            << text(nested(kMaxJsonDepth, R"({"a":)", "null", "}"))
            << text(nested(kMaxJsonDepth, R"({"a":)", "null", "}"));
        // Each repetition adds two levels and the remainder term corrects for parity. A cap of 100
        // gives 100 + 1 levels, a cap of 101 gives 100 + 2.
        QTest::newRow("objects and arrays one over the cap")
            << text(nested(kMaxJsonDepth / 2, R"({"a":[)", arrays(kMaxJsonDepth % 2 + 1), "]}"))
            << refused;
        QTest::newRow("100000 deep") << text(arrays(100'000)) << refused;
        QTest::newRow("100000 deep inside a reply")
            << text(R"({"requestID":"r","data":{"x":)" + arrays(100'000) + "}}") << refused;
        QTest::newRow("100000 deep, never closed") << text(std::string(100'000, '[')) << refused;
        // The escaped quote does not end the string, so the braces after it are still text. The
        // expected form differs only by the space after the comma.
        QTest::newRow("brackets inside strings do not nest")
            << text("[\"[[[[\\\"{{{{\", \"" + std::string(1000, '[') + "\"]")
            << text("[\"[[[[\\\"{{{{\",\"" + std::string(1000, '[') + "\"]");
        // Each branch reaches exactly the cap with the outer array, so depth must fall again when
        // a branch closes.
        QTest::newRow("siblings do not add up")
            << text("[" + arrays(kMaxJsonDepth - 1) + "," + arrays(kMaxJsonDepth - 1) + "]")
            << text("[" + arrays(kMaxJsonDepth - 1) + "," + arrays(kMaxJsonDepth - 1) + "]");

        // The literal is split before b because b is a hex digit and would be absorbed into the
        // \xBD escape.
        QTest::newRow("lone high surrogate")
            << QByteArray(R"(["a\ud83db"])") << QByteArray("[\"a\xEF\xBF\xBD" "b\"]");
        QTest::newRow("lone high surrogate, upper case, at the end")
            << QByteArray(R"(["\uD83D"])") << QByteArray("[\"\xEF\xBF\xBD\"]");
        QTest::newRow("lone low surrogate")
            << QByteArray(R"(["\ude00x"])") << QByteArray("[\"\xEF\xBF\xBDx\"]");
        QTest::newRow("high surrogate before a plain escape")
            << QByteArray(R"(["\ud83d\n"])") << QByteArray("[\"\xEF\xBF\xBD\\n\"]");
        // The first high surrogate is replaced alone; the second still pairs with the low one to
        // give U+1F600.
        QTest::newRow("two high surrogates before a low one")
            << QByteArray(R"(["\ud83d\ud83d\ude00"])")
            << QByteArray("[\"\xEF\xBF\xBD\xF0\x9F\x98\x80\"]");
        QTest::newRow("valid pair") << QByteArray(R"(["\ud83d\ude00"])")
                                    << QByteArray("[\"\xF0\x9F\x98\x80\"]");
        // The first backslash escapes the second, so ud83d is plain text and stays.
        QTest::newRow("escaped backslash before u")
            << QByteArray(R"(["\\ud83d"])") << QByteArray(R"(["\\ud83d"])");
        QTest::newRow("escaped backslash, then a lone surrogate")
            << QByteArray(R"(["\\\ud83d"])") << QByteArray("[\"\\\\\xEF\xBF\xBD\"]");
        QTest::newRow("lone surrogate in a member name")
            << QByteArray(R"({"\udc00":1})") << QByteArray("{\"\xEF\xBF\xBD\":1}");
        // U+D7FF and U+E000 sit directly on either side of the surrogate range.
        QTest::newRow("other code points stay")
            << QByteArray(R"(["\u00e9\ud7ff\ue000"])")
            << QByteArray("[\"\xC3\xA9\xED\x9F\xBF\xEE\x80\x80\"]");
        QTest::newRow("a short escape is still refused") << QByteArray(R"(["\ud8"])") << refused;
        QTest::newRow("not JSON") << QByteArray("{\"a\":") << refused;
    }
    void parse() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        const std::optional<Json> parsed = parseJson(input);
        if (expected.isEmpty()) {
            QVERIFY(!parsed);
            return;
        }
        QVERIFY(parsed);
        QCOMPARE(QByteArray::fromStdString(dumpCompact(*parsed)), expected);
        // Text, bytes and QString reach the same value.
        QVERIFY(parseJson(input.toStdString()) == parsed);
        // parsed holds a value here, so equality also proves that this overload succeeded.
        QVERIFY(parseJson(QString::fromUtf8(input)) == parsed);
    }

    void nestingDepth_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("depth");
        QTest::newRow("plain value") << QByteArray("\"[[\"") << 0;
        QTest::newRow("empty array") << QByteArray("[]") << 1;
        QTest::newRow("empty object in an array") << QByteArray("[1,{}]") << 2;
        // The path through b counts object, object, array, array: 4. The shallower siblings do not
        // change it.
        QTest::newRow("deepest branch counts")
            << QByteArray(R"({"a":[1],"b":{"c":[[2]]},"d":[]})") << 4;
        QTest::newRow("at the cap") << QByteArray::fromStdString(arrays(kMaxJsonDepth))
                                    << kMaxJsonDepth;
    }
    void nestingDepth() {
        QFETCH(QByteArray, input);
        QFETCH(int, depth);
        const std::optional<Json> parsed = parseJson(input);
        QVERIFY(parsed);
        // Qualified because this slot's own name hides the free function.
        QCOMPARE(kumopad::nestingDepth(*parsed), depth);
    }
};

KUMOPAD_TEST(JsonParseTest)
#include "tst_json.moc"
