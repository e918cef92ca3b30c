// The desktop's reduced-motion preference on Linux: GNOME's setting through gsettings (here a
// stand-in script on PATH), GTK's settings files otherwise. The platform is asked once per
// process, so each case runs in a child process of its own.

#include "views/reducedmotion.h"

#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace kumopad;

namespace {

// Prints what was known at once and what the platform answered: "<now> <answer>".
int readPreferenceChild(const QStringList &) {
    const bool now = platformPrefersReducedMotion();
    QObject context;
    std::optional<bool> answer;
    readPlatformReducedMotion(&context, [&answer](bool reduced) { answer = reduced; });
    if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, 20000))
        return 2;
    std::printf("%d %d\n", int(now), int(*answer));
    return 0;
}
KUMOPAD_TEST_CHILD(readPreference, readPreferenceChild)

} // namespace

class PlatformReducedMotionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data() {
        QTest::addColumn<QString>("gsettings");  // the stand-in's script body; empty: none
        QTest::addColumn<QString>("gtkSetting"); // gtk-3.0/settings.ini's value; empty: no file
        QTest::addColumn<QString>("expected");   // "<known at once> <final answer>"
        QTest::newRow("GNOME: animations off") << "echo false"
                                               << ""
                                               << "0 1";
        QTest::newRow("GNOME: animations on, GTK file says off") << "echo true"
                                                                 << "false"
                                                                 << "1 0";
        // A slow settings service is not waited for at start, and its answer still counts.
        QTest::newRow("GNOME answers late") << "sleep 1; echo false"
                                            << ""
                                            << "0 1";
        QTest::newRow("no such key: the GTK file decides") << "exit 1"
                                                           << "false"
                                                           << "1 1";
        QTest::newRow("no gsettings, GTK file says off") << ""
                                                         << "0"
                                                         << "1 1";
        QTest::newRow("nothing set anywhere") << ""
                                              << ""
                                              << "0 0";
    }
    void answers() {
        QFETCH(QString, gsettings);
        QFETCH(QString, gtkSetting);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("bin"));
        // Tests run in QStandardPaths' test mode: the configuration folder is ~/.qttest/config.
        const QString gtk = dir.filePath(".qttest/config/gtk-3.0");
        QVERIFY(QDir().mkpath(gtk));
        if (!gsettings.isEmpty()) {
            QFile script(dir.filePath("bin/gsettings"));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(("#!/bin/sh\n" + gsettings + "\n").toUtf8());
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        }
        if (!gtkSetting.isEmpty()) {
            QFile ini(gtk + "/settings.ini");
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[Settings]\ngtk-enable-animations=" + gtkSetting.toUtf8() + "\n");
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KUMOPAD_TEST_CHILD", "readPreference");
        // Only the stand-in (and sleep, for it) are on the path: the machine's own gsettings is
        // not.
        QVERIFY(QFile::link(QStandardPaths::findExecutable("sleep"), dir.filePath("bin/sleep")));
        env.insert("PATH", dir.filePath("bin"));
        env.insert("HOME", dir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), expected);
    }
};
KUMOPAD_TEST(PlatformReducedMotionTest)

#include "tst_reducedmotion.moc"
