#pragma once

#include "base/json.h"
#include "base/result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <map>
#include <optional>

namespace kumopad {

// The commands the interface may send to the desktop host. Every argument is a string; the
// table below is the single source of truth for names and arguments, so the real host and the
// test fake reject exactly the same calls with exactly the same texts.
struct CommandSignature {
    const char *name;
    std::array<const char *, 3> arguments; // unused slots are nullptr
};

inline constexpr std::array<CommandSignature, 5> hostCommandSignatures{{
    {"read_vts_model", {"vtsModelName", "vtsModelIconName", "hint"}},
    {"read_text_file", {"path", nullptr, nullptr}},
    {"write_text_file", {"path", "contents", nullptr}},
    {"update_tray", {"show", "expand", "quit"}},
    {"hide_to_tray", {nullptr, nullptr, nullptr}},
}};

inline const CommandSignature *findCommandSignature(const QString &command) {
    for (const CommandSignature &sig : hostCommandSignatures) {
        if (command == QLatin1String(sig.name))
            return &sig;
    }
    return nullptr;
}

// The error text for a call that must not run, or nullopt when name and arguments are fine.
// Arguments come as one JSON object; a command without arguments also accepts null. Members
// beyond the declared ones are ignored.
inline std::optional<QString> commandCallError(const QString &command, const Json &args) {
    const CommandSignature *sig = findCommandSignature(command);
    if (!sig)
        return QStringLiteral("unknown command: %1").arg(command);
    const bool takesArguments = sig->arguments[0] != nullptr;
    if (args.is_null() && !takesArguments)
        return std::nullopt;
    if (!args.is_object())
        return QStringLiteral("command %1: arguments must be a JSON object").arg(command);
    for (const char *name : sig->arguments) {
        if (!name)
            break;
        const Json *value = member(args, name);
        if (!value)
            return QStringLiteral("command %1: missing required argument %2")
                .arg(command, QLatin1String(name));
        if (!value->is_string())
            return QStringLiteral("command %1: argument %2 must be a string")
                .arg(command, QLatin1String(name));
    }
    return std::nullopt;
}

// Dispatches host commands by name to the handlers the application registers. Calls are checked
// against the signature table before any handler runs.
class CommandTable {
public:
    // Handlers get arguments already checked; they answer a JSON result or an error text.
    using Handler = std::function<QCoro::Task<Result<Json>>(Json args)>;
    using SyncHandler = std::function<Result<Json>(const Json &args)>;

    // Registers (or replaces) the handler of a known command; false for an unknown name.
    bool setHandler(const QString &command, Handler handler);
    bool setSyncHandler(const QString &command, SyncHandler handler);
    bool hasHandler(const QString &command) const;

    // Registers read_text_file and write_text_file, which need nothing from the desktop.
    void registerFileCommands();

    QCoro::Task<Result<Json>> invoke(QString command, Json args) const;

private:
    std::map<QString, Handler> m_handlers;
};

// The whole-file text commands, restricted to *.json files. Errors are short texts for the
// caller; file contents never appear in them.
Result<QString> readTextFile(const QString &path);
Status writeTextFile(const QString &path, const QString &contents);
// True when the last component of `path` ends in ".json" (any case) after a non-empty stem.
bool hasJsonExtension(const QString &path);

// The answer of read_vts_model when no model file was found.
Json modelNotFoundResult();

} // namespace kumopad
