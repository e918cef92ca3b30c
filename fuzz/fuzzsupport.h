#pragma once

// Shared by the fuzz targets: a Qt application object (QtSql and QString conversions expect
// one), and a check that stops the run like a crash so libFuzzer keeps the input.

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>

namespace kumopad::fuzz {

inline void initQt() {
    static int argc = 1;
    static char name[] = "kumopad-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    (void)app;
    // Our own diagnostics would flood the output; faults show as sanitizer reports or checks.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
}

[[noreturn]] inline void fail(const char *what, const char *file, int line) {
    std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", file, line, what);
    std::abort();
}

} // namespace kumopad::fuzz

#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond))                                                                               \
            ::kumopad::fuzz::fail(#cond, __FILE__, __LINE__);                                      \
    } while (false)
