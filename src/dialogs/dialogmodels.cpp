/*
 * Turns the dialog request kept in the store into the QML source to draw, and holds the working
 * state behind the icon and accent dialogs. A change of the request reaches DialogHostModel
 * through its store subscription, which recomputes the source; closing goes the other way, by
 * setting an empty request through the services. The models take store and services from UiContext
 * once, when they are made, so the context must be set up before them. Work that finishes later,
 * in the file chooser, colour picker or timer, checks a shared alive flag before it touches its
 * model.
 */
#include "dialogs/dialogmodels.h"

#include "base/host.h"
#include "dialogs/jsonvariant.h"
#include "resources/icons.h"
#include "resources/texts.h"
#include "resources/theme.h"
#include "state/services.h"
#include "storage/configstore.h"
#include "views/imageutil.h"
#include "views/uicontext.h"

#include <QFile>
#include <QHash>

namespace kumopad {

namespace {

// The platform operations go through the application's host; tests may put their own there.
Host *uiHost() {
    // A host set on the context wins over the one of the services. Null when there is neither, so
    // callers check the result.
    UiContext &ui = UiContext::current();
    if (ui.host)
        return ui.host;
    return ui.services ? &ui.services->host() : nullptr;
}

// A missing target and a missing or non-string member both read as empty; callers cannot tell them
// apart.
QString targetString(const Json &request, const char *key) {
    const Json *target = member(request, "target");
    return target ? toQt(stringMember(*target, key).value_or(std::string())) : QString();
}

QList<Host::FileFilter> imageFilters() {
    return {
        Host::FileFilter{QStringLiteral("PNG, JPEG, GIF, BMP, WebP"),
                         {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                          QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("webp")}}};
}

} // namespace

namespace dialogs {

QString componentFor(const QString &type) {
    static const QHash<QString, QString> routes{
        // Small dialogs.
        {QStringLiteral("icon"), QStringLiteral("IconDialog")},
        {QStringLiteral("confirmDelete"), QStringLiteral("ConfirmDeleteDialog")},
        {QStringLiteral("accent"), QStringLiteral("AccentDialog")},
        {QStringLiteral("clearAll"), QStringLiteral("ClearAllDialog")},
        // Editors.
        {QStringLiteral("combo"), QStringLiteral("ComboEditor")},
        {QStringLiteral("schedule"), QStringLiteral("ScheduleEditor")},
        {QStringLiteral("permaLoop"), QStringLiteral("PermaLoopEditor")},
        {QStringLiteral("cooldown"), QStringLiteral("CooldownEditor")},
        {QStringLiteral("autorevert"), QStringLiteral("AutorevertEditor")},
        {QStringLiteral("conditions"), QStringLiteral("ConditionsEditor")},
        {QStringLiteral("exclusive"), QStringLiteral("ExclusiveEditor")},
        {QStringLiteral("scan"), QStringLiteral("ScanEditor")},
    };
    // An unknown type yields an empty string, which sourceFor() takes as "draw nothing".
    return routes.value(type);
}

QUrl sourceFor(const QString &type) {
    const QString component = componentFor(type);
    if (component.isEmpty())
        return {};
    // Small dialogs are in the dialogs' module, the editors in theirs. A component that is not
    // built draws nothing, like an unknown type.
    for (const char *module : {"Dialogs", "Editors"}) {
        // The first module that has the file wins: "combo" becomes ComboEditor, is looked for as
        // :/Kumopad/Dialogs/ComboEditor.qml and then as :/Kumopad/Editors/ComboEditor.qml. QFile
        // needs the ":/" form and QML the "qrc:/" form, hence the prefix added on return.
        const QString path =
            QStringLiteral(":/Kumopad/%1/%2.qml").arg(QLatin1String(module), component);
        if (QFile::exists(path))
            return QUrl(QStringLiteral("qrc") + path);
    }
    return {};
}

QString initialIcon(const Json &target) {
    const std::optional<std::string> icon = stringMember(target, "icon");
    return icon && !icon->empty() ? toQt(*icon) : QString(icons::editorStartIcon);
}

void deleteTarget(Services &services, const QString &kind, const QString &targetId) {
    if (kind == QLatin1String("combo")) {
        services.profiles().removeCombo(targetId);
    } else if (kind == QLatin1String("schedule")) {
        // Edits a copy, because the store's state is changed through the services only. An id that
        // matches nothing passes the same list on.
        QList<Schedule> rest = services.store().state().schedules;
        rest.removeIf([&](const Schedule &s) { return s.id == targetId; });
        services.profiles().setSchedules(rest);
    }
}

void clearCurrentModel(Services &services) {
    services.profiles().removeCurrentProfile();
    UiContext::restart();
}

} // namespace dialogs

// ---- Dialog host ----

DialogHostModel::DialogHostModel(QObject *parent)
    : QObject(parent), m_store(UiContext::current().store),
      m_services(UiContext::current().services) {
    // Without a store the model stays closed. The other methods check m_store alone before using
    // m_services, so a context that has a store must have services as well.
    if (!m_store)
        return;
    m_subscription = m_store->subscribe([this](const State &, const State &, Fields changed) {
        if (changed.testFlag(Field::Dialog))
            update();
    });
    // Picks up a request that was already in the state before this model subscribed.
    update();
}

DialogHostModel::~DialogHostModel() = default;

void DialogHostModel::update() {
    const Json &request = m_store->state().dialog;
    // Set before the signal, since request, source and open share requestChanged and bindings read
    // them as soon as it fires. A request without a type gives an empty source, which reads as
    // closed.
    m_source = dialogs::sourceFor(toQt(stringMember(request, "type").value_or(std::string())));
    Q_EMIT requestChanged();
}

QVariant DialogHostModel::request() const {
    return m_store ? jsonToVariant(m_store->state().dialog) : QVariant();
}

void DialogHostModel::close() {
    if (m_store)
        m_services->ui().setDialog(nullptr);
}

void DialogHostModel::applyIcon(const QString &icon) {
    if (!m_store)
        return;
    // Read before close(), which replaces the request this id comes from. With no id nothing is
    // stored, but the dialog still closes.
    const QString id = targetString(m_store->state().dialog, "id");
    if (!id.isEmpty())
        m_services->profiles().setHotkeyMeta(id, Json{{"icon", toStd(icon)}});
    close();
}

// ---- Icon editor ----

IconEditorModel::IconEditorModel(QObject *parent)
    : QObject(parent), m_selected(QString(icons::editorStartIcon)) {}

IconEditorModel::~IconEditorModel() { *m_alive = false; }

QVariant IconEditorModel::request() const { return jsonToVariant(m_request); }

void IconEditorModel::setRequest(const QVariant &request) {
    m_request = variantToJson(request);
    Q_EMIT requestChanged();
    select(dialogs::initialIcon(m_request.value("target", Json::object())));
}

QString IconEditorModel::hotkeyName() const { return targetString(m_request, "name"); }

void IconEditorModel::select(const QString &icon) {
    // Without this check, writing back the value already shown would notify the bindings again.
    if (icon == m_selected)
        return;
    m_selected = icon;
    Q_EMIT selectedChanged();
}

bool IconEditorModel::pictureSelected() const { return icons::isImageValue(m_selected); }

QStringList IconEditorModel::icons() const { return icons::pickerIcons(); }

// The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
// Task object.
void IconEditorModel::upload() { chooseAndUse(); }

QCoro::Task<> IconEditorModel::chooseAndUse() {
    Host *host = uiHost();
    if (!host)
        co_return;
    // A copy in the coroutine's own frame, so the flag can still be read if the model is destroyed
    // while the chooser is open.
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<QString> path = co_await host->chooseOpenFile(imageFilters());
    // The flag is tested before any member is used. No path means nothing was chosen, and the
    // selection stays.
    if (*alive && path)
        usePicture(*path);
}

bool IconEditorModel::usePicture(const QString &path) {
    const Result<QString> url = downscaleImage(path, kIconPictureSide);
    if (!url) {
        if (Host *host = uiHost()) {
            Services *services = UiContext::current().services;
            host->showMessage(services ? services->translator().t(u"uploadFailed")
                                       : textIn(kLanguageEnglish, u"uploadFailed"));
        }
        return false;
    }
    select(QStringLiteral("img:") + url.value());
    return true;
}

// ---- Accent colour ----

AccentModel::AccentModel(QObject *parent)
    : QObject(parent), m_store(UiContext::current().store),
      m_services(UiContext::current().services) {
    if (!m_store)
        return;
    // A snapshot: the picker opens at this colour even after other accents were tried in the
    // dialog.
    m_openedWith = m_store->state().accent;
    m_saved = m_services->settings().savedAccents();
    m_subscription = m_store->subscribe([this](const State &, const State &, Fields changed) {
        if (changed.testFlag(Field::Accent))
            Q_EMIT accentChanged();
    });
}

AccentModel::~AccentModel() {
    // A colour still waiting for its 500 ms is dropped with the dialog; the picker closes too.
    *m_alive = false;
    if (m_store && m_timer)
        m_services->clock().cancel(m_timer);
}

QString AccentModel::accent() const { return m_store ? m_store->state().accent : QString(); }

void AccentModel::choose(const QString &colour) {
    if (m_store)
        m_services->settings().setAccent(colour);
}

void AccentModel::restoreDefault() { choose(QString::fromLatin1(kDefaultAccent)); }

void AccentModel::removeSaved(const QString &colour) {
    if (!m_saved.contains(colour))
        return;
    m_saved.removeAll(colour);
    storeSaved();
}

void AccentModel::openPicker() {
    Host *host = uiHost();
    if (!host || !m_store)
        return;
    std::weak_ptr<bool> alive = m_alive;
    // The callback holds the flag weakly and tests it first, so a late report after the model's
    // end does nothing.
    m_picker = host->openColourPicker(m_openedWith, [this, alive](const QString &colour) {
        if (auto a = alive.lock(); a && *a)
            pickerChanged(colour);
    });
}

void AccentModel::pickerChanged(const QString &colour) {
    if (!m_store)
        return;
    m_services->settings().setAccent(colour);
    m_pending = colour;
    Clock &clock = m_services->clock();
    // Each new colour restarts the wait. Colours at 0, 200 and 400 ms set the accent three times,
    // but only the last joins the saved list, at 900 ms.
    if (m_timer)
        clock.cancel(m_timer);
    std::weak_ptr<bool> alive = m_alive;
    m_timer = clock.singleShot(dialogs::kSaveCustomAccentMs, [this, alive] {
        if (auto a = alive.lock(); !a || !*a)
            return;
        // Zero means no timer is pending; cleared first so that neither the destructor nor the
        // next colour cancels one that has already fired.
        m_timer = 0;
        m_saved = ConfigStore::withSavedAccent(m_saved, m_pending);
        storeSaved();
    });
}

void AccentModel::storeSaved() {
    // A refused write is ignored: the list shown still changes.
    if (m_store)
        m_services->settings().saveAccents(m_saved);
    Q_EMIT savedChanged();
}

// ---- Confirmations ----

void DialogActions::deleteTarget(const QString &kind, const QString &targetId) {
    // Looked up at each call, not kept; without services the action does nothing.
    if (Services *services = UiContext::current().services)
        dialogs::deleteTarget(*services, kind, targetId);
}

void DialogActions::clearCurrentModel() {
    if (Services *services = UiContext::current().services)
        dialogs::clearCurrentModel(*services);
}

} // namespace kumopad
