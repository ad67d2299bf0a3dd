#include "tui/files/PathNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "util/AsciiCase.h"

namespace tui::files {

namespace {

using util::lowerAscii;

// The current directory as the last call of startingDirectory() found it.
std::string& lastKnownDirectory()
{
    static std::string known;
    return known;
}

// The nearest directory above the absolute `path` that exists and can be named.
std::string nearestDirectoryAbove(std::string path)
{
    do {
        path = parentOf(path);
    } while (path != "/" && !isDirectory(path));
    return path;
}

// The name the system still gives the current directory that getcwd() could
// not find (Linux: "/a/b (deleted)" for a removed one), or the last one known.
std::string lostDirectoryName()
{
    constexpr std::string_view removed = " (deleted)";
    std::string link(maxFullNameLength + removed.size() + 1, '\0');
    const ssize_t length = ::readlink("/proc/self/cwd", link.data(), link.size());
    if (length > 0 && static_cast<std::size_t>(length) < link.size() && link.front() == '/') {
        link.resize(static_cast<std::size_t>(length));
        if (link.size() > removed.size() && link.compare(link.size() - removed.size(), removed.size(), removed) == 0) {
            link.resize(link.size() - removed.size());
        }
        return link;
    }
    return lastKnownDirectory();
}

// A name for the notice: whole up to `noticeNameLength` characters, else
// "..." and its end, so that the message box stays readable.
constexpr std::size_t noticeNameLength = 120;
std::string noticeName(const std::string& path)
{
    return path.size() <= noticeNameLength ? path : "..." + path.substr(path.size() - (noticeNameLength - 3));
}

constexpr std::string_view shownInsteadMark = "Shown instead of the current directory, which is lost.";

} // namespace

std::string tooLongNameMessage()
{
    return "The name is longer than " + std::to_string(maxFullNameLength) + " characters.";
}

StartingDirectory startingDirectory()
{
    errno = 0;
    // Without a buffer getcwd() names a directory of any length.
    const std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
    const int error = errno;
    if (current != nullptr && current.get()[0] == '/') {
        std::string path(current.get());
        if (path.size() <= maxFullNameLength) {
            lastKnownDirectory() = path;
            return {std::move(path), {}, {}};
        }
        std::string shown = nearestDirectoryAbove(std::move(path));
        std::string notice = "The name of the current directory is longer than " +
                             std::to_string(maxFullNameLength) + " characters.\nShown instead: " + noticeName(shown);
        return {std::move(shown), std::move(notice), std::string(shownInsteadMark)};
    }
    const std::string lost = lostDirectoryName();
    std::string notice = error == ENOENT || error == 0 ? "The current directory no longer exists"
                                                       : std::string("The current directory cannot be found (") +
                                                             std::strerror(error) + ")";
    std::string shown = "/";
    if (!lost.empty()) {
        notice.append(": ").append(noticeName(lost));
        shown = nearestDirectoryAbove(lost);
    }
    notice.append("\nShown instead: ").append(noticeName(shown));
    return {std::move(shown), std::move(notice), std::string(shownInsteadMark)};
}

std::string resolvePath(std::string_view base, std::string_view typed)
{
    std::vector<std::string_view> parts;
    auto addParts = [&parts](std::string_view text) {
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t slash = text.find('/', start);
            if (slash == std::string_view::npos) {
                slash = text.size();
            }
            const std::string_view part = text.substr(start, slash - start);
            if (part == "..") {
                if (!parts.empty()) {
                    parts.pop_back();
                }
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            start = slash + 1;
        }
    };
    if (typed.empty() || typed.front() != '/') {
        addParts(base);
    }
    addParts(typed);
    std::string result;
    for (const auto part : parts) {
        result += '/';
        result += part;
    }
    return result.empty() ? std::string("/") : result;
}

std::string joinPath(std::string_view dir, std::string_view name)
{
    std::string path(dir == "/" ? std::string_view{} : dir);
    path += '/';
    path += name;
    return path;
}

std::string parentOf(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0) {
        return "/";
    }
    return std::string(path.substr(0, slash));
}

std::string_view lastComponent(std::string_view path)
{
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view trimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool hasWildcard(std::string_view name)
{
    return name.find_first_of("*?") != std::string_view::npos;
}

bool matchesWildcard(std::string_view pattern, std::string_view name)
{
    // Greedy matching with one backtrack point: the last '*' seen.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

std::string extensionOf(std::string_view wildcard)
{
    const std::string_view last = lastComponent(wildcard);
    const std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    const std::string_view ext = last.substr(dot);
    return hasWildcard(ext) || ext.size() < 2 ? std::string{} : std::string(ext);
}

std::string withDefaultExtension(std::string path, std::string_view extension)
{
    const std::string_view last = lastComponent(path);
    if (extension.empty() || last.empty() || last.find('.', 1) != std::string_view::npos) {
        return path;
    }
    path += extension;
    return path;
}

bool isDirectory(const std::string& path)
{
    if (path.empty() || path.size() > maxFullNameLength || path.find('\0') != std::string::npos) {
        return false;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace tui::files
