#include "host/app/desktopapp.h"
#include "host/app/diagnosticlog.h"
#include "host/app/singleinstance.h"
#include "state/configstore.h"
#include "state/kvstore.h"
#include "views/instanceoverview.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KumopadPlugin)

using namespace kumopad;

int main(int argc, char **argv) {
    QCoreApplication::setApplicationName(QStringLiteral("Kumopad"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KUMOPAD_VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral("Tokinoya Studio"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("tokinoyastudio.com"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.tokinoyastudio.kumopad"));

    // Widgets only for the tray icon and message boxes; Qt ends the process with a message of
    // its own when the window system cannot be reached.
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false); // closing hides to the tray
    installDiagnosticLog(defaultDiagnosticLogPath());
    qInfo().noquote() << "Kumopad" << QCoreApplication::applicationVersion() << "starting on"
                      << QGuiApplication::platformName();

    SingleInstance instance;
    switch (instance.claim()) {
    case SingleInstance::Role::Secondary:
        if (instance.notifyRunning()) {
            qInfo() << "Kumopad is already running; it was asked to show its window";
            return 0;
        }
        qCritical() << "Kumopad is already running but did not answer";
        return 1;
    case SingleInstance::Role::Failed:
        qWarning() << "[instance] running without the single-instance check";
        break;
    case SingleInstance::Role::Primary:
        break;
    }

    int code = 0;
    {
        // Without a usable store the page still runs, with the defaults and nothing saved.
        std::unique_ptr<KvStore> kv = KvStore::open(KvStore::defaultPath());
        std::unique_ptr<ConfigStore> config = kv ? std::make_unique<ConfigStore>(*kv) : nullptr;
        SystemClock clock;
        // Declared before the desktop so that it outlives the QML content that shows it.
        std::unique_ptr<InstanceOverview> overview;
        DesktopApp desktop;
        overview = std::make_unique<InstanceOverview>(
            config.get(), &desktop.host(), &desktop.windowOps(), clock, webSocketFactory());
        desktop.engine().setInitialProperties({{"overview", QVariant::fromValue(overview.get())}});
        QObject::connect(&instance, &SingleInstance::secondStart, &desktop, [&desktop] {
            qInfo() << "second start: Showing the main window";
            desktop.showMainWindow();
        });
        if (!desktop.start()) {
            QMessageBox::critical(nullptr, QStringLiteral("Kumopad"),
                                  QStringLiteral("Kumopad could not load its interface."));
            return 1;
        }
        overview->start();
        code = app.exec();
        qInfo() << "Kumopad exits with code" << code;
    }
    uninstallDiagnosticLog();
    return code;
}
