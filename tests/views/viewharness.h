#pragma once

// Shared helpers for view tests: a state container with its engine and QML store object wired
// into the UiContext (as the application does before it loads QML), and an offscreen window that
// shows one QML snippet of the Kumopad module and renders it to a picture.
//
// The Kumopad QML plugin is imported once, in viewharness.cpp; test files must not import it again.

#include "storeharness.h"

#include "engine/engine.h"
#include "views/storeobject.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QImage>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>

#include <functional>
#include <memory>

namespace kumopad::testing {

// Checks every insert, remove, move and change the model announces, for as long as the result
// lives, against the rules of Qt's item models; a breach stops the test run where it happens.
inline std::unique_ptr<QAbstractItemModelTester> conformanceTester(QAbstractItemModel *model) {
    return std::make_unique<QAbstractItemModelTester>(
        model, QAbstractItemModelTester::FailureReportingMode::Fatal);
}

// The services on in-process peers in virtual time, using the process's translator (the one the
// `Texts` singleton reads), with an Engine and a StoreObject registered in UiContext::current().
struct UiHarness {
    QTemporaryDir dir;
    std::unique_ptr<KvStore> kv = KvStore::open(dir.filePath(QStringLiteral("kumopad.sqlite3")));
    ConfigStore config{*kv};
    ManualClock clock;
    Peers peers{clock};
    RecordingHost host;
    Runtime runtime;
    std::unique_ptr<Services> services;
    AppStore *store = nullptr; // the container of `services`, set by start()
    std::unique_ptr<Engine> engine;
    std::unique_ptr<StoreObject> storeObject;

    // Stores `settings` over the defaults (e.g. {"language": "English"}) before the start.
    void configure(const Json &settings);
    // Creates the services, engine and store object and publishes them in the UiContext.
    void start();
    // Lets every socket event, answer and deferred step that is due now (plus `ms`) run.
    void settle(qint64 ms = 0);
    // Serves `hotkeys` of model `modelId` on `port` (call before start or before adding the port).
    FakePeer &peer(int port, const QString &modelId = QStringLiteral("m1"),
                   const QString &modelName = QStringLiteral("Hiyori Model"));
    ~UiHarness();
};

// The first item named `name` in the item tree under `item`, `item` included. Delegates of
// repeaters and views are found only this way: they are not QObject children of the view.
QQuickItem *findItem(QQuickItem *item, const QString &name);

// The rows of a test that renders a view in both themes and the three languages: columns
// "theme" and "language"; light English, dark Japanese, light Chinese. screenTag() is the
// current row's name for a picture's file ("light-Chinese").
void addThemeAndLanguageRows();
QString screenTag();
// Every item under `item` (itself included) for which `match` holds, in tree order.
QList<QQuickItem *> findItems(QQuickItem *item, const std::function<bool(QQuickItem *)> &match);

// One node of a window's accessibility tree, as screen readers and UI automation reach it.
struct AccessibleNode {
    QQuickItem *item = nullptr; // the item behind the node (null for the window itself)
    QString name;
    QAccessible::Role role = QAccessible::NoRole;
    QAccessible::State state;
};
// The window's accessibility tree, walked from its root through every node's children, depth
// first. Turns accessibility on.
QList<AccessibleNode> accessibleTree(QQuickWindow *window);
// The accessible name and role of `item` (empty and NoRole when it has no interface).
QString accessibleName(QQuickItem *item);
QAccessible::Role accessibleRole(QQuickItem *item);
// Presses `item` the way a screen reader does, through its press action; false when it offers
// none. A reader may hold on to a node it found earlier, so this works on any item, exposed or not.
bool pressAction(QQuickItem *item);

// One offscreen window showing a QML snippet that imports QtQuick and Kumopad.
class QuickSnippet {
public:
    QuickSnippet();
    ~QuickSnippet();

    // Creates `qml` (a component body such as `LiveAside { anchors.fill: parent }`) filling a
    // window of `size`, on a theme-coloured background; false (with errors()) when it fails.
    bool load(const QString &qml, QSize size);
    QQuickItem *root() const { return m_root; }
    // The first descendant of the root with that objectName, or null.
    QQuickItem *find(const QString &objectName) const;
    QQuickWindow *window() const { return m_window.get(); }
    QQmlEngine &engine() { return *m_engine; }

    // Renders the window as it stands now.
    QImage grab();
    // Writes a rendering to $KUMOPAD_RENDER_DIR/<name>.png when that variable is set (for
    // looking at views); returns the path written or an empty string.
    QString saveRendering(const QString &name);

    // Warnings and errors the QML engine reported since the last load.
    const QStringList &errors() const { return m_errors; }

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QPointer<QQuickItem> m_root;
    QStringList m_errors;
};

} // namespace kumopad::testing
