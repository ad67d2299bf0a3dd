#include "tui/files/PathNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "util/AsciiCase.h"

namespace tui::files {

namespace {

using util::lowerAscii;

} // namespace

std::string tooLongNameMessage()
{
    return "The name is longer than " + std::to_string(maxFullNameLength) + " characters.";
}

std::string currentDirectory()
{
    std::string buffer(maxFullNameLength + 1, '\0');
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        return "/";
    }
    buffer.resize(buffer.find('\0'));
    return buffer.empty() ? std::string("/") : buffer;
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
