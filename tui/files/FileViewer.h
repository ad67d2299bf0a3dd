#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tui/Dialog.h"

namespace tui::files {

// A read-only window over a text file, filling the desktop. Up and Down move
// one line, PgUp and PgDn a page, Home and End to the start and the end,
// Left and Right sideways, the mouse wheel three lines a step; Esc, F3 or the
// close mark close it. It reads only the lines it shows, never the whole file,
// so a file of any size opens at once. A line longer than maxLineBytes is shown
// as several. Tabs go to the next multiple of 8 columns, a CR before the line
// end is dropped, other control bytes show as '.' and malformed UTF-8 as '?'.
class FileViewer : public Dialog {
public:
    static constexpr std::size_t maxLineBytes = 4096;
    // How far back (in blocks of maxLineBytes) Up looks for the start of a long line.
    static constexpr int longLineBlocks = 16;

    // Opens `path` for reading; isOpen() tells whether it could. A path that
    // is no regular file is refused without waiting on it (a FIFO, a device).
    explicit FileViewer(std::string path);
    ~FileViewer() override;
    FileViewer(const FileViewer&) = delete;
    FileViewer& operator=(const FileViewer&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Why it could not open: an errno value, or 0 for a path that is no regular
    // file, whose st_mode is then fileMode().
    int openError() const { return openError_; }
    unsigned fileMode() const { return fileMode_; }

    // The byte offset of the top line shown, and every byte read so far.
    std::uint64_t topOffset() const { return top_; }
    std::uint64_t bytesRead() const { return bytesRead_; }

    std::optional<Rect> boundsOn(Point desktop) const override { return Rect{0, 0, desktop.x, desktop.y}; }
    void draw(DrawContext& context) override;
    bool handleKey(const Event& key) override;
    bool handleWheel(int steps, Point local) override;

private:
    int pageRows() const { return height() > 2 ? height() - 2 : 1; }
    // Reads up to `count` bytes at `offset` (fewer at the end of the file).
    std::string readAt(std::uint64_t offset, std::size_t count);
    std::uint64_t fileSize();
    // Where the line after the one starting at `start` starts (the size at the end).
    std::uint64_t nextLine(std::uint64_t start);
    // Where the line before the one starting at `start` starts (0 at the top).
    std::uint64_t previousLine(std::uint64_t start);
    void scroll(int lines);
    void toEnd();

    std::string path_;
    int fd_ = -1;
    int openError_ = 0;
    unsigned fileMode_ = 0;
    std::uint64_t top_ = 0;
    std::uint64_t shownEnd_ = 0;  // where the line after the last one shown starts
    int column_ = 0;
    std::uint64_t bytesRead_ = 0;
};

} // namespace tui::files
