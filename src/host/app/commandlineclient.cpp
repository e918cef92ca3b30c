/*
 * Turns the program's arguments into an exit code, or into nullopt when they ask for a normal
 * launch. Help, version and usage errors are answered on the spot; anything else is encoded, sent
 * to the running instance and waited for. The decoded reply supplies both the text to print and
 * the exit code.
 */
#include "host/app/commandlineclient.h"

#include "host/app/singleinstance.h"
#include "remote/commandline.h"
#include "storage/kvstore.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace kumopad {

namespace {

// Long enough for a fire that waits behind others and VTube Studio's own answer time.
constexpr int answerTimeoutMs = 30000;

void print(std::FILE *to, const QString &text) {
    if (text.isEmpty())
        return;
    // Converted to the local 8-bit encoding, matching how the arguments are read.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    if (!text.endsWith(u'\n'))
        std::fputc('\n', to);
    std::fflush(to);
}

void attachConsole() {
#ifdef Q_OS_WIN
    // The program is a windows application: its output reaches the console it was started
    // from only once it attaches to it.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        // Attaching alone doesn't redirect the C streams, so both are reopened on the console.
        // Without a parent console the attach fails and they stay as they were.
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
#endif
}

} // namespace

std::optional<int> runCommandLine(int argc, char **argv) {
    using namespace remote;
    QStringList args;
    // Read from argv because no QCoreApplication exists yet; index 0, the program name, is
    // skipped.
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = parseCommandLine(args);
    if (line.action == CommandLine::Action::Launch)
        return std::nullopt;

    attachConsole();
    switch (line.action) {
    case CommandLine::Action::Help:
        print(stdout, helpText());
        return int(ExitCode::Ok);
    case CommandLine::Action::Version:
        print(stdout, versionText());
        return int(ExitCode::Ok);
    case CommandLine::Action::Invalid:
        print(stderr, QStringLiteral("kumopad: %1\nTry 'kumopad --help'.").arg(line.error));
        return int(ExitCode::Usage);
    case CommandLine::Action::Launch:
    case CommandLine::Action::Forward:
        break;
    }

    // Created only for a forwarded request. Qt allows one application object at a time, so the
    // launch path has to return without making one here.
    QCoreApplication app(argc, argv);
    QByteArray received;
    switch (SingleInstance::exchange({}, KvStore::defaultPath(), encodeRequest(line.request),
                                     answerTimeoutMs, received)) {
    case SingleInstance::Exchange::NotRunning:
        print(stderr, QStringLiteral("kumopad: Kumopad is not running (start it with "
                                     "'kumopad' first)."));
        return int(ExitCode::NotRunning);
    case SingleInstance::Exchange::NoAnswer:
        print(stderr, QStringLiteral("kumopad: Kumopad runs but did not answer within %1 s.")
                          .arg(answerTimeoutMs / 1000));
        return int(ExitCode::NoAnswer);
    case SingleInstance::Exchange::Answered:
        break;
    }
    const Result<Response> response = decodeResponse(received);
    if (!response) {
        print(stderr, QStringLiteral("kumopad: Kumopad's answer could not be read: %1.")
                          .arg(response.error()));
        // An unreadable reply shares its exit code with a timeout; only the message tells them
        // apart.
        return int(ExitCode::NoAnswer);
    }
    // Answers other than Ok go to stderr, so a script capturing stdout gets only successful
    // output.
    print(response->code == ExitCode::Ok ? stdout : stderr, formatAnswer(line, response.value()));
    return int(response->code);
}

} // namespace kumopad
