/*
 * Collects test classes and child entry points while static objects are set up, then runs them
 * from one shared main(). The application object comes first, then either a single child function
 * or the registered classes in turn, and the exit code sums up the result.
 */
#include "testmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <map>

namespace kumopad::testing {

namespace {
struct Entry {
    const char *name;
    Factory factory;
};
// A static inside a function, because registrations run from other source files in no fixed order
// and the list must exist at the first one.
std::vector<Entry> &registry() {
    static std::vector<Entry> r;
    return r;
}
} // namespace

std::map<QString, ChildMain> &children() {
    static std::map<QString, ChildMain> c;
    return c;
}

int registerChild(const char *name, ChildMain fn) {
    // A repeated name replaces the earlier function. The returned count merely gives the macro's
    // static variable a value.
    children()[QString::fromLatin1(name)] = std::move(fn);
    return static_cast<int>(children().size());
}

ApplicationFactory &applicationFactory() {
    static ApplicationFactory f;
    return f;
}

int setApplicationFactory(ApplicationFactory factory) {
    applicationFactory() = std::move(factory);
    return 1;
}

int registerTest(const char *name, Factory factory) {
    registry().push_back({name, std::move(factory)});
    return static_cast<int>(registry().size());
}

QString fixturesDir() { return QStringLiteral(KUMOPAD_FIXTURES_DIR); }
QString realFixturesDir() { return fixturesDir() + QStringLiteral("/real"); }
QString fakeVtsPath() { return QStringLiteral(KUMOPAD_FAKE_VTS_PATH); }

} // namespace kumopad::testing

int main(int argc, char **argv) {
    // Set before the application object exists, since Qt picks its platform plugin then; a value
    // from outside is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    auto &factory = kumopad::testing::applicationFactory();
    std::unique_ptr<QCoreApplication> app =
        factory ? factory(argc, argv) : std::make_unique<QGuiApplication>(argc, argv);
    // Keep stored data of test runs away from the user's own settings.
    QStandardPaths::setTestModeEnabled(true);

    // A child process never reaches the tests; an unknown name exits with 2.
    if (const QByteArray child = qgetenv("KUMOPAD_TEST_CHILD"); !child.isEmpty()) {
        auto it = kumopad::testing::children().find(QString::fromUtf8(child));
        return it == kumopad::testing::children().end() ? 2 : it->second(app->arguments().mid(1));
    }

    // "-class Name" picks one class; the rest of the arguments go to QTest as usual.
    QStringList args = app->arguments();
    QString only;
    const qsizetype at = args.indexOf(QStringLiteral("-class"));
    if (at >= 0 && at + 1 < args.size()) {
        only = args.at(at + 1);
        // Both words are removed because QTest would reject an option it does not know.
        args.remove(at, 2);
    }

    int failures = 0;
    int ran = 0;
    for (auto &entry : kumopad::testing::registry()) {
        if (!only.isEmpty() && only != QLatin1String(entry.name))
            continue;
        auto test = entry.factory();
        failures += QTest::qExec(test.get(), args);
        ++ran;
    }
    std::printf("%s: %d test classes run, %d with failures\n", argc > 0 ? argv[0] : "tests", ran,
                failures ? 1 : 0);
    // Running nothing counts as failure, so a mistyped class name cannot pass.
    return failures == 0 && ran > 0 ? 0 : 1;
}
