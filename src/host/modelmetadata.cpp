/*
 * Turns the JSON text of a VTube Studio model file into what the program keeps about it: the
 * hotkey folders with their colours, and for each hotkey its folder, its readable key binding and
 * whether it only resets colours. importModelMetadata awaits the file search and hands the result
 * to modelMetadataFromLookup, which parses the text and lets readSettings walk it. Bindings pass
 * through two steps, from raw tokens to short labels, before they are joined. Containers of the
 * wrong shape reject the whole file, whereas unknown or empty keys merely drop out of the binding.
 */
#include "host/modelmetadata.h"

#include "base/host.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace kumopad {

namespace {

// Windows virtual-key codes of the keys a model file may store as numbers.
std::optional<QString> virtualKeyName(qint64 code) {
    switch (code) {
    case 9:
        return QStringLiteral("Tab");
    case 27:
        return QStringLiteral("Escape");
    case 32:
        return QStringLiteral("Space");
    case 37:
        return QStringLiteral("Left");
    case 38:
        return QStringLiteral("Up");
    case 39:
        return QStringLiteral("Right");
    case 40:
        return QStringLiteral("Down");
    case 46:
        return QStringLiteral("Delete");
    case 160:
        return QStringLiteral("LeftShift");
    case 161:
        return QStringLiteral("RightShift");
    case 162:
        return QStringLiteral("LeftControl");
    case 163:
        return QStringLiteral("RightControl");
    case 164:
        return QStringLiteral("Alt");
    default:
        break;
    }
    // Digits and letters sit at their ASCII codes, and the function keys run from 112 for F1 to
    // 123 for F12, so 116 gives 116 - 111 = F5. Any other code has no name here, and the caller
    // decides what that means.
    if (code >= 48 && code <= 57)
        return QString(QChar(char16_t(u'0' + (code - 48))));
    if (code >= 65 && code <= 90)
        return QString(QChar(char16_t(u'A' + (code - 65))));
    if (code >= 112 && code <= 123)
        return u'F' + QString::number(code - 111);
    return std::nullopt;
}

struct Alias {
    QStringView name;
    QStringView label;
};
// Compared exactly, case included, and after virtualKeyName has run, so the names that function
// returns, such as "Escape" or "Left", need their entries here to be shortened. Left and right
// variants share one label.
constexpr std::array<Alias, 32> aliases = {{
    {u"LeftControl", u"Ctrl"},
    {u"RightControl", u"Ctrl"},
    {u"LeftShift", u"Shift"},
    {u"RightShift", u"Shift"},
    {u"LeftAlt", u"Alt"},
    {u"RightAlt", u"Alt"},
    {u"Alt", u"Alt"},
    {u"LeftMeta", u"Win"},
    {u"RightMeta", u"Win"},
    {u"LeftCommand", u"Cmd"},
    {u"RightCommand", u"Cmd"},
    {u"LeftWindows", u"Win"},
    {u"RightWindows", u"Win"},
    {u"CharacterShift", u"Shift"},
    {u"CharacterAlt", u"Alt"},
    {u"Return", u"Enter"},
    {u"Escape", u"Esc"},
    {u"Space", u"Space"},
    {u"Tab", u"Tab"},
    {u"Backspace", u"Bksp"},
    {u"Delete", u"Del"},
    {u"ArrowUp", u"↑"},
    {u"ArrowDown", u"↓"},
    {u"ArrowLeft", u"←"},
    {u"ArrowRight", u"→"},
    {u"Up", u"↑"},
    {u"Down", u"↓"},
    {u"Left", u"←"},
    {u"Right", u"→"},
    {u"LeftMouseButton", u"MsL"},
    {u"RightMouseButton", u"MsR"},
    {u"MiddleMouseButton", u"MsM"},
}};

// These spellings stand for an unused slot. keyLabel turns them into an empty label, and
// bindingTokens skips them among the triggers.
bool isNoKey(const QString &name) {
    return name.isEmpty() || name.compare(u"NONE", Qt::CaseInsensitive) == 0 ||
           name.compare(u"NULL", Qt::CaseInsensitive) == 0 ||
           name.compare(u"NULLKEY", Qt::CaseInsensitive) == 0;
}

// A character outside the basic plane takes two UTF-16 units, so a surrogate pair also counts as
// one.
bool isOneCharacter(const QString &s) {
    return s.size() == 1 || (s.size() == 2 && s[0].isHighSurrogate() && s[1].isLowSurrogate());
}

// False for empty text, unlike std::all_of, so an empty string is not mistaken for a number.
bool allOf(QStringView s, bool (*pred)(char16_t)) {
    return !s.isEmpty() &&
           std::all_of(s.begin(), s.end(), [&](QChar c) { return pred(c.unicode()); });
}
bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(char16_t c) {
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The key name a token stands for, before the display mapping.
QString keyName(const Json &token) {
    if (token.is_number()) {
        const double d = token.get<double>();
        // The range is tested before the cast, because converting a double that does not fit
        // qint64 is undefined. Fractions, codes outside 0 to 255 and codes without a name all
        // become "", which drops the token: 65 gives "A", 65.5 gives nothing.
        if (d >= 0 && d <= 255 && d == std::floor(d))
            return virtualKeyName(qint64(d)).value_or(QString());
        return {};
    }
    if (!token.is_string())
        return {};
    const QString s = toQt(token.get<std::string>()).trimmed();
    // Hexadecimal codes: "0x41" is 65 and gives "A". Unlike a JSON number, a string that yields no
    // key name is kept as written, so "0x1FF" (511) stays "0x1FF", as does one too long for 64
    // bits.
    if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X') &&
        allOf(QStringView(s).mid(2), isHexDigit)) {
        bool ok = false;
        const qulonglong code = QStringView(s).mid(2).toULongLong(&ok, 16);
        if (ok && code <= 255)
            return virtualKeyName(qint64(code)).value_or(s);
        return s;
    }
    // Decimal codes in a string, so "65" gives "A" and "300" stays as it is. The length limit
    // keeps toInt far from overflowing.
    if (s.size() <= 4 && allOf(s, isAsciiDigit))
        return virtualKeyName(s.toInt()).value_or(s);
    return s;
}

// Text of a scalar JSON value: strings as they are, numbers in decimal, booleans as true/false.
// Missing values, null, objects and arrays read as "".
QString asText(const Json *value) {
    if (!value)
        return {};
    if (value->is_string())
        return toQt(value->get<std::string>());
    if (value->is_boolean())
        return value->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // Has to precede the signed test, because is_number_integer is also true for unsigned values,
    // and one above the signed range would come out wrong as qint64.
    if (value->is_number_unsigned())
        return QString::number(value->get<quint64>());
    if (value->is_number_integer())
        return QString::number(value->get<qint64>());
    if (value->is_number_float())
        return toQt(value->dump());
    return {};
}

// A member that, when present and not null, must be of the given shape. Missing or null reads
// as an empty value; any other shape is nullopt, which fails the whole import.
std::optional<const Json *> arrayAt(const Json &obj, const char *key) {
    // Static, so the pointer handed out for a missing member stays valid after the return.
    // Otherwise the pointer leads into obj, which must outlive its use. Callers write ** to go
    // through the optional and then the pointer.
    static const Json none = Json::array();
    const Json *m = member(obj, key);
    if (!m || m->is_null())
        return &none;
    if (!m->is_array())
        return std::nullopt;
    return m;
}
std::optional<const Json *> objectAt(const Json &obj, const char *key) {
    // Static for the same reason as in arrayAt; looking up a member in this empty object simply
    // finds nothing, so nested reads need no special case.
    static const Json none = Json::object();
    const Json *m = member(obj, key);
    if (!m || m->is_null())
        return &none;
    if (!m->is_object())
        return std::nullopt;
    return m;
}

// Null for a missing member, so value-level helpers see "no value".
const Json &memberOrNull(const Json &obj, const char *key) {
    static const Json null;
    const Json *m = member(obj, key);
    return m ? *m : null;
}

std::optional<QList<HotkeyFolder>> readFolders(const Json &root) {
    const auto info = objectAt(root, "FolderInfo");
    if (!info)
        return std::nullopt;
    const auto list = arrayAt(**info, "HotkeyFolders");
    if (!list)
        return std::nullopt;
    QList<HotkeyFolder> folders;
    for (const Json &folder : **list) {
        // An entry that is not an object rejects the file, while an unnamed or repeated folder is
        // merely skipped. The first folder of a name keeps its place and colour.
        if (!folder.is_object())
            return std::nullopt;
        const QString name = asText(member(folder, "Name")).trimmed();
        const bool taken = std::any_of(folders.cbegin(), folders.cend(),
                                       [&](const HotkeyFolder &f) { return f.name == name; });
        if (name.isEmpty() || taken)
            continue;
        folders.push_back({name, folderColor(memberOrNull(folder, "Color"))});
    }
    return folders;
}

// Whether a colour-preset hotkey only restores neutral colours; nullopt for a preset block that
// cannot be walked.
std::optional<bool> presetResetsColors(const Json &hotkey) {
    const auto preset = objectAt(hotkey, "ColorScreenMultiplyPreset");
    if (!preset)
        return std::nullopt;
    const auto list = arrayAt(**preset, "ArtMeshMultiplyAndScreenColors");
    if (!list)
        return std::nullopt;
    // Starts true, so a preset with no entries, or no preset block at all, counts as a reset.
    bool neutral = true;
    for (const Json &entry : **list) {
        if (!entry.is_object())
            return std::nullopt;
        // The loop goes on after a colour that is not neutral, so that a malformed later entry is
        // still noticed and reported as nullopt.
        neutral = neutral && isResetColorValue(memberOrNull(entry, "Value"));
    }
    return neutral;
}

std::optional<ModelMetadata> readSettings(const Json &root) {
    if (!root.is_object())
        return std::nullopt;
    std::optional<QList<HotkeyFolder>> folders = readFolders(root);
    if (!folders)
        return std::nullopt;
    const auto hotkeys = arrayAt(root, "Hotkeys");
    if (!hotkeys)
        return std::nullopt;

    ModelMetadata meta;
    meta.found = true;
    meta.folders = std::move(*folders);
    for (const Json &hotkey : **hotkeys) {
        if (!hotkey.is_object())
            return std::nullopt;
        const QString id = asText(member(hotkey, "HotkeyID"));
        // Without an id there is nothing to file the hotkey under. It is skipped before its preset
        // is looked at, so a malformed preset in it does not reject the file.
        if (id.isEmpty())
            continue;
        // Trimmed just like the names in readFolders, so the two compare equal. The folder is not
        // required to appear in that list.
        const QString folder = asText(member(hotkey, "Folder")).trimmed();
        if (!folder.isEmpty())
            meta.catById.insert(id, folder);
        const QString text = bindingText(hotkey);
        if (!text.isEmpty())
            meta.keyById.insert(id, text);
        if (stringMember(hotkey, "Action") == "ArtMeshColorPreset") {
            const std::optional<bool> resets = presetResetsColors(hotkey);
            if (!resets)
                return std::nullopt;
            // Only a hotkey with this action can land here, and an id is listed once even if the
            // file repeats it.
            if (*resets && !meta.resetColorIds.contains(id))
                meta.resetColorIds << id;
        }
    }
    return meta;
}

} // namespace

// An empty result means there is nothing to show, and bindingText leaves it out. Exact aliases
// come first, then the prefixes: "Numpad5" becomes "Num5", "KeyA" becomes "A", and a lone "k"
// becomes "K". Names that match nothing, such as "F5", are returned unchanged.
QString keyLabel(const Json &token) {
    const QString n = keyName(token).trimmed();
    if (isNoKey(n))
        return {};
    for (const Alias &a : aliases)
        if (a.name == n)
            return a.label.toString();
    if (n.startsWith(u"Numpad"))
        return QStringLiteral("Num") + n.mid(6);
    if (n.startsWith(u"Key"))
        return n.mid(3);
    if (isOneCharacter(n))
        return n.toUpper();
    return n;
}

QList<Json> bindingTokens(const Json &hotkey) {
    QList<Json> tokens;
    if (const Json *triggers = member(hotkey, "Triggers"); triggers && triggers->is_object()) {
        for (const char *key : {"Trigger1", "Trigger2", "Trigger3"}) {
            const std::optional<std::string> raw = stringMember(*triggers, key);
            if (!raw)
                continue;
            const QString name = toQt(*raw).trimmed();
            if (!isNoKey(name))
                tokens << Json(toStd(name));
        }
        // Triggers win whenever at least one slot holds a key. If all are empty, the search goes
        // on with the other fields below.
        if (!tokens.isEmpty())
            return tokens;
    }

    // Tried in this order, and the first non-empty array or non-blank string settles the answer.
    // Empty arrays, blank strings and other types move on to the next field.
    for (const char *key : {"KeyCodes", "KeyCombination", "KeyCombinations", "Keys", "Keybinding",
                            "keyCombination", "keyCodes"}) {
        const Json *m = member(hotkey, key);
        if (!m)
            continue;
        if (m->is_array() && !m->empty()) {
            for (const Json &element : *m) {
                if (!element.is_object()) {
                    tokens << element;
                    continue;
                }
                // An element object that has none of the three fields, or only null ones, yields
                // an empty token, which keyLabel later drops.
                Json token = "";
                for (const char *field : {"keyID", "key", "Key"}) {
                    if (const Json *v = member(element, field); v && !v->is_null()) {
                        token = *v;
                        break;
                    }
                }
                tokens << token;
            }
            return tokens;
        }
        if (m->is_string()) {
            const QString text = toQt(m->get<std::string>()).trimmed();
            if (text.isEmpty())
                continue;
            // Text without a plus is one token; "LeftControl+KeyA" becomes two, which end up as
            // "Ctrl + A". An empty part, as after the plus in "A+", disappears when labels are
            // made.
            if (!text.contains(u'+'))
                return {Json(toStd(text))};
            for (const QString &part : text.split(u'+'))
                tokens << Json(toStd(part.trimmed()));
            return tokens;
        }
    }
    return tokens;
}

// Example: triggers "LeftControl", "" and "k" give the tokens "LeftControl" and "k", and so the
// text "Ctrl + K". A hotkey without usable keys gives "", which readSettings does not store.
QString bindingText(const Json &hotkey) {
    QStringList labels;
    for (const Json &token : bindingTokens(hotkey))
        if (QString label = keyLabel(token); !label.isEmpty())
            labels << label;
    return labels.join(u" + ");
}

std::optional<QString> folderColor(const Json &color) {
    // Only "r" decides whether this counts as a colour; the other two channels are read without
    // such a check.
    if (!color.is_object() || !color.contains("r"))
        return std::nullopt;
    const auto channel = [&](const char *key) {
        // Scales 0..1 to 0..255, rounding halves up: 0.5 gives floor(127.5 + 0.5) = 128, written
        // as 80. Clamping happens before the cast, so an oversized value becomes ff instead of
        // overflowing int.
        const double scaled = std::floor(numberMember(color, key) * 255 + 0.5);
        return int(std::clamp(scaled, 0.0, 255.0));
    };
    return QString::asprintf("#%02x%02x%02x", channel("r"), channel("g"), channel("b"));
}

bool isResetColorValue(const Json &value) {
    // A missing value arrives here as null and counts as neutral, like any other value that is not
    // a string.
    if (!value.is_string())
        return true;
    const QString text = toQt(value.get<std::string>());
    if (text.isEmpty())
        return true;
    // The text has the form multiply|screen. White multiply and black screen leave colours
    // unchanged, so "FFFFFFFF|000000FF" is a reset and "FF0000FF|000000FF" is not. Only the first
    // six digits are compared, so whatever follows them is ignored. Splitting text always yields
    // at least one part, which makes parts[0] valid.
    const QStringList parts = text.split(u'|');
    const QString &multiply = parts[0];
    const QString screen = parts.size() > 1 ? parts[1] : QString();
    const bool multiplyNeutral = multiply.isEmpty() || multiply.toUpper().startsWith(u"FFFFFF");
    const bool screenNeutral = screen.isEmpty() || screen.startsWith(u"000000");
    return multiplyNeutral && screenNeutral;
}

ModelMetadata modelMetadataFromLookup(const ModelLookupResult &lookup) {
    // With no text to read, the icon is still passed on. Text that fails to parse, or has the
    // wrong shape, gives a wholly empty value instead, icon included.
    if (!lookup.found || lookup.json.isEmpty()) {
        ModelMetadata empty;
        empty.iconDataUrl = lookup.iconDataUrl;
        return empty;
    }
    try {
        const std::optional<Json> root = parseJson(lookup.json);
        if (!root)
            return {};
        std::optional<ModelMetadata> meta = readSettings(*root);
        if (!meta)
            return {};
        meta->iconDataUrl = lookup.iconDataUrl;
        // The explicit move is needed because returning *meta would copy the contents out of the
        // optional.
        return std::move(*meta);
    } catch (...) {
        return {};
    }
}

// The strings are taken by value because the coroutine may outlive the caller's arguments. `files`
// is only a reference, so its object has to live until the search has answered.
QCoro::Task<ModelMetadata> importModelMetadata(ModelFiles &files, QString name, QString iconName,
                                               QString hint) {
    if (name.isEmpty())
        co_return ModelMetadata{};
    std::optional<ModelLookupResult> lookup;
    // A search that throws ends like one that found nothing, so the caller gets an empty value
    // rather than an exception.
    try {
        lookup = co_await files.readVtsModel(std::move(name), std::move(iconName), std::move(hint));
    } catch (...) {
        lookup.reset();
    }
    if (!lookup)
        co_return ModelMetadata{};
    co_return modelMetadataFromLookup(*lookup);
}

} // namespace kumopad
