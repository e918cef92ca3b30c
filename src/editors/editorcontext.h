#pragma once

#include "base/json.h"

#include <QPointer>
#include <QString>
#include <QVariant>

namespace kumopad {

class AppStore;
class Services;
class Engine;
class Host;

// What an editor works against: the services with their state container and the engine, found in
// the UiContext when QML creates the editor, or handed over directly (tests). When the objects came
// from the UiContext, the store object stands guard: an editor that outlives the interface (a
// restart, the window closing) finds it gone and does nothing.
class EditorContext {
public:
    EditorContext(); // from UiContext::current()
    EditorContext(Services *services, Engine *engine, Host *host = nullptr);

    AppStore *store() const { return alive() ? m_store : nullptr; }
    Services *services() const { return alive() ? m_services : nullptr; }
    Engine *engine() const { return alive() ? m_engine : nullptr; }
    // File choosers and message boxes.
    Host *host() const { return alive() ? m_host : nullptr; }
    // The language current now, for default names and sorting.
    QString language() const;
    // The text of `key` in the current language.
    QString text(QStringView key) const;

private:
    bool alive() const { return !m_guarded || !m_guard.isNull(); }

    AppStore *m_store = nullptr;
    Services *m_services = nullptr;
    Engine *m_engine = nullptr;
    Host *m_host = nullptr;
    QPointer<QObject> m_guard;
    bool m_guarded = false;
};

} // namespace kumopad
