/*
 * Carries out what the interface asks of the desktop: dialogs, the browser, text files, the tray
 * and hiding the window. The file and message dialogs are coroutines that open without blocking
 * and resume on the dialog's finished signal, while the colour picker reports through a listener
 * for as long as its handle is held. Tray and window calls go to objects that DesktopApp owns and
 * lends by pointer.
 */
#include "host/app/desktophost.h"

#include "host/app/mainwindow.h"
#include "host/app/platformdialogs.h"
#include "host/app/tray.h"
#include "host/modellookup.h"
#include "host/textfiles.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QWindow>

#include <qcoro/qcorosignal.h>

namespace kumopad {

namespace {

// Builds Qt's filter string: a filter named "Deck" with the extensions json and txt becomes "Deck
// (*.json *.txt)", and several are joined by ";;". Name and globs go into one arg call, so a "%2"
// inside a name is not taken for a placeholder.
QString filterText(const QList<Host::FileFilter> &filters) {
    QStringList parts;
    for (const Host::FileFilter &f : filters) {
        QStringList globs;
        for (const QString &ext : f.extensions)
            globs << QStringLiteral("*.") + ext;
        parts << QStringLiteral("%1 (%2)").arg(f.name, globs.join(u' '));
    }
    return parts.join(QStringLiteral(";;"));
}

// The window the dialog belongs to: the focused one, else the first visible top-level window.
QWindow *mainWindow() {
    if (QWindow *focused = QGuiApplication::focusWindow())
        return focused;
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->type() == Qt::Window)
            return w;
    // Callers cope with null: the dialog then opens without a transient parent.
    return nullptr;
}

// A dialog must not open behind a main window that is kept on top of everything.
void attachToMainWindow(QWidget *dialog) {
    // Must run before the dialog is shown, because changing a window flag hides a widget that is
    // already visible.
    QWindow *main = mainWindow();
    if (main && main->flags().testFlag(Qt::WindowStaysOnTopHint))
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dialog->winId(); // creates the native window, so it can be made transient
    if (main && dialog->windowHandle())
        dialog->windowHandle()->setTransientParent(main);
}

// The dialogs are let go soon after their finished signal. Leaving the deletion to the event loop
// keeps one from being destroyed while its own code may still be on the stack.
struct WidgetDeleter {
    void operator()(QWidget *w) const { w->deleteLater(); }
};

// Takes the dialog by value, so the coroutine's frame owns it while suspended and releases it on
// either way out.
QCoro::Task<std::optional<QString>>
runFileDialog(std::unique_ptr<QFileDialog, WidgetDeleter> dialog) {
    dialog->setWindowModality(Qt::ApplicationModal);
    if (!useNativeDialog(DialogKind::File, currentDialogPlatform()))
        themeWidgetDialog(dialog.get());
    attachToMainWindow(dialog.get());
    // Returns at once; the waiting happens in the co_await below.
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    const QStringList files = dialog->selectedFiles();
    // Cancelling gives nullopt, and so does any selection other than exactly one file.
    if (result != QDialog::Accepted || files.size() != 1)
        co_return std::nullopt;
    co_return files.first();
}

// Closes the colour picker when its owner lets go of it.
struct ColourPickerHandle {
    // Becomes null by itself when the user closes the picker, so the destructor never touches a
    // deleted dialog.
    QPointer<QColorDialog> dialog;
    ~ColourPickerHandle() {
        if (dialog)
            dialog->close();
    }
};

} // namespace

// The arguments are taken by value, as a coroutine may outlive the caller's variables. With json
// as the first filter's first extension, a typed "deck" comes back as "deck.json".
QCoro::Task<std::optional<QString>> DesktopHost::chooseSaveFile(QString defaultName,
                                                                QList<FileFilter> filters) {
    std::unique_ptr<QFileDialog, WidgetDeleter> dialog(
        new QFileDialog(nullptr, QString(), QString(), filterText(filters)));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // The target need not exist yet, unlike in chooseOpenFile.
    dialog->setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension still gets the one the filter asks for.
    if (!filters.isEmpty() && !filters.first().extensions.isEmpty())
        dialog->setDefaultSuffix(filters.first().extensions.first());
    dialog->selectFile(defaultName);
    co_return co_await runFileDialog(std::move(dialog));
}

QCoro::Task<std::optional<QString>> DesktopHost::chooseOpenFile(QList<FileFilter> filters) {
    std::unique_ptr<QFileDialog, WidgetDeleter> dialog(
        new QFileDialog(nullptr, QString(), QString(), filterText(filters)));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    co_return co_await runFileDialog(std::move(dialog));
}

// Uses Qt's own box in the program's theme on every platform, without asking useNativeDialog. The
// task ends when the box is closed, however that happens.
QCoro::Task<> DesktopHost::showMessage(QString text) {
    std::unique_ptr<QMessageBox, WidgetDeleter> box(
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Kumopad"), text, QMessageBox::Ok));
    box->setWindowModality(Qt::ApplicationModal);
    themeWidgetDialog(box.get());
    attachToMainWindow(box.get());
    box->open();
    co_await qCoro(box.get(), &QDialog::finished);
}

// Success means the desktop accepted the address, not that a page was loaded.
Status DesktopHost::openUrl(const QString &url) {
    if (!QDesktopServices::openUrl(QUrl(url)))
        return failed(QStringLiteral("no browser could open the address"));
    return succeeded();
}

// Shows the picker and returns at once. The caller must keep the returned handle, since dropping
// its last copy closes the picker.
std::shared_ptr<void> DesktopHost::openColourPicker(const QString &initial,
                                                    ColourListener onChange) {
    auto *dialog = new QColorDialog(QColor::fromString(initial));
    // No smart pointer owns the dialog; closing it, by the user or through the handle, is what
    // deletes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!useNativeDialog(DialogKind::Colour, currentDialogPlatform()))
        themeWidgetDialog(dialog);
    // HexRgb leaves out the alpha, so opaque or not, red 255, green 128 and blue 0 arrive as
    // "#ff8000". The dialog is also the connection's context, so the listener goes away with it.
    QObject::connect(dialog, &QColorDialog::currentColorChanged, dialog,
                     [onChange = std::move(onChange)](const QColor &colour) {
                         if (colour.isValid())
                             onChange(colour.name(QColor::HexRgb));
                     });
    attachToMainWindow(dialog);
    dialog->show();
    auto handle = std::make_shared<ColourPickerHandle>();
    handle->dialog = dialog;
    return handle;
}

QCoro::Task<ModelLookupResult> DesktopHost::readVtsModel(QString vtsModelName,
                                                         QString vtsModelIconName, QString hint) {
    return readVtsModelAsync(std::move(vtsModelName), std::move(vtsModelIconName), std::move(hint));
}

Result<QString> DesktopHost::readTextFile(const QString &path) {
    // The namespace is needed: the bare name would find this method and call itself without end.
    return kumopad::readTextFile(path);
}

Status DesktopHost::writeTextFile(const QString &path, const QString &contents) {
    return kumopad::writeTextFile(path, contents);
}

// Fails until setTray has been called, which DesktopApp does in its constructor.
Status DesktopHost::setTrayLabels(const QString &show, const QString &expand, const QString &quit) {
    if (!m_tray)
        return failed(QStringLiteral("there is no tray"));
    return m_tray->setLabels(show, expand, quit);
}

Status DesktopHost::hideToTray() {
    // DesktopApp lends the window during start and sets the pointer back to null before destroying
    // it, so this check covers both ends of the run.
    if (!m_mainWindow)
        return failed(QStringLiteral("there is no main window to hide"));
    m_mainWindow->hideToTray();
    return succeeded();
}

} // namespace kumopad
