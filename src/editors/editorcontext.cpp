#include "editors/editorcontext.h"

#include "resources/texts.h"
#include "store/appstore.h"
#include "views/storeobject.h"
#include "views/uicontext.h"

#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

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

Json variantJson(const QVariant &value) {
    QVariant v = value;
    if (v.canConvert<QJSValue>() && v.metaType() == QMetaType::fromType<QJSValue>())
        v = v.value<QJSValue>().toVariant();
    const QJsonValue json = QJsonValue::fromVariant(v);
    if (json.isUndefined() || json.isNull())
        return Json();
    // Wrapped in an array so scalars go through the same text round trip as records.
    const QByteArray text = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    const std::optional<Json> parsed = parseJson(text);
    return parsed && parsed->is_array() && !parsed->empty() ? (*parsed)[0] : Json();
}

} // namespace kumopad
