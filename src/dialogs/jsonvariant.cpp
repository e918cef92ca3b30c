/*
 * Converts between the program's JSON type and QVariant by writing compact text on one side and
 * parsing it on the other, so neither library has to know the other's value types.
 */
#include "dialogs/jsonvariant.h"

#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace kumopad {

QVariant jsonToVariant(const Json &json) {
    if (json.is_null() || json.is_discarded())
        return {};
    // Wrapped in an array so that plain values pass through QJsonDocument as well.
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromStdString(dumpCompact(Json::array({json}))));
    return doc.array().at(0).toVariant();
}

Json variantToJson(const QVariant &value) {
    QVariant v = value;
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        v = v.value<QJSValue>().toVariant();
    if (!v.isValid() || v.isNull())
        return nullptr;
    const QJsonValue jv = QJsonValue::fromVariant(v);
    const QByteArray text = QJsonDocument(QJsonArray{jv}).toJson(QJsonDocument::Compact);
    std::optional<Json> parsed = parseJson(text);
    // Text that cannot be parsed comes back as null, the same result as for an invalid variant, so
    // callers cannot tell the two apart.
    if (!parsed || !parsed->is_array() || parsed->empty())
        return nullptr;
    return (*parsed)[0];
}

} // namespace kumopad
