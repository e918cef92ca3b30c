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
    static const QStringList regions = {"WindowBar",     "TopBar", "LiveAside",   "HotkeyPanel",
                                        "ActionsColumn", "Rail",   "Avatar",      "CompactView",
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
    void tabOrder() {
        KeyboardFixture f({"Smile", "Angry", "Wink"});
        QVERIFY2(f.load(), qPrintable(f.view.errors().join('\n')));
        QStringList seen;
        for (int i = 0; i < 60; ++i) {
            f.key(Qt::Key_Tab);
            seen << describe(f.focused());
        }
        qDebug().noquote() << seen.join('\n');
    }
};

KUMOPAD_TEST(KeyboardTest)
#include "tst_keyboard.moc"
