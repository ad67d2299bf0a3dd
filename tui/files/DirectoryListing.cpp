/*
 * Reads a directory from disk into the sorted lists that the dialogs show, and words the entries
 * for display. Both listing functions share forEachEntry(), which filters the names and examines
 * each entry, and differ in what their callbacks keep. Nothing is cached, so each call reads the
 * directory afresh.
 */
#include "tui/files/DirectoryListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "tui/files/PathNames.h"

namespace tui::files {

namespace {

// Calls `visit` with the name and stat data of each usable entry, in the order readdir() gives. A
// directory that cannot be opened yields no calls, so callers see it as empty.
template <class F>
void forEachEntry(const std::string& dir, F&& visit)
{
    DIR* handle = ::opendir(dir.c_str());
    if (handle == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(handle)) {
        const std::string name = entry->d_name;
        // This drops "." and ".." too, which is why listDirectory() adds ".." itself.
        if (name.empty() || name.front() == '.') {
            continue;
        }
        const std::string path = joinPath(dir, name);
        struct stat info {};
        // stat() follows links, so a link to a directory is listed as one and a dangling link is
        // skipped.
        if (path.size() > maxFullNameLength || ::stat(path.c_str(), &info) != 0) {
            continue;
        }
        visit(name, info);
    }
    ::closedir(handle);
}

} // namespace

std::vector<ListedEntry> listDirectory(const std::string& dir, std::string_view wildcard)
{
    std::vector<ListedEntry> dirs;
    std::vector<ListedEntry> files;
    forEachEntry(dir, [&](const std::string& name, const struct stat& info) {
        // The wildcard applies to files only, so subdirectories stay reachable whatever it is.
        // Devices, sockets and pipes match neither branch.
        if (S_ISDIR(info.st_mode)) {
            dirs.push_back({name, true, 0, 0});
        } else if (S_ISREG(info.st_mode) && matchesWildcard(wildcard, name)) {
            files.push_back({name, false, static_cast<std::uintmax_t>(info.st_size), info.st_mtime});
        }
    });
    // Names compare by byte value, so "Zeta" comes before "alpha".
    const auto byName = [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; };
    std::sort(dirs.begin(), dirs.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    std::vector<ListedEntry> all;
    if (dir != "/") {
        all.push_back({"..", true, 0, 0});
    }
    all.insert(all.end(), dirs.begin(), dirs.end());
    all.insert(all.end(), files.begin(), files.end());
    return all;
}

std::vector<std::string> listSubdirectories(const std::string& dir)
{
    std::vector<std::string> names;
    forEachEntry(dir, [&](const std::string& name, const struct stat& info) {
        if (S_ISDIR(info.st_mode)) {
            names.push_back(name);
        }
    });
    std::sort(names.begin(), names.end());
    return names;
}

std::string entryLabel(const ListedEntry& entry)
{
    return entry.directory ? entry.name + "/" : entry.name;
}

std::string entryDetails(const ListedEntry& entry)
{
    if (entry.directory) {
        return entry.name == ".." ? "Parent directory" : "Directory";
    }
    // Stays empty when the time cannot be converted; the size is then shown without a date.
    char date[32] = "";
    std::tm local{};
    if (::localtime_r(&entry.modified, &local) != nullptr) {
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
    }
    return std::to_string(entry.size) + " bytes  " + date;
}

} // namespace tui::files
