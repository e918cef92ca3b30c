#include "editors/editorcontext.h"

#include "resources/texts.h"
#include "state/appstore.h"
#include "views/storeobject.h"
#include "views/uicontext.h"

namespace kumopad {

EditorContext::EditorContext() {
    const UiContext &ui = UiContext::current();
    m_store = ui.store;
    m_engine = ui.engine;
    m_host = ui.host;
    m_guard = ui.storeObject;
    m_guarded = true;
}

EditorContext::EditorContext(AppStore *store, Engine *engine, Host *host)
    : m_store(store), m_engine(engine), m_host(host) {}

QString EditorContext::language() const {
    AppStore *s = store();
    return s ? s->translator().cur() : Translator::instance().cur();
}

QString EditorContext::text(QStringView key) const { return textIn(language(), key); }

} // namespace kumopad
