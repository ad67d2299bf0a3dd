/*
 * Shows a regular file as rows of bytes fetched through a FileWindow, with top_ as the byte offset
 * of the first row. Keys and the wheel only change top_, column_ or the search state; draw turns
 * the rows from top_ on into cells and leaves in shownEnd_ the offset where the screen ends, which
 * scroll reads to know when to stop. The size is taken afresh before drawing, scrolling and
 * searching, since the file can change meanwhile. Compressed input is first unpacked into a
 * temporary file, so the rest of the code sees plain bytes in both cases.
 */
#include "tui/files/FileViewer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "io/ByteSource.h"
#include "io/FileDescriptor.h"
#include "io/FileWindow.h"
#include "io/TemporaryFile.h"
#include "tui/Canvas.h"
#include "tui/Program.h"
#include "util/AsciiCase.h"

namespace tui::files {

namespace {

constexpr int tabWidth = 8;
constexpr int columnStep = 8;
constexpr int linesPerWheelStep = 3;
constexpr std::size_t windowBytes = 64 * 1024;
// A search looks for Esc this often (in bytes searched).
constexpr std::uint64_t searchEscapeEvery = std::uint64_t{4} << 20;

// The cells of one line of the file as it is shown: UTF-8 decoded, tabs
// expanded, its line end (LF, CR LF or CR) dropped, other control bytes as '.'.
// The control bytes are taken out before decoding, which would show them as '?'.
std::u32string lineCells(std::string_view bytes)
{
    // LF goes first and CR second, so a CR LF loses both bytes, while a lone LF or CR loses one.
    if (!bytes.empty() && bytes.back() == '\n') {
        bytes.remove_suffix(1);
    }
    if (!bytes.empty() && bytes.back() == '\r') {
        bytes.remove_suffix(1);
    }
    std::u32string cells;
    std::size_t runStart = 0;
    // The loop runs one step past the last byte so that the final run of printable bytes is
    // decoded too. For "ab", a tab and "c", the run "ab" gives 2 cells, the tab fills up to 8 and
    // "c" lands in cell 8.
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
            // The space is added before the test, so a tab that already stands on a multiple of 8
            // still moves on by 8 cells.
            do {
                cells.push_back(U' ');
            } while (cells.size() % tabWidth != 0);
        } else {
            cells.push_back(U'.');
        }
    }
    return cells;
}

// Where `text` (already lower-cased) stands in `bytes` from `from` on, ASCII case aside.
std::size_t findIgnoringCase(std::string_view bytes, std::string_view text, std::size_t from)
{
    if (text.empty() || bytes.size() < text.size()) {
        return std::string_view::npos;
    }
    // Adding on the left instead of subtracting on the right lets a `from` beyond the end simply
    // find nothing.
    for (std::size_t i = from; i + text.size() <= bytes.size(); ++i) {
        std::size_t k = 0;
        while (k < text.size() && util::lowerAscii(bytes[i + k]) == text[k]) {
            ++k;
        }
        if (k == text.size()) {
            return i;
        }
    }
    return std::string_view::npos;
}

} // namespace

FileViewer::FileViewer(std::string path, std::function<bool()> escapePressed)
    : Dialog({0, 0, 80, 23}, path), path_(std::move(path)), escapePressed_(std::move(escapePressed))
{
    setAnchored(true);
    // Non-blocking, so that a FIFO cannot hold the open; it is refused below.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        openError_ = errno;
        return;
    }
    struct stat info {};
    // The open descriptor is asked, not the path, so the kind tested is that of the very file
    // which would be read. openError_ 0 with fd_ still -1 tells the caller to look at fileMode().
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        openError_ = 0;
        fileMode_ = static_cast<unsigned>(info.st_mode);
        ::close(fd);
        return;
    }
    char magic[2] = {};
    // pread leaves the file position at 0, so the source opened on this descriptor below starts
    // with the first byte. A file of fewer than 2 bytes is taken as plain.
    if (::pread(fd, magic, sizeof magic, 0) == 2 && io::looksCompressed({magic, 2})) {
        // Shown decompressed: the whole stream goes into a temporary file the
        // window then reads like any other.
        compressed_ = true;
        const int out = io::anonymousTemporaryFile(); // to decompress into
        if (out < 0) {
            openError_ = errno;
            ::close(fd);
            return;
        }
        const std::unique_ptr<io::ByteSource> source = io::openByteSource(fd);
        std::vector<char> block(1 << 16);
        std::uint64_t sinceEscapeCheck = 0;
        for (;;) {
            const std::ptrdiff_t n = source->read(block.data(), block.size());
            // The end of the data and a read failure both leave the loop here; source->failed()
            // tells them apart afterwards.
            if (n <= 0) {
                break;
            }
            if (!io::writeAll(out, {block.data(), static_cast<std::size_t>(n)})) {
                // openError_ must not stay 0 after a failed write, because the code below would
                // take the partial file as complete.
                openError_ = errno != 0 ? errno : EIO;
                break;
            }
            sinceEscapeCheck += static_cast<std::uint64_t>(n);
            // Blocks hold at most 65536 bytes, so with full blocks the callback is asked after
            // every 64 of them.
            if (sinceEscapeCheck >= searchEscapeEvery) {
                sinceEscapeCheck = 0;
                if (escapePressed_ && escapePressed_()) {
                    openError_ = ECANCELED;
                    break;
                }
            }
        }
        // A failed write or a stop by the user keeps its own error number. Damaged data leaves
        // openError_ at 0 and is told by damage_ instead.
        if (openError_ == 0 && source->failed()) {
            if (!source->damage().empty()) {
                damage_ = std::string(source->damage());
            } else {
                openError_ = source->errorNumber();
            }
        }
        ::close(fd);
        // Partly unpacked data is never shown: the temporary file is closed and fd_ stays -1, so
        // isOpen() is false.
        if (openError_ != 0 || !damage_.empty()) {
            ::close(out);
            return;
        }
        fd_ = out;
    } else {
        fd_ = fd;
    }
    refreshSize();
}

FileViewer::~FileViewer()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::uint64_t FileViewer::bytesRead() const
{
    // Each window counts from its own start, so the counts of the replaced ones are added to keep
    // the total from falling.
    return earlierBytesRead_ + (window_ ? window_->bytesRead() : 0);
}

std::uint64_t FileViewer::refreshSize()
{
    struct stat info {};
    const std::uint64_t size =
        fd_ >= 0 && ::fstat(fd_, &info) == 0 && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    // A new window is made only when there is none or the size differs. Growth keeps the line
    // count and the match. Shrinking drops the count, and drops the match if it now lies past the
    // end: at a new size of 400, a match at 500 goes and one at 300 stays.
    if (!window_ || size != size_) {
        earlierBytesRead_ += window_ ? window_->bytesRead() : 0;
        window_ = std::make_unique<io::FileWindow>(fd_, size, windowBytes);
        if (size < size_) {
            countedTo_ = 0;
            countedLines_ = 0;
            if (match_ && *match_ >= size) {
                match_.reset();
            }
        }
        size_ = size;
    }
    return size_;
}

int FileViewer::byteAt(std::uint64_t p, bool backward)
{
    return window_ ? window_->at(p, backward) : -1;
}

bool FileViewer::isLineStart(std::uint64_t p)
{
    return window_ && window_->startsLine(p, 0);
}

std::string FileViewer::rowBytes(std::uint64_t start)
{
    const std::uint64_t end = nextLine(start);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(end - start));
    for (std::uint64_t p = start; p < end; ++p) {
        bytes.push_back(static_cast<char>(byteAt(p)));
    }
    return bytes;
}

std::uint64_t FileViewer::nextLine(std::uint64_t start)
{
    return window_ ? window_->pieceEnd(start, maxLineBytes) : start;
}

std::uint64_t FileViewer::previousLine(std::uint64_t start)
{
    if (start == 0) {
        return 0;
    }
    // The byte before `start` belongs to the row before it. Its line begins
    // after the last line end before that byte (an LF, or a CR with no LF after
    // it), looked for backwards up to longLineBlocks blocks.
    const std::uint64_t end = start - 1;
    // 16 blocks of 4096 bytes, so one step up looks back over at most 65536 bytes.
    const std::uint64_t limit = static_cast<std::uint64_t>(longLineBlocks) * maxLineBytes;
    std::uint64_t lineStart = 0;
    if (!window_) {
        return 0;
    }
    // Without a line start in reach, the row is taken to begin one full piece back: from 100000 it
    // goes to 95904.
    if (!window_->lineStartBefore(start, limit, lineStart)) {
        // A line longer than that: its pieces are counted from here instead of its start.
        return start > maxLineBytes ? start - maxLineBytes : 0;
    }
    // A long line is shown in pieces of maxLineBytes from its start; the row is
    // the piece holding `end` (a CR LF that ends a full piece stays with it).
    std::uint64_t row = lineStart;
    // Pieces are walked forward because their borders depend on the line's start. For a line of
    // 10000 bytes at offset 0 and `start` 10000, `end` is 9999; the walk passes 0 and 4096 and
    // returns 8192. The test `next <= row` stops it if a step makes no progress.
    while (true) {
        const std::uint64_t next = nextLine(row);
        if (next > end || next <= row) {
            return row;
        }
        row = next;
    }
}

std::uint64_t FileViewer::lineNumber(std::uint64_t p)
{
    // Counted on from the last place, or back from it when that is nearer than the start.
    if (!window_) {
        return 1;
    }
    // With 1000 bytes counted, a `p` of 900 is 100 bytes back and the line ends between are
    // subtracted. A `p` of 200 is 800 back but only 200 from the start, so counting begins again
    // at 0.
    if (p < countedTo_ && countedTo_ - p <= p) {
        countedLines_ -= window_->lineEndsIn(p, countedTo_);
        countedTo_ = p;
    } else if (p < countedTo_) {
        countedTo_ = 0;
        countedLines_ = 0;
    }
    countedLines_ += window_->lineEndsIn(countedTo_, p);
    countedTo_ = p;
    return countedLines_ + 1;
}

void FileViewer::scroll(int lines)
{
    const std::uint64_t size = refreshSize();
    for (; lines > 0; --lines) {
        // shownEnd_ comes from the last draw and moves down together with top_, so that a jump of
        // several lines stops as soon as the last row is in view.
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
    // The size serves as the start of a row after the last one; stepping back a page of rows from
    // there fills the screen.
    std::uint64_t start = refreshSize();
    for (int i = 0; i < pageRows() && start > 0; ++i) {
        start = previousLine(start);
    }
    top_ = start;
}

bool FileViewer::searchFrom(std::uint64_t from, std::uint64_t after)
{
    const std::uint64_t size = refreshSize();
    std::uint64_t sinceEscapeCheck = 0;
    for (std::uint64_t row = from; row < size;) {
        const std::string bytes = rowBytes(row);
        if (bytes.empty()) {
            break;
        }
        // Only the first row can have a part to skip: with `row` 100 and `after` 106 the search
        // begins at byte 6, and later rows begin at 0.
        const std::size_t skip = after > row ? static_cast<std::size_t>(after - row) : 0;
        if (const std::size_t at = findIgnoringCase(bytes, findText_, skip); at != std::string::npos) {
            match_ = row + at;
            top_ = row;
            return true;
        }
        row += bytes.size();
        sinceEscapeCheck += bytes.size();
        if (sinceEscapeCheck >= searchEscapeEvery) {
            sinceEscapeCheck = 0;
            if (escapePressed_ && escapePressed_()) {
                // The note is also a signal: find and findNext go round to the start only while
                // note_ is empty, so a stopped search does not begin again there.
                note_ = "Search stopped";
                return false;
            }
        }
    }
    return false;
}

bool FileViewer::find(std::string text)
{
    for (char& c : text) {
        c = util::lowerAscii(c);
    }
    findText_ = std::move(text);
    match_.reset();
    if (findText_.empty()) {
        return false;
    }
    const std::uint64_t start = top_;
    // This relies on note_ being empty on entry, which handleKey sees to before each key. The
    // second pass covers the whole file, not just the part above `start`.
    if (searchFrom(start, start) || (note_.empty() && start > 0 && searchFrom(0, 0))) {
        return true;
    }
    if (note_.empty()) {
        note_ = "Not found";
    }
    return false;
}

bool FileViewer::findNext()
{
    if (findText_.empty()) {
        note_ = "/ asks what to find";
        return false;
    }
    if (!match_) {
        return find(findText_);
    }
    // The search goes on from the last match even if the view has been scrolled past it.
    // previousLine(at + 1) gives the row holding byte `at`, or an earlier one in a very long line,
    // and the loop below steps forward to the right row.
    const std::uint64_t at = *match_;
    // From the row of the place shown, just after it.
    std::uint64_t row = top_ <= at ? top_ : previousLine(at + 1);
    while (nextLine(row) <= at) {
        row = nextLine(row);
    }
    // Starting one byte after the match finds overlapping places too: "aa" in "aaa" is found at 0,
    // then at 1.
    if (searchFrom(row, at + 1)) {
        return true;
    }
    // When the text stands in just one place, this pass finds that same place again.
    if (note_.empty() && searchFrom(0, 0)) {
        note_ = "From the top";
        return true;
    }
    return false;
}

void FileViewer::draw(DrawContext& context)
{
    Dialog::draw(context);
    const int rows = pageRows();
    const std::uint64_t size = refreshSize();
    if (top_ >= size && size > 0) {
        // The file shrank under the view: back to its last page.
        toEnd();
    } else if (size == 0) {
        top_ = 0;
    }
    std::uint64_t at = std::min(top_, size);
    if (size == 0) {
        context.text(2, 1, "(the file is empty)", Style::StaticText);
    }
    // The numbers' column, wide enough for the last line shown.
    int gutter = 0;
    std::uint64_t number = 0;
    if (lineNumbers_ && size > 0) {
        number = lineNumber(at);
        gutter = std::max<int>(6, static_cast<int>(std::to_string(number + static_cast<std::uint64_t>(rows)).size())) + 1;
    }
    const int columns = std::max(0, width() - 2 - gutter);
    for (int row = 0; row < rows && at < size; ++row) {
        const std::string bytes = rowBytes(at);
        if (bytes.empty()) {
            break;
        }
        const std::u32string cells = lineCells(bytes);
        // Only the first piece of a long line carries a number; the gutter stays blank beside the
        // others.
        if (gutter > 0 && isLineStart(at)) {
            std::string shown = std::to_string(number);
            shown.insert(0, static_cast<std::size_t>(std::max(0, gutter - 1 - static_cast<int>(shown.size()))), ' ');
            context.text(1, 1 + row, shown, Style::Label);
        }
        for (int x = 0; x < columns; ++x) {
            const auto i = static_cast<std::size_t>(column_ + x);
            if (i >= cells.size()) {
                break;
            }
            context.put(1 + gutter + x, 1 + row, cells[i], Style::StaticText);
        }
        if (match_ && *match_ >= at && *match_ < at + bytes.size()) {
            const auto offset = static_cast<std::size_t>(*match_ - at);
            // Tabs and multibyte characters make cells differ from bytes, so the text before the
            // match is converted to count its cells. For a tab followed by "ab", a match on "ab"
            // at byte 1 covers cells 8 and 9.
            const std::size_t before = lineCells(std::string_view(bytes).substr(0, offset)).size();
            const std::size_t through =
                lineCells(std::string_view(bytes).substr(0, std::min(bytes.size(), offset + findText_.size()))).size();
            for (std::size_t i = before; i < through; ++i) {
                const int x = static_cast<int>(i) - column_;
                if (x >= 0 && x < columns) {
                    context.put(1 + gutter + x, 1 + row, cells[i], Style::InputSelected);
                }
            }
        }
        at += bytes.size();
        // A row that ends without a line end is a piece of a longer line, or the end of the file,
        // and does not raise the number.
        if (io::isLineEndByte(byteAt(at - 1))) {
            ++number;
        }
    }
    shownEnd_ = at;
    // Where we are, on the bottom frame: how far into the file and the keys.
    const int percent = size == 0 ? 100 : static_cast<int>(shownEnd_ * 100 / size);
    const std::string where = " " + (note_.empty() ? std::string() : note_ + "  ") + std::to_string(percent) + "% ";
    const std::string keys = " Esc or F3 closes  / find  n next  l numbers ";
    const int bottom = height() - 1;
    // In a narrow window the key help is left out first, and the position is still drawn if it
    // fits alone.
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
    // A note lasts until the next key. This must come before the search keys, whose code reads an
    // empty note_ as "not stopped".
    note_.clear();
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
    switch (keyChar(key.key)) {
    case '/':
        if (askText_) {
            // Cancel gives no value and leaves the last search as it was, while an empty text
            // clears it together with its highlight.
            if (const std::optional<std::string> text = askText_()) {
                find(*text);
            }
        }
        return true;
    case 'n': findNext(); return true;
    case 'l': lineNumbers_ = !lineNumbers_; return true;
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
