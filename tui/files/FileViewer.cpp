#include "tui/files/FileViewer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "tui/Canvas.h"

namespace tui::files {

namespace {

constexpr int tabWidth = 8;
constexpr int columnStep = 8;
constexpr int linesPerWheelStep = 3;

// The cells of one line of the file as it is shown: UTF-8 decoded, tabs
// expanded, a CR before the line end dropped, other control bytes as '.'.
// The control bytes are taken out before decoding, which would show them as '?'.
std::u32string lineCells(std::string_view bytes)
{
    if (!bytes.empty() && bytes.back() == '\n') {
        bytes.remove_suffix(1);
    }
    if (!bytes.empty() && bytes.back() == '\r') {
        bytes.remove_suffix(1);
    }
    std::u32string cells;
    std::size_t runStart = 0;
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        const auto b = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
        if (i < bytes.size() && b >= 0x20 && b != 0x7F) {
            continue;
        }
        cells += decodeUtf8(bytes.substr(runStart, i - runStart));
        runStart = i + 1;
        if (i == bytes.size()) {
            break;
        }
        if (b == '\t') {
            do {
                cells.push_back(U' ');
            } while (cells.size() % tabWidth != 0);
        } else {
            cells.push_back(U'.');
        }
    }
    return cells;
}

} // namespace

FileViewer::FileViewer(std::string path) : Dialog({0, 0, 80, 23}, path), path_(std::move(path))
{
    setAnchored(true);
    // Non-blocking, so that a FIFO cannot hold the open; it is refused below.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        openError_ = errno;
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        openError_ = 0;
        fileMode_ = static_cast<unsigned>(info.st_mode);
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FileViewer::~FileViewer()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string FileViewer::readAt(std::uint64_t offset, std::size_t count)
{
    std::string bytes(count, '\0');
    std::size_t got = 0;
    while (fd_ >= 0 && got < count) {
        const ssize_t n = ::pread(fd_, bytes.data() + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    bytesRead_ += got;
    return bytes;
}

std::uint64_t FileViewer::fileSize()
{
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || info.st_size < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::uint64_t FileViewer::nextLine(std::uint64_t start)
{
    const std::string bytes = readAt(start, maxLineBytes);
    const std::size_t newline = bytes.find('\n');
    return start + (newline == std::string::npos ? bytes.size() : newline + 1);
}

std::uint64_t FileViewer::previousLine(std::uint64_t start)
{
    if (start == 0) {
        return 0;
    }
    // The byte before `start` belongs to the row before it. Find where its line
    // begins: after the line end before it, looked for block by block backwards
    // up to longLineBlocks blocks.
    const std::uint64_t end = start - 1;
    std::uint64_t lineStart = 0;
    bool found = false;
    std::uint64_t blockEnd = end;
    for (int block = 0; block < longLineBlocks && blockEnd > 0; ++block) {
        const std::uint64_t from = blockEnd > maxLineBytes ? blockEnd - maxLineBytes : 0;
        const std::string bytes = readAt(from, static_cast<std::size_t>(blockEnd - from));
        if (const std::size_t newline = bytes.rfind('\n'); newline != std::string::npos) {
            lineStart = from + newline + 1;
            found = true;
            break;
        }
        blockEnd = from;
    }
    if (!found && blockEnd > 0) {
        // A line longer than that: its pieces are counted from here instead of its start.
        return start > maxLineBytes ? start - maxLineBytes : 0;
    }
    // A long line is shown in pieces of maxLineBytes from its start; the row is the piece holding `end`.
    return lineStart + (end - lineStart) / maxLineBytes * maxLineBytes;
}

void FileViewer::scroll(int lines)
{
    const std::uint64_t size = fileSize();
    for (; lines > 0; --lines) {
        if (shownEnd_ >= size) {
            return;  // the end of the file is already on the screen
        }
        top_ = nextLine(top_);
        shownEnd_ = nextLine(shownEnd_);
    }
    for (; lines < 0 && top_ > 0; ++lines) {
        top_ = previousLine(top_);
    }
}

void FileViewer::toEnd()
{
    std::uint64_t start = fileSize();
    for (int i = 0; i < pageRows() && start > 0; ++i) {
        start = previousLine(start);
    }
    top_ = start;
}

void FileViewer::draw(DrawContext& context)
{
    Dialog::draw(context);
    const int rows = pageRows();
    const int columns = std::max(0, width() - 2);
    const std::uint64_t size = fileSize();
    std::uint64_t at = std::min(top_, size);
    if (size == 0) {
        context.text(2, 1, "(the file is empty)", Style::StaticText);
    }
    for (int row = 0; row < rows && at < size; ++row) {
        const std::string bytes = readAt(at, maxLineBytes);
        const std::size_t newline = bytes.find('\n');
        const std::string_view line(bytes.data(), newline == std::string::npos ? bytes.size() : newline + 1);
        const std::u32string cells = lineCells(line);
        for (int x = 0; x < columns; ++x) {
            const auto i = static_cast<std::size_t>(column_ + x);
            if (i >= cells.size()) {
                break;
            }
            context.put(1 + x, 1 + row, cells[i], Style::StaticText);
        }
        at += line.size();
    }
    shownEnd_ = at;
    // Where we are, on the bottom frame: how far into the file and the keys.
    const int percent = size == 0 ? 100 : static_cast<int>(shownEnd_ * 100 / size);
    const std::string where = " " + std::to_string(percent) + "% ";
    const std::string keys = " Esc or F3 closes ";
    const int bottom = height() - 1;
    if (static_cast<int>(keys.size() + where.size()) + 4 <= width()) {
        context.text(2, bottom, keys, Style::DialogFrame);
    }
    if (static_cast<int>(where.size()) + 2 <= width()) {
        context.text(width() - 2 - static_cast<int>(where.size()), bottom, where, Style::DialogFrame);
    }
}

bool FileViewer::handleKey(const Event& key)
{
    if (key.type != EventType::Key) {
        return false;
    }
    switch (key.key) {
    case kbEsc:
    case kbF3: endModal(cmCancel); return true;
    case kbDown: scroll(1); return true;
    case kbUp: scroll(-1); return true;
    case kbPgDn: scroll(pageRows()); return true;
    case kbPgUp: scroll(-pageRows()); return true;
    case kbHome:
        top_ = 0;
        column_ = 0;
        return true;
    case kbEnd: toEnd(); return true;
    case kbRight:
        column_ = std::min<int>(column_ + columnStep, static_cast<int>(maxLineBytes));
        return true;
    case kbLeft: column_ = std::max(0, column_ - columnStep); return true;
    default: break;
    }
    return Dialog::handleKey(key);
}

bool FileViewer::handleWheel(int steps, Point)
{
    scroll(steps * linesPerWheelStep);
    return true;
}

} // namespace tui::files
