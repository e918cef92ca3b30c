#pragma once

#include "base/host.h"

namespace kumopad {

class MainWindow;
class Tray;

// The Host of the desktop application. The tray and the main window are handed over once they
// exist; until then relabelling the tray and hiding the window fail.
class DesktopHost final : public Host {
    Q_OBJECT
public:
    DesktopHost() = default;

    void setTray(Tray *tray) { m_tray = tray; }
    void setMainWindow(MainWindow *window) { m_mainWindow = window; }

    // The search runs on a worker thread; the event loop goes on meanwhile.
    QCoro::Task<ModelLookupResult> readVtsModel(QString vtsModelName, QString vtsModelIconName,
                                                QString hint) override;
    Result<QString> readTextFile(const QString &path) override;
    Status writeTextFile(const QString &path, const QString &contents) override;
    Status setTrayLabels(const QString &show, const QString &expand, const QString &quit) override;
    Status hideToTray() override;

    // The desktop's dialogs where it has them, else Qt's widget dialogs in the program's theme
    // (platformdialogs.h); kept above the main window even while it stays on top.
    QCoro::Task<std::optional<QString>> chooseSaveFile(QString defaultName,
                                                       QList<FileFilter> filters) override;
    QCoro::Task<std::optional<QString>> chooseOpenFile(QList<FileFilter> filters) override;
    QCoro::Task<> showMessage(QString text) override;
    Status openUrl(const QString &url) override;
    std::shared_ptr<void> openColourPicker(const QString &initial,
                                           ColourListener onChange) override;

private:
    Tray *m_tray = nullptr;
    MainWindow *m_mainWindow = nullptr;
};

} // namespace kumopad
