#include "base/clock.h"
#include "base/logging.h"
#include "host/app/commandlineclient.h"
#include "host/app/desktopapp.h"
#include "host/app/diagnosticlog.h"
#include "host/app/interface.h"
#include "host/app/platformdialogs.h"
#include "host/app/remotecontrol.h"
#include "host/app/renderer.h"
#include "host/app/singleinstance.h"
#include "storage/kvstore.h"
#include "views/qmlmodules.h"

#include <QApplication>
#include <QMessageBox>

KUMOPAD_IMPORT_QML_MODULES()

using namespace kumopad;

int main(int argc, char **argv) {
    QCoreApplication::setApplicationName(QStringLiteral("Kumopad"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KUMOPAD_VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral("Tokinoya Studio"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tokinoyastudio.com"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.tokinoyastudio.kumopad"));
    // A command (kumopad trigger ..., --help) goes to the running copy; only a plain start
    // goes on to the interface.
    if (const std::optional<int> code = runCommandLine(argc, argv))
        return *code;

    // Widgets only for the tray icon and message boxes; Qt ends the process with a message of
    // its own when the window system cannot be reached.
    preparePlatformDialogs(); // the desktop's own file dialogs, where it has them
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false); // closing hides to the tray
    installDiagnosticLog(defaultDiagnosticLogPath());
    qCInfo(lcHost).noquote() << "Kumopad" << QCoreApplication::applicationVersion() << "starting on"
                             << QGuiApplication::platformName();

    SingleInstance instance;
    switch (instance.claim()) {
    case SingleInstance::Role::Secondary:
        if (instance.notifyRunning()) {
            qCInfo(lcHost) << "Kumopad is already running; it was asked to show its window";
            return 0;
        }
        qCCritical(lcHost) << "Kumopad is already running but did not answer";
        return 1;
    case SingleInstance::Role::Failed:
        qCWarning(lcHost) << "running without the single-instance check";
        break;
    case SingleInstance::Role::Primary:
        break;
    }
    // The runtime folder only tells apart the copies of one session: one started with another
    // would run on the same settings and tokens.
    switch (instance.claimStore(KvStore::defaultPath())) {
    case SingleInstance::Role::Secondary:
        if (instance.notifyStoreOwner()) {
            qInfo() << "Kumopad is already running on these settings; it was asked to show its "
                       "window";
            return 0;
        }
        qCritical() << "Kumopad is already running on these settings but did not answer";
        QMessageBox::critical(nullptr, QStringLiteral("Kumopad"),
                              QStringLiteral("Kumopad is already running with these settings, "
                                             "in another session. Close it there first."));
        return 1;
    case SingleInstance::Role::Failed:
        qCWarning(lcHost) << "running without the check for another copy on the store";
        break;
    case SingleInstance::Role::Primary:
        break;
    }

    chooseRenderer(); // before the first window: software drawing where OpenGL is a CPU one
    int code = 0;
    {
        // Without a usable store the interface still runs, on the defaults, in memory.
        std::unique_ptr<KvStore> kv = KvStore::open(KvStore::defaultPath());
        if (!kv) {
            qCWarning(lcStorage) << "settings unavailable; running on defaults, nothing is kept";
            kv = KvStore::open(QStringLiteral(":memory:"));
        }
        SystemClock clock;
        DesktopApp desktop;
        Interface interface(*kv, clock, desktop.host(), &desktop.windowOps());
        RemoteControl remote(instance, interface, desktop);
        QObject::connect(&instance, &SingleInstance::secondStart, &desktop, [&desktop] {
            qCInfo(lcHost) << "second start: Showing the main window";
            desktop.showMainWindow();
        });
        if (!desktop.start()) {
            QMessageBox::critical(nullptr, QStringLiteral("Kumopad"),
                                  QStringLiteral("Kumopad could not load its interface."));
            return 1;
        }
        code = app.exec();
        qCInfo(lcHost) << "Kumopad exits with code" << code;
    }
    uninstallDiagnosticLog();
    return code;
}
