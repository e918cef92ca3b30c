// The views as screen readers and UI automation reach them: what the accessibility tree
// exposes, what its names say and what its press actions do.

#include "accessibilitywalk.h"
#include "fakewindowops.h"
#include "testmain.h"
#include "viewharness.h"

#include "views/compactmodel.h"
#include "views/uicontext.h"

#include <QQuickItem>
#include <QSet>
#include <QTest>

using namespace kumopad;
using namespace kumopad::testing;

namespace {

// A started interface with a three-hotkey deck, two combos and a counted schedule.
struct Deck {
    UiHarness h;
    explicit Deck(const QString &language = QStringLiteral("English")) {
        h.configure(Json{{"language", toStd(language)}});
        h.peer(8001).hotkeys = Json::array(
            {vtsHotkey("h1", "Smile"), vtsHotkey("h2", "Wave"), vtsHotkey("h3", "Blush")});
        h.start();
        h.settle();
        h.storeObject->setReducedMotion(true);
        h.store->setState([](State &s) {
            Combo happy;
            happy.id = "c1";
            happy.name = "Happy";
            happy.members = {"h1"};
            Combo sad = happy;
            sad.id = "c2";
            sad.name = "Sad";
            Schedule cycle;
            cycle.id = "s1";
            cycle.name = "Cycle";
            cycle.playMode = "times";
            cycle.times = 1;
            ScheduleStep gap;
            gap.action = "gap";
            gap.delay = 1;
            cycle.steps = {gap};
            s.combos = {happy, sad};
            s.schedules = {cycle};
            s.actionOrder = {"c1", "c2", "s1"};
        });
    }
};

// Buttons of the tree under `under` (an item of it or the item itself).
QList<AccessibleNode> controlsUnder(const QList<AccessibleNode> &tree, QQuickItem *under) {
    QList<AccessibleNode> out;
    for (const AccessibleNode &node : tree) {
        if (node.role != QAccessible::Button && node.role != QAccessible::MenuItem)
            continue;
        for (QQuickItem *at = node.item; at; at = at->parentItem())
            if (at == under) {
                out << node;
                break;
            }
    }
    return out;
}

QString describe(const QList<AccessibleNode> &nodes) {
    QStringList names;
    for (const AccessibleNode &node : nodes)
        names << QStringLiteral("\"%1\"").arg(node.name);
    return names.join(QStringLiteral(", "));
}

// The buttons whose icon is `icon` (the switches show an icon only).
QList<QQuickItem *> iconButtons(QQuickItem *root, const QString &icon) {
    return findItems(root, [&](QQuickItem *item) {
        return item->property("icon").toString() == icon &&
               accessibleRole(item) == QAccessible::Button;
    });
}

// One screen of the program: the whole window, set up by `open` on a started deck.
struct Screen {
    const char *name;
    const char *theme;
    std::function<void(UiHarness &, QQuickItem *root)> open;
    const char *language = "English";
};

Json dialog(const char *type, Json extra = Json::object()) {
    extra["type"] = type;
    return extra;
}

QList<Screen> screens() {
    const auto setDialog = [](Json request) {
        return [request](UiHarness &h, QQuickItem *) { h.services->ui().setDialog(request); };
    };
    const auto menu = [](const char *kind, const char *id, Json target = Json::object()) {
        target["id"] = id;
        Json request{{"kind", kind}, {"target", target}, {"pos", Json{{"x", 400}, {"y", 300}}}};
        return [request](UiHarness &h, QQuickItem *) { h.services->ui().setCtxMenu(request); };
    };
    const auto compactPage = [](int page) {
        return [page](UiHarness &h, QQuickItem *root) {
            h.services->ui().setCompactOpen(true);
            QTRY_VERIFY(root->findChild<CompactModel *>());
            CompactModel *compact = root->findChild<CompactModel *>();
            compact->clickButton(); // the floating button opens the panel, once it is
            h.settle(1000);         // sure no second click makes it a double click
            QTRY_VERIFY(compact->open());
            compact->setPage(page);
        };
    };
    const Json hotkey{{"id", "h1"}, {"name", "Smile"}, {"icon", "f-smile"}};
    QList<Screen> out{
        {"main", "light", [](UiHarness &, QQuickItem *) {}},
        {"main", "dark", [](UiHarness &, QQuickItem *) {}},
        {"main navy accent", "dark",
         [](UiHarness &h, QQuickItem *) { h.services->settings().setAccent("#202a6b"); }},
        {"main yellow accent", "light",
         [](UiHarness &h, QQuickItem *) { h.services->settings().setAccent("#f3f04a"); }},
        {"main list", "dark",
         [](UiHarness &h, QQuickItem *) {
             h.services->settings().setHotkeyView("list");
             h.services->settings().setComboView("grid");
         }},
        {"hotkey menu", "light", menu("hotkey", "h1", Json{{"name", "Smile"}})},
        {"combo menu", "dark", menu("combo", "c1")},
        {"schedule menu", "light", menu("schedule", "s1")},
        {"gear menu", "dark",
         [](UiHarness &h, QQuickItem *) {
             h.services->ui().setGearMenu(Json{{"top", 60}, {"right", 24}});
         }},
        {"add menu", "light",
         [](UiHarness &, QQuickItem *root) {
             QQuickItem *add = findItem(root, QStringLiteral("actionsAdd"));
             QVERIFY(add && pressAction(add));
             QTRY_VERIFY(findItem(root, QStringLiteral("actionsAddMenu"))->isVisible());
         }},
        {"compact hotkeys", "light", compactPage(0)},
        {"compact actions", "dark", compactPage(1)},
        {"icon dialog", "dark",
         setDialog(dialog("icon", Json{{"kind", "hotkey"}, {"target", hotkey}}))},
        {"delete dialog", "light",
         setDialog(
             dialog("confirmDelete",
                    Json{{"kind", "combo"}, {"target", Json{{"id", "c1"}, {"name", "Happy"}}}}))},
        {"accent dialog", "dark", setDialog(dialog("accent"))},
        {"clear all dialog", "light", setDialog(dialog("clearAll"))},
        {"combo editor", "dark",
         setDialog(dialog("combo", Json{{"target", Json{{"id", "c1"}, {"name", "Happy"}}}}))},
        {"new combo editor", "light", setDialog(dialog("combo"))},
        {"schedule editor", "light", setDialog(dialog("schedule", Json{{"editId", "s1"}}))},
        {"perma loop editor", "dark", setDialog(dialog("permaLoop"))},
        {"cooldown editor", "light",
         setDialog(dialog("cooldown", Json{{"target", Json{{"id", "h1"}}}}))},
        {"auto-revert editor", "dark",
         setDialog(dialog("autorevert", Json{{"target", Json{{"id", "h1"}}}}))},
        {"conditions editor", "light",
         setDialog(dialog("conditions", Json{{"target", Json{{"id", "h2"}}}}))},
        {"groups editor", "dark", setDialog(dialog("exclusive"))},
        {"scan editor", "light", setDialog(dialog("scan"))},
        // Words differ by language: what reads apart in English may not in Chinese.
        {"main zh", "dark", [](UiHarness &, QQuickItem *) {}, "中文"},
        {"icon dialog ja", "light",
         setDialog(dialog("icon", Json{{"kind", "hotkey"}, {"target", hotkey}})), "日本語"},
        {"scan editor zh", "dark", setDialog(dialog("scan")), "中文"},
    };
    return out;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every screen of the whole window as a screen reader walks it: each control has a name
    // and an action, no two different controls read the same, nothing hidden is reported
    // showing, nothing faded is reported enabled, and the texts a user reads are exposed.
    void everyScreenKeepsTheRules_data() {
        QTest::addColumn<int>("screen");
        const QList<Screen> all = screens();
        for (int i = 0; i < all.size(); ++i)
            QTest::addRow("%s %s", all[i].name, all[i].theme) << i;
    }
    void everyScreenKeepsTheRules() {
        QFETCH(int, screen);
        const Screen what = screens().at(screen);
        Deck d(QString::fromUtf8(what.language));
        d.h.settle(1000); // connected, the model's hotkeys listed
        d.h.services->settings().setTheme(QString::fromLatin1(what.theme));
        FakeWindowOps window;
        UiContext::current().window = &window;
        QuickSnippet view;
        QVERIFY2(
            view.load(QStringLiteral("WindowShell { anchors.fill: parent }"), QSize(1440, 880)),
            qPrintable(view.errors().join('\n')));
        what.open(d.h, view.root());
        if (QTest::currentTestFailed())
            return;
        QTest::qWait(300); // menus and dialogs rise, pages slide
        view.saveRendering(QStringLiteral("a11y-%1-%2")
                               .arg(QString::fromLatin1(what.name).replace(u' ', u'-'),
                                    QString::fromLatin1(what.theme)));
        const QStringList controls = interactiveNodes(view.window());
        QVERIFY2(controls.size() >= 5, qPrintable(controls.join('\n')));
        const QList<QQuickItem *> layers = findItems(view.root(), [](QQuickItem *item) {
            return QByteArray(item->metaObject()->className()).startsWith("DialogHost_") &&
                   item->isVisible();
        });
        const QStringList problems =
            accessibilityProblems(view.window(), layers.isEmpty() ? nullptr : layers.first());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        UiContext::current().window = nullptr;
    }

    // The grid / list switches of the hotkey panel and the actions column carry the same
    // names, from the text table, with its English fallback for a language it does not have.
    void viewSwitchNamesComeFromTheTable_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("list");
        QTest::newRow("Chinese") << QStringLiteral("中文") << QStringLiteral("網格")
                                 << QStringLiteral("清單");
        QTest::newRow("English") << QStringLiteral("English") << QStringLiteral("Grid")
                                 << QStringLiteral("List");
        QTest::newRow("Japanese") << QStringLiteral("日本語") << QStringLiteral("グリッド")
                                  << QStringLiteral("リスト");
        QTest::newRow("unknown language")
            << QStringLiteral("Klingon") << QStringLiteral("Grid") << QStringLiteral("List");
    }
    void viewSwitchNamesComeFromTheTable() {
        QFETCH(QString, language);
        QFETCH(QString, grid);
        QFETCH(QString, list);
        Deck d(language);
        QuickSnippet view;
        QVERIFY2(view.load(QStringLiteral("Row { anchors.fill: parent\n"
                                          "  HotkeyPanel { width: 700; height: parent.height }\n"
                                          "  ActionsColumn { width: 300; height: parent.height }"
                                          "\n}"),
                           QSize(1000, 700)),
                 qPrintable(view.errors().join('\n')));
        for (const auto &[icon, name] :
             {std::pair{QStringLiteral("card"), grid}, std::pair{QStringLiteral("list"), list}}) {
            const QList<QQuickItem *> buttons = iconButtons(view.root(), icon);
            QCOMPARE(buttons.size(), 2); // one switch in each column
            for (QQuickItem *button : buttons)
                QCOMPARE(accessibleName(button), name);
        }
    }

    // The compact panel's page out of sight leaves the tree: a reader lists the hotkeys page's
    // buttons or the actions page's, never both.
    void compactPageOutOfSightLeavesTheTree() {
        Deck d;
        d.h.settle(1000);
        FakeWindowOps window;
        UiContext::current().window = &window;
        QuickSnippet view;
        QVERIFY2(
            view.load(QStringLiteral("WindowShell { anchors.fill: parent }"), QSize(1440, 880)),
            qPrintable(view.errors().join('\n')));
        d.h.services->ui().setCompactOpen(true);
        CompactModel *compact = nullptr;
        QTRY_VERIFY((compact = view.root()->findChild<CompactModel *>()));
        compact->clickButton();
        d.h.settle(1000);
        QTRY_VERIFY(compact->open());
        const auto shown = [&] {
            QSet<QString> names;
            for (const AccessibleNode &node : accessibleTree(view.window()))
                if (node.role == QAccessible::Button && !node.state.invisible)
                    names << node.name;
            return names;
        };
        for (const int page : {0, 1, 0}) {
            compact->setPage(page);
            QTRY_VERIFY(
                shown().contains(page == 0 ? QStringLiteral("Smile") : QStringLiteral("Happy")));
            QVERIFY(
                !shown().contains(page == 0 ? QStringLiteral("Happy") : QStringLiteral("Smile")));
        }
        UiContext::current().window = nullptr;
    }

    // A tile's hover-only buttons are actions of the tile, there without any hover: show-menu
    // opens its context menu at the tile, toggle flips its lock; a faded control is reported
    // disabled and offers nothing.
    void tileOffersItsHoverButtonsAsActions() {
        Deck d;
        d.h.settle(1000);
        QuickSnippet view;
        QVERIFY2(view.load(QStringLiteral("HotkeyPanel { anchors.fill: parent }\n"
                                          "InstancesCard { x: 0; y: 0; width: 260; height: 300 }"),
                           QSize(900, 600)),
                 qPrintable(view.errors().join('\n')));
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = findItem(view.root(), QStringLiteral("deckItem"))));
        QAccessible::setActive(true);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(tile);
        QVERIFY(node && node->actionInterface());
        const QStringList actions = node->actionInterface()->actionNames();
        for (const QString &action : {QAccessibleActionInterface::pressAction(),
                                      QAccessibleActionInterface::showMenuAction(),
                                      QAccessibleActionInterface::toggleAction()})
            QVERIFY2(actions.contains(action), qPrintable(actions.join(", ")));

        const QString id = tile->property("hotkeyId").toString();
        node->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        const Json menu = d.h.store->state().ctxMenu;
        QVERIFY2(menu.is_object(), qPrintable(dumpQt(menu)));
        QCOMPARE(toQt(menu["target"].value("id", "")), id);
        d.h.services->ui().setCtxMenu(nullptr);

        node->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(d.h.store->state().hotkey(id)->locked);
        QVERIFY(node->text(QAccessible::Description).contains(QStringLiteral("Lock")));
        node->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!d.h.store->state().hotkey(id)->locked);

        // The instance card's Add is faded while the port field names a port in use.
        QQuickItem *add = findItem(view.root(), QStringLiteral("addInstance"));
        QVERIFY(add && add->opacity() < 1);
        QAccessibleInterface *addNode = QAccessible::queryAccessibleInterface(add);
        QVERIFY(addNode->state().disabled);
        QVERIFY(addNode->actionInterface()->actionNames().isEmpty());
    }

    // Hidden means inert: the rail's settings buttons are out of the tree until the pointer
    // or the keyboard focus is on their pair, a press on a hidden one does nothing, and no two
    // of the rail's controls that do different things share a name.
    void railSettingsAreInertWhileHidden() {
        Deck d;
        QuickSnippet view;
        QVERIFY2(
            view.load(QStringLiteral("Rail { height: parent.height; shell: ShellController {} }"),
                      QSize(74, 400)),
            qPrintable(view.errors().join('\n')));
        const QList<QQuickItem *> settings = iconButtons(view.root(), QStringLiteral("sliders"));
        QCOMPARE(settings.size(), 2);

        const QList<AccessibleNode> atRest =
            controlsUnder(accessibleTree(view.window()), view.root());
        for (const AccessibleNode &node : atRest)
            QVERIFY2(node.item->isVisible(), qPrintable(node.name + " is hidden but exposed"));
        QCOMPARE(atRest.size(), 2); // the two main buttons
        for (QQuickItem *button : settings) {
            QVERIFY(!button->isVisible());
            pressAction(button); // a reader holding on to it: offered nothing, or ignored
            QTest::qWait(0);
            QVERIFY2(d.h.store->state().dialog.is_null(),
                     qPrintable(dumpQt(d.h.store->state().dialog)));
        }

        // The keyboard focus on a main button shows its settings button beside it.
        const QList<QQuickItem *> mains = findItems(view.root(), [](QQuickItem *item) {
            return item->activeFocusOnTab() &&
                   item->property("icon").toString() != QLatin1String("sliders") &&
                   accessibleRole(item) == QAccessible::Button;
        });
        QCOMPARE(mains.size(), 2);
        const QStringList dialogs{"scan", "permaLoop"};
        for (int i = 0; i < 2; ++i) {
            mains[i]->forceActiveFocus(Qt::TabFocusReason);
            QTRY_VERIFY(settings[i]->isVisible());
            const QList<AccessibleNode> shown =
                controlsUnder(accessibleTree(view.window()), view.root());
            QCOMPARE(shown.size(), 3);
            QSet<QString> names;
            for (const AccessibleNode &node : shown) {
                QVERIFY2(!node.name.isEmpty(), qPrintable(describe(shown)));
                names << node.name;
            }
            QVERIFY2(names.size() == shown.size(), qPrintable(describe(shown)));
            // Back-tab from the main button reaches its settings button, which then acts.
            QTest::keyClick(view.window(), Qt::Key_Backtab);
            QTRY_VERIFY(settings[i]->hasActiveFocus());
            QTest::keyClick(view.window(), Qt::Key_Space);
            QCOMPARE(toQt(d.h.store->state().dialog.value("type", "")), dialogs[i]);
            d.h.services->ui().setDialog(nullptr);
        }
    }

    // The actions column: every control says what it does and whose it is, the add button
    // keeps its name while its menu is open, and the menu's entries are inert once it closes.
    void actionsColumnNamesAndHiddenMenu() {
        Deck d;
        d.h.services->settings().setComboView("list");
        d.h.services->profiles().toggleComboLock("c2");
        QuickSnippet view;
        QVERIFY2(
            view.load(QStringLiteral("ActionsColumn { anchors.fill: parent }"), QSize(300, 560)),
            qPrintable(view.errors().join('\n')));
        QTest::qWait(0);

        const auto checkNames = [&](int expectedMenuItems) {
            const QList<AccessibleNode> controls =
                controlsUnder(accessibleTree(view.window()), view.root());
            QSet<QString> names;
            int menuItems = 0;
            for (const AccessibleNode &node : controls) {
                QVERIFY2(node.item->isVisible(), qPrintable(node.name + " is hidden but exposed"));
                QVERIFY2(!node.name.isEmpty(), qPrintable(describe(controls)));
                names << node.name;
                menuItems += node.role == QAccessible::MenuItem;
            }
            QVERIFY2(names.size() == controls.size(), qPrintable(describe(controls)));
            QCOMPARE(menuItems, expectedMenuItems);
        };
        checkNames(0);

        QQuickItem *add = findItem(view.root(), "actionsAdd");
        QVERIFY(add);
        QVERIFY(pressAction(add));
        QTRY_VERIFY(findItem(view.root(), "actionsAddMenu")->isVisible());
        QCOMPARE(accessibleName(add), QStringLiteral("Add"));
        checkNames(2);

        QVERIFY(pressAction(add));
        QTRY_VERIFY(!findItem(view.root(), "actionsAddMenu")->isVisible());
        const QList<QQuickItem *> entries = findItems(view.root(), [](QQuickItem *item) {
            return accessibleRole(item) == QAccessible::MenuItem;
        });
        QCOMPARE(entries.size(), 2);
        for (QQuickItem *entry : entries) {
            QVERIFY(pressAction(entry));
            QVERIFY2(d.h.store->state().dialog.is_null(),
                     qPrintable(dumpQt(d.h.store->state().dialog)));
        }
        checkNames(0);
    }
};

KUMOPAD_TEST(AccessibilityTest)
#include "tst_accessibility.moc"
