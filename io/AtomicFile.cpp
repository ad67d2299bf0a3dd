#include "io/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <vector>

#include "io/DescriptorOutput.h"
#include "io/FileDescriptor.h"
#include "io/FileResult.h"
#include "io/StopSignal.h"

namespace io {

namespace {

std::optional<std::size_t> failureAfterBytes;
std::optional<int> lockFailure;

// Where the file system does not lock (NFS without a lock manager, Lustre
// mounted without flock), saves go on unlocked, and a temporary counts as a
// leftover only once it is older than this: no save runs that long.
constexpr std::time_t unlockedLeftoverAge = 7 * 24 * 60 * 60;

// flock(2) with LOCK_NB, through the test seam; returns the errno, else 0.
int lockFile(int fd)
{
    if (lockFailure) {
        return *lockFailure;
    }
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

bool lockingUnsupported(int errorNumber)
{
    return errorNumber == ENOLCK || errorNumber == ENOSYS || errorNumber == EOPNOTSUPP || errorNumber == ENOTSUP;
}

constexpr int maxLinkHops = 40;
// Keeps the temporary's name within NAME_MAX whatever the target's name.
constexpr std::size_t maxTempStemLength = 200;

// The temporary file beside the target; removed unless it was renamed into place.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        // Unlinked while still locked, so that no sweep races the removal.
        if (!name_.empty()) {
            ::unlink(name_.c_str());
        }
        fd_.reset();
    }

    // Creates it from a mkstemp pattern and locks it for as long as it is
    // open, which is until it has been renamed into place, so that no other
    // save takes it for a leftover; where the file system has no locks it
    // stays unlocked. Returns the errno on failure, else 0.
    int create(const std::string& pattern)
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            std::vector<char> buffer(pattern.begin(), pattern.end());
            buffer.push_back('\0');
            fd_.reset(::mkostemp(buffer.data(), O_CLOEXEC));
            if (!fd_.isOpen()) {
                return errno;
            }
            name_.assign(buffer.data());
            struct stat st {};
            const int locked = lockFile(fd_.get());
            // Another save may have swept the new file away before it was locked.
            if ((locked == 0 || lockingUnsupported(locked)) && ::fstat(fd_.get(), &st) == 0 && st.st_nlink > 0) {
                return 0;
            }
            closeFile();
            ::unlink(name_.c_str());
            name_.clear();
        }
        return EAGAIN;
    }

    int fd() const { return fd_.get(); }
    const std::string& name() const { return name_; }

    // Returns the errno of a failing close, else 0.
    int closeFile() { return fd_.close(); }

    void committed() { name_.clear(); }

private:
    FileDescriptor fd_;
    std::string name_;
};

// The directory part of a name ("." for a bare name) and its last component.
std::string directoryOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

std::string baseNameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// Follows symbolic links until a name that is not a link (or does not exist yet).
// Returns the errno of a failing lstat or readlink in `error`.
std::string followLinks(std::string path, int& error)
{
    error = 0;
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                error = errno;
            }
            return path;
        }
        if (!S_ISLNK(st.st_mode)) {
            return path;
        }
        std::vector<char> target(static_cast<std::size_t>(std::max<off_t>(st.st_size, 255)) + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) {
            error = errno;
            return path;
        }
        if (static_cast<std::size_t>(n) >= target.size()) {
            error = ENAMETOOLONG;
            return path;
        }
        std::string next(target.data(), static_cast<std::size_t>(n));
        path = next.starts_with('/') ? next : directoryOf(path) + "/" + next;
    }
    error = ELOOP;
    return path;
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

WriteResult failed(const std::string& path, int errorNumber)
{
    return {WriteOutcome::Failed, fileMessage(FileError::system(FileAction::write, path, errorNumber))};
}

WriteResult failedWhy(const std::string& path, int errorNumber, const std::string& why)
{
    return {WriteOutcome::Failed, fileMessage(FileError::system(FileAction::write, path, errorNumber, why))};
}

// The temporaries are named "." + stem + temporaryMark + six characters of mkstemp.
constexpr std::string_view temporaryMark = ".helixbench-";
constexpr std::size_t temporaryRandomLength = 6;

bool isTemporaryNameOf(std::string_view entry, std::string_view stem)
{
    const std::size_t prefix = 1 + stem.size() + temporaryMark.size();
    if (entry.size() != prefix + temporaryRandomLength || entry[0] != '.' || entry.substr(1, stem.size()) != stem ||
        entry.substr(1 + stem.size(), temporaryMark.size()) != temporaryMark) {
        return false;
    }
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix), entry.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Removes what earlier saves of the same name left behind when they were killed
// outright: our temporaries of that stem in `directory`, regular files of this
// user that no running save holds locked (where the file system has no locks:
// that are older than any running save could be). Anything else is left alone.
void removeLeftoverTemporaries(const std::string& directory, std::string_view stem)
{
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        return;
    }
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return;
    }
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(dir)) {
        if (isTemporaryNameOf(entry->d_name, stem)) {
            leftovers.emplace_back(entry->d_name);
        }
    }
    for (const std::string& name : leftovers) {
        const FileDescriptor fd(
            ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat opened {};
        struct stat named {};
        if (!fd.isOpen() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            opened.st_uid != ::geteuid()) {
            continue;
        }
        // Locked, it cannot be in use by a running save until this descriptor closes.
        const int locked = lockFile(fd.get());
        const bool leftover = locked == 0 || (lockingUnsupported(locked) &&
                                              std::time(nullptr) - opened.st_mtime > unlockedLeftoverAge);
        if (leftover && ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            ::unlinkat(dirFd, name.c_str(), 0);
        }
    }
    ::closedir(dir);
}

// Whether a sticky directory keeps us from replacing a file that is not ours
// (only the file's or the directory's owner may).
bool stickyDirectoryRefuses(const std::string& directory, const struct stat& file)
{
    struct stat dir {};
    const uid_t me = ::geteuid();
    return me != 0 && ::stat(directory.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) != 0 && file.st_uid != me &&
           dir.st_uid != me;
}

bool directoryRefusesNewFile(int errorNumber)
{
    return errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS;
}

} // namespace

void setWriteFailureAfterBytes(std::optional<std::size_t> bytes)
{
    failureAfterBytes = bytes;
}

void setLockFailureForTesting(std::optional<int> errorNumber)
{
    lockFailure = errorNumber;
}

WriteResult writeFileAtomically(const std::string& path, const std::function<bool(std::ostream&)>& produce,
                                OnStopSignal onStop)
{
    const auto stopped = [onStop] { return onStop == OnStopSignal::Cancel && stopRequested(); };
    if (path.empty()) {
        return failed(path, ENOENT);
    }
    int error = 0;
    const std::string target = followLinks(path, error);
    if (error != 0) {
        return failed(path, error);
    }

    struct stat st {};
    mode_t mode = 0666 & ~currentUmask();
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) {
            return failed(path, EISDIR);
        }
        if (!S_ISREG(st.st_mode)) {
            return {WriteOutcome::Failed,
                    fileMessage(FileError::refused(FileAction::write, path, notRegularFileReason(st.st_mode)))};
        }
        // A file the user may not write stays as it is, as it would for a plain overwrite.
        if (::access(target.c_str(), W_OK) != 0) {
            return failed(path, errno);
        }
        if (stickyDirectoryRefuses(directoryOf(target), st)) {
            return failedWhy(path, EPERM,
                             "the directory " + directoryOf(target) +
                                 " is sticky and the file belongs to another user: only its owner may replace it");
        }
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return failed(path, errno);
    }

    std::string stem = baseNameOf(target);
    if (stem.size() > maxTempStemLength) {
        stem.resize(maxTempStemLength);
    }
    const std::string directory = directoryOf(target);
    removeLeftoverTemporaries(directory, stem);
    TemporaryFile temporary;
    if (const int e = temporary.create(directory + "/." + stem + std::string(temporaryMark) + "XXXXXX"); e != 0) {
        if (directoryRefusesNewFile(e)) {
            std::string why = "the directory " + directory + " does not allow a new file in it";
            if (exists) {
                why += ", and the old file is replaced only by a complete new one written beside it";
            }
            return failedWhy(path, e, why);
        }
        return failed(path, e);
    }

    {
        DescriptorOutput buffer(temporary.fd(), failureAfterBytes, onStop == OnStopSignal::Cancel);
        std::ostream out(&buffer);
        const bool produced = produce(out);
        // A stop signal ends the write like a cancel: the old file stays, the temporary goes.
        if (!produced || stopped()) {
            return {WriteOutcome::Cancelled, {}};
        }
        out.flush();
        if (!buffer.flushAll() || !out.good()) {
            if (stopped()) {
                return {WriteOutcome::Cancelled, {}};
            }
            return failed(path, buffer.errorNumber());
        }
    }
    if (::fsync(temporary.fd()) != 0) {
        return failed(path, errno);
    }
    if (exists) {
        // Keeps the owner where the system allows it (root saving another's file).
        [[maybe_unused]] const int ignored = ::fchown(temporary.fd(), st.st_uid, st.st_gid);
    }
    if (::fchmod(temporary.fd(), mode) != 0) {
        return failed(path, errno);
    }
    if (stopped()) {
        return {WriteOutcome::Cancelled, {}};
    }
    // Renamed while still open, so still locked: no sweep can take it first.
    if (::rename(temporary.name().c_str(), target.c_str()) != 0) {
        const int e = errno;
        if (exists && (e == EPERM || e == EACCES)) {
            return failedWhy(path, e, "the directory " + directory + " does not let the old file be replaced");
        }
        return failed(path, e);
    }
    temporary.committed();
    // Synced already: a failing close here loses nothing of the new file.
    temporary.closeFile();

    // Makes the rename itself durable; the new file is complete either way.
    const FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen()) {
        ::fsync(dir.get());
    }
    return {WriteOutcome::Written, {}};
}

} // namespace io
