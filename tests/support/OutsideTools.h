#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace testsupport {

// True under continuous integration (CI=true), where every outside tool that a
// test checks our output with (Biopython, EMBOSS, groff) must be installed.
inline bool toolsRequired()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

// True when the shell finds command `name` on PATH.
inline bool hasCommand(std::string_view name)
{
    const std::string probe = "command -v '" + std::string(name) + "' >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

} // namespace testsupport

// Ends the current test for want of an outside tool: skipped on a developer's
// machine, failed under CI=true, since a check that never runs proves nothing.
#define HELIX_SKIP_WITHOUT_TOOL(reason)                                                               \
    do {                                                                                              \
        if (testsupport::toolsRequired()) {                                                           \
            FAIL() << (reason) << " (CI=true: every tool the tests use must be installed)";           \
        }                                                                                             \
        GTEST_SKIP() << (reason);                                                                     \
    } while (false)
