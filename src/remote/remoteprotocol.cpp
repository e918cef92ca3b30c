/*
 * Turns commands and their results into single lines of JSON and back. Both encoders write compact
 * JSON stamped with the protocol version and end it with a newline. Both decoders check the size
 * first, strip the line ending, parse, then test each member before using it, so bad input comes
 * back as a failure with a readable reason. No state is kept between calls.
 */
#include "remote/remoteprotocol.h"

namespace kumopad::remote {

namespace {

constexpr int protocolVersion = 1;
constexpr qsizetype maxArgs = 16;
constexpr qsizetype maxCommandChars = 32;

// Removes at most one line ending. The order matters: for "{}\r\n" the '\n' has to go first, or
// the '\r' before it would not be at the end.
QByteArrayView withoutNewline(QByteArrayView line) {
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

std::optional<Json> parseLine(QByteArrayView line) {
    return parseJson(std::string_view(line.data(), size_t(line.size())));
}

} // namespace

QString outcomeName(ExitCode code) {
    switch (code) {
    case ExitCode::Ok:
        return QStringLiteral("ok");
    case ExitCode::Failed:
        return QStringLiteral("failed");
    case ExitCode::Usage:
        return QStringLiteral("usage");
    case ExitCode::NotRunning:
        return QStringLiteral("notRunning");
    case ExitCode::NotConnected:
        return QStringLiteral("notConnected");
    case ExitCode::NotDelivered:
        return QStringLiteral("notDelivered");
    case ExitCode::UnknownName:
        return QStringLiteral("unknownName");
    case ExitCode::Ambiguous:
        return QStringLiteral("ambiguous");
    case ExitCode::Locked:
        return QStringLiteral("locked");
    case ExitCode::Cooling:
        return QStringLiteral("cooling");
    case ExitCode::ConditionsUnmet:
        return QStringLiteral("conditionsUnmet");
    case ExitCode::Busy:
        return QStringLiteral("busy");
    case ExitCode::Malformed:
        return QStringLiteral("malformed");
    case ExitCode::NoAnswer:
        return QStringLiteral("noAnswer");
    case ExitCode::NothingToPlay:
        return QStringLiteral("nothingToPlay");
    }
    // Reached only by a value that matches no enumerator, such as ExitCode(99), which the enum's
    // int type can hold.
    return QStringLiteral("failed");
}

Response answer(ExitCode code, QString message) {
    Response r;
    r.code = code;
    r.message = std::move(message);
    return r;
}

QByteArray encodeRequest(const Request &request) {
    // Starts as an array so that a request without arguments carries [] and not null.
    Json args = Json::array();
    for (const QString &a : request.args)
        args.push_back(toStd(a));
    const Json j{{"v", protocolVersion}, {"command", toStd(request.command)}, {"args", args}};
    return QByteArray::fromStdString(dumpCompact(j)) + '\n';
}

Result<Request> decodeRequest(QByteArrayView line) {
    using R = Result<Request>;
    // Tested before parsing, so an oversized line never reaches the parser. The newline counts
    // towards the limit: 8192 bytes with it pass, 8193 do not.
    if (line.size() > maxRequestBytes)
        return R::failure(
            QStringLiteral("the request is longer than %1 bytes").arg(maxRequestBytes));
    const std::optional<Json> j = parseLine(withoutNewline(line));
    if (!j || !j->is_object())
        return R::failure(QStringLiteral("the request is not a JSON object"));
    const Json *v = member(*j, "v");
    if (!v || !v->is_number_integer() || v->get<int>() != protocolVersion)
        return R::failure(
            QStringLiteral("the request is not of protocol version %1").arg(protocolVersion));
    const std::optional<std::string> command = stringMember(*j, "command");
    // The length is that of the std::string, so it counts bytes before the conversion to QString;
    // 32 pass, 33 fail.
    if (!command || command->empty() || command->size() > size_t(maxCommandChars))
        return R::failure(QStringLiteral("the request names no command"));
    Request request;
    request.command = toQt(*command);
    // The member is optional: without it the request has an empty argument list. If present, it
    // must be an array of at most 16 strings, and one element of another type refuses the whole
    // request.
    if (const Json *args = member(*j, "args")) {
        if (!args->is_array() || args->size() > size_t(maxArgs))
            return R::failure(QStringLiteral("the request's arguments are not a short list"));
        for (const Json &a : *args) {
            if (!a.is_string())
                return R::failure(QStringLiteral("the request's arguments are not all text"));
            request.args << toQt(a.get<std::string>());
        }
    }
    return R::success(std::move(request));
}

QByteArray encodeResponse(const Response &response) {
    const Json j{{"v", protocolVersion},
                 {"code", int(response.code)},
                 {"outcome", toStd(outcomeName(response.code))},
                 {"message", toStd(response.message)},
                 {"data", response.data.is_object() ? response.data : Json::object()}};
    return QByteArray::fromStdString(dumpCompact(j)) + '\n';
}

Result<Response> decodeResponse(QByteArrayView line) {
    using R = Result<Response>;
    if (line.size() > maxResponseBytes)
        return R::failure(QStringLiteral("the answer is too long"));
    const std::optional<Json> j = parseLine(withoutNewline(line));
    if (!j || !j->is_object())
        return R::failure(QStringLiteral("the answer is not a JSON object"));
    const Json *code = member(*j, "code");
    if (!code || !code->is_number_integer())
        return R::failure(QStringLiteral("the answer carries no code"));
    const int value = code->get<int>();
    // Relies on the codes running from 0 to NothingToPlay (14) without gaps, which makes the cast
    // below yield a named code. A new code 15 would be refused here until this bound moves with
    // it.
    if (value < 0 || value > int(ExitCode::NothingToPlay))
        return R::failure(QStringLiteral("the answer's code %1 is unknown").arg(value));
    Response response;
    response.code = ExitCode(value);
    // Only the code is mandatory. A missing message becomes empty text, and data that is not an
    // object leaves the default empty object. The "outcome" word is not read, since outcomeName
    // derives it from the code.
    response.message = toQt(stringMember(*j, "message").value_or(std::string()));
    if (const Json *data = member(*j, "data"); data && data->is_object())
        response.data = *data;
    return R::success(std::move(response));
}

} // namespace kumopad::remote
