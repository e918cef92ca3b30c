#pragma once

#include "base/json.h"

#include <QList>
#include <QString>

namespace kumopad {

// One hotkey as VTube Studio reports it in `availableHotkeys`. Only the members the program reads
// are kept; `keyCombination` stays raw (elements carry `keyString` or `keyID`).
struct VtsHotkey {
    QString hotkeyID;
    QString name;
    QString type;
    QString file;
    Json keyCombination = Json::array();

    bool operator==(const VtsHotkey &) const = default;

    // Tolerant of missing members and wrong types (they read as empty).
    static VtsHotkey fromJson(const Json &j) {
        VtsHotkey h;
        h.hotkeyID = toQt(stringMember(j, "hotkeyID").value_or(""));
        h.name = toQt(stringMember(j, "name").value_or(""));
        h.type = toQt(stringMember(j, "type").value_or(""));
        h.file = toQt(stringMember(j, "file").value_or(""));
        if (const Json *k = member(j, "keyCombination"); k && k->is_array())
            h.keyCombination = *k;
        return h;
    }
    static QList<VtsHotkey> listFromJson(const Json &array) {
        QList<VtsHotkey> out;
        if (array.is_array())
            for (const auto &e : array)
                if (e.is_object())
                    out.push_back(fromJson(e));
        return out;
    }
};

} // namespace kumopad
