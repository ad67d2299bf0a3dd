/*
 * Finds the directory the file dialogs open in, turns typed text into absolute paths, and takes
 * names and wildcards apart. Of the functions offered to callers, only startingDirectory() and
 * isDirectory() ask the system; the others work on the text alone. startingDirectory() tries
 * getcwd(), then the name left in /proc/self/cwd, then the one remembered from an earlier call,
 * and climbs with parentOf() until isDirectory() accepts a name. That remembered name is the only
 * state kept between calls.
 */
#include "tui/files/PathNames.h"

#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "io/FileResult.h"

namespace tui::files {

namespace {


// The current directory as the last call of startingDirectory() found it.
std::string& lastKnownDirectory()
{
    static std::string known;
    return known;
}

// The nearest directory above the absolute `path` that exists and can be named.
std::string nearestDirectoryAbove(std::string path)
{
    // The given path itself is not tested, only those above it: for "/a/b/c" with just "/a" left,
    // "/a/b" fails and "/a" is returned. "/" ends the climb without a test.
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
    // readlink() adds no terminating zero and cuts silently, so a result that fills the buffer may
    // be incomplete and is refused. The extra byte lets a name of full length with its mark still
    // count as whole.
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
    // Cleared so that a 0 further down means getcwd() reported no error but gave no name starting
    // with '/'; that case is worded like a removed directory.
    errno = 0;
    // Without a buffer getcwd() names a directory of any length.
    const std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
    const int error = errno;
    if (current != nullptr && current.get()[0] == '/') {
        std::string path(current.get());
        if (path.size() <= maxFullNameLength) {
            // Only a name that fits is remembered, and it is copied here because the next line
            // moves `path` away.
            lastKnownDirectory() = path;
            return {std::move(path), {}, {}};
        }
        // isDirectory() refuses over-long names, so the climb passes them by until one fits.
        std::string shown = nearestDirectoryAbove(std::move(path));
        std::string notice = "The name of the current directory is longer than " +
                             std::to_string(maxFullNameLength) + " characters.\nShown instead: " + noticeName(shown);
        return {std::move(shown), std::move(notice), std::string(shownInsteadMark)};
    }
    const std::string lost = lostDirectoryName();
    std::string notice = error == ENOENT || error == 0 ? "The current directory no longer exists"
                                                       : std::string("The current directory cannot be found (") +
                                                             io::systemErrorText(error) + ")";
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
    namespace fs = std::filesystem;
    // "../c/" typed in "/a/b" becomes "/a/c/" here and "/a/c" after the loop. Links are not
    // followed, so ".." after a symbolic link leads to the directory holding the link. An empty
    // `typed` gives `base`.
    const fs::path joined = !typed.empty() && typed.front() == '/' ? fs::path(typed) : fs::path(base) / fs::path(typed);
    std::string result = joined.lexically_normal().string();
    while (result.size() > 1 && result.back() == '/') {
        result.pop_back(); // a directory's trailing slash, as lexically_normal keeps it
    }
    return result.starts_with('/') ? result : "/" + result;
}

std::string joinPath(std::string_view dir, std::string_view name)
{
    // The root already is a slash; dropping it here gives "/a" rather than "//a".
    std::string path(dir == "/" ? std::string_view{} : dir);
    path += '/';
    path += name;
    return path;
}

std::string parentOf(std::string_view path)
{
    // Without this, parent_path() would only take the slash off "/a/b/" and answer "/a/b" instead
    // of "/a".
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const std::string parent = std::filesystem::path(path).parent_path().string();
    return parent.empty() ? std::string("/") : parent;
}

// The result points into the caller's text and is valid only as long as that is. Trailing slashes
// are skipped, so "/a/b/" gives "b".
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

// FNM_PERIOD is not set, so "*" matches names with a leading dot too. An error from fnmatch()
// counts as no match.
bool matchesWildcard(std::string_view pattern, std::string_view name)
{
    // A backslash is a character of the name like any other, as in the names a user types.
    return ::fnmatch(std::string(pattern).c_str(), std::string(name).c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0;
}

std::string extensionOf(std::string_view wildcard)
{
    const std::string_view last = lastComponent(wildcard);
    const std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    const std::string_view ext = last.substr(dot);
    // "*.tar.gz" gives ".gz", "*.t?t" gives nothing, and neither does "*.", whose extension is the
    // dot alone.
    return hasWildcard(ext) || ext.size() < 2 ? std::string{} : std::string(ext);
}

std::string withDefaultExtension(std::string path, std::string_view extension)
{
    const std::string_view last = lastComponent(path);
    // The search starts at the second character, so ".notes" counts as having no extension and
    // becomes ".notes.txt", while "gene." already has its dot and stays.
    if (extension.empty() || last.empty() || last.find('.', 1) != std::string_view::npos) {
        return path;
    }
    path += extension;
    return path;
}

bool isDirectory(const std::string& path)
{
    // c_str() would end at an embedded zero byte, and stat() would then answer for a different,
    // shorter name.
    if (path.empty() || path.size() > maxFullNameLength || path.find('\0') != std::string::npos) {
        return false;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace tui::files
