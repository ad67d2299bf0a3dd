#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tui/HeadlessBackend.h"
#include "tui/Program.h"
#include "tui/files/NameHistory.h"
#include "workspace/GeneWorkspace.h"

// A headless program, fresh program-wide values and a temporary directory that
// is the process's current directory for the test (and is removed afterwards).
struct DialogsFixture : ::testing::Test {
    tui::Program program{std::make_unique<tui::HeadlessBackend>(80, 25)};
    tui::HeadlessBackend& screen = static_cast<tui::HeadlessBackend&>(program.backend());
    std::filesystem::path root;
    std::filesystem::path startDir;

    void SetUp() override
    {
        workspace::resetProgramState();
        tui::files::forgetAllNames();
        startDir = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "helix-dialogs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // The canonical name, so that expected full names match what getcwd() reports.
        root = std::filesystem::canonical(pattern);
        std::filesystem::current_path(root);
    }

    void TearDown() override
    {
        std::filesystem::current_path(startDir);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    static void writeFile(const std::filesystem::path& path, const std::string& text = "acgt\r\n")
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // The text inside the frontmost box titled `title` (the error box by
    // default): each row's part trimmed and the rows joined without separators,
    // so that a wrapped name reads as one piece. Empty when no such box shows.
    static std::string boxText(const std::vector<std::string>& rows, const std::string& title = " Error ")
    {
        std::size_t top = rows.size();
        for (std::size_t y = rows.size(); y-- > 0;) {
            if (rows[y].find(title) != std::string::npos) {
                top = y;
                break;
            }
        }
        if (top == rows.size()) {
            return {};
        }
        const std::u32string head = tui::decodeUtf8(rows[top]);
        const auto titleAt = tui::decodeUtf8(rows[top].substr(0, rows[top].find(title))).size();
        const auto left = head.rfind(tui::glyph::doubleTopLeft, titleAt);
        const auto right = head.find(tui::glyph::doubleTopRight, titleAt);
        if (left == std::u32string::npos || right == std::u32string::npos) {
            return {};
        }
        std::string all;
        for (std::size_t y = top + 1; y < rows.size(); ++y) {
            const std::u32string cells = tui::decodeUtf8(rows[y]);
            if (cells.size() <= right || cells[left] == tui::glyph::doubleBottomLeft) {
                break;
            }
            std::string inner;
            for (auto i = left + 1; i < right; ++i) {
                inner += tui::encodeUtf8(cells[i]);
            }
            const auto first = inner.find_first_not_of(' ');
            if (first != std::string::npos) {
                all += inner.substr(first, inner.find_last_not_of(' ') - first + 1);
            }
        }
        return all;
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
