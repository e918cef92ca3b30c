// What the running program makes of a line on its command channel, and what the command line
// makes of its arguments: both come from outside.
//
// Input: a request line as the channel would receive it; the same bytes split at NUL are also
// read as the arguments of a command line.

#include "fuzzsupport.h"
#include "remote/commandline.h"
#include "remote/remoteprotocol.h"

#include <cstddef>
#include <cstdint>

using namespace kumopad;
using namespace kumopad::remote;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::initQt();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // A request that reads back encodes to one line that reads back the same.
    if (const Result<Request> request = decodeRequest(bytes)) {
        const QByteArray line = encodeRequest(request.value());
        FUZZ_CHECK(line.endsWith('\n') && line.count('\n') == 1);
        const Result<Request> again = decodeRequest(line);
        FUZZ_CHECK(again && again.value() == request.value());
    }
    if (const Result<Response> response = decodeResponse(bytes)) {
        const Result<Response> again = decodeResponse(encodeResponse(response.value()));
        FUZZ_CHECK(again && again->code == response->code && again->message == response->message);
    }

    QStringList args;
    for (const QByteArray &part : bytes.split('\0'))
        args << QString::fromUtf8(part);
    const CommandLine line = parseCommandLine(args);
    if (line.action == CommandLine::Action::Forward) {
        FUZZ_CHECK(!line.request.command.isEmpty());
        for (const QString &a : line.request.args)
            FUZZ_CHECK(!a.isEmpty());
        // What the command line sends, the program reads.
        const Result<Request> sent = decodeRequest(encodeRequest(line.request));
        FUZZ_CHECK(sent && sent.value() == line.request);
    }
    if (line.action == CommandLine::Action::Invalid)
        FUZZ_CHECK(!line.error.isEmpty());
    return 0;
}
