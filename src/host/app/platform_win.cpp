#include "host/app/platformwindow.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <QWindow>

// windows.h first: the shell and compositor headers rely on its types.
#include <windows.h>

#include <dwmapi.h>
#include <shobjidl.h>

namespace kumopad::platform {

namespace {
QString lastErrorText(const char *what, HRESULT hr) {
    return QStringLiteral("%1 failed (0x%2)")
        .arg(QLatin1String(what))
        .arg(quint32(hr), 8, 16, QLatin1Char('0'));
}
} // namespace

bool canCloak() { return true; }

// The compositor stops drawing a cloaked window, but for the window system it stays shown and
// not minimised, so the scene graph, timers and sockets go on exactly as before.
Status setCloaked(QWindow *window, bool cloaked) {
    if (!window)
        return failed(QStringLiteral("no window"));
    const BOOL value = cloaked ? TRUE : FALSE;
    const HRESULT hr = DwmSetWindowAttribute(reinterpret_cast<HWND>(window->winId()), DWMWA_CLOAK,
                                             &value, sizeof value);
    if (FAILED(hr))
        return failed(lastErrorText("DwmSetWindowAttribute(DWMWA_CLOAK)", hr));
    return succeeded();
}

// The taskbar button goes through the shell's ITaskbarList, which works on a shown window
// without changing its styles (changing WS_EX_TOOLWINDOW would need a hide and show).
Status setSkipTaskbar(QWindow *window, bool skip) {
    if (!window)
        return failed(QStringLiteral("no window"));
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ITaskbarList *list = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ITaskbarList, reinterpret_cast<void **>(&list));
    if (SUCCEEDED(hr))
        hr = list->HrInit();
    if (SUCCEEDED(hr)) {
        const HWND hwnd = reinterpret_cast<HWND>(window->winId());
        hr = skip ? list->DeleteTab(hwnd) : list->AddTab(hwnd);
    }
    if (list)
        list->Release();
    if (SUCCEEDED(init))
        CoUninitialize();
    if (FAILED(hr))
        return failed(lastErrorText("ITaskbarList", hr));
    return succeeded();
}

// The named pipe is created with an access list for the current user only
// (QLocalServer::UserAccessOption), so every peer that got through is that user.
bool localPeerIsSameUser(qintptr) { return true; }

} // namespace kumopad::platform

#endif // Q_OS_WIN
