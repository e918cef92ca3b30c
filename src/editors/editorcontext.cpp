/*
 * Fills an editor's set of service pointers from the current UiContext or from arguments, and
 * looks up texts in the current language.
 */
#include "editors/editorcontext.h"

#include "resources/texts.h"
#include "state/services.h"
#include "views/storeobject.h"
#include "views/uicontext.h"

namespace kumopad {

EditorContext::EditorContext() {
    const UiContext &ui = UiContext::current();
    m_services = ui.services;
    m_store = ui.store;
    m_engine = ui.engine;
    m_host = ui.host;
    m_guard = ui.storeObject;
    // Kept apart from m_guard because a QPointer that was never set and one whose object is gone
    // both read as null.
    m_guarded = true;
}

EditorContext::EditorContext(Services *services, Engine *engine, Host *host)
    : m_store(services ? &services->store() : nullptr), m_services(services), m_engine(engine),
      m_host(host) {}

QString EditorContext::language() const {
    Services *s = services();
    return s ? s->translator().cur() : Translator::instance().cur();
}

QString EditorContext::text(QStringView key) const { return textIn(language(), key); }

} // namespace kumopad
