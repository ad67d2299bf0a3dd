/*
 * Drives a progress box from inside a running job and tells the job when to stop. Each report
 * passes through show(), which opens the box after a delay, redraws it at intervals and looks for
 * Esc; a false result is the signal to stop. ReadProgress puts a byte-count filter in front, so a
 * reader may call its watcher often at little cost.
 */
#include "dialogs/WorkProgress.h"

#include <algorithm>
#include <utility>

namespace dialogs {

namespace {

using Clock = std::chrono::steady_clock;

// The text is redrawn at most this often, so fast work does not spend its
// time painting the screen.
constexpr auto redrawEvery = std::chrono::milliseconds(100);

// Shared by all reads: the delay is copied when a ReadProgress is built, but the interval is
// looked up on each watcher call.
ReadProgressTiming readTiming;

std::string amountText(std::uint64_t bytes)
{
    constexpr std::uint64_t kib = 1024;
    // Units change at ten of the next one, and division rounds down: 10239 stays "10239 bytes",
    // 10240 becomes "10 KiB".
    if (bytes < 10 * kib) {
        return std::to_string(bytes) + " bytes";
    }
    if (bytes < 10 * kib * kib) {
        return std::to_string(bytes / kib) + " KiB";
    }
    return std::to_string(bytes / (kib * kib)) + " MiB";
}

} // namespace

WorkProgress::WorkProgress(tui::Program& program, std::string title, std::string doing, std::string stopHint,
                           std::chrono::milliseconds showAfter)
    : program_(program), title_(std::move(title)), doing_(std::move(doing)), stopHint_(std::move(stopHint)), showAfter_(showAfter),
      started_(Clock::now())
{
}

template <typename MakeText>
bool WorkProgress::show(MakeText&& makeText)
{
    // A stop is final: later calls return false without drawing or looking for Esc.
    if (stopped_) {
        return false;
    }
    const Clock::time_point now = Clock::now();
    if (!box_) {
        if (!closed_ && now - started_ >= showAfter_) {
            box_.emplace(program_, title_, makeText());
            shownAt_ = now;
        }
    } else if (now - shownAt_ >= redrawEvery) {
        box_->setText(makeText());
        shownAt_ = now;
    }
    // Checked on every call that gets this far, so Esc works before the box appears and after
    // close().
    stopped_ = program_.escapePressed();
    return !stopped_;
}

bool WorkProgress::update(std::uint64_t done, std::uint64_t total)
{
    return show([&] { return text(done, total); });
}

bool WorkProgress::updateWriting(std::uint64_t total)
{
    return show([&] { return writingText(total); });
}

void WorkProgress::close()
{
    box_.reset();
    closed_ = true;
}

std::string WorkProgress::text(std::uint64_t done, std::uint64_t total) const
{
    std::string text = doing_ + ": ";
    if (total > 0) {
        // `done` is capped so the figure never passes 100, and multiplying first keeps the
        // fraction: 12 of 30 gives 1200 / 30 = 40, where dividing first would give 0.
        const std::uint64_t percent = std::min<std::uint64_t>(done, total) * 100 / total;
        text.append(std::to_string(percent)).append("% done\n");
        text.append(amountText(done)).append(" of ").append(amountText(total));
    } else {
        text.append("\n").append(amountText(done)).append(" read");
    }
    return text.append("\n").append(stopHint_);
}

std::string WorkProgress::writingText(std::uint64_t total) const
{
    return "Writing the results: all is read\n" + amountText(total) + " read\n" + stopHint_;
}

void setReadProgressTiming(const ReadProgressTiming& timing)
{
    readTiming = timing;
    // At least 1, so a call that brings no new bytes is not reported.
    readTiming.intervalBytes = std::max<std::uint64_t>(timing.intervalBytes, 1);
}

ReadProgress::ReadProgress(tui::Program& program, std::string title)
    : progress_(program, std::move(title), "Reading the file", "Esc stops the reading.", readTiming.showAfter)
{
}

std::function<bool(std::uint64_t, std::uint64_t)> ReadProgress::watcher()
{
    // The function holds a pointer to this object, which must stay alive and in place while the
    // reader uses it.
    return [this](std::uint64_t done, std::uint64_t total) {
        // The difference is unsigned, so `done` must not go backwards. With an interval of 1 MiB
        // and calls every 512 KiB, every second call reports; the others just let the read go on.
        if (done - lastReport_ < readTiming.intervalBytes) {
            return true;
        }
        lastReport_ = done;
        return progress_.update(done, total);
    };
}

} // namespace dialogs
