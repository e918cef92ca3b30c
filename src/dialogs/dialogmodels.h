#pragma once

// The C++ side of the dialog layer: routing a dialog request to its component, and the rules of
// the small dialogs (icon editor, delete confirmation, accent colour, clearing a model).

#include "base/clock.h"
#include "base/json.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>

namespace kumopad {

class AppStore;
class Services;
class Host;

namespace dialogs {

// The QML component drawn for a dialog type ("IconDialog", "ComboEditor", …); empty for a type
// no dialog serves. Editors live in their own folder but are routed here, by file name.
QString componentFor(const QString &type);
// qrc:/Kumopad/<component>.qml when that file exists; empty otherwise (nothing is drawn).
QUrl sourceFor(const QString &type);

// The icon editor starts at the hotkey's icon, or at `bolt` when it has none.
QString initialIcon(const Json &target);

// Delete confirmation: a combo is removed with removeCombo, a schedule by setting the schedule
// list without it. Other kinds do nothing.
void deleteTarget(Services &services, const QString &kind, const QString &targetId);
// Clear dialog: removes the current model's profile and avatar (nothing without a model), then
// restarts the interface.
void clearCurrentModel(Services &services);

// Delay before a colour picked in the picker joins the saved custom colours.
inline constexpr qint64 kSaveCustomAccentMs = 500;

} // namespace dialogs

// Routes the `dialog` request of the state container to its component and offers what every
// dialog gets from the host: closing, and (for the icon editor) applying an icon.
class DialogHostModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant request READ request NOTIFY requestChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY requestChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY requestChanged)

public:
    explicit DialogHostModel(QObject *parent = nullptr);
    ~DialogHostModel() override;

    QVariant request() const;
    QUrl source() const { return m_source; }
    bool isOpen() const { return !m_source.isEmpty(); }

    Q_INVOKABLE void close();
    // Stores `icon` as the icon of the request's hotkey and closes the editor.
    Q_INVOKABLE void applyIcon(const QString &icon);

Q_SIGNALS:
    void requestChanged();

private:
    void update();

    AppStore *m_store = nullptr;
    Services *m_services = nullptr;
    std::shared_ptr<void> m_subscription;
    QUrl m_source;
};

// The icon editor's selection: an icon id or "img:" and a PNG data URL of an uploaded picture.
class IconEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant request READ request WRITE setRequest NOTIFY requestChanged)
    Q_PROPERTY(QString hotkeyName READ hotkeyName NOTIFY requestChanged)
    Q_PROPERTY(QString selected READ selected WRITE select NOTIFY selectedChanged)
    Q_PROPERTY(bool pictureSelected READ pictureSelected NOTIFY selectedChanged)
    Q_PROPERTY(QStringList icons READ icons CONSTANT)

public:
    explicit IconEditorModel(QObject *parent = nullptr);
    ~IconEditorModel() override;

    QVariant request() const;
    void setRequest(const QVariant &request);
    QString hotkeyName() const;
    QString selected() const { return m_selected; }
    void select(const QString &icon);
    bool pictureSelected() const;
    QStringList icons() const;

    // Opens the image chooser; a chosen picture is scaled to at most 128 px and selected. One
    // that cannot be read or decoded shows `uploadFailed` and keeps the selection.
    Q_INVOKABLE void upload();
    // Uses the picture at `path` as upload() does with a chosen file; false when it failed.
    bool usePicture(const QString &path);

Q_SIGNALS:
    void requestChanged();
    void selectedChanged();

private:
    QCoro::Task<> chooseAndUse();

    Json m_request;
    QString m_selected;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The accent dialog: the saved custom colours, the swatch and colour choices (each applied and
// stored at once) and the picker with its delayed save.
class AccentModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList saved READ saved NOTIFY savedChanged)
    Q_PROPERTY(QString accent READ accent NOTIFY accentChanged)

public:
    explicit AccentModel(QObject *parent = nullptr);
    ~AccentModel() override;

    QStringList saved() const { return m_saved; }
    QString accent() const;

    Q_INVOKABLE void choose(const QString &colour);
    Q_INVOKABLE void restoreDefault();
    Q_INVOKABLE void removeSaved(const QString &colour);
    // Opens the platform's colour picker at the accent the dialog opened with.
    Q_INVOKABLE void openPicker();
    // What the picker reports: the accent follows at once, the colour joins the saved ones
    // when no other colour follows within 500 ms.
    void pickerChanged(const QString &colour);

Q_SIGNALS:
    void savedChanged();
    void accentChanged();

private:
    void storeSaved();

    AppStore *m_store = nullptr;
    Services *m_services = nullptr;
    std::shared_ptr<void> m_subscription;
    QString m_openedWith;
    QStringList m_saved;
    QString m_pending;
    Clock::TimerId m_timer = 0;
    std::shared_ptr<void> m_picker;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The confirmations' actions, for QML.
class DialogActions : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;
    Q_INVOKABLE void deleteTarget(const QString &kind, const QString &targetId);
    Q_INVOKABLE void clearCurrentModel();
};

} // namespace kumopad
