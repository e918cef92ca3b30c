#pragma once

#include <optional>

namespace kumopad {

// The command line's side of the commands from outside: reads the arguments and, when they
// are a command, sends it to the running Kumopad, prints its answer and gives the exit code.
// nullopt when the arguments ask for the interface itself (a plain start). Creates no GUI
// application object and opens no store; call it after the application names are set.
std::optional<int> runCommandLine(int argc, char **argv);

} // namespace kumopad
