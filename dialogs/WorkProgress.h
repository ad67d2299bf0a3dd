#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tui/Program.h"

namespace dialogs {

// The progress box of a long read or search and its Esc key, driven from the
// work's own loop: nothing shows for short work, a centred box appears once it
// has run for a while, and Esc, Ctrl-C or a stop signal stop it. The box is
// gone again when this object is.
class WorkProgress {
public:
    // `title` is the box's title, `doing` what it says is going on ("Searching
    // the flat file"), `stopHint` its last line ("Esc stops the search.").
    // The box shows on `program`.
    WorkProgress(tui::Program& program, std::string title, std::string doing, std::string stopHint,
                 std::chrono::milliseconds showAfter);

    // Called with the bytes done so far and the total (0: unknown). Returns
    // false once the work is to stop.
    bool update(std::uint64_t done, std::uint64_t total);

    // The same once every byte of the input is read while results are still
    // being written: the box says so instead of "100% done".
    bool updateWriting(std::uint64_t total);

    // Whether update() has asked the work to stop.
    bool stopped() const { return stopped_; }

    // Takes the box off the screen once the work is over, before any message
    // about it; a later update() does not show it again.
    void close();

    // The text of the box: "<doing>: 42% done\n12 MiB of 30 MiB\n<stopHint>",
    // or "<doing>: \n12 MiB read\n<stopHint>" when the total is unknown.
    std::string text(std::uint64_t done, std::uint64_t total) const;
    // "Writing the results: all is read\n30 MiB read\n<stopHint>".
    std::string writingText(std::uint64_t total) const;

private:
    // Shows `text` (made only when it is to be drawn); looks for Esc.
    template <typename MakeText>
    bool show(MakeText&& makeText);

    tui::Program& program_;
    std::string title_;
    std::string doing_;
    std::string stopHint_;
    std::chrono::milliseconds showAfter_;
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point shownAt_;
    std::optional<tui::ProgressBox> box_;
    bool stopped_ = false;
    bool closed_ = false;
};

// How Add a Gene and Load a Gene show a long read: the box appears after
// `showAfter`, and the read reports (and looks for Esc) every `intervalBytes`.
// Tests shorten both.
struct ReadProgressTiming {
    std::chrono::milliseconds showAfter{500};
    std::uint64_t intervalBytes = 1u << 20;
};
void setReadProgressTiming(const ReadProgressTiming& timing);

// A long read of a gene's file by the command `title`, with the progress box
// above. watcher() is what the readers take: called with the bytes read and
// the file's size, it returns false to stop the read.
class ReadProgress {
public:
    ReadProgress(tui::Program& program, std::string title);
    std::function<bool(std::uint64_t done, std::uint64_t total)> watcher();
    bool stopped() const { return progress_.stopped(); }
    void close() { progress_.close(); }

private:
    WorkProgress progress_;
    std::uint64_t lastReport_ = 0;
};

} // namespace dialogs
