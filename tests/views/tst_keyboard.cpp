#include "fakewindowops.h"
#include "testmain.h"
#include "viewharness.h"

#include "host/textfiles.h"
#include "views/keyboardfocus.h"
#include "views/uicontext.h"

#include <QFile>
#include <QQuickItem>
#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;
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
    bool eventFilter(QObject *, QEvent *event) override {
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
            seen << QString::number(int(event->type()));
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
    QQuickItem *focused() { return win()->activeFocusItem(); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(win(), key, modifiers);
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
};

KUMOPAD_TEST(KeyboardTest)
#include "tst_keyboard.moc"
