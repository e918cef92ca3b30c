/*
 * Decides whether Qt Quick draws with its software renderer or with the default graphics API.
 * Cheap facts from the environment, the devices and the X server are gathered first and judged in
 * a fixed order. Only if they leave the matter open is an OpenGL context made, after which the
 * same judgement runs again with the renderer's name. The result has to be applied before the
 * first Qt Quick window exists.
 */
#include "host/app/renderer.h"

#include "base/logging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGui/qtguiglobal.h>

#if QT_CONFIG(opengl)
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#endif

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

#ifdef KUMOPAD_HAVE_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace kumopad {

namespace {

// As Mesa reads a boolean variable: only these count as set.
bool mesaTrue(const QByteArray &value) {
    // Spaces and case are ignored, so " Yes " counts as set, while "on" or "2" does not.
    const QByteArray v = value.trimmed().toLower();
    return v == "1" || v == "true" || v == "yes" || v == "y";
}

QString describe(const RendererFacts &facts) {
    if (!facts.glRenderer.isEmpty())
        return QStringLiteral("OpenGL renderer \"%1\"").arg(facts.glRenderer);
    return QStringLiteral("no OpenGL context could be made");
}

} // namespace

// Looks for a known name anywhere in the string, so "llvmpipe (LLVM, 256 bits)" matches. An empty
// string matches nothing, which is why decideRenderer() tests for it separately.
bool isSoftwareGlRenderer(const QString &glRenderer) {
    // Mesa's rasterisers (llvmpipe, softpipe, the classic swrast "Software Rasterizer") and
    // the ones Windows falls back to without a driver.
    static const char *const names[] = {"llvmpipe",    "softpipe",
                                        "swrast",      "software rasterizer",
                                        "gdi generic", "basic render driver"};
    for (const char *name : names)
        if (glRenderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    return false;
}

// The order of the tests is the rule: the user's choice, then forced software, then the probe's
// result, then the device and X server facts. The first that applies decides.
RendererDecision decideRenderer(const RendererFacts &facts) {
    using Choice = RendererDecision::Choice;
    if (!facts.userVariables.isEmpty())
        return {Choice::UserChoice,
                QStringLiteral("left to Qt as set by %1").arg(facts.userVariables.join(u", ")),
                false};
    if (!facts.forcedSoftware.isEmpty())
        return {
            Choice::Software,
            QStringLiteral("OpenGL is told to render in software (%1)").arg(facts.forcedSoftware),
            false};
    // Stands before the device tests, so a second pass after the probe ends here and cannot ask
    // for another. No context at all counts as software.
    if (facts.probed) {
        if (facts.glRenderer.isEmpty() || isSoftwareGlRenderer(facts.glRenderer))
            return {Choice::Software, describe(facts), false};
        return {Choice::Accelerated, describe(facts), false};
    }
    // An unknown fact is an empty optional, which equals neither false nor true, so it falls
    // through this test and the ones below.
    if (facts.gpuDevice == false)
        return {Choice::Software, QStringLiteral("no GPU device (/dev/dri) to render with"), false};
    if (facts.directRendering == false)
        return {Choice::Software,
                QStringLiteral("the X server offers no direct rendering (DRI3, DRI2)"), false};
    // A device alone does not prove that OpenGL uses it, so this answer is provisional until the
    // probe has run.
    if (facts.gpuDevice == true)
        return {Choice::Accelerated, QStringLiteral("a GPU device is there"), true};
    // Off Linux the platform's own API (Direct3D, Metal) is the default and falls back by itself.
    return {Choice::Accelerated, QStringLiteral("the platform's default graphics API"), false};
}

RendererFacts gatherRendererFacts() {
    RendererFacts facts;
    // Being set is enough; a variable with an empty value counts too.
    for (const char *name : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE"})
        if (qEnvironmentVariableIsSet(name))
            facts.userVariables << QString::fromLatin1(name);
    const QStringList environment = QProcessEnvironment::systemEnvironment().keys();
    for (const QString &name : environment)
        if (name.startsWith(QLatin1String("QSG_RHI")))
            facts.userVariables << name;
    // Sorted so that the logged reason does not depend on the order of the environment.
    facts.userVariables.sort();

    // GALLIUM_DRIVER is looked at only when this variable is not true, so at most one of them is
    // named as the reason.
    if (const QByteArray v = qgetenv("LIBGL_ALWAYS_SOFTWARE"); mesaTrue(v))
        facts.forcedSoftware = QStringLiteral("LIBGL_ALWAYS_SOFTWARE=") + QString::fromLocal8Bit(v);
    else if (const QByteArray g = qgetenv("GALLIUM_DRIVER").trimmed().toLower();
             g == "llvmpipe" || g == "softpipe" || g == "swrast")
        facts.forcedSoftware = QStringLiteral("GALLIUM_DRIVER=") + QString::fromLocal8Bit(g);

#ifdef Q_OS_LINUX
    // Any DRM node we may open (render nodes, or the card nodes of older setups), or NVIDIA's.
    bool device = false;
    const QDir dri(QStringLiteral("/dev/dri"));
    // Device nodes are not regular files, and QDir lists them only with the System filter. A
    // missing directory gives an empty list and so no device.
    for (const QString &node :
         dri.entryList({QStringLiteral("renderD*"), QStringLiteral("card*")}, QDir::System))
        device =
            device || ::access(QFile::encodeName(dri.filePath(node)).constData(), R_OK | W_OK) == 0;
    device = device || ::access("/dev/nvidia0", R_OK | W_OK) == 0;
    facts.gpuDevice = device;
#endif
#ifdef KUMOPAD_HAVE_XCB
    if (auto *x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        xcb_connection_t *c = x11->connection(); // none on the offscreen platform
        // Returning here leaves directRendering unknown rather than false, so the decision does
        // not take it for a server without direct rendering.
        if (!c || QGuiApplication::platformName() != QLatin1String("xcb"))
            return facts;
        bool direct = false;
        // Either extension is enough for direct rendering.
        for (const char *name : {"DRI3", "DRI2"}) {
            xcb_query_extension_reply_t *reply = xcb_query_extension_reply(
                c, xcb_query_extension(c, uint16_t(std::strlen(name)), name), nullptr);
            // A failed query gives a null reply and counts as not present.
            direct = direct || (reply && reply->present);
            // The caller owns an xcb reply and releases it with free(), which accepts null.
            std::free(reply);
        }
        facts.directRendering = direct;
    }
#endif
    return facts;
}

QString probeGlRenderer() {
#if QT_CONFIG(opengl)
    // Declared before the context, so the context is destroyed first and its surface outlives it.
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    // Any step that fails ends the probe with an empty name, which decideRenderer() reads as no
    // usable OpenGL.
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return {};
    const auto *name =
        reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    // Copied while the context is still current, since the string belongs to OpenGL.
    QString renderer = name ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
#else
    return {};
#endif
}

RendererDecision chooseRenderer() {
    QElapsedTimer took;
    took.start();
    RendererFacts facts = gatherRendererFacts();
    RendererDecision decision = decideRenderer(facts);
    // With a GPU device and direct rendering there, the first pass asks for the probe; if that
    // names llvmpipe, the second pass turns the provisional accelerated choice into software.
    if (decision.needsProbe) {
        facts.glRenderer = probeGlRenderer();
        facts.probed = true;
        decision = decideRenderer(facts);
    }
    // Includes the probe when one ran; 12,345,678 ns is logged as 12.3 ms.
    const double ms = double(took.nsecsElapsed()) / 1e6;
    switch (decision.choice) {
    case RendererDecision::Choice::Software:
        // The only branch that changes Qt's setting; the other two just log the reason.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        qCInfo(lcHost).noquote() << "renderer: Qt Quick software renderer," << decision.reason
                                 << QStringLiteral("(chosen in %1 ms)").arg(ms, 0, 'f', 1);
        break;
    case RendererDecision::Choice::Accelerated:
        qCInfo(lcHost).noquote() << "renderer: accelerated, Qt's default graphics API,"
                                 << decision.reason
                                 << QStringLiteral("(chosen in %1 ms)").arg(ms, 0, 'f', 1);
        break;
    case RendererDecision::Choice::UserChoice:
        qCInfo(lcHost).noquote() << "renderer:" << decision.reason;
        break;
    }
    return decision;
}

} // namespace kumopad
