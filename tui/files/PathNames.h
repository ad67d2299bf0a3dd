#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tui::files {

// The longest full path name the file dialogs accept, in bytes (the system's
// path limit less its terminating zero). Longer names are refused, never cut.
inline constexpr std::size_t maxFullNameLength = 4095;

// What the file dialogs say when they refuse a name longer than maxFullNameLength.
std::string tooLongNameMessage();

// Where the file dialogs and Change Directory open.
struct StartingDirectory {
    std::string path;  // absolute, an existing directory no longer than maxFullNameLength
    // Empty when `path` is the process's current directory. Otherwise what
    // became of that ("The current directory no longer exists: /a/b") and
    // which directory is shown instead (names past 120 characters by "..."
    // and their last 117), for a message box, and the short line
    // the dialog shows while it lists `path`.
    std::string notice;
    std::string mark;
};

// The process's current directory, or, when it cannot be found (removed from
// outside, or its name is longer than maxFullNameLength), the nearest
// directory above it that still exists and can be named, with the notice.
// The removed directory's name comes from the system (/proc/self/cwd) or from
// an earlier call; when neither knows it, "/" is shown, with the notice too.
StartingDirectory startingDirectory();

// `typed` taken relative to the absolute directory `base` (unless it starts
// with '/'), with "." and ".." resolved lexically and repeated or trailing
// slashes dropped. ".." at the root stays at the root. The result always starts
// with '/'; it may be longer than maxFullNameLength (the caller checks).
std::string resolvePath(std::string_view base, std::string_view typed);

// `name` inside the absolute directory `dir`: "/name" at the root, "dir/name"
// elsewhere. Nothing is resolved (see resolvePath for that).
std::string joinPath(std::string_view dir, std::string_view name);

// The directory part of an absolute path ("/" for "/a" and for "/").
std::string parentOf(std::string_view path);

// The last component of a path ("" for "/").
std::string_view lastComponent(std::string_view path);

// `text` without the blanks (and tabs) at either end.
std::string_view trimBlanks(std::string_view text);

// Whether a name holds a wildcard character ('*' or '?').
bool hasWildcard(std::string_view name);

// Whether `name` matches `pattern`, where '*' stands for any run of characters
// and '?' for one character (fnmatch, FNM_CASEFOLD: "[...]" is a set of
// characters too, a backslash is no escape). Letters match regardless of
// case, so "*.txt" lists GENE.TXT too.
bool matchesWildcard(std::string_view pattern, std::string_view name);

// The extension a wildcard such as "*.txt" implies (".txt"), or "" when its
// extension holds wildcards itself or it has none.
std::string extensionOf(std::string_view wildcard);

// `path` with `extension` appended when its last component has no extension
// (no '.' after its first character). Unchanged otherwise, or when
// `extension` is empty.
std::string withDefaultExtension(std::string path, std::string_view extension);

// Whether `path` names a directory (following symbolic links); false for a
// name longer than maxFullNameLength.
bool isDirectory(const std::string& path);

} // namespace tui::files
