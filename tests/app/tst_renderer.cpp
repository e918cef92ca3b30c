/*
 * Tests the choice of renderer at three levels: pure functions on hand-made facts, facts gathered
 * from the process environment, and the real program on a virtual X display. The first two levels
 * are table driven, with each _data slot filling the rows that the slot of the same name then runs
 * one at a time. In the program, the facts become a RendererDecision whose reason ends up in the
 * log, so the last test reads the child's output and compares both that line and Qt's own.
 * Environment variables are shared by the whole process, so a test that sets one must clear it
 * before its first check.
 */
#include "host/app/renderer.h"

#include "testmain.h"
#include "virtualdisplay.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace kumopad;

using Choice = RendererDecision::Choice;
// Qt Test keeps table cells in QVariant, so both types must be known to the meta-type system
// before decision_data() can use them as columns.
Q_DECLARE_METATYPE(Choice)
Q_DECLARE_METATYPE(RendererFacts)

namespace {

// Builds one row's facts. An empty `forced` means nothing forces software, and an empty `renderer`
// means no name was obtained. For `device` and `direct`, nullopt means unknown, which the decision
// treats differently from false.
RendererFacts facts(QStringList user, QString forced, std::optional<bool> device, bool probed,
                    QString renderer, std::optional<bool> direct = std::nullopt) {
    RendererFacts f;
    f.directRendering = direct;
    f.userVariables = std::move(user);
    f.forcedSoftware = std::move(forced);
    f.gpuDevice = device;
    f.probed = probed;
    f.glRenderer = std::move(renderer);
    return f;
}

} // namespace

class RendererTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Strings as a GL driver reports them. The pairs that matter are the near misses: the old
    // Gallium name has llvmpipe in the middle, and the AMD driver mentions LLVM although it is
    // hardware, so neither a prefix match nor a search for "LLVM" would do.
    void softwareRendererNames_data() {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("llvmpipe") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
        QTest::newRow("old gallium name") << "Gallium 0.4 on llvmpipe (LLVM 3.4, 128 bits)" << true;
        QTest::newRow("softpipe") << "softpipe" << true;
        QTest::newRow("classic swrast") << "Software Rasterizer" << true;
        QTest::newRow("windows without a driver") << "GDI Generic" << true;
        QTest::newRow("intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
        QTest::newRow("amd") << "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)" << false;
        QTest::newRow("nvidia") << "NVIDIA GeForce RTX 3060/PCIe/SSE2" << false;
        QTest::newRow("virgl") << "virgl (Intel(R) Iris(R) Xe Graphics)" << false;
    }
    void softwareRendererNames() {
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        QCOMPARE(isSoftwareGlRenderer(renderer), software);
    }

    // The rows follow the order of precedence: the user's variable, forced software, a missing GPU
    // device, missing direct rendering, and last the probe's result. needsProbe is true just where
    // a device is there, nothing earlier has settled the matter and no probe has run.
    void decision_data() {
        QTest::addColumn<RendererFacts>("facts");
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<bool>("needsProbe");
        QTest::addColumn<QString>("reasonHas");
        // Every other fact here points to software: forced, no device, and a probe that found
        // llvmpipe. The result must still be UserChoice, which shows that the variable is looked
        // at first.
        QTest::newRow("user's variable wins over everything")
            << facts({"QSG_RHI_BACKEND"}, "LIBGL_ALWAYS_SOFTWARE=1", false, true, "llvmpipe")
            << Choice::UserChoice << false << "QSG_RHI_BACKEND";
        QTest::newRow("quick backend variable")
            << facts({"QT_QUICK_BACKEND"}, {}, true, false, {}) << Choice::UserChoice << false
            << "QT_QUICK_BACKEND";
        QTest::newRow("Mesa forced to software, a GPU there")
            << facts({}, "LIBGL_ALWAYS_SOFTWARE=1", true, false, {}) << Choice::Software << false
            << "LIBGL_ALWAYS_SOFTWARE";
        QTest::newRow("no GPU device")
            << facts({}, {}, false, false, {}) << Choice::Software << false << "no GPU device";
        QTest::newRow("GPU device, X server without direct rendering")
            << facts({}, {}, true, false, {}, false) << Choice::Software << false
            << "no direct rendering";
        QTest::newRow("GPU device, X server with direct rendering, not probed yet")
            << facts({}, {}, true, false, {}, true) << Choice::Accelerated << true << "GPU";
        // Unknown direct rendering counts like a working one: acceleration is the provisional
        // answer and a probe has to confirm it.
        QTest::newRow("GPU device, not probed yet")
            << facts({}, {}, true, false, {}) << Choice::Accelerated << true << "GPU";
        QTest::newRow("probed: llvmpipe although a device is there")
            << facts({}, {}, true, true, "llvmpipe (LLVM 15.0.6, 256 bits)") << Choice::Software
            << false << "llvmpipe";
        QTest::newRow("probed: hardware")
            << facts({}, {}, true, true, "Mesa Intel(R) Arc(tm) A770 Graphics (DG2)")
            << Choice::Accelerated << false << "Intel";
        // The renderer name is empty as in the unprobed rows; `probed` alone turns that from "not
        // known yet" into "no context could be made", and so into software.
        QTest::newRow("probed: no context at all")
            << facts({}, {}, true, true, {}) << Choice::Software << false << "no OpenGL context";
        // An unknown device is not a missing one. With false this row would choose software; with
        // nullopt it stays accelerated and asks for no probe.
        QTest::newRow("off Linux: the platform's API")
            << facts({}, {}, std::nullopt, false, {}) << Choice::Accelerated << false << "platform";
    }
    // The reason is matched by a fragment, so its wording can change as long as it still names the
    // cause. On a mismatch the full reason is printed.
    void decision() {
        QFETCH(RendererFacts, facts);
        QFETCH(Choice, choice);
        QFETCH(bool, needsProbe);
        QFETCH(QString, reasonHas);
        const RendererDecision d = decideRenderer(facts);
        QCOMPARE(d.choice, choice);
        QCOMPARE(d.needsProbe, needsProbe);
        QVERIFY2(d.reason.contains(reasonHas), qPrintable(d.reason));
    }

    // One variable per row. `user` expects its name in userVariables, `forced` expects a
    // forcedSoftware entry. For the two Mesa variables the value counts as well: "0" and "iris"
    // force nothing.
    void factsFromTheEnvironment_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("user");
        QTest::addColumn<bool>("forced");
        QTest::newRow("LIBGL_ALWAYS_SOFTWARE=1")
            << QByteArray("LIBGL_ALWAYS_SOFTWARE") << QByteArray("1") << false << true;
        QTest::newRow("LIBGL_ALWAYS_SOFTWARE=true")
            << QByteArray("LIBGL_ALWAYS_SOFTWARE") << QByteArray("true") << false << true;
        QTest::newRow("LIBGL_ALWAYS_SOFTWARE=0 is off")
            << QByteArray("LIBGL_ALWAYS_SOFTWARE") << QByteArray("0") << false << false;
        QTest::newRow("GALLIUM_DRIVER=llvmpipe")
            << QByteArray("GALLIUM_DRIVER") << QByteArray("llvmpipe") << false << true;
        QTest::newRow("GALLIUM_DRIVER=iris is hardware")
            << QByteArray("GALLIUM_DRIVER") << QByteArray("iris") << false << false;
        QTest::newRow("QSG_RHI_BACKEND")
            << QByteArray("QSG_RHI_BACKEND") << QByteArray("vulkan") << true << false;
        QTest::newRow("QSG_RHI_PREFER_SOFTWARE_RENDERER")
            << QByteArray("QSG_RHI_PREFER_SOFTWARE_RENDERER") << QByteArray("1") << true << false;
        QTest::newRow("QT_QUICK_BACKEND")
            << QByteArray("QT_QUICK_BACKEND") << QByteArray("software") << true << false;
        QTest::newRow("QMLSCENE_DEVICE")
            << QByteArray("QMLSCENE_DEVICE") << QByteArray("softwarecontext") << true << false;
    }
    void factsFromTheEnvironment() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        QFETCH(bool, user);
        QFETCH(bool, forced);
        for (const char *v :
             {"LIBGL_ALWAYS_SOFTWARE", "GALLIUM_DRIVER", "QSG_RHI_BACKEND",
              "QSG_RHI_PREFER_SOFTWARE_RENDERER", "QT_QUICK_BACKEND", "QMLSCENE_DEVICE"})
            QVERIFY(qgetenv(v).isNull()); // the test's own environment must not decide it
        // The variable is set just around the gathering and removed before the first QCOMPARE. A
        // failed check returns from the function at once, and a variable left behind would then
        // fail the precondition of the following rows.
        qputenv(name.constData(), value);
        const RendererFacts f = gatherRendererFacts();
        qunsetenv(name.constData());
        QCOMPARE(f.userVariables.contains(QString::fromLatin1(name)), user);
        QCOMPARE(!f.forcedSoftware.isEmpty(), forced);
        if (forced)
            QVERIFY(f.forcedSoftware.startsWith(QString::fromLatin1(name)));
    }

    // The real program on an X server whose only OpenGL is Mesa's software one: what it chose, as
    // its log says, and what Qt Quick then loaded (Qt's own QSG_INFO lines).
    void programChoosesOnAVirtualDisplay_data() {
        // ourLine and qtLine are fragments to be found in the output. The "nothing set" row stops
        // before the reason, so it passes whichever reason led to the software renderer.
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("ourLine");
        QTest::addColumn<QString>("qtLine");
        QTest::newRow("software-only OpenGL")
            << QStringList{"LIBGL_ALWAYS_SOFTWARE=1"}
            << "renderer: Qt Quick software renderer, OpenGL is told to render in software "
               "(LIBGL_ALWAYS_SOFTWARE=1)"
            << "Loading backend software";
        // Xvfb has no direct rendering: whatever the machine, its OpenGL is a CPU one.
        QTest::newRow("nothing set") << QStringList{} << "renderer: Qt Quick software renderer"
                                     << "Loading backend software";
        // Software OpenGL is forced as well, yet the user's backend must win, and Qt must really
        // load OpenGL rather than its software backend.
        QTest::newRow("the user's QSG_RHI_BACKEND")
            << QStringList{"LIBGL_ALWAYS_SOFTWARE=1", "QSG_RHI_BACKEND=opengl"}
            << "renderer: left to Qt as set by QSG_RHI_BACKEND"
            << "Using QRhi with backend OpenGL";
        QTest::newRow("the user's QT_QUICK_BACKEND")
            << QStringList{"QT_QUICK_BACKEND=software"}
            << "renderer: left to Qt as set by QT_QUICK_BACKEND"
            << "Loading backend software";
    }
    void programChoosesOnAVirtualDisplay() {
        QFETCH(QStringList, environment);
        QFETCH(QString, ourLine);
        QFETCH(QString, qtLine);
#ifndef Q_OS_LINUX
        QSKIP("Mesa's software OpenGL under Xvfb");
#endif
        const QString program = QFileInfo(testing::fakeVtsPath()).dir().filePath("kumopad");
        QVERIFY2(QFileInfo(program).isExecutable(), "build the kumopad executable first");
        // Declared before the child process, so it is destroyed after it: the X server outlives
        // its client even when a check returns early.
        testkit::VirtualDisplay display;
        QVERIFY2(display.start(), "Xvfb did not start");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString runtime = home.filePath("run");
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // keys() returns a separate list, so entries can be removed while looping. Without the
        // XDG_ variables the child's files go under the temporary home, and without the QSG_ ones
        // the tester's settings do not take part in the choice.
        for (const QString &name : env.keys())
            if (name.startsWith(QLatin1String("XDG_")) || name.startsWith(QLatin1String("QSG_")) ||
                name == QLatin1String("KUMOPAD_TEST_CHILD") ||
                name == QLatin1String("WAYLAND_DISPLAY"))
                env.remove(name);
        env.insert("HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("DISPLAY", display.name());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QSG_INFO", "1");
        // The row's variables come after the clean-up, which would otherwise remove the QSG_ ones.
        // Each is split at its first '=': "QSG_RHI_BACKEND=opengl" gives the name QSG_RHI_BACKEND
        // and the value opengl.
        for (const QString &kv : environment)
            env.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(program, {});
        QVERIFY(app.waitForStarted(10000));
        QByteArray out;
        // Collects output on each poll and also stops when the program has ended. An early exit
        // then fails at the check below with the output shown, instead of using up the 30 seconds.
        const auto seen = [&] {
            out += app.readAll();
            return out.contains("first frame shown") || app.state() == QProcess::NotRunning;
        };
        QTRY_VERIFY_WITH_TIMEOUT(seen(), 30000);
        app.terminate();
        if (!app.waitForFinished(10000))
            app.kill();
        app.waitForFinished(5000);
        // Fetches what was written between the last poll and the end of the process, before the
        // output is judged.
        out += app.readAll();
        QVERIFY2(out.contains("first frame shown"), out.constData());
        QVERIFY2(out.contains(ourLine.toUtf8()), out.constData());
        QVERIFY2(out.contains(qtLine.toUtf8()), out.constData());
        // When the choice is left to Qt, the program must not also report having picked the
        // software renderer itself.
        if (ourLine.contains(QLatin1String("left to Qt")))
            QVERIFY2(!out.contains("renderer: Qt Quick software renderer"), out.constData());
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output has to be included below
// it.
KUMOPAD_TEST(RendererTest)
#include "tst_renderer.moc"
