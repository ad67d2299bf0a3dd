#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace tui::files {

// One entry of a directory as the file dialogs list it.
struct ListedEntry {
    std::string name;            // the entry's own name; ".." for the parent
    bool directory = false;
    std::uintmax_t size = 0;     // bytes, for a file
    std::time_t modified = 0;    // last change, for a file
};

// The entries of directory `dir` that a file dialog shows: ".." (unless `dir`
// is the root), then the subdirectories, then the regular files whose names
// match `wildcard`, each group sorted by name. Names starting with '.' are
// left out. Symbolic links count as what they point to; entries that cannot be
// examined are skipped. An unreadable directory lists only "..".
std::vector<ListedEntry> listDirectory(const std::string& dir, std::string_view wildcard);

// The subdirectories of `dir`, sorted, without ".." and hidden ones.
std::vector<std::string> listSubdirectories(const std::string& dir);

// An entry's line in a list: the name, and a '/' after a directory's.
std::string entryLabel(const ListedEntry& entry);

// "12345 bytes  2024-05-01 14:03" for a file, "Directory" for a directory.
std::string entryDetails(const ListedEntry& entry);

} // namespace tui::files
