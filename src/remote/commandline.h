#pragma once

#include "remote/remoteprotocol.h"

#include <QString>
#include <QStringList>

namespace kumopad::remote {

// What a start of the program was asked to do.
struct CommandLine {
    enum class Action {
        Launch,  // start the interface (or show the running one)
        Help,    // print helpText() and end
        Version, // print the version and end
        Forward, // send `request` to the running Kumopad and end with its answer
        Invalid, // print `error` and the usage line, end with ExitCode::Usage
    };
    Action action = Action::Launch;
    Request request;
    bool json = false; // print the answer's data as JSON (list, status)
    QString error;
};

// Reads the arguments after the program name. No arguments, or only the window system's own
// options (-platform, -display, -session, ...), start the interface; everything else is a
// command or an error, never a start.
CommandLine parseCommandLine(const QStringList &args);

QString helpText();
QString versionText();

// What the command line prints for an answer: the message, or for list and status the data as
// text (or as JSON with --json).
QString formatAnswer(const CommandLine &line, const Response &response);

} // namespace kumopad::remote
