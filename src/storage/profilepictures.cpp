#include "storage/profilepictures.h"

#include "storage/configstore.h"

#include <algorithm>

namespace kumopad::pictures {

bool isPicture(const std::string &s) {
    return s.size() >= std::size_t(ConfigStore::pictureMinLength) && s.compare(0, 4, kMark) == 0;
}
bool isPicture(const QString &s) {
    return s.size() >= ConfigStore::pictureMinLength && s.startsWith(QLatin1String(kMark));
}

// One step of a JSON pointer.
std::string pointerToken(const std::string &name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

namespace {

// Replaces each picture below `node` with the mark, collecting it with its pointer. The depth
// is that of a parsed record, which the parse caps.
void cutInto(Json &node, std::string &pointer, Cut &cut) {
    const std::size_t at = pointer.size();
    auto visit = [&](Json &child) {
        if (child.is_string()) {
            if (isPicture(child.get_ref<const std::string &>())) {
                cut.push_back({toQt(pointer), toQt(child.get_ref<const std::string &>())});
                child = kMark;
            }
        } else if (child.is_structured()) {
            cutInto(child, pointer, cut);
        }
        pointer.resize(at);
    };
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            pointer += '/';
            pointer += pointerToken(it.key());
            visit(it.value());
        }
    } else if (node.is_array()) {
        for (std::size_t i = 0; i < node.size(); ++i) {
            pointer += '/';
            pointer += std::to_string(i);
            visit(node[i]);
        }
    }
}

} // namespace

Cut cutPictures(Json &profile) {
    Cut cut;
    std::string pointer;
    cutInto(profile, pointer, cut);
    return cut;
}

// Puts pictures back where their profile row holds the mark.
void joinPictures(Json &profile, const QMap<QString, QString> &pictures) {
    if (!profile.is_structured())
        return;
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
        if (it.value().isNull())
            continue;
        try {
            const Json::json_pointer at(toStd(it.key()));
            if (!profile.contains(at))
                continue;
            Json &slot = profile.at(at);
            if (slot.is_string() && slot.get_ref<const std::string &>() == kMark)
                slot = toStd(it.value());
        } catch (const Json::exception &) {
            // A key that is no pointer into this profile: nothing of it is put back.
        }
    }
}

// A picture row: the picture as a JSON string. Pictures are base64 text, which needs no
// escaping; anything else goes through the JSON writer.
QString pictureRowText(const QString &picture) {
    const bool plain = std::all_of(picture.cbegin(), picture.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c != QLatin1Char('"') && c != QLatin1Char('\\') &&
               !c.isSurrogate();
    });
    if (plain)
        return QLatin1Char('"') + picture + QLatin1Char('"');
    return dumpQt(Json(toStd(picture)));
}

QString pictureFromRow(const QString &text) {
    if (text.size() >= 2 && text.front() == QLatin1Char('"') && text.back() == QLatin1Char('"')) {
        const QStringView inner = QStringView(text).mid(1, text.size() - 2);
        const bool plain = std::all_of(inner.cbegin(), inner.cend(), [](QChar c) {
            return c.unicode() >= 0x20 && c != QLatin1Char('"') && c != QLatin1Char('\\');
        });
        if (plain)
            return inner.toString();
    }
    const auto parsed = parseJson(text);
    return parsed && parsed->is_string() ? toQt(parsed->get<std::string>()) : QString();
}

} // namespace kumopad::pictures
