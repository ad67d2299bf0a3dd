#pragma once

#include <string>
#include <string_view>

namespace util {

// ASCII letter case, the same in every locale: only A..Z and a..z change, every
// other byte (UTF-8 included) stays as it is.
constexpr char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// `text` with A..Z lower-cased.
inline std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        c = lowerAscii(c);
    }
    return lower;
}

static_assert(lowerAscii('A') == 'a' && lowerAscii('Z') == 'z' && lowerAscii('@') == '@' && lowerAscii('[') == '[');
static_assert(upperAscii('a') == 'A' && upperAscii('z') == 'Z' && upperAscii('`') == '`' && upperAscii('{') == '{');

} // namespace util
