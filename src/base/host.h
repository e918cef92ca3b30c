#pragma once

#include "base/result.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace kumopad {

// What the search for a model's settings file found. All strings are always present;
// iconDataUrl is only ever non-empty when found is true.
struct ModelLookupResult {
    bool found = false;
    QString modelPath;
    QString json;        // the settings file's text
    QString iconDataUrl; // the model icon as a data URL

    bool operator==(const ModelLookupResult &) const = default;
};

// The model settings files VTube Studio keeps on this machine.
class ModelFiles {
public:
    virtual ~ModelFiles() = default;
    // Finds the settings file `vtsModelName` (and the icon `vtsModelIconName` beside it), looking
    // in `hint` first. Never fails: anything that cannot be found or read answers found = false.
    virtual QCoro::Task<ModelLookupResult> readVtsModel(QString vtsModelName,
                                                        QString vtsModelIconName, QString hint) = 0;
};

// Whole-file text access for the settings export and import, restricted to *.json files.
// Errors are short texts; file contents never appear in them.
class TextFiles {
public:
    virtual ~TextFiles() = default;
    virtual Result<QString> readTextFile(const QString &path) = 0;
    // Replaces the whole file, or leaves it as it was.
    virtual Status writeTextFile(const QString &path, const QString &contents) = 0;
};

// The native file choosers.
class FileDialogs {
public:
    // One filter of a file dialog: its label and the extensions it lists, without dots.
    struct FileFilter {
        QString name;
        QStringList extensions;
    };

    virtual ~FileDialogs() = default;
    // The save dialog with a proposed file name; the chosen path, or nullopt when cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseSaveFile(QString defaultName,
                                                               QList<FileFilter> filters) = 0;
    // The open dialog for one file; the chosen path, or nullopt when cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseOpenFile(QList<FileFilter> filters) = 0;
};

// The tray icon's menu, as far as the interface drives it: the labels of its three items
// (show, expand, quit), in the interface language.
class TrayMenu {
public:
    virtual ~TrayMenu() = default;
    // A failure leaves the previous labels.
    virtual Status setTrayLabels(const QString &show, const QString &expand,
                                 const QString &quit) = 0;
};

// The main window as the desktop manages it: hiding it to the tray, and the tray's request to
// bring back the full window.
class WindowHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Hides the main window (and its taskbar entry); fails when there is no main window.
    virtual Status hideToTray() = 0;

Q_SIGNALS:
    // The tray's expand action showed the window; the interface leaves compact mode.
    void expandRequested();
};

// Everything the interface layer asks of the desktop: the services above and the remaining
// platform operations. The desktop implementation lives in src/host/app; tests use fakes.
//
// Every operation has a default that behaves like a desktop offering none of it: no model file
// is found, no file read or written, no file chosen, no message shown, no address opened, no
// picker, no tray and no window to hide.
class Host : public WindowHost,
             public ModelFiles,
             public TextFiles,
             public FileDialogs,
             public TrayMenu {
    Q_OBJECT
public:
    using ColourListener = std::function<void(const QString &colour)>;

    using WindowHost::WindowHost;

    QCoro::Task<ModelLookupResult> readVtsModel(QString vtsModelName, QString vtsModelIconName,
                                                QString hint) override {
        Q_UNUSED(vtsModelName);
        Q_UNUSED(vtsModelIconName);
        Q_UNUSED(hint);
        co_return ModelLookupResult{};
    }
    Result<QString> readTextFile(const QString &path) override {
        Q_UNUSED(path);
        return Result<QString>::failure(QStringLiteral("reading files is not available"));
    }
    Status writeTextFile(const QString &path, const QString &contents) override {
        Q_UNUSED(path);
        Q_UNUSED(contents);
        return failed(QStringLiteral("writing files is not available"));
    }
    QCoro::Task<std::optional<QString>> chooseSaveFile(QString defaultName,
                                                       QList<FileFilter> filters) override {
        Q_UNUSED(defaultName);
        Q_UNUSED(filters);
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> chooseOpenFile(QList<FileFilter> filters) override {
        Q_UNUSED(filters);
        co_return std::nullopt;
    }
    Status setTrayLabels(const QString &show, const QString &expand, const QString &quit) override {
        Q_UNUSED(show);
        Q_UNUSED(expand);
        Q_UNUSED(quit);
        return failed(QStringLiteral("there is no tray"));
    }
    Status hideToTray() override {
        return failed(QStringLiteral("there is no main window to hide"));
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
