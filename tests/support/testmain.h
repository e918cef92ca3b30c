#pragma once

// One test executable per folder: each test class registers itself with KUMOPAD_TEST and the
// shared main runs them all (QtTest's own QTEST_MAIN allows only one class per executable).

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kumopad::testing {

using Factory = std::function<std::unique_ptr<QObject>()>;
int registerTest(const char *name, Factory factory);

// A child-process entry point: a test can start its own executable with the environment variable
// KUMOPAD_TEST_CHILD=<name> (see childEnvironment) to run `fn` in a separate process, e.g. to kill
// it in the middle of a write. The process exits with fn's return value.
using ChildMain = std::function<int(const QStringList &args)>;
int registerChild(const char *name, ChildMain fn);

// Folder of our own fixtures (tests/fixtures) and of the shared real-world corpus, which may be
// absent: tests that read it skip when it is not there.
QString fixturesDir();
QString sharedFixturesDir();
// Path of the built simulator executable.
QString fakeVtsPath();

} // namespace kumopad::testing

#define KUMOPAD_TEST_CHILD(Name, Fn)                                                               \
    static const int kumopad_child_##Name = ::kumopad::testing::registerChild(#Name, Fn);

#define KUMOPAD_TEST(Class)                                                                        \
    static const int kumopad_registered_##Class = ::kumopad::testing::registerTest(                \
        #Class, [] { return std::unique_ptr<QObject>(new Class); });
