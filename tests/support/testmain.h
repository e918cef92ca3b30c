#pragma once

// One test executable per folder: each test class registers itself with KUMOPAD_TEST and the
// shared main runs them all (QtTest's own QTEST_MAIN allows only one class per executable).

#include "base/json.h"
#include <QCoreApplication>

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

// The application object a test executable runs under; QGuiApplication unless a test folder
// needs more (the desktop app's tests need QApplication for the tray menu).
using ApplicationFactory = std::function<std::unique_ptr<QCoreApplication>(int &argc, char **argv)>;
int setApplicationFactory(ApplicationFactory factory);

// Folder of our own fixtures (tests/fixtures), and within it the real-world files that VTube
// Studio and Steam wrote themselves (tests/fixtures/real, sources in its README.md).
QString fixturesDir();
QString realFixturesDir();
// Path of the built simulator executable.
QString fakeVtsPath();

} // namespace kumopad::testing

#define KUMOPAD_TEST_CHILD(Name, Fn)                                                               \
    static const int kumopad_child_##Name = ::kumopad::testing::registerChild(#Name, Fn);

#define KUMOPAD_TEST_APPLICATION(Type)                                                             \
    static const int kumopad_application_factory =                                                 \
        ::kumopad::testing::setApplicationFactory([](int &argc, char **argv) {                     \
            return std::unique_ptr<QCoreApplication>(new Type(argc, argv));                        \
        });

#define KUMOPAD_TEST(Class)                                                                        \
    static const int kumopad_registered_##Class = ::kumopad::testing::registerTest(                \
        #Class, [] { return std::unique_ptr<QObject>(new Class); });

// Compares two JSON values through their compact text (QCOMPARE cannot print JSON itself).
#define QCOMPARE_JSON(actual, expected)                                                            \
    QCOMPARE(::kumopad::dumpQt(::kumopad::Json(actual)),                                           \
             ::kumopad::dumpQt(::kumopad::Json(expected)))
