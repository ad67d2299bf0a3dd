#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tui/Dialog.h"

namespace io {
class FileWindow;
}

namespace tui::files {

// A read-only window over a text file, filling the desktop. Up and Down move
// one line, PgUp and PgDn a page, Home and End to the start and the end,
// Left and Right sideways, the mouse wheel three lines a step; / finds a text
// (asked through the prompt the owner sets), n the next place it stands, l
// shows or hides the line numbers; Esc, F3 or the close mark close it. It
// reads only the lines it shows, never the whole file, so a file of any size
// opens at once; a gzip file is shown decompressed (into an unnamed temporary
// file, which goes when the viewer does). A line ends at an LF, a CR LF or a
// CR alone, as every reader of the program has it. A line longer than
// maxLineBytes is shown as several. Tabs go to the next multiple of 8
// columns, other control bytes show as '.' and malformed UTF-8 as '?'. A file
// that shrinks while shown brings the view back within it.
class FileViewer : public Dialog {
public:
    static constexpr std::size_t maxLineBytes = 4096;
    // How far back (in blocks of maxLineBytes) Up looks for the start of a long line.
    static constexpr int longLineBlocks = 16;

    // Opens `path` for reading; isOpen() tells whether it could. A path that
    // is no regular file is refused without waiting on it (a FIFO, a device).
    // `escapePressed`, when given, is asked now and then during long work (the
    // decompression of a gzip file, a search): true stops it.
    explicit FileViewer(std::string path, std::function<bool()> escapePressed = {});
    ~FileViewer() override;
    FileViewer(const FileViewer&) = delete;
    FileViewer& operator=(const FileViewer&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Why it could not open: an errno value, or 0 for a path that is no regular
    // file (whose st_mode is then fileMode()) or for damaged compressed data
    // (damage() then says why).
    int openError() const { return openError_; }
    unsigned fileMode() const { return fileMode_; }
    const std::string& damage() const { return damage_; }
    // Whether the file was gzip data, shown decompressed.
    bool compressed() const { return compressed_; }

    // The byte offset of the top line shown, and every byte read so far.
    std::uint64_t topOffset() const { return top_; }
    std::uint64_t bytesRead() const;

    // How / asks for the text to find: nothing on Cancel. Without one, / does nothing.
    void setTextPrompt(std::function<std::optional<std::string>()> ask) { askText_ = std::move(ask); }
    // Finds `text` (letters compared without regard to ASCII case, within one
    // line) from the top line on, round to the start of the file; the line that
    // holds it goes to the top and the text is highlighted. Returns whether it was found.
    bool find(std::string text);
    // The next place after the one shown, round to the start.
    bool findNext();
    // The byte offset of the text found last, if any.
    std::optional<std::uint64_t> matchOffset() const { return match_; }
    void showLineNumbers(bool shown) { lineNumbers_ = shown; }
    bool lineNumbersShown() const { return lineNumbers_; }

    std::optional<Rect> boundsOn(Point desktop) const override { return Rect{0, 0, desktop.x, desktop.y}; }
    void draw(DrawContext& context) override;
    bool handleKey(const Event& key) override;
    bool handleWheel(int steps, Point local) override;

private:
    int pageRows() const { return height() > 2 ? height() - 2 : 1; }
    // Takes the file's size afresh (it may have grown or shrunk) and returns it.
    std::uint64_t refreshSize();
    int byteAt(std::uint64_t p, bool backward = false);
    bool isLineStart(std::uint64_t p);
    // The bytes of the row that starts at `start`: up to maxLineBytes, its line end included.
    std::string rowBytes(std::uint64_t start);
    // Where the row after the one starting at `start` starts (the size at the end).
    std::uint64_t nextLine(std::uint64_t start);
    // Where the row before the one starting at `start` starts (0 at the top).
    std::uint64_t previousLine(std::uint64_t start);
    // The 1-based number of the line that starts at `p`.
    std::uint64_t lineNumber(std::uint64_t p);
    // Searches rows from `from` (a row start), at or after byte `after` within it.
    bool searchFrom(std::uint64_t from, std::uint64_t after);
    void scroll(int lines);
    void toEnd();

    std::string path_;
    int fd_ = -1;
    int openError_ = 0;
    unsigned fileMode_ = 0;
    std::string damage_;
    bool compressed_ = false;
    std::unique_ptr<io::FileWindow> window_;
    std::uint64_t size_ = 0;
    std::uint64_t earlierBytesRead_ = 0;  // read by windows given up after a change of size
    std::uint64_t top_ = 0;
    std::uint64_t shownEnd_ = 0;  // where the line after the last one shown starts
    int column_ = 0;
    bool lineNumbers_ = false;
    std::uint64_t countedTo_ = 0;  // line numbers: lines counted up to here
    std::uint64_t countedLines_ = 0;
    std::function<bool()> escapePressed_;
    std::function<std::optional<std::string>()> askText_;
    std::string findText_;
    std::optional<std::uint64_t> match_;
    std::string note_;
};

} // namespace tui::files
