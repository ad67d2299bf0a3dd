#pragma once

// Runs a built program (or one found on PATH) as a child process, for the tests
// that check a whole program: its exit code, standard output and standard error.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TemporaryDirectory.h"

extern char** environ;

namespace testsupport {

struct ProgramRun {
    int exitCode = -1;  // -1 when it could not start or did not exit normally
    std::string out;
    std::string err;
};

// Runs `program` with `args`. Standard output and error go to the files
// "stdout" and "stderr" in `scratch` (standard output to `stdoutPath` instead
// when given, e.g. /dev/full, and then not read back). Standard input is
// /dev/null, or with `pipedInput` a pipe that a thread of the test writes the
// text into (and closes) while the program runs.
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& scratch,
                             const std::optional<std::string>& pipedInput = std::nullopt,
                             const std::string& stdoutPath = "")
{
    const std::string outPath = stdoutPath.empty() ? (scratch / "stdout").string() : stdoutPath;
    const std::string errPath = (scratch / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (pipedInput) {
        EXPECT_EQ(::pipe(pipeFds), 0);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << program;

    std::thread writer;
    if (pipedInput) {
        ::close(pipeFds[0]);
        writer = std::thread([fd = pipeFds[1], text = *pipedInput] {
            std::size_t done = 0;
            while (done < text.size()) {
                const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
                if (n <= 0) {
                    break; // the program stopped reading
                }
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
    }
    ProgramRun result;
    int status = 0;
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    if (writer.joinable()) {
        writer.join();
    }
    result.out = stdoutPath.empty() ? readBytes(outPath) : "";
    result.err = readBytes(errPath);
    return result;
}

} // namespace testsupport
