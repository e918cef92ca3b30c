/*
 * Checks which of a model's hotkeys count as colour resets and how those are fired together. The
 * first table tests the decision alone, from a name and a type. The second test runs the whole
 * exchange with a fake peer in virtual time: one request for the hotkey list, then a trigger for
 * each match, then completion once the slowest answer is in. A failed list or a failed trigger
 * must still let the operation complete.
 */
#include "engine/colourreset.h"
#include "sessionharness.h"

#include "testmain.h"

#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;
using Reply = FakePeer::Reply;

namespace {

// One entry of the list the fake peer serves. The file stays empty because the match looks at name
// and type only.
Json hotkey(const char *id, const char *name, const char *type) {
    return {{"name", name}, {"type", type}, {"file", ""}, {"hotkeyID", id}};
}

} // namespace

class ColourResetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A match needs both a reset word in the name and a colour or tint type; the rows vary one
    // side at a time, and letter case does not count on either.
    void colorResetMatching_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("matches");
        QTest::newRow("reset word and colour type") << "Reset Color"
                                                    << "ArtMeshColorPreset" << true;
        QTest::newRow("expression type is no colour") << "Normal Face"
                                                      << "ToggleExpression" << false;
        // White space is ignored before the word is looked for, so "Re set" reads as "reset".
        QTest::newRow("white space inside the word") << "Re set"
                                                     << "ArtMeshColorPreset" << true;
        // Without the tab and the newline this is "default".
        QTest::newRow("tabs and newlines count too") << "de\tfa\nult"
                                                     << "ColorTint" << true;
        // U+3000 is outside ASCII, so a check for plain spaces only would miss it.
        QTest::newRow("ideographic space")
            << QString::fromUtf8("原\u3000色") << "ArtMeshColorPreset" << true;
        QTest::newRow("upper case name") << "CLEAR"
                                         << "ArtMeshColorPreset" << true;
        QTest::newRow("upper case type") << "normal"
                                         << "ARTMESHCOLORPRESET" << true;
        QTest::newRow("colour spelling") << "none"
                                         << "ColourSwap" << true;
        QTest::newRow("tint type") << "default look"
                                   << "TintPreset" << true;
        // The reset word is only the end of this name: it is searched for within the name, not
        // compared with the whole.
        QTest::newRow("simplified word")
            << QString::fromUtf8("一键还原") << "ArtMeshColorPreset" << true;
        QTest::newRow("traditional word")
            << QString::fromUtf8("預設") << "ArtMeshColorPreset" << true;
        // The type alone is not enough, or firing the resets would also apply ordinary colour
        // presets.
        QTest::newRow("colour hotkey without reset word") << "Red Hair"
                                                          << "ArtMeshColorPreset" << false;
        QTest::newRow("reset word, other type") << "Reset"
                                                << "RemoveAllItems" << false;
        QTest::newRow("empty name") << ""
                                    << "ArtMeshColorPreset" << false;
        QTest::newRow("empty type") << "reset"
                                    << "" << false;
    }

    void colorResetMatching() {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(bool, matches);
        QCOMPARE(isColorResetHotkey(name, type), matches);
    }

    void resetArtMeshColorsFiresTheModelsOwnResets_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("triggered");
        QTest::newRow("two colour resets among others") << "" << QStringList{"c1", "c3"};
        QTest::newRow("no colour hotkeys") << "none" << QStringList{};
        QTest::newRow("hotkey list fails") << "list fails" << QStringList{};
        // c3 is still expected after c1 fails, because one refused trigger must not hold back the
        // others.
        QTest::newRow("one trigger fails") << "one fails" << QStringList{"c1", "c3"};
    }

    void resetArtMeshColorsFiresTheModelsOwnResets() {
        QFETCH(QString, scenario);
        QFETCH(QStringList, triggered);
        SessionHarness h(QStringLiteral("tok"));
        h.connectAndSettle(); // no model loaded
        QCOMPARE(h.client->status(), SessionStatus::Connected);
        h.peer.clearSent();
        // The list is set after the session has connected, so one remembered from connecting would
        // give the wrong triggers. c2 has the right type without a reset word, e1 neither, and c3
        // has a space inside its word.
        h.peer.hotkeys = scenario == "none"
                             ? Json::array({hotkey("e1", "Normal Face", "ToggleExpression")})
                             : Json::array({hotkey("c1", "Reset Color", "ArtMeshColorPreset"),
                                            hotkey("e1", "Normal Face", "ToggleExpression"),
                                            hotkey("c2", "Red", "ArtMeshColorPreset"),
                                            hotkey("c3", "还 原", "ArtMeshColorPreset")});
        if (scenario == "list fails")
            h.peer.on("HotkeysInCurrentModelRequest", Reply::apiError(152, "no such model"));
        // c1 is answered, or refused, after 100 ms and c3 after 300 ms, so the two answers arrive
        // apart.
        h.peer.on("HotkeyTriggerRequest", [&](const Json &req) {
            const bool first = req["data"]["hotkeyID"] == "c1";
            if (first && scenario == "one fails")
                return Reply::apiError(200, "HotkeyQueueFull", 100);
            return Reply::with(Json::object(), first ? 100 : 300);
        });
        auto done = track(resetArtMeshColors(h.client));
        // The list is read afresh from VTube Studio first, for the model the session read.
        QCOMPARE(h.peer.sent().size(), 1);
        QCOMPARE(h.peer.sent().first().type(), QStringLiteral("HotkeysInCurrentModelRequest"));
        // The model id is empty because the session has read no loaded model.
        QCOMPARE(dumpQt(h.peer.sent().first().data()), R"({"modelID":""})");
        // Delivers the answer to the list without moving time on, so the delayed trigger answers
        // are still outstanding below.
        h.settle();
        QStringList got;
        for (const auto &s : h.peer.sentOf("HotkeyTriggerRequest"))
            got << toQt(s.data()["hotkeyID"].get<std::string>());
        QCOMPARE(got, triggered); // all on the wire before any answer
        // One list request plus the triggers, 1 + 2 = 3 with two matches; anything sent besides
        // these would show.
        QCOMPARE(h.peer.sent().size(), 1 + triggered.size());
        if (!triggered.isEmpty()) {
            // At 299 ms c1 has long been answered, so only c3 can be keeping the operation open;
            // the next millisecond completes it.
            h.clock.advance(299);
            QVERIFY(!*done); // waits for the slowest
            h.clock.advance(1);
        }
        // With nothing triggered this must hold without any time passing, including when the list
        // request failed.
        QVERIFY(*done);
    }
};

KUMOPAD_TEST(ColourResetTest)
#include "tst_colourreset.moc"
