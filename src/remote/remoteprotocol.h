#pragma once

#include "base/json.h"
#include "base/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kumopad::remote {

// What a command from outside ended with, as the command line's exit code. The numbers are
// part of the documented interface (README): never renumber, only add.
enum class ExitCode : int {
    Ok = 0,               // fired, started, stopped, shown, printed
    Failed = 1,           // the running Kumopad could not carry it out
    Usage = 2,            // bad command line: unknown command, missing or extra argument
    NotRunning = 3,       // no Kumopad runs for this user
    NotConnected = 4,     // no VTube Studio instance is connected
    NotDelivered = 5,     // sent, but no connected instance accepted it
    UnknownName = 6,      // nothing of that name or id in the current deck
    Ambiguous = 7,        // several items have that name; the message lists them with their ids
    Locked = 8,           // refused: the item is locked
    Cooling = 9,          // refused: the hotkey's cooldown has not run out
    ConditionsUnmet = 10, // refused: one of the hotkey's conditions does not hold
    Busy = 11,            // refused: too many fires from outside are waiting already
    Malformed = 12,       // the request was not understood (too long, not JSON, unknown command)
    NoAnswer = 13,        // Kumopad runs but did not answer in time, or answered nonsense
    NothingToPlay = 14,   // the cycle or the loop has no steps
};

// The stable word for an exit code, as the JSON answers and the D-Bus replies carry it:
// "ok", "failed", "usage", "notRunning", "notConnected", "notDelivered", "unknownName",
// "ambiguous", "locked", "cooling", "conditionsUnmet", "busy", "malformed", "noAnswer",
// "nothingToPlay".
QString outcomeName(ExitCode code);

// One command as it travels from the command line (or D-Bus) to the running Kumopad. The
// arguments are data: they are matched against names and ids, never run or opened.
struct Request {
    QString command; // "trigger", "cycle", "loop", "scan", "reset", "compact", ...
    QStringList args;

    bool operator==(const Request &) const = default;
};

struct Response {
    ExitCode code = ExitCode::Ok;
    QString message;            // one sentence for people; may list candidates on more lines
    Json data = Json::object(); // the deck for "list", the figures for "status"

    bool operator==(const Response &) const = default;
};

// Requests and answers are one line of compact JSON each, ended by a newline; a request is
// refused beyond maxRequestBytes (names are short), an answer beyond maxResponseBytes (a big
// deck listed whole stays far below it).
inline constexpr qsizetype maxRequestBytes = 8 * 1024;
inline constexpr qsizetype maxResponseBytes = 4 * 1024 * 1024;
// The first character of a request line: anything else on the channel is the second-start
// notice or garbage.
inline constexpr char requestLead = '{';

QByteArray encodeRequest(const Request &request);
// The request of one line (with or without its newline); the error says what is wrong with it.
Result<Request> decodeRequest(QByteArrayView line);

QByteArray encodeResponse(const Response &response);
Result<Response> decodeResponse(QByteArrayView line);

// An answer with the code and message only.
Response answer(ExitCode code, QString message);

} // namespace kumopad::remote
