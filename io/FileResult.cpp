#include "io/FileResult.h"

#include <sys/stat.h>

#include <cstring>

namespace genefiles {

std::string cannotMessage(std::string_view verb, std::string_view path, std::string_view reason)
{
    std::string message = "Cannot ";
    message.append(verb).append(" ").append(path).append(": ").append(reason);
    return message;
}

std::string cannotReadMessage(std::string_view path, int errorNumber)
{
    return cannotMessage("read", path, std::strerror(errorNumber));
}

std::string cannotWriteMessage(std::string_view path, int errorNumber)
{
    return cannotMessage("write", path, std::strerror(errorNumber));
}

std::string notRegularFileReason(unsigned mode)
{
    const auto m = static_cast<mode_t>(mode);
    const char* what = "Is not a regular file";
    if (S_ISFIFO(m)) {
        what = "Is a FIFO";
    } else if (S_ISCHR(m)) {
        what = "Is a character device";
    } else if (S_ISBLK(m)) {
        what = "Is a block device";
    } else if (S_ISSOCK(m)) {
        what = "Is a socket";
    } else {
        return what;
    }
    return std::string(what) + ", not a regular file";
}

} // namespace genefiles
