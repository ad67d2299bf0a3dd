#include "io/FileResult.h"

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

} // namespace genefiles
