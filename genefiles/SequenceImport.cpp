#include "genefiles/SequenceImport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "io/ReadableFile.h"
#include "genefiles/SequenceLetters.h"

namespace genefiles {

using workspace::SequenceBuffer;

SequenceImport keepSequenceLetters(TextLineReader& lines, SequenceBuffer& buffer)
{
    SequenceImport result;
    // One line's letters, staged without branches: every byte's image is
    // stored and the count advances only for a letter. The extra cell takes
    // the image of a non-letter after the last letter.
    std::array<char, TextLineReader::maxLineLength + 1> staged{};
    char* const cells = buffer.data();
    std::string_view line;
    while (lines.nextLine(line)) {
        std::size_t count = 0;
        for (const char c : line) {
            const char image = sequenceLetterTable[static_cast<unsigned char>(c)];
            staged[count] = image;
            count += image != '\0';
        }
        if (count == 0) {
            continue;
        }
        const auto room = static_cast<std::size_t>(SequenceBuffer::capacity - result.stored);
        const std::size_t taken = std::min(count, room);
        std::memcpy(cells + result.stored, staged.data(), taken);
        result.stored += static_cast<int>(taken);
        if (taken < count) {
            result.truncated = true;
            break;
        }
    }
    return result;
}

SequenceImport keepSequenceLetters(std::istream& in, SequenceBuffer& buffer)
{
    TextLineReader lines(in);
    return keepSequenceLetters(lines, buffer);
}

void watchReading(TextLineReader& lines, const ReadWatcher& watch, std::uint64_t size)
{
    if (watch) {
        lines.watchProgress([&watch, size](std::uint64_t bytesRead) { return watch(bytesRead, size); });
    }
}

std::string stoppedReadingMessage(std::string_view path)
{
    return "Reading " + std::string(path) + " was stopped.";
}

FileResult<SequenceImport> importSequenceText(std::string_view fileName, SequenceBuffer& buffer,
                                              const ReadWatcher& watch)
{
    buffer.clear();
    const auto last = fileName.find_last_not_of(' ');
    const std::string path(fileName.substr(0, last == std::string_view::npos ? 0 : last + 1));
    auto file = openForReading(path);
    if (!file) {
        return FileResult<SequenceImport>::failure(file.error());
    }
    TextLineReader lines(file.value().fd());
    watchReading(lines, watch, file.value().size());
    const SequenceImport result = keepSequenceLetters(lines, buffer);
    if (lines.failed()) {
        buffer.clear();
        return FileResult<SequenceImport>::failure(lines.stopped() ? stoppedReadingMessage(path)
                                                                   : cannotReadMessage(path, lines.errorNumber()));
    }
    return result;
}

std::string truncatedSequenceMessage()
{
    const std::string limit = std::to_string(SequenceBuffer::capacity);
    return "The file holds more than " + limit + " bases; the first " + limit + " were kept.";
}

} // namespace genefiles
