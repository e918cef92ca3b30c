#pragma once

#include "base/json.h"
#include "base/result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace kumopad {

// Everything the interface layer asks of the desktop goes through a Host: the named host
// commands (read_vts_model, read_text_file, write_text_file, update_tray, hide_to_tray), host
// events (vts-expand-full) and the platform operations. The desktop implementation lives in
// src/host/app; tests use a fake.
class Host {
public:
    using EventHandler = std::function<void(const Json &payload)>;
    using ColourListener = std::function<void(const QString &colour)>;

    // One filter of a file dialog: its label and the extensions it lists, without dots.
    struct FileFilter {
        QString name;
        QStringList extensions;
    };

    virtual ~Host() = default;

    // Runs a command by name with its JSON arguments. Unknown names and missing or mistyped
    // arguments fail with an error text before anything runs.
    virtual QCoro::Task<Result<Json>> invoke(QString command, Json args) = 0;

    // Subscribes to a host event; returns an id for unlisten().
    virtual int listen(const QString &event, EventHandler handler) = 0;
    virtual void unlisten(int id) = 0;

    // Platform operations. The defaults behave like a desktop that offers none of them: no file
    // is chosen, no message shown, no address opened, no picker; the desktop host provides them.

    // The save dialog with a proposed file name; the chosen path, or nullopt when cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseSaveFile(QString defaultName,
                                                               QList<FileFilter> filters) {
        Q_UNUSED(defaultName);
        Q_UNUSED(filters);
        co_return std::nullopt;
    }
    // The open dialog for one file; the chosen path, or nullopt when cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseOpenFile(QList<FileFilter> filters) {
        Q_UNUSED(filters);
        co_return std::nullopt;
    }
    // A native message box with `text` and an OK button; completes when it is dismissed.
    virtual QCoro::Task<> showMessage(QString text) {
        Q_UNUSED(text);
        co_return;
    }
    // Opens an address in the default web browser.
    virtual Status openUrl(const QString &url) {
        Q_UNUSED(url);
        return failed(QStringLiteral("opening addresses is not available"));
    }
    // Shows the platform's colour picker starting at `initial` (#rrggbb); every colour the user
    // moves to is reported as #rrggbb. The picker stays open until the user closes it or the
    // returned handle is released; null when there is no picker.
    virtual std::shared_ptr<void> openColourPicker(const QString &initial,
                                                   ColourListener onChange) {
        Q_UNUSED(initial);
        Q_UNUSED(onChange);
        return nullptr;
    }
};

} // namespace kumopad
