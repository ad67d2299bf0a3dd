#include "io/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "io/DescriptorOutput.h"
#include "io/FileDescriptor.h"
#include "io/FileResult.h"

namespace genefiles {

namespace {

std::optional<std::size_t> failureAfterBytes;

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
        fd_.reset();
        if (!name_.empty()) {
            ::unlink(name_.c_str());
        }
    }

    // Creates it from a mkstemp pattern; returns the errno on failure, else 0.
    int create(std::string pattern)
    {
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        fd_.reset(::mkostemp(buffer.data(), O_CLOEXEC));
        if (!fd_.isOpen()) {
            return errno;
        }
        name_.assign(buffer.data());
        return 0;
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

std::string directoryOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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
    return {WriteOutcome::Failed, cannotWriteMessage(path, errorNumber != 0 ? errorNumber : EIO)};
}

} // namespace

void setWriteFailureAfterBytes(std::optional<std::size_t> bytes)
{
    failureAfterBytes = bytes;
}

WriteResult writeFileAtomically(const std::string& path, const std::function<bool(std::ostream&)>& produce)
{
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
            return {WriteOutcome::Failed, cannotMessage("write", path, notRegularFileReason)};
        }
        // A file the user may not write stays as it is, as it would for a plain overwrite.
        if (::access(target.c_str(), W_OK) != 0) {
            return failed(path, errno);
        }
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return failed(path, errno);
    }

    std::string stem = baseNameOf(target);
    if (stem.size() > maxTempStemLength) {
        stem.resize(maxTempStemLength);
    }
    TemporaryFile temporary;
    if (const int e = temporary.create(directoryOf(target) + "/." + stem + ".XXXXXX"); e != 0) {
        return failed(path, e);
    }

    {
        DescriptorOutput buffer(temporary.fd(), failureAfterBytes);
        std::ostream out(&buffer);
        if (!produce(out)) {
            return {WriteOutcome::Cancelled, {}};
        }
        out.flush();
        if (!buffer.flushAll() || !out.good()) {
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
    if (const int e = temporary.closeFile(); e != 0) {
        return failed(path, e);
    }
    if (::rename(temporary.name().c_str(), target.c_str()) != 0) {
        return failed(path, errno);
    }
    temporary.committed();

    // Makes the rename itself durable; the new file is complete either way.
    const FileDescriptor dir(::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen()) {
        ::fsync(dir.get());
    }
    return {WriteOutcome::Written, {}};
}

} // namespace genefiles
