/*
 * Checks the path a dialog takes from a request in the store to the screen: a Json request set
 * through the ui service, the QML source picked from its type, the model that edits a value, and
 * the change that lands in the state and the stored configuration. Tests start a UiHarness with
 * startQuiet, mostly fill it with showDeck, act through the services or a model, and then read
 * ui.store and ui.config back. The first group works on C++ functions and models alone; the second
 * loads DialogHost into a QuickSnippet window and clicks it. File choosers and colour pickers are
 * answered by DesktopStandIn, which a test installs in UiContext before the model asks for them.
 */
#include "dialogs/dialogmodels.h"
#include "views/imageutil.h"
#include "views/uicontext.h"

#include "testmain.h"
#include "viewharness.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

// A desktop whose image chooser and colour picker the test drives.
class DesktopStandIn : public RecordingHost {
public:
    // Empty until a test sets a path, and empty is the answer of a chooser the user cancelled.
    std::optional<QString> chosenFile;
    QStringList messages;
    // The initial colour of each openColourPicker call, in call order, so a test sees both how
    // often and where a picker was opened.
    QStringList pickersOpenedAt;
    // The listener from the latest openColourPicker call. Calling it plays the user moving to a
    // colour, so a test must open the picker first.
    ColourListener picker;
    // Raised on opening and lowered by the handle's deleter; 0 after an opening means that the
    // model has let go of the handle.
    int pickersOpen = 0;

    // The filters are ignored. A QCoro task runs at once and this one awaits nothing, so the
    // answer is ready when the call returns; iconUpload relies on that when it checks the editor
    // straight after upload().
    QCoro::Task<std::optional<QString>> chooseOpenFile(QList<FileFilter>) override {
        // A copy: g++ 12 moves a member named in co_return.
        std::optional<QString> answer = chosenFile;
        co_return answer;
    }
    // Finishes without suspending as well, so a failed upload has left its text in messages by the
    // time upload() returns.
    QCoro::Task<> showMessage(QString text) override {
        messages << text;
        co_return;
    }
    std::shared_ptr<void> openColourPicker(const QString &initial,
                                           ColourListener onChange) override {
        pickersOpenedAt << initial;
        picker = std::move(onChange);
        ++pickersOpen;
        // Releasing the handle closes the picker.
        return std::shared_ptr<int>(new int(0), [this](int *p) {
            --pickersOpen;
            // A custom deleter replaces the default delete, so the int has to be freed by hand.
            delete p;
        });
    }
};

// Writes a PNG that is dark blue in its left half and white in the rest, for example blue from x 0
// to 511 in a picture 1024 wide. The file lies in dir and goes away with it, so dir must live
// until the picture has been read.
QString writePicture(const QTemporaryDir &dir, const QString &name, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The painter is a temporary that ends with this statement; the image is therefore no longer
    // being painted on when it is saved.
    QPainter(&image).fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::darkBlue);
    const QString path = dir.filePath(name);
    // QVERIFY leaves its function with a bare return, which a function returning a QString cannot
    // use, so a failed write ends the run instead.
    if (!image.save(path, "PNG"))
        qFatal("cannot write test picture");
    return path;
}

// Starts the application with English texts and an empty instance list, then lets pending work
// finish. The configuration has to be written before ui.start(), so a test that needs another
// starting value passes it here.
void startQuiet(UiHarness &ui, const Json &settings = Json::object()) {
    Json config{{"language", "English"}, {"instances", Json::array()}};
    // Entries from the caller win over the two defaults: a language of 中文 replaces English while
    // the instance list stays empty, and an accent is simply added.
    for (const auto &[key, value] : settings.items())
        config[key] = value;
    ui.configure(config);
    ui.start();
    ui.settle();
}

// Model m1 with a hotkey, two combos and two schedules; the profile is stored.
void showDeck(UiHarness &ui) {
    // The ids set here (m1, h1, c1, c2, s1, s2) are the ones the tests below use in their requests
    // and expectations, so renaming one means changing those too.
    ui.store->setState([](State &s) {
        s.currentModelId = QStringLiteral("m1");
        HotkeyEntry h;
        h.id = "h1";
        h.name = "Smile big";
        s.hotkeys = {h};
        Combo morning, night;
        morning.id = "c1";
        // Two words on purpose of the check in layerTakesThePointerAndSwitchesDialogs, where the
        // delete question shows just the first one.
        morning.name = "Morning wave";
        night.id = "c2";
        night.name = "Night";
        s.combos = {morning, night};
        Schedule a, b;
        a.id = "s1";
        a.name = "Loop A";
        b.id = "s2";
        b.name = "Loop B";
        s.schedules = {a, b};
        // Combos and schedules share one order and are mixed here, so deleting c1 and s1 must take
        // out the first two entries and leave c2, s2.
        s.actionOrder = {"c1", "s1", "c2", "s2"};
    });
    // The profile is read back under m1 later, so this has to come after currentModelId is set.
    // clearCurrentModel also depends on it: without a stored profile there would be nothing to see
    // disappear or stay.
    ui.services->profiles().saveCurrentProfile();
}

// Works for combos and schedules alike, as it needs nothing but an id in each record; the order of
// the list is kept, so a comparison checks order too.
template <typename Records> QStringList ids(const Records &records) {
    QStringList out;
    for (const auto &r : records)
        out << r.id;
    return out;
}

// Scene coordinates are the window's coordinates in Qt Quick, so the result can go straight to
// QTest::mouseClick. The item must already be laid out, or the centre is that of an item with no
// size.
QPoint centreOf(QQuickItem *item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Builds the target of a request for h1. Without an icon the key is left out altogether instead of
// being null, which makes the icon editor start at its default.
Json hotkeyTarget(const char *icon = nullptr) {
    Json target = Json::object();
    target["id"] = "h1";
    target["name"] = "Smile big";
    if (icon)
        target["icon"] = icon;
    return target;
}

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty component stands for a type that has no dialog. The last row differs from a valid
    // type in one capital letter, so the lookup must not fold case.
    void routes_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("component");
        QTest::newRow("icon editor") << "icon"
                                     << "IconDialog";
        QTest::newRow("delete confirmation") << "confirmDelete"
                                             << "ConfirmDeleteDialog";
        QTest::newRow("accent") << "accent"
                                << "AccentDialog";
        QTest::newRow("clear model") << "clearAll"
                                     << "ClearAllDialog";
        QTest::newRow("combo editor") << "combo"
                                      << "ComboEditor";
        QTest::newRow("schedule editor") << "schedule"
                                         << "ScheduleEditor";
        QTest::newRow("loop editor") << "permaLoop"
                                     << "PermaLoopEditor";
        QTest::newRow("cooldown") << "cooldown"
                                  << "CooldownEditor";
        QTest::newRow("auto-revert") << "autorevert"
                                     << "AutorevertEditor";
        QTest::newRow("conditions") << "conditions"
                                    << "ConditionsEditor";
        QTest::newRow("exclusive groups") << "exclusive"
                                          << "ExclusiveEditor";
        QTest::newRow("scan settings") << "scan"
                                       << "ScanEditor";
        QTest::newRow("unknown") << "gallery"
                                 << "";
        QTest::newRow("case matters") << "Accent"
                                      << "";
    }
    // For icon the two lookups must give IconDialog and qrc:/Kumopad/Dialogs/IconDialog.qml: in
    // this module the component name is also the file name, so renaming one without the other
    // fails here.
    void routes() {
        QFETCH(QString, type);
        QFETCH(QString, component);
        QCOMPARE(dialogs::componentFor(type), component);
        // The small dialogs are built into this module; the editors' views are checked by their
        // own tests. An unknown type has nothing to draw.
        static const QStringList own{"icon", "confirmDelete", "accent", "clearAll"};
        if (own.contains(type))
            QCOMPARE(dialogs::sourceFor(type),
                     QUrl(QStringLiteral("qrc:/Kumopad/Dialogs/%1.qml").arg(component)));
        if (component.isEmpty())
            QVERIFY(dialogs::sourceFor(type).isEmpty());
    }

    // Follows one host through three requests' worth of state: an unknown type, an icon request,
    // and the cleared request after the icon is applied. The same host object is used throughout,
    // so it must follow the store without being made again.
    void hostFollowsTheRequestAndAppliesIcons() {
        UiHarness ui;
        startQuiet(ui);
        showDeck(ui);
        DialogHostModel host;
        QSignalSpy changed(&host, &DialogHostModel::requestChanged);
        QVERIFY(!host.isOpen());

        ui.services->ui().setDialog(Json{{"type", "nothing-like-this"}});
        QVERIFY(!host.isOpen()); // an unknown type draws nothing, and the request stays
        QVERIFY(!ui.store->state().dialog.is_null());

        Json request = Json::object();
        request["type"] = "icon";
        request["kind"] = "hotkey";
        request["target"] = hotkeyTarget();
        ui.services->ui().setDialog(request);
        QVERIFY(host.isOpen());
        QCOMPARE(host.source(), QUrl(QStringLiteral("qrc:/Kumopad/Dialogs/IconDialog.qml")));
        QCOMPARE(host.request().toMap().value("kind").toString(), QStringLiteral("hotkey"));
        // Both setDialog calls count, the unknown type too: the signal tells of a new request, not
        // of a dialog that opened.
        QCOMPARE(changed.count(), 2);

        // Just the icon is passed, so the hotkey to change must come from the open request's
        // target, here h1. Applying also clears the request, which closes the host.
        host.applyIcon(QStringLiteral("f-smile"));
        QCOMPARE(ui.store->state().hotkey("h1")->icon, std::optional<QString>("f-smile"));
        QVERIFY(ui.store->state().dialog.is_null());
        QVERIFY(!host.isOpen());
        const Json profile = ui.config.getModelProfile(QStringLiteral("m1")).value_or(Json());
        // dumpQt gives JSON text, so the quotes belong to the expected value and show that the
        // icon was stored as a string.
        QCOMPARE(dumpQt(profile["hotkey_meta"]["h1"]["icon"]), QStringLiteral("\"f-smile\""));
    }

    // A missing key and a null both mean the default, bolt. Anything else is taken as it stands,
    // including a picture with its whole img: prefix.
    void iconEditorStartsAtTheHotkeysIcon_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("selected");
        QTest::newRow("no icon") << "{\"id\":\"h1\"}"
                                 << "bolt";
        QTest::newRow("null icon") << "{\"id\":\"h1\",\"icon\":null}"
                                   << "bolt";
        QTest::newRow("an id") << "{\"id\":\"h1\",\"icon\":\"a-fox\"}"
                               << "a-fox";
        QTest::newRow("a picture") << "{\"id\":\"h1\",\"icon\":\"img:data:image/png;base64,AA\"}"
                                   << "img:data:image/png;base64,AA";
    }
    void iconEditorStartsAtTheHotkeysIcon() {
        // The target is written as JSON text so that a row can tell a missing icon from a null
        // one. The parse result is dereferenced unchecked, so a row must hold valid JSON.
        QFETCH(QString, target);
        QFETCH(QString, selected);
        QCOMPARE(dialogs::initialIcon(*parseJson(target)), selected);
    }

    void iconUpload_data() {
        QTest::addColumn<QSize>("picture"); // invalid: a file that is no picture
        QTest::addColumn<QSize>("stored");
        // The longer side is brought down to 128 and the ratio kept: 1024 by 512 shrinks by a
        // factor of 8 to 128 by 64.
        QTest::newRow("wide picture") << QSize(1024, 512) << QSize(128, 64);
        // Both sides are under 128 already, and a small picture is not enlarged.
        QTest::newRow("small picture keeps its size") << QSize(64, 64) << QSize(64, 64);
        QTest::newRow("not a picture") << QSize() << QSize();
    }
    // Uploads twice. The first time chosenFile is still empty, so the chooser counts as cancelled;
    // the second time it names either a real picture or a text file. A failed load must leave the
    // selection as it was and show one message, a good one must replace the selection with a data
    // URL.
    void iconUpload() {
        QFETCH(QSize, picture);
        QFETCH(QSize, stored);
        UiHarness ui;
        startQuiet(ui);
        DesktopStandIn desktop;
        UiContext::current().host = &desktop;
        QTemporaryDir dir;

        IconEditorModel editor;
        editor.setRequest(QVariantMap{
            {"type", "icon"}, {"target", QVariantMap{{"id", "h1"}, {"name", "Smile big"}}}});
        QCOMPARE(editor.selected(), QStringLiteral("bolt"));
        QCOMPARE(editor.hotkeyName(), QStringLiteral("Smile big"));
        // Pins the number of icons on offer, so adding or removing one means changing this figure.
        QCOMPARE(editor.icons().size(), 253);

        // Choosing nothing changes nothing.
        editor.upload();
        QCOMPARE(editor.selected(), QStringLiteral("bolt"));

        if (picture.isValid()) {
            desktop.chosenFile = writePicture(dir, QStringLiteral("face.png"), picture);
        } else {
            desktop.chosenFile = dir.filePath(QStringLiteral("notes.png"));
            // The name ends in .png while the content is plain text, so the load has to fail on
            // the bytes. The file closes at the end of this block, which puts them on disk before
            // upload() reads them.
            QFile f(*desktop.chosenFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("no picture here");
        }
        // Moves the selection off the default first; otherwise a failed upload that fell back to
        // bolt would look the same as one that changed nothing.
        editor.select(QStringLiteral("a-fox"));
        editor.upload();
        if (!stored.isValid()) {
            QCOMPARE(editor.selected(), QStringLiteral("a-fox"));
            QCOMPARE(desktop.messages, QStringList{QStringLiteral("Image failed to load")});
            return;
        }
        QVERIFY(desktop.messages.isEmpty());
        QVERIFY(editor.pictureSelected());
        QVERIFY(editor.selected().startsWith(QLatin1String("img:data:image/png;base64,")));
        // mid(4) cuts off the four characters of "img:" and leaves a plain data URL. Decoding it
        // checks the size of what was stored, not of the file chosen.
        QCOMPARE(imageFromDataUrl(editor.selected().mid(4)).size(), stored);
    }

    // A deletion is expected in three places: the list of its kind, the shared action order and
    // the stored profile. The later calls use a kind that cannot be deleted here and an id already
    // gone; both must pass without a change.
    void deleteConfirmation() {
        UiHarness ui;
        startQuiet(ui);
        showDeck(ui);
        dialogs::deleteTarget(*ui.services, QStringLiteral("combo"), QStringLiteral("c1"));
        QCOMPARE(ids(ui.store->state().combos), QStringList{"c2"});
        dialogs::deleteTarget(*ui.services, QStringLiteral("schedule"), QStringLiteral("s1"));
        QCOMPARE(ids(ui.store->state().schedules), QStringList{"s2"});
        QCOMPARE(ui.store->state().actionOrder, (QStringList{"c2", "s2"}));
        // Another kind, or an id that is gone, changes nothing.
        dialogs::deleteTarget(*ui.services, QStringLiteral("hotkey"), QStringLiteral("h1"));
        dialogs::deleteTarget(*ui.services, QStringLiteral("combo"), QStringLiteral("c1"));
        QCOMPARE(ui.store->state().hotkeys.size(), 1);
        QCOMPARE(ids(ui.store->state().combos), QStringList{"c2"});
        const Json profile = ui.config.getModelProfile(QStringLiteral("m1")).value_or(Json());
        QCOMPARE(profile["combos"].size(), std::size_t(1));
        QCOMPARE(profile["schedules"].size(), std::size_t(1));
    }

    void clearCurrentModel_data() {
        QTest::addColumn<bool>("withModel");
        QTest::newRow("model shown") << true;
        QTest::newRow("no model") << false;
    }
    // With a model shown, m1 loses its stored profile and its avatar. With none shown, nothing
    // stored may go, yet the deck is emptied and the session restarted all the same. m2 belongs to
    // another model and must survive in both rows.
    void clearCurrentModel() {
        QFETCH(bool, withModel);
        UiHarness ui;
        startQuiet(ui);
        showDeck(ui);
        QVERIFY(ui.config.putModelProfile(QStringLiteral("m2"), Json{{"pinned", {"x"}}}));
        QVERIFY(ui.config.putAvatar(QStringLiteral("m1"), Json{{"scale", 2}}));
        // Done after showDeck, so m1's profile is already stored and the test can see that it
        // stays.
        if (!withModel)
            ui.store->setState([](State &s) { s.currentModelId.reset(); });
        ui.services->ui().setDialog(Json{{"type", "clearAll"}});
        // Read before clearing, because the check is that the number grows by exactly one: one
        // restart, not two.
        const int generation = ui.services->generation();

        dialogs::clearCurrentModel(*ui.services);
        QCOMPARE(ui.services->generation(), generation + 1); // restarted either way
        QVERIFY(ui.store->state().dialog.is_null());
        QVERIFY(ui.store->state().combos.isEmpty());
        // In the "model shown" row withModel is true, so the profile must be absent and the avatar
        // list empty; in the other row both expectations turn round.
        QCOMPARE(ui.config.getModelProfile(QStringLiteral("m1")).has_value(), !withModel);
        QCOMPARE(ui.config.avatarKeys().isEmpty(), withModel);
        QVERIFY(ui.config.getModelProfile(QStringLiteral("m2")).has_value());
    }

    // One choice must show in the state, in the model and in the stored configuration, with no
    // wait in between. This is unlike the saved colours, which wait for the picker to rest.
    void accentChoicesApplyAtOnce() {
        UiHarness ui;
        startQuiet(ui);
        AccentModel accent;
        QVERIFY(accent.saved().isEmpty());
        accent.choose(QStringLiteral("#ff8fd6"));
        QCOMPARE(ui.store->state().accent, QStringLiteral("#ff8fd6"));
        QCOMPARE(accent.accent(), QStringLiteral("#ff8fd6"));
        QCOMPARE(dumpQt(ui.config.loadConfig()["accent"]), QStringLiteral("\"#ff8fd6\""));
        accent.restoreDefault();
        QCOMPARE(ui.store->state().accent, QStringLiteral("#c4b5ff"));
    }

    // Follows the list of saved colours through one life of the dialog. Each part starts from the
    // list the previous one left behind, so the order of the parts matters. ui.settle(n) moves the
    // time on by n ms, which puts the checks right at the 500 ms limit.
    void pickedColoursAreSavedAfterTheyRest() {
        UiHarness ui;
        startQuiet(ui, Json{{"accent", "#8fd0ff"}});
        DesktopStandIn desktop;
        UiContext::current().host = &desktop;
        QVERIFY(ui.config.saveSavedAccents({"#000001"}));
        // Held by pointer so that the test can destroy the model halfway, which is how closing the
        // dialog is played below.
        auto accent = std::make_unique<AccentModel>();
        QCOMPARE(accent->saved(), QStringList{"#000001"});

        // The picker starts at the accent the dialog opened with, even after a swatch click.
        accent->choose(QStringLiteral("#ff9e7a"));
        accent->openPicker();
        QCOMPARE(desktop.pickersOpenedAt, QStringList{"#8fd0ff"});

        // Eleven colours, each held longer than 500 ms: the ten newest stay, newest first.
        QStringList picked;
        for (int i = 2; i <= 12; ++i) {
            // Pads the number to two decimal digits, so the colours run from #000002 to #000012.
            const QString colour = QStringLiteral("#0000%1").arg(i, 2, 10, QLatin1Char('0'));
            desktop.picker(colour);
            QCOMPARE(ui.store->state().accent, colour);
            ui.settle(499);
            // At 499 ms the accent has already changed but the saved list has not; the next single
            // millisecond completes the 500 and saves.
            QVERIFY(accent->saved().first() != colour);
            ui.settle(1);
            QCOMPARE(accent->saved().first(), colour);
            picked.prepend(colour);
        }
        // Eleven picks and the stored #000001 make twelve colours. The ten kept are #000012 down
        // to #000003, so both #000002 and #000001 have dropped out.
        QCOMPARE(accent->saved(), picked.mid(0, 10));
        QCOMPARE(ui.config.loadSavedAccents(), picked.mid(0, 10));

        // A colour already saved moves to the front.
        desktop.picker(QStringLiteral("#000005"));
        // #000005 is one of the ten, so it may neither appear twice nor push another colour out:
        // the size stays 10.
        ui.settle(500);
        QCOMPARE(accent->saved().first(), QStringLiteral("#000005"));
        QCOMPARE(accent->saved().count(QStringLiteral("#000005")), 1);
        QCOMPARE(accent->saved().size(), 10);

        // Dragging through colours within 500 ms moves the accent along but saves the last.
        const QStringList before = accent->saved();
        // The colours come at 0, 200 and 400 ms, and each restarts the wait. After the loop 200 ms
        // have passed since the last one, so the 300 ms below complete its 500.
        for (const char *colour : {"#a00000", "#b00000", "#c00000"}) {
            desktop.picker(QString::fromLatin1(colour));
            ui.settle(200);
        }
        QCOMPARE(ui.store->state().accent, QStringLiteral("#c00000"));
        ui.settle(300);
        // The new colour goes in front and the oldest, #000003, falls off the end. The two colours
        // dragged over are nowhere in the list.
        QCOMPARE(accent->saved(), (QStringList{"#c00000"} + before).mid(0, 10));

        // Removing a saved colour stores the shorter list.
        accent->removeSaved(QStringLiteral("#000005"));
        QVERIFY(!accent->saved().contains(QStringLiteral("#000005")));
        QCOMPARE(ui.config.loadSavedAccents(), accent->saved());

        // Closing the dialog drops a colour that has not rested yet and closes the picker.
        const QStringList kept = accent->saved();
        desktop.picker(QStringLiteral("#d00000"));
        // Destroying the model releases the picker handle, whose deleter brings pickersOpen back
        // to 0. The 1000 ms that follow are twice the rest time, so a save still waiting would
        // have shown up by then.
        accent.reset();
        QCOMPARE(desktop.pickersOpen, 0);
        ui.settle(1000);
        QCOMPARE(ui.config.loadSavedAccents(), kept);
    }

    void unreadableSavedColoursStartEmpty() {
        UiHarness ui;
        startQuiet(ui);
        // Written straight to the key-value store, since saveSavedAccents takes a list of colours
        // and could not produce text that fails to parse.
        QVERIFY(ui.kv->put(QString::fromLatin1(ConfigStore::accentsKey), QStringLiteral("{nope")));
        AccentModel accent;
        QVERIFY(accent.saved().isEmpty());
    }

    // ---- QML ---------------------------------------------------------------------------------

    void layerTakesThePointerAndSwitchesDialogs() {
        UiHarness ui;
        startQuiet(ui);
        showDeck(ui);
        // The button's centre is read once and then clicked, so a dialog still moving into place
        // could make the click miss.
        ui.storeObject->setReducedMotion(true);
        QuickSnippet view;
        QVERIFY2(
            view.load(QStringLiteral("MouseArea {\n"
                                     "  objectName: \"beneath\"\n"
                                     "  property int presses: 0\n"
                                     "  anchors.fill: parent\n"
                                     "  onPressed: presses++\n"
                                     "}\n"
                                     "DialogHost { objectName: \"layer\"; anchors.fill: parent }"),
                      QSize(420, 620)),
            qPrintable(view.errors().join('\n')));
        QObject *beneath = view.find(QStringLiteral("beneath"));
        QQuickItem *layer = view.find(QStringLiteral("layer"));
        QVERIFY(beneath && layer);

        ui.services->ui().setDialog(Json{{"type", "accent"}});
        QTRY_VERIFY(layer->property("dialog").value<QQuickItem *>());
        QQuickItem *dialog = layer->property("dialog").value<QQuickItem *>();
        // In the 420 px compact window the dialog is the window's width less 24 px each side.
        QCOMPARE(dialog->width(), 420.0 - 48);
        // With a margin of 24 px at the side, (10, 10) lies outside the dialog. The click must be
        // swallowed by the layer and must not close the dialog either.
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(beneath->property("presses").toInt(), 0);
        QVERIFY(!ui.store->state().dialog.is_null());

        // A new request replaces the open dialog.
        Json request = Json::object();
        request["type"] = "confirmDelete";
        request["kind"] = "combo";
        request["target"] = Json{{"id", "c1"}, {"name", "Morning wave"}};
        ui.services->ui().setDialog(request);
        // The old pointer is compared and not followed, as its dialog may be destroyed by now. The
        // property could also differ by being empty for a moment, so the question is waited for on
        // its own.
        QTRY_VERIFY(layer->property("dialog").value<QQuickItem *>() != dialog);
        QQuickItem *question = nullptr;
        // The search is repeated inside the macro until the new dialog has made the item; a single
        // find could come too early.
        QTRY_VERIFY((question = view.find(QStringLiteral("deleteQuestion"))));
        QCOMPARE(question->property("text").toString(), QStringLiteral("Delete \"Morning\"?"));

        // Its delete button removes the whole combo and closes the dialog.
        QQuickItem *confirm = view.find(QStringLiteral("confirmDeleteButton"));
        QVERIFY(confirm);
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, centreOf(confirm));
        // The question names the combo by its first word, but the deletion goes by the id c1 from
        // the request.
        QCOMPARE(ids(ui.store->state().combos), QStringList{"c2"});
        QTRY_VERIFY(ui.store->state().dialog.is_null());
        QTRY_VERIFY(!layer->isVisible());
        QCOMPARE(beneath->property("presses").toInt(), 0);
        QVERIFY2(view.errors().isEmpty(), qPrintable(view.errors().join('\n')));
    }

    // showDeck gives h1 no icon and the request carries none, so finding bolt in the state proves
    // that Apply wrote the default the editor started with.
    void iconDialogAppliesTheSelection() {
        UiHarness ui;
        startQuiet(ui);
        showDeck(ui);
        ui.storeObject->setReducedMotion(true);
        QuickSnippet view;
        QVERIFY(view.load(QStringLiteral("DialogHost { anchors.fill: parent }"), QSize(900, 700)));
        Json request = Json::object();
        request["type"] = "icon";
        request["kind"] = "hotkey";
        request["target"] = hotkeyTarget();
        ui.services->ui().setDialog(request);
        QQuickItem *apply = nullptr;
        QTRY_VERIFY((apply = view.find(QStringLiteral("applyIconButton"))));
        // Apply at once stores the starting icon.
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, centreOf(apply));
        QCOMPARE(ui.store->state().hotkey("h1")->icon, std::optional<QString>("bolt"));
        QTRY_VERIFY(ui.store->state().dialog.is_null());
    }

    // Four dialogs in two looks make eight rows, and the accent dialog in Japanese is the ninth.
    // The dark rows use Chinese, so theme and script are covered together.
    void renders_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("language");
        for (const char *type : {"icon", "confirmDelete", "accent", "clearAll"}) {
            QTest::addRow("%s light", type) << type << "light"
                                            << "English";
            QTest::addRow("%s dark", type) << type << "dark"
                                           << "中文";
        }
        QTest::addRow("accent dark ja") << "accent"
                                        << "dark"
                                        << "日本語";
    }
    void renders() {
        QFETCH(QString, type);
        QFETCH(QString, theme);
        QFETCH(QString, language);
        UiHarness ui;
        startQuiet(
            ui,
            Json{{"theme", toStd(theme)}, {"language", toStd(language)}, {"accent", "#ff8fd6"}});
        showDeck(ui);
        // Stored before the view loads, so the accent dialog has colours to draw; the first equals
        // the current accent.
        QVERIFY(ui.config.saveSavedAccents({"#ff8fd6", "#4a7dff", "#2bb673"}));
        QuickSnippet view;
        QVERIFY(
            view.load(QStringLiteral("DialogHost { objectName: \"layer\"; anchors.fill: parent }"),
                      QSize(900, 700)));
        Json request = Json::object();
        request["type"] = toStd(type);
        // These two dialogs act on something and need a kind and a target; accent and clearAll get
        // by with the type alone.
        if (type == u"confirmDelete") {
            request["kind"] = "combo";
            request["target"] = Json{{"id", "c1"}, {"name", "Morning wave"}};
        } else if (type == u"icon") {
            request["kind"] = "hotkey";
            request["target"] = hotkeyTarget("f-smile");
        }
        ui.services->ui().setDialog(request);
        QQuickItem *layer = view.find(QStringLiteral("layer"));
        QTRY_VERIFY(layer->property("dialog").value<QQuickItem *>());
        // Reduced motion is not set here, so the opening movement gets time to end before the
        // dialog is measured and drawn.
        QTest::qWait(300);
        QVERIFY2(view.errors().isEmpty(), qPrintable(view.errors().join('\n')));
        QQuickItem *dialog = layer->property("dialog").value<QQuickItem *>();
        // Centred in the layer, and no taller than 88 % of the window.
        QCOMPARE(dialog->mapToScene(QPointF(dialog->width() / 2, 0)).x(), 450.0);
        QVERIFY(dialog->height() <= 700 * 0.88 + 0.5);
        // Short codes keep the picture names in plain letters, as in dialog-accent-dark-ja.
        const QString lang = language == u"日本語" ? "ja" : language == u"中文" ? "zh" : "en";
        view.saveRendering(QStringLiteral("dialog-%1-%2-%3").arg(type, theme, lang));
    }
};

KUMOPAD_TEST(DialogsTest)
#include "tst_dialogs.moc"
