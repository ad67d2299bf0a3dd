#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/HeadlessCommands.h"
#include "tests/support/TemporaryDirectory.h"

using testsupport::boxText;

// A headless program, fresh program-wide values and a temporary directory that
// is the process's current directory for the test (and is removed afterwards).
struct DialogsFixture : testsupport::HeadlessCommandsTest<> {
    testsupport::TemporaryDirectory scratch{"helix-dialogs"};
    const std::filesystem::path root = scratch.path();
    testsupport::CurrentDirectory inScratch{root};

    // Writes `text` to `path`, making the directories above it.
    static void writeFile(const std::filesystem::path& path, const std::string& text = "acgt\r\n")
    {
        std::filesystem::create_directories(path.parent_path());
        testsupport::writeBytes(path, text);
    }

    // Whether any captured screen row holds `text`.
    static bool shows(const std::vector<std::string>& rows, const std::string& text)
    {
        for (const auto& r : rows) {
            if (r.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};
