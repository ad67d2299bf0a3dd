#pragma once

#include <array>
#include <cassert>
#include <cstring>
#include <string_view>

namespace workspace {

// 14000 base positions numbered 1 to 14000. Each holds a lower-case base letter
// (a, c, g, t, u), an IUPAC ambiguity letter a record gave (b, d, h, k, m, n,
// r, s, v, w, y; it stands for no known base) or a blank. The sequence runs from position 1 up to the first
// blank; a full buffer has no blank and the length 14000. Positions outside
// 1..14000 read as blanks.
class SequenceBuffer {
public:
    static constexpr int capacity = 14000;

    SequenceBuffer() { clear(); }

    // Fills every position with a blank.
    void clear() { cells_.fill(' '); }

    // The character at a 1-based position; a blank outside 1..14000.
    char at(int position) const
    {
        return position >= 1 && position <= capacity ? cells_[static_cast<std::size_t>(position - 1)] : ' ';
    }

    // Stores a character at a 1-based position, which must lie in 1..14000.
    void set(int position, char c)
    {
        assert(position >= 1 && position <= capacity);
        cells_[static_cast<std::size_t>(position - 1)] = c;
    }

    // The position of the first blank minus 1, or 14000 when there is none.
    int length() const
    {
        const void* blank = std::memchr(cells_.data(), ' ', cells_.size());
        return blank == nullptr ? capacity : static_cast<int>(static_cast<const char*>(blank) - cells_.data());
    }

    // The bases from position 1 up to the first blank.
    std::string_view sequence() const { return {cells_.data(), static_cast<std::size_t>(length())}; }

    // All 14000 cells; index 0 is position 1.
    const char* data() const { return cells_.data(); }
    char* data() { return cells_.data(); }

    // Stores `bases` from position 1 (at most 14000 of them) and blanks the rest.
    void assign(std::string_view bases)
    {
        clear();
        const std::size_t n = bases.size() < cells_.size() ? bases.size() : cells_.size();
        for (std::size_t i = 0; i < n; ++i) {
            cells_[i] = bases[i];
        }
    }

    friend bool operator==(const SequenceBuffer& a, const SequenceBuffer& b) { return a.cells_ == b.cells_; }

private:
    std::array<char, capacity> cells_;
};

} // namespace workspace
