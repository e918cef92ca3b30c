#include "fakewindowops.h"
#include "testmain.h"
#include "viewharness.h"

#include "host/textfiles.h"
#include "views/compactgeometry.h"
#include "views/compactmodel.h"
#include "views/keyboardfocus.h"
#include "views/uicontext.h"

#include <QAccessible>
#include <QCursor>
#include <QFile>
#include <QQuickItem>
#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;
using compact::kDoubleClickMs;
using focusnav::Move;

Q_DECLARE_METATYPE(focusnav::Move)

namespace {

// Counts every pointer event that reaches the window or its items: a keyboard-only session
// must end with none.
class PointerCounter : public QObject {
public:
    int count = 0;
    QStringList seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::HoverLeave:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Wheel:
        case QEvent::TabletPress:
            ++count;
            seen << QString::number(int(event->type())) + QLatin1Char(' ') +
                        QString::fromLatin1(watched->metaObject()->className()) +
                        (event->spontaneous() ? QStringLiteral(" spontaneous") : QString()) +
                        (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverMove
                             ? QStringLiteral(" at ") +
                                   QString::number(
                                       static_cast<QHoverEvent *>(event)->position().x()) +
                                   "," +
                                   QString::number(
                                       static_cast<QHoverEvent *>(event)->position().y())
                             : QString());
            break;
        default:
            break;
        }
        return false;
    }
};

// The file dialog answers with `savePath`; files are really written.
class SaveDialogStandIn : public RecordingHost {
public:
    std::optional<QString> savePath;
    Status writeTextFile(const QString &path, const QString &contents) override {
        RecordingHost::writeTextFile(path, contents);
        return kumopad::writeTextFile(path, contents);
    }
    QCoro::Task<std::optional<QString>> chooseSaveFile(QString, QList<FileFilter>) override {
        std::optional<QString> answer = savePath; // a copy: g++ 12 moves a member in co_return
        co_return answer;
    }
};

// The region of the window an item lies in, by the view file that holds it.
QString regionOf(QQuickItem *item) {
    static const QStringList regions = {"WindowBar",     "TopBar",      "LiveAside", "HotkeyPanel",
                                        "ActionsColumn", "Rail",        "Avatar",    "CompactView",
                                        "DialogHost",    "ContextMenu", "GearMenu"};
    for (QQuickItem *at = item; at; at = at->parentItem()) {
        // The compact view's floating button is drawn on the shell's layer above the dialogs.
        if (at->objectName() == u"compactOverlay")
            return QStringLiteral("CompactView");
        const QString type = QString::fromLatin1(at->metaObject()->className());
        for (const QString &r : regions)
            if (type.startsWith(r + QLatin1String("_QMLTYPE")))
                return r;
    }
    return QStringLiteral("?");
}

// The whole window on a deck of `names`, in virtual time with reduced motion.
struct KeyboardFixture {
    UiHarness ui;
    FakeWindowOps window;
    SaveDialogStandIn desktop;
    QuickSnippet view;

    explicit KeyboardFixture(const QStringList &names, const Json &settings = Json::object()) {
        Json config{{"language", "English"}};
        config.update(settings);
        ui.configure(config);
        Json hotkeys = Json::array();
        for (int i = 0; i < names.size(); ++i)
            hotkeys.push_back(vtsHotkey(QStringLiteral("h%1").arg(i + 1), names[i]));
        ui.peer(8001, "m1", "Hiyori Momose").hotkeys = hotkeys;
        ui.start();
        ui.settle(1000);
        ui.storeObject->setReducedMotion(true);
        UiContext::current().window = &window;
        UiContext::current().host = &desktop;
    }
    bool load(QSize size = QSize(1440, 880)) {
        if (!view.load(QStringLiteral("WindowShell { anchors.fill: parent }"), size))
            return false;
        view.window()->requestActivate();
        return QTest::qWaitForWindowActive(view.window());
    }
    QQuickWindow *win() { return view.window(); }
    QObject *shell() {
        return qvariant_cast<QObject *>(view.root()->childItems().value(0)->property("controller"));
    }
    QQuickItem *focused() { return win()->activeFocusItem(); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(win(), key, modifiers);
        ui.settle();
    }
    void type(const QString &text) {
        for (const QChar c : text)
            QTest::keyClick(win(), c.toLatin1());
        ui.settle();
    }
    // Presses Tab until `match` holds for the focused item; false after `limit` presses.
    bool tabTo(const std::function<bool(QQuickItem *)> &match, int limit = 200) {
        for (int i = 0; i < limit; ++i) {
            key(Qt::Key_Tab);
            if (focused() && match(focused()))
                return true;
        }
        return false;
    }
    bool tabToName(const QString &name, int limit = 200) {
        return tabTo([&](QQuickItem *item) { return accessibleName(item) == name; }, limit);
    }
    bool tabTo(const QString &region, const QString &name, int limit = 200) {
        return tabTo(
            [&](QQuickItem *item) {
                return regionOf(item) == region && accessibleName(item) == name;
            },
            limit);
    }
};

QString describe(QQuickItem *item) {
    if (!item)
        return QStringLiteral("(none)");
    return regionOf(item) + QLatin1Char(':') + accessibleName(item);
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Moves among peers by their geometry: a grid of 4 columns (10 tiles, a short last row),
    // a second group below a head, and a list.
    void stepAmongPeers_data() {
        QTest::addColumn<QList<QRectF>>("rects");
        QTest::addColumn<int>("from");
        QTest::addColumn<Move>("move");
        QTest::addColumn<qreal>("page");
        QTest::addColumn<int>("to");

        QList<QRectF> grid;
        for (int i = 0; i < 10; ++i)
            grid << QRectF((i % 4) * 110, (i / 4) * 130, 100, 120);
        QList<QRectF> grouped = grid.mid(0, 6);
        // A second group starts on a new row, 40 px lower for its head; its first row is short.
        grouped << QRectF(0, 300, 100, 120) << QRectF(110, 300, 100, 120);
        QList<QRectF> list;
        for (int i = 0; i < 30; ++i)
            list << QRectF(0, i * 48, 400, 44);

        QTest::newRow("right steps in order") << grid << 1 << Move::Right << 0.0 << 2;
        QTest::newRow("right at a row's end wraps to the next row")
            << grid << 3 << Move::Right << 0.0 << 4;
        QTest::newRow("left at the first stays") << grid << 0 << Move::Left << 0.0 << 0;
        QTest::newRow("right at the last stays") << grid << 9 << Move::Right << 0.0 << 9;
        QTest::newRow("down goes one row, same column") << grid << 1 << Move::Down << 0.0 << 5;
        QTest::newRow("up goes one row, same column") << grid << 6 << Move::Up << 0.0 << 2;
        QTest::newRow("down into a short row takes the closest column")
            << grid << 7 << Move::Down << 0.0 << 9;
        QTest::newRow("down on the last row stays") << grid << 8 << Move::Down << 0.0 << 8;
        QTest::newRow("up on the first row stays") << grid << 2 << Move::Up << 0.0 << 2;
        QTest::newRow("home and end") << grid << 6 << Move::First << 0.0 << 0;
        QTest::newRow("end") << grid << 2 << Move::Last << 0.0 << 9;
        QTest::newRow("down across a group head") << grouped << 5 << Move::Down << 0.0 << 7;
        QTest::newRow("down across a head from a column the group lacks")
            << grouped << 4 << Move::Down << 0.0 << 6;
        QTest::newRow("up from a group to the row above its head")
            << grouped << 7 << Move::Up << 0.0 << 5;
        QTest::newRow("list: down is the next row") << list << 3 << Move::Down << 0.0 << 4;
        QTest::newRow("list: page down goes a page of rows")
            << list << 3 << Move::PageDown << 480.0 << 13;
        QTest::newRow("list: page up stops at the first row")
            << list << 3 << Move::PageUp << 480.0 << 0;
        QTest::newRow("list: page down stops at the last row")
            << list << 25 << Move::PageDown << 480.0 << 29;
        QTest::newRow("grid: page smaller than a row still moves one row")
            << grid << 0 << Move::PageDown << 50.0 << 4;
    }
    void stepAmongPeers() {
        QFETCH(QList<QRectF>, rects);
        QFETCH(int, from);
        QFETCH(Move, move);
        QFETCH(qreal, page);
        QFETCH(int, to);
        QCOMPARE(focusnav::step(rects, from, move, page), to);
    }

    // Tab goes round the window in reading order of its regions, every region once; the deck,
    // its tab strip and the rail's tools take one stop each (and the settings button its own).
    void tabOrder() {
        KeyboardFixture f({"Smile", "Angry", "Wink"});
        QVERIFY2(f.load(), qPrintable(f.view.errors().join('\n')));
        QStringList regions;
        QStringList stops;
        QQuickItem *first = nullptr;
        for (int i = 0; i < 80; ++i) {
            f.key(Qt::Key_Tab);
            QQuickItem *item = f.focused();
            QVERIFY(item);
            if (item == first)
                break;
            if (!first)
                first = item;
            stops << describe(item);
            const QString region = regionOf(item);
            if (regions.isEmpty() || regions.last() != region)
                regions << region;
        }
        QCOMPARE(regions, QStringList({"WindowBar", "TopBar", "LiveAside", "HotkeyPanel",
                                       "ActionsColumn", "Rail", "Avatar"}));
        QCOMPARE(stops.filter(QStringLiteral("HotkeyPanel:")),
                 QStringList({"HotkeyPanel:Grid", "HotkeyPanel:List", "HotkeyPanel:All",
                              "HotkeyPanel:Smile"}));
        QVERIFY2(stops.indexOf("Rail:Scan settings") == stops.indexOf("Rail:Scan all") + 1,
                 qPrintable(stops.join(", ")));

        // Shift+Tab walks the same stops backwards.
        QStringList back;
        for (int i = 0; i < stops.size() - 1; ++i) {
            f.key(Qt::Key_Backtab);
            back.prepend(describe(f.focused()));
        }
        QCOMPARE(back.filter(QStringLiteral("HotkeyPanel:")),
                 stops.filter(QStringLiteral("HotkeyPanel:")));
    }

    // Arrows in the deck follow its grid: Right is the next tile, Down the tile below, End the
    // last one; the deck scrolls to keep the focused tile in sight.
    void arrowsInDeck() {
        QStringList names;
        for (int i = 1; i <= 40; ++i)
            names << QStringLiteral("Tile %1").arg(i);
        KeyboardFixture f(names, Json{{"hotkeyView", "grid"}});
        QVERIFY2(f.load(), qPrintable(f.view.errors().join('\n')));
        QVERIFY(f.tabTo("HotkeyPanel", "Tile 1"));
        QQuickItem *first = f.focused();

        f.key(Qt::Key_Right);
        QCOMPARE(accessibleName(f.focused()), QStringLiteral("Tile 2"));
        f.key(Qt::Key_Left);
        QCOMPARE(f.focused(), first);
        // Down: the tile under it, one row (as many tiles as the row holds) further.
        const qsizetype columns =
            findItems(f.view.root(), [&](QQuickItem *item) {
                return item->objectName() == u"deckItem" && item->y() == first->y();
            }).size();
        QVERIFY(columns > 1);
        f.key(Qt::Key_Down);
        QQuickItem *below = f.focused();
        QCOMPARE(accessibleName(below), QStringLiteral("Tile %1").arg(columns + 1));
        QCOMPARE(below->x(), first->x());
        QVERIFY(below->y() > first->y());
        f.key(Qt::Key_Up);
        QCOMPARE(f.focused(), first);

        // End reaches the last tile, far below the part in sight: the deck scrolls to it.
        f.key(Qt::Key_End);
        QQuickItem *last = f.focused();
        QCOMPARE(accessibleName(last), QStringLiteral("Tile 40"));
        const QRectF inWindow = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
        QVERIFY2(inWindow.bottom() <= f.win()->height(),
                 qPrintable(QString::number(inWindow.bottom())));
        f.key(Qt::Key_Home);
        QCOMPARE(f.focused(), first);

        // The deck keeps one Tab stop, at the tile focused last.
        f.key(Qt::Key_Right);
        f.key(Qt::Key_Tab);
        f.key(Qt::Key_Backtab);
        QCOMPARE(accessibleName(f.focused()), QStringLiteral("Tile 2"));
    }

    // The focus is never left on nothing: a menu and a dialog give it back to the tile they were
    // opened for, a tile that leaves the deck hands it to its neighbour, and the mode switch
    // puts it on the first control of the view that comes.
    void focusComesBack() {
        KeyboardFixture f({"Smile", "Angry", "Wink"});
        QVERIFY2(f.load(), qPrintable(f.view.errors().join('\n')));
        QVERIFY(f.tabTo("HotkeyPanel", "Smile"));
        f.key(Qt::Key_Right);
        QQuickItem *angry = f.focused();
        QCOMPARE(accessibleName(angry), QStringLiteral("Angry"));

        // Shift+F10 opens the menu at the tile with its first entry focused; Escape closes it.
        f.key(Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(regionOf(f.focused()), QStringLiteral("ContextMenu"));
        f.key(Qt::Key_Escape);
        QVERIFY(f.ui.store->state().ctxMenu.is_null());
        QCOMPARE(f.focused(), angry);

        // A dialog from the menu returns to the tile too.
        f.key(Qt::Key_Menu);
        QVERIFY(f.tabTo("ContextMenu", "Cooldown", 20));
        f.key(Qt::Key_Return);
        QVERIFY(!f.ui.store->state().dialog.is_null());
        QCOMPARE(regionOf(f.focused()), QStringLiteral("DialogHost"));
        f.key(Qt::Key_Escape);
        QVERIFY(f.ui.store->state().dialog.is_null());
        QCOMPARE(f.focused(), angry);

        // The focused tile leaves the deck (the search no longer finds it): its neighbour in
        // the deck's order takes the focus.
        f.ui.services->ui().setSearchQuery(QStringLiteral("i")); // Smile, Wink
        QTRY_COMPARE(accessibleName(f.focused()), QStringLiteral("Wink"));
        f.ui.services->ui().setSearchQuery(QString());

        // The mode switch and back.
        f.key(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(f.ui.store->state().compactOpen);
        QTRY_COMPARE(regionOf(f.focused()), QStringLiteral("CompactView"));
        f.key(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!f.ui.store->state().compactOpen);
        QTRY_COMPARE(describe(f.focused()), QStringLiteral("WindowBar:Minimize"));
    }

    // While a dialog is up the window behind it is inert for the keyboard: Tab goes round the
    // dialog's controls only, and a key with the focus put behind it acts on nothing there.
    void dialogTrapsTheKeyboard() {
        KeyboardFixture f({"Smile", "Angry"});
        QVERIFY2(f.load(), qPrintable(f.view.errors().join('\n')));
        QVERIFY(f.tabTo("HotkeyPanel", "Smile"));
        QQuickItem *tile = f.focused();
        f.key(Qt::Key_Menu);
        QVERIFY(f.tabTo("ContextMenu", "Cooldown", 20));
        f.key(Qt::Key_Return);
        QVERIFY(!f.ui.store->state().dialog.is_null());

        QSet<QQuickItem *> seen;
        for (int i = 0; i < 40; ++i) {
            f.key(i % 3 == 2 ? Qt::Key_Backtab : Qt::Key_Tab);
            QVERIFY2(regionOf(f.focused()) == u"DialogHost", qPrintable(describe(f.focused())));
            seen << f.focused();
        }
        QVERIFY2(seen.size() >= 4, qPrintable(QString::number(seen.size())));

        const qsizetype fired = f.ui.peers.at(8001).sentOf("HotkeyTriggerRequest").size();
        // A key with the focus put behind the dialog (as a stray focus change would) brings the
        // focus back into the dialog and does nothing else.
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Menu}) {
            tile->forceActiveFocus(Qt::OtherFocusReason);
            f.key(key);
            QCOMPARE(regionOf(f.focused()), QStringLiteral("DialogHost"));
        }
        f.key(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        f.ui.settle(100);
        QCOMPARE(f.ui.peers.at(8001).sentOf("HotkeyTriggerRequest").size(), fired);
        QVERIFY(!f.ui.store->state().compactOpen);
        QCOMPARE(regionOf(f.focused()), QStringLiteral("DialogHost"));
        QVERIFY(!f.ui.store->state().dialog.is_null());
    }

    // In compact mode the floating button lies above the dialog layer: a click on it reaches
    // it, and Tab goes round the dialog's controls and the button, nothing else behind.
    void compactButtonAboveTheDialog() {
        KeyboardFixture f({"Smile", "Angry"});
        QVERIFY2(f.load(QSize(420, 620)), qPrintable(f.view.errors().join('\n')));
        f.key(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(f.view.root()->findChild<CompactModel *>());
        auto *compact = f.view.root()->findChild<CompactModel *>();
        QQuickItem *button = findItem(f.view.root(), QStringLiteral("compactButton"));
        QVERIFY(button);
        QTRY_COMPARE(f.focused(), button);

        f.ui.services->ui().setDialog(Json{{"type", "accent"}});
        f.ui.settle();
        QCOMPARE(regionOf(f.focused()), QStringLiteral("DialogHost"));
        for (const char *theme : {"light", "dark"}) {
            f.ui.services->settings().setTheme(theme);
            f.ui.settle(100);
            f.view.saveRendering(QStringLiteral("compact-dialog-%1").arg(theme));
        }

        // The pointer: a click on the button opens the panel although the dialog is up.
        const QPoint centre = button->mapToScene(QPointF(30, 30)).toPoint();
        QTest::mouseClick(f.win(), Qt::LeftButton, {}, centre);
        f.ui.settle(kDoubleClickMs + 10);
        QVERIFY(compact->open());
        QTest::mouseClick(f.win(), Qt::LeftButton, {}, centre);
        f.ui.settle(kDoubleClickMs + 10);
        QVERIFY(!compact->open());
        QVERIFY(!f.ui.store->state().dialog.is_null());

        // The keyboard: the button is in the dialog's Tab cycle, and nothing else behind it.
        QVERIFY(f.tabTo([&](QQuickItem *item) { return item == button; }, 60));
        f.key(Qt::Key_Return);
        f.ui.settle(kDoubleClickMs + 10);
        QVERIFY(compact->open());
        QCOMPARE(f.focused(), button);
        QSet<QQuickItem *> seen;
        bool backOnButton = false;
        for (int i = 0; i < 60; ++i) {
            f.key(Qt::Key_Tab);
            QQuickItem *at = f.focused();
            QVERIFY2(at == button || regionOf(at) == u"DialogHost", qPrintable(describe(at)));
            backOnButton = backOnButton || (at == button && !seen.isEmpty());
            seen << at;
        }
        QVERIFY(backOnButton);
        // Escape on the button closes the panel; the focus and the dialog stay.
        QVERIFY(f.tabTo([&](QQuickItem *item) { return item == button; }, 60));
        f.key(Qt::Key_Escape);
        QVERIFY(!compact->open());
        QCOMPARE(f.focused(), button);
        QVERIFY(!f.ui.store->state().dialog.is_null());

        // A control of the panel behind the dialog still takes no key.
        f.key(Qt::Key_Return);
        f.ui.settle(kDoubleClickMs + 10);
        QVERIFY(compact->open());
        QQuickItem *behind = nullptr;
        for (QQuickItem *item : findItems(f.view.root(), [](QQuickItem *item) {
                 return regionOf(item) == u"CompactView" && item->activeFocusOnTab() &&
                        item->isVisible() && item->objectName() != u"compactButton";
             }))
            behind = behind ? behind : item;
        QVERIFY(behind);
        const qsizetype fired = f.ui.peers.at(8001).sentOf("HotkeyTriggerRequest").size();
        behind->forceActiveFocus(Qt::OtherFocusReason);
        f.key(Qt::Key_Space);
        f.ui.settle(100);
        QCOMPARE(regionOf(f.focused()), QStringLiteral("DialogHost"));
        QCOMPARE(f.ui.peers.at(8001).sentOf("HotkeyTriggerRequest").size(), fired);

        // The dialog closed from the button's side leaves the focus on the button.
        QVERIFY(f.tabTo([&](QQuickItem *item) { return item == button; }, 60));
        f.ui.services->ui().setDialog(Json());
        f.ui.settle();
        QCOMPARE(f.focused(), button);
    }

    // A dialog opens with the focus on its first field or control, not on its frame or its ×;
    // Escape closes it and the opener has the focus again.
    void dialogOpensOnItsFirstControl_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("role");
        QTest::newRow("accent") << R"({"type":"accent"})"
                                << "swatchGrid" << int(QAccessible::RadioButton);
        QTest::newRow("cooldown") << R"({"type":"cooldown","target":{"id":"h1"}})"
                                  << "dialogBody" << int(QAccessible::EditableText);
        QTest::newRow("delete") << R"({"type":"confirmDelete","kind":"combo",)"
                                   R"("target":{"id":"c1","name":"Happy"}})"
                                << "dialogFoot" << int(QAccessible::Button);
        QTest::newRow("icon") << R"({"type":"icon","kind":"hotkey","target":{"id":"h1"}})"
                              << "dialogBody" << -1;
    }
    void dialogOpensOnItsFirstControl() {
        QFETCH(QString, request);
        QFETCH(QString, part);
        QFETCH(int, role);
        KeyboardFixture f({"Smile", "Angry"});
        QVERIFY2(f.load(), qPrintable(f.view.errors().join('\n')));
        QVERIFY(f.tabTo("HotkeyPanel", "Smile"));
        QQuickItem *opener = f.focused();
        f.ui.services->ui().setDialog(*parseJson(request.toStdString()));
        f.ui.settle();
        QQuickItem *at = f.focused();
        QCOMPARE(regionOf(at), QStringLiteral("DialogHost"));
        QVERIFY2(at->objectName() != u"dialogClose", qPrintable(describe(at)));
        bool inPart = false;
        for (QQuickItem *p = at; p; p = p->parentItem())
            inPart = inPart || p->objectName() == part;
        QVERIFY2(inPart, qPrintable(describe(at)));
        QVERIFY(at->activeFocusOnTab());
        if (role >= 0)
            QCOMPARE(int(accessibleRole(at)), role);
        // Shift+Tab from there reaches the × (the head comes before the body in the order).
        bool closeReached = false;
        for (int i = 0; i < 4 && !closeReached; ++i) {
            f.key(Qt::Key_Backtab);
            closeReached = f.focused()->objectName() == u"dialogClose";
        }
        QVERIFY(closeReached);
        f.key(Qt::Key_Escape);
        QVERIFY(f.ui.store->state().dialog.is_null());
        QCOMPARE(f.focused(), opener);
    }

    // A saved colour's delete badge by keyboard: it shows on the focused colour, reads as a
    // button, and Delete does what it does; the focus moves to the colour in its place, and to
    // the custom colour button once none is left.
    void savedColourDeletedByKeyboard_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void savedColourDeletedByKeyboard() {
        QFETCH(QString, theme);
        KeyboardFixture f({"Smile"}, Json{{"theme", toStd(theme)}});
        f.ui.services->settings().saveAccents({"#112233", "#445566", "#778899"});
        QVERIFY2(f.load(), qPrintable(f.view.errors().join('\n')));
        f.ui.services->ui().setDialog(Json{{"type", "accent"}});
        f.ui.settle();
        QVERIFY(f.tabToName(QStringLiteral("#445566"), 30));
        QQuickItem *swatch = f.focused();
        QCOMPARE(swatch->objectName(), QStringLiteral("savedSwatch"));
        QQuickItem *badge = findItem(swatch, QStringLiteral("swatchDelete"));
        QVERIFY(badge && badge->isVisible());
        QCOMPARE(accessibleRole(badge), QAccessible::Button);
        QCOMPARE(accessibleName(badge), QStringLiteral("Delete #445566"));
        f.view.saveRendering(QStringLiteral("accent-saved-focused-") + theme);
        // A colour that is not focused shows no badge until hovered.
        for (QQuickItem *other : findItems(f.view.root(), [](QQuickItem *item) {
                 return item->objectName() == u"savedSwatch";
             }))
            if (other != swatch)
                QVERIFY(!findItem(other, QStringLiteral("swatchDelete"))->isVisible());

        f.key(Qt::Key_Delete);
        QCOMPARE(f.ui.services->settings().savedAccents(), (QStringList{"#112233", "#778899"}));
        QTRY_COMPARE(accessibleName(f.focused()), QStringLiteral("#778899"));
        // The accessible action of the badge.
        QQuickItem *last = f.focused();
        QVERIFY(pressAction(findItem(last, QStringLiteral("swatchDelete"))));
        f.ui.settle();
        QCOMPARE(f.ui.services->settings().savedAccents(), (QStringList{"#112233"}));
        QTRY_COMPARE(accessibleName(f.focused()), QStringLiteral("#112233"));
        f.key(Qt::Key_Backspace);
        QVERIFY(f.ui.services->settings().savedAccents().isEmpty());
        QTRY_COMPARE(f.focused()->objectName(), QStringLiteral("customColourButton"));
        // A preset colour is not removable.
        QVERIFY(f.tabTo(
            [](QQuickItem *item) { return accessibleRole(item) == QAccessible::RadioButton; }, 30));
        const QString accent = f.ui.store->state().accent;
        f.key(Qt::Key_Delete);
        QCOMPARE(f.ui.store->state().accent, accent);
        QCOMPARE(regionOf(f.focused()), QStringLiteral("DialogHost"));
        QVERIFY(f.ui.services->settings().savedAccents().isEmpty());
    }

    // A pin card that leaves by its menu's "Unpin" hands the focus to the card now in its place,
    // the one before it at the end, and to the deck when no card is left.
    void unpinnedCardHandsFocusOn() {
        KeyboardFixture f({"Smile", "Angry", "Wink"});
        f.ui.store->setState([](State &s) {
            s.pinnedIds = {"h1", "h2", "h3"};
            for (auto &h : s.hotkeys)
                h.pinned = true;
        });
        QVERIFY2(f.load(), qPrintable(f.view.errors().join('\n')));
        const auto pinCard = [&](const QString &name) {
            return f.focused() && f.focused()->objectName() == u"pinCard" &&
                   accessibleName(f.focused()) == name;
        };
        const auto unpin = [&] {
            f.key(Qt::Key_Menu);
            QVERIFY(f.tabTo("ContextMenu", "Unpin", 20));
            f.key(Qt::Key_Return);
            f.ui.settle();
        };
        QVERIFY(f.tabTo([&](QQuickItem *) { return pinCard("Angry"); }));
        unpin();
        QCOMPARE(f.ui.store->state().pinnedIds, (QStringList{"h1", "h3"}));
        QTRY_VERIFY2(pinCard("Wink"), qPrintable(describe(f.focused())));
        unpin();
        QTRY_VERIFY2(pinCard("Smile"), qPrintable(describe(f.focused())));
        unpin();
        QVERIFY(f.ui.store->state().pinnedIds.isEmpty());
        QTRY_VERIFY2(regionOf(f.focused()) == u"HotkeyPanel" &&
                         f.focused()->objectName() != u"pinCard",
                     qPrintable(describe(f.focused())));
    }

    // One session by keyboard alone: search, fire a tile, pin it through its menu, set its
    // cooldown, create a combo, start and stop the perma loop, compact mode there and back,
    // export the settings. Not one pointer event reaches the window.
    void keyboardOnlySession() {
        KeyboardFixture f({"Smile", "Angry face", "Wink"});
        QTemporaryDir dir;
        f.desktop.savePath = dir.filePath(QStringLiteral("kumopad-settings.json"));
        // The pointer rests far from the window: Qt Quick's hover tracking has nothing under it.
        QCursor::setPos(QPoint(-10000, -10000));
        PointerCounter pointer;
        qApp->installEventFilter(&pointer);
        QVERIFY2(f.load(), qPrintable(f.view.errors().join('\n')));
        auto hotkey = [&](const QString &id) {
            for (const HotkeyEntry &h : f.ui.store->state().hotkeys)
                if (h.id == id)
                    return h;
            return HotkeyEntry{};
        };

        // Search, then Tab to the one tile left and fire it.
        f.key(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(describe(f.focused()), QStringLiteral("TopBar:Search hotkeys"));
        f.type(QStringLiteral("wink"));
        f.ui.settle();
        QCOMPARE(f.ui.store->state().searchQuery, QStringLiteral("wink"));
        QVERIFY(f.tabTo("HotkeyPanel", "Wink", 20));
        f.key(Qt::Key_Return);
        f.ui.settle(100);
        const auto fired = f.ui.peers.at(8001).sentOf("HotkeyTriggerRequest");
        QCOMPARE(fired.size(), 1);
        QCOMPARE(toQt(fired.first().data().at("hotkeyID").get<std::string>()),
                 QStringLiteral("h3"));

        // Pin it through its context menu.
        f.key(Qt::Key_Menu);
        QVERIFY(f.tabTo("ContextMenu", "Pin to top", 20));
        f.key(Qt::Key_Return);
        QVERIFY(hotkey("h3").pinned);
        QCOMPARE(describe(f.focused()), QStringLiteral("HotkeyPanel:Wink"));

        // Its cooldown, in the editor the menu opens.
        f.key(Qt::Key_Menu);
        for (int i = 0; i < 20 && accessibleName(f.focused()) != u"Cooldown"; ++i)
            f.key(Qt::Key_Down);
        QCOMPARE(describe(f.focused()), QStringLiteral("ContextMenu:Cooldown"));
        f.key(Qt::Key_Return);
        QVERIFY(f.tabTo("DialogHost", "Seconds (0 = off)", 20));
        f.type(QStringLiteral("5"));
        QVERIFY(f.tabTo("DialogHost", "Save", 20));
        f.key(Qt::Key_Return);
        f.ui.settle();
        QVERIFY(f.ui.store->state().dialog.is_null());
        QCOMPARE(hotkey("h3").cooldown, 5.0);

        // Escape clears the search, a second one leaves the box.
        f.key(Qt::Key_Slash);
        QCOMPARE(describe(f.focused()), QStringLiteral("TopBar:Search hotkeys"));
        f.key(Qt::Key_Escape);
        QVERIFY(f.ui.store->state().searchQuery.isEmpty());
        f.key(Qt::Key_Escape);
        QVERIFY(regionOf(f.focused()) != u"TopBar" ||
                accessibleName(f.focused()) != u"Search hotkeys");

        // A combo of two hotkeys, from the add menu.
        QVERIFY(f.tabTo("ActionsColumn", "Add"));
        f.key(Qt::Key_Return);
        QCOMPARE(describe(f.focused()), QStringLiteral("ActionsColumn:Hotkey combo"));
        f.key(Qt::Key_Return);
        QVERIFY(f.tabTo("DialogHost", "Smile", 20));
        f.key(Qt::Key_Space);
        QVERIFY(f.tabTo("DialogHost", "Angry face", 20));
        f.key(Qt::Key_Space);
        QVERIFY(f.tabTo("DialogHost", "Save combo", 20));
        f.key(Qt::Key_Return);
        f.ui.settle();
        QVERIFY(f.ui.store->state().dialog.is_null());
        QCOMPARE(f.ui.store->state().combos.size(), 1);
        QCOMPARE(f.ui.store->state().combos.first().members.size(), 2);

        // The perma loop: its editor first (no steps yet), then start and stop.
        QVERIFY(f.tabTo("Rail", "Loop settings"));
        f.key(Qt::Key_Return);
        QCOMPARE(dumpQt(f.ui.store->state().dialog.value("type", Json())),
                 QStringLiteral("\"permaLoop\""));
        QVERIFY(f.tabTo("DialogHost", "Add toggle", 20));
        f.key(Qt::Key_Return);
        QVERIFY(f.tabTo("DialogHost", "Save cycle", 20));
        f.key(Qt::Key_Return);
        f.ui.settle();
        QVERIFY(f.ui.store->state().dialog.is_null());
        QVERIFY(f.ui.store->state().permaLoop && !f.ui.store->state().permaLoop->steps.isEmpty());
        QCOMPARE(describe(f.focused()), QStringLiteral("Rail:Loop settings"));
        QVERIFY(f.tabTo("Rail", "Continuous loop"));
        f.key(Qt::Key_Space);
        QVERIFY(f.shell()->property("loopRunning").toBool());
        f.ui.settle(100);
        QCOMPARE(describe(f.focused()), QStringLiteral("Rail:Stop loop"));
        f.key(Qt::Key_Space);
        QVERIFY(!f.shell()->property("loopRunning").toBool());

        // Compact mode and back.
        f.key(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(f.ui.store->state().compactOpen);
        f.key(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!f.ui.store->state().compactOpen);

        // Export from the gear menu, through the (stand-in) file dialog.
        QVERIFY(f.tabTo("TopBar", "Menu"));
        f.key(Qt::Key_Return);
        QCOMPARE(regionOf(f.focused()), QStringLiteral("GearMenu"));
        for (int i = 0; i < 20 && accessibleName(f.focused()) != u"Export settings"; ++i)
            f.key(Qt::Key_Down);
        f.key(Qt::Key_Return);
        f.ui.settle();
        QVERIFY(QFile::exists(*f.desktop.savePath));

        qApp->removeEventFilter(&pointer);
        QVERIFY2(pointer.count == 0, qPrintable(pointer.seen.join('\n')));
    }

    // The ring shows on keyboard focus only: on a tile, in a menu and in a dialog, in both
    // themes; a click on a tile focuses it without a ring. Written for looking at with
    // KUMOPAD_RENDER_DIR.
    void focusRingOnKeyboardOnly_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }
    void focusRingOnKeyboardOnly() {
        QFETCH(QString, theme);
        KeyboardFixture f({"Smile", "Angry face", "Wink", "Blush", "Cry"},
                          Json{{"theme", toStd(theme)}});
        QVERIFY2(f.load(), qPrintable(f.view.errors().join('\n')));
        auto ringShown = [](QQuickItem *item) {
            return item && !findItems(item, [item](QQuickItem *child) {
                                return child != item &&
                                       QString::fromLatin1(child->metaObject()->className())
                                           .startsWith(QLatin1String("FocusRing_QMLTYPE")) &&
                                       child->property("shown").toBool() &&
                                       qvariant_cast<QObject *>(child->property("target")) == item;
                            }).isEmpty();
        };

        QVERIFY(f.tabTo("HotkeyPanel", "Smile"));
        f.key(Qt::Key_Right);
        QVERIFY(ringShown(f.focused()));
        f.view.saveRendering(QStringLiteral("focus-tile-") + theme);

        f.key(Qt::Key_Menu);
        f.key(Qt::Key_Down);
        QCOMPARE(regionOf(f.focused()), QStringLiteral("ContextMenu"));
        QVERIFY(ringShown(f.focused()));
        f.view.saveRendering(QStringLiteral("focus-menu-") + theme);

        QVERIFY(f.tabTo("ContextMenu", "Cooldown", 20));
        f.key(Qt::Key_Return);
        QVERIFY(f.tabTo("DialogHost", "Save", 20));
        QVERIFY(ringShown(f.focused()));
        f.view.saveRendering(QStringLiteral("focus-dialog-") + theme);
        f.key(Qt::Key_Escape);

        // A click focuses without a ring.
        QQuickItem *wink =
            findItems(f.view.root(), [](QQuickItem *item) {
                return item->objectName() == u"deckItem" && accessibleName(item) == u"Wink";
            }).value(0);
        QVERIFY(wink);
        wink->forceActiveFocus(Qt::OtherFocusReason);
        QVERIFY(ringShown(wink));
        QTest::mouseClick(f.win(), Qt::RightButton, {},
                          wink->mapToScene(QPointF(wink->width() / 2, 20)).toPoint());
        f.key(Qt::Key_Escape); // closes the menu the right click opened
        QCOMPARE(f.focused(), wink);
        QTest::mouseClick(f.win(), Qt::RightButton, {},
                          wink->mapToScene(QPointF(wink->width() / 2, 20)).toPoint());
        QVERIFY(!f.ui.store->state().ctxMenu.is_null());
        QVERIFY(!ringShown(f.focused()));
    }
};

KUMOPAD_TEST(KeyboardTest)
#include "tst_keyboard.moc"
