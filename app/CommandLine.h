#pragma once

#include <span>
#include <string>
#include <string_view>

namespace app {

// What the program's arguments ask for. Without arguments it starts the
// full-screen program; --help and --version print to standard output and end
// with 0; anything else prints the usage to standard error and ends with 2.
struct StartRequest {
    enum class Action { RunScreen, Print, UsageError };
    Action action = Action::RunScreen;
    std::string text;  // what to print: to stdout for Print, to stderr for UsageError
    int exitCode = 0;
};

// `args` are the arguments after the program's name.
StartRequest parseStartArguments(std::span<const std::string_view> args);

} // namespace app
