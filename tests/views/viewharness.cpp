/*
 * Builds the services, engine and store object that views expect in UiContext::current(), loads
 * QML snippets into a window, and reads the result back as items, accessibility nodes or pictures.
 * A test may call configure(), then calls start(), and loads QML that uses the context only after
 * that. Peers answer on the harness's manual clock, so their answers arrive when settle() turns
 * it, not while a call is running.
 */
#include "viewharness.h"

#include "views/qmlmodules.h"
#include "views/uicontext.h"

#include <QDir>
#include <QQmlComponent>
#include <QTest>

KUMOPAD_IMPORT_QML_MODULES()

namespace kumopad::testing {

void UiHarness::configure(const Json &settings) {
    // The overlay starts from the defaults, not from what an earlier call stored, so pass every
    // setting the test needs at once.
    config.saveConfig(ConfigStore::overlay(ConfigStore::defaults(), settings));
}

void UiHarness::start() {
    // Each object is built from those before it: the engine from the services, the store object
    // from both. The destructor therefore goes in the opposite order.
    services = std::make_unique<Services>(
        ServiceDeps{config, clock, peers.factory(), host, Translator::instance(), runtime});
    store = &services->store();
    engine = std::make_unique<Engine>(*services);
    storeObject = std::make_unique<StoreObject>(*services, *engine);
    UiContext &ui = UiContext::current();
    // The context gets plain pointers; ownership stays with the harness.
    ui.services = services.get();
    ui.store = store;
    ui.engine = engine.get();
    ui.host = &host;
    ui.storeObject = storeObject.get();
}

void UiHarness::settle(qint64 ms) {
    clock.advance(ms);
    clock.runDue();
}

FakePeer &UiHarness::peer(int port, const QString &modelId, const QString &modelName) {
    FakePeer &p = peers.at(port);
    p.model = FakePeer::makeModel(modelId, modelName);
    return p;
}

UiHarness::~UiHarness() {
    // Emptied first, so that nothing can reach the objects through the context while they are
    // being destroyed.
    UiContext::current() = UiContext{};
    storeObject.reset();
    engine.reset();
    store = nullptr;
    services.reset();
    // The clock and the peers are members and still exist here, so callbacks left on the clock can
    // run; FakePeer skips events of sockets already destroyed.
    clock.advance(13000); // requests in flight run into their time-outs
}

QuickSnippet::QuickSnippet() : m_engine(std::make_unique<QQmlEngine>()) {
    m_engine->addImportPath(QStringLiteral("qrc:/")); // the module lives at qrc:/Kumopad
    QObject::connect(m_engine.get(), &QQmlEngine::warnings, m_engine.get(),
                     [this](const QList<QQmlError> &warnings) {
                         for (const QQmlError &w : warnings)
                             m_errors << w.toString();
                     });
}

QuickSnippet::~QuickSnippet() {
    // Left to the compiler, m_errors would be destroyed before m_engine, whose warnings handler
    // appends to it. Tearing down here keeps the list alive until the engine is gone.
    delete m_root.data();
    m_window.reset();
    m_engine.reset();
}

bool QuickSnippet::load(const QString &qml, QSize size) {
    m_errors.clear();
    // m_root is a QPointer and turns null here, so root() and find() return null, not a dangling
    // item, if this load fails.
    delete m_root.data();
    QQmlComponent component(m_engine.get());
    const QString text = QLatin1String(kumopadQmlImports) +
                         QStringLiteral("Rectangle {\n  color: Theme.background\n%1\n}\n").arg(qml);
    // Relative URLs in the snippet resolve against this made-up address, and error texts name it.
    component.setData(text.toUtf8(), QUrl(QStringLiteral("qrc:/tests/Snippet.qml")));
    QObject *created = component.create();
    for (const QQmlError &e : component.errors())
        m_errors << e.toString();
    m_root = qobject_cast<QQuickItem *>(created);
    if (!m_root) {
        delete created;
        return false;
    }
    if (!m_window) {
        m_window = std::make_unique<QQuickWindow>();
        m_window->setColor(Qt::transparent);
    }
    m_window->resize(size);
    // This sets the visual parent only, not the QObject parent, so the window does not own the
    // item and QuickSnippet has to delete it.
    m_root->setParentItem(m_window->contentItem());
    m_root->setSize(QSizeF(size));
    m_window->show();
    // A window that is not exposed in time also makes load() return false, possibly with errors()
    // empty.
    return QTest::qWaitForWindowExposed(m_window.get());
}

void addThemeAndLanguageRows() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("language");
    QTest::newRow("light") << "light"
                           << "English";
    QTest::newRow("dark") << "dark"
                          << "日本語";
    QTest::newRow("light, Chinese") << "light"
                                    << "中文";
}

QString screenTag() {
    return QString::fromLatin1(QTest::currentDataTag())
        .replace(QStringLiteral(", "), QStringLiteral("-"));
}

QQuickItem *findItem(QQuickItem *item, const QString &name) {
    if (!item)
        return nullptr;
    // The item is tested before its children, so of nested items with the same name the outermost
    // wins.
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

QList<QQuickItem *> findItems(QQuickItem *item, const std::function<bool(QQuickItem *)> &match) {
    QList<QQuickItem *> out;
    if (!item)
        return out;
    if (match(item))
        out << item;
    for (QQuickItem *child : item->childItems())
        out += findItems(child, match);
    return out;
}

namespace {

void walk(QAccessibleInterface *node, QList<AccessibleNode> &out, int depth) {
    // The root has depth 0, so nodes down to depth 200 are listed and deeper ones are cut off; a
    // tree that loops back on itself still ends.
    if (!node || !node->isValid() || depth > 200)
        return;
    out.push_back(AccessibleNode{qobject_cast<QQuickItem *>(node->object()),
                                 node->text(QAccessible::Name), node->role(), node->state()});
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), out, depth + 1);
}

} // namespace

QList<AccessibleNode> accessibleTree(QQuickWindow *window) {
    QAccessible::setActive(true);
    QList<AccessibleNode> out;
    walk(QAccessible::queryAccessibleInterface(window), out, 0);
    return out;
}

QString accessibleName(QQuickItem *item) {
    QAccessible::setActive(true);
    QAccessibleInterface *a11y = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return a11y ? a11y->text(QAccessible::Name) : QString();
}

QAccessible::Role accessibleRole(QQuickItem *item) {
    QAccessible::setActive(true);
    QAccessibleInterface *a11y = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return a11y ? a11y->role() : QAccessible::NoRole;
}

bool pressAction(QQuickItem *item) {
    QAccessible::setActive(true);
    QAccessibleInterface *a11y = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    QAccessibleActionInterface *actions = a11y ? a11y->actionInterface() : nullptr;
    // The action is looked up first, so true means that it was offered and invoked, not that the
    // view reacted.
    if (!actions || !actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        return false;
    actions->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

QQuickItem *QuickSnippet::find(const QString &objectName) const {
    return m_root ? m_root->findChild<QQuickItem *>(objectName) : nullptr;
}

// Before the first successful load there is no window, and the result is a null image.
QImage QuickSnippet::grab() { return m_window ? m_window->grabWindow() : QImage(); }

QString QuickSnippet::saveRendering(const QString &name) {
    const QString dir = qEnvironmentVariable("KUMOPAD_RENDER_DIR");
    if (dir.isEmpty())
        return {};
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    // A null image cannot be saved, so that case gives the empty string too.
    return grab().save(path) ? path : QString();
}

} // namespace kumopad::testing
