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

    // Longer names are cut here, where they come in: the deck, search, icons, menus and editors
    // all work on the name, and a megabyte of it would be laid out and scanned in every one.
    static constexpr qsizetype maxNameLength = 256;

    // Tolerant of missing members and wrong types (they read as empty).
    static VtsHotkey fromJson(const Json &j) {
        VtsHotkey h;
        h.hotkeyID = toQt(stringMember(j, "hotkeyID").value_or(""));
        h.name = shortenedName(toQt(stringMember(j, "name").value_or("")));
        h.type = toQt(stringMember(j, "type").value_or(""));
        h.file = toQt(stringMember(j, "file").value_or(""));
        if (const Json *k = member(j, "keyCombination"); k && k->is_array())
            h.keyCombination = *k;
        return h;
    }
    // At most maxNameLength UTF-16 units, never ending in half of a surrogate pair, with an
    // ellipsis where it was cut.
    static QString shortenedName(QString name) {
        if (name.size() <= maxNameLength)
            return name;
        qsizetype keep = maxNameLength - 1;
        if (name.at(keep - 1).isHighSurrogate())
            --keep;
        name.truncate(keep);
        name.append(QChar(0x2026));
        return name;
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
