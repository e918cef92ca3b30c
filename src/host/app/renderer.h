#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kumopad {

// Which scene graph the window draws with. Qt Quick on OpenGL through a software rasteriser
// (Mesa's llvmpipe, softpipe or swrast: virtual machines, remote sessions, X servers without
// direct rendering) costs several times the CPU and memory of Qt Quick's own software renderer,
// which also repaints only what changed. So when the only OpenGL there is renders in software,
// the window takes the software renderer; with a real GPU it keeps Qt's accelerated default.

// What the choice is made from.
struct RendererFacts {
    // The user's own choice through Qt's variables (QT_QUICK_BACKEND, QMLSCENE_DEVICE, QSG_RHI_*)
    // that are set: any of them and nothing is changed.
    QStringList userVariables;
    // Mesa told to render in software (LIBGL_ALWAYS_SOFTWARE, GALLIUM_DRIVER=llvmpipe...).
    QString forcedSoftware;
    // Whether a GPU device can be opened (a DRM render node, an NVIDIA device); unknown off Linux.
    std::optional<bool> gpuDevice;
    // On X11: whether the X server offers direct rendering (DRI3 or DRI2). Without it Mesa draws
    // in software whatever GPU the machine has (Xvfb, most remote and virtual X servers).
    std::optional<bool> directRendering;
    // GL_RENDERER of an OpenGL context made for the probe; empty when none was made or it failed.
    QString glRenderer;
    bool probed = false;
};

struct RendererDecision {
    enum class Choice { UserChoice, Software, Accelerated };
    Choice choice = Choice::Accelerated;
    QString reason;
    // The probe is still needed to decide (a GPU device is there, nothing else says software).
    bool needsProbe = false;
};

// Whether a GL_RENDERER string names a rasteriser that runs on the CPU.
bool isSoftwareGlRenderer(const QString &glRenderer);

// The decision from the facts gathered so far; `needsProbe` asks for glRenderer first.
RendererDecision decideRenderer(const RendererFacts &facts);

// The facts that need no OpenGL context: the environment, the devices and, on X11, the server's
// extensions (one round trip). The QGuiApplication must exist.
RendererFacts gatherRendererFacts();

// GL_RENDERER of a small offscreen context on the running platform (needs the QGuiApplication);
// empty when no context could be made.
QString probeGlRenderer();

// Gathers, probes when it must (only where a GPU is there: with llvmpipe a context costs about
// 160 ms and 60 MB of libraries), applies the choice (before the first Qt Quick window exists) and
// logs it under the host's category. Returns what was chosen.
RendererDecision chooseRenderer();

} // namespace kumopad
