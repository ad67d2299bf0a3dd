#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A fresh directory for one test (mode 0700, under the system's temporary
// directory, by its canonical name so that it matches what getcwd() reports),
// removed with everything in it afterwards, directories the test made
// unwritable included. Throws when no directory can be made.
class TemporaryDirectory {
public:
    explicit TemporaryDirectory(std::string_view prefix = "helix-test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary directory from " + pattern);
        }
        path_ = std::filesystem::canonical(pattern);
    }
    ~TemporaryDirectory()
    {
        namespace fs = std::filesystem;
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
            }
        }
        fs::remove_all(path_, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    // The full name of `name` inside the directory.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

    // The names of every entry directly inside, hidden ones included.
    std::set<std::string> entries() const
    {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_)) {
            names.insert(e.path().filename().string());
        }
        return names;
    }

private:
    std::filesystem::path path_;
};

// While alive, `dir` is the process's current directory; the one before comes
// back afterwards.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::filesystem::path& dir) : before_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~CurrentDirectory()
    {
        std::error_code ignored;
        std::filesystem::current_path(before_, ignored);
    }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::filesystem::path before_;
};

// Replaces the file's bytes (creating it).
inline void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The file's bytes; empty when it cannot be read.
inline std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file in a test's directory that cannot be read, and the reason the system gives.
struct UnreadableFile {
    const char* name;
    std::string file;
    std::string reason;
};

// Makes, in `dir`, a file whose first read fails (a link to /proc/self/mem,
// whose offset 0 gives an I/O error) and, unless the test runs as root, one
// without read permission.
inline std::vector<UnreadableFile> makeUnreadableFiles(const TemporaryDirectory& dir)
{
    std::vector<UnreadableFile> files;
    const std::string failing = dir.file("memory.txt");
    std::filesystem::create_symlink("/proc/self/mem", failing);
    files.push_back({"a read that fails", failing, "Input/output error"});
    if (::geteuid() != 0) {
        const std::string locked = dir.file("locked.txt");
        writeBytes(locked, "acgt\r\n");
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        files.push_back({"a file without read permission", locked, "Permission denied"});
    }
    return files;
}

} // namespace testsupport
