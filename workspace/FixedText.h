#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace workspace {

// `text` without its leading and trailing blanks.
constexpr std::string_view trimBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A length-prefixed text of fixed capacity, held in place (never on the heap).
// assign() cuts a longer text to the capacity; nothing is ever written past it.
template <std::size_t Capacity>
class FixedText {
public:
    static constexpr std::size_t capacity = Capacity;

    FixedText() = default;
    explicit FixedText(std::string_view text) { assign(text); }

    // Takes at most the first `capacity` characters of `text`.
    void assign(std::string_view text)
    {
        length_ = std::min(text.size(), Capacity);
        std::copy_n(text.data(), length_, chars_.data());
    }

    // Makes the text `count` blanks long (cut to the capacity).
    void fillBlanks(std::size_t count)
    {
        length_ = std::min(count, Capacity);
        std::fill_n(chars_.data(), length_, ' ');
    }

    std::string_view view() const { return {chars_.data(), length_}; }
    std::string str() const { return std::string(view()); }
    std::size_t length() const { return length_; }
    bool empty() const { return length_ == 0; }

    // 0-based character access; asserts nothing, returns a blank past the length.
    char at(std::size_t index) const { return index < length_ ? chars_[index] : ' '; }

    // True when the text is empty or its first character is a blank.
    bool startsWithBlank() const { return length_ == 0 || chars_[0] == ' '; }

    // The text without its trailing blanks.
    std::string_view trimmedRight() const
    {
        std::string_view v = view();
        const auto last = v.find_last_not_of(' ');
        return last == std::string_view::npos ? std::string_view{} : v.substr(0, last + 1);
    }

    // The text without its leading and trailing blanks.
    std::string_view trimmed() const { return trimBlanks(view()); }

    // The text up to, not including, its first blank.
    std::string_view beforeFirstBlank() const
    {
        std::string_view v = view();
        return v.substr(0, std::min(v.find(' '), v.size()));
    }

    friend bool operator==(const FixedText& a, const FixedText& b) { return a.view() == b.view(); }

private:
    std::array<char, Capacity> chars_{};
    std::size_t length_ = 0;
};

// FastaName and each GenBank header field.
inline constexpr std::size_t textFieldCapacity = 80;
using TextField = FixedText<textFieldCapacity>;

// What a one-line text prompt gives back.
inline constexpr std::size_t promptTextCapacity = 128;
using PromptText = FixedText<promptTextCapacity>;

// A full path name: the system's path limit.
inline constexpr std::size_t maxPathLength = 4095;
using PathText = FixedText<maxPathLength>;

} // namespace workspace
