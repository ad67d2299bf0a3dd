#pragma once

#include <cstdint>

namespace tui {

// Key codes as the PC keyboard reports them: the scan code in the high byte and
// the character in the low byte. A printable character typed alone is reported
// as its own code (high byte 0) by charKey().
using KeyCode = std::uint16_t;

inline constexpr KeyCode kbNoKey = 0x0000;
inline constexpr KeyCode kbEsc = 0x011B;
inline constexpr KeyCode kbBack = 0x0E08;
inline constexpr KeyCode kbTab = 0x0F09;
inline constexpr KeyCode kbShiftTab = 0x0F00;
inline constexpr KeyCode kbEnter = 0x1C0D;
inline constexpr KeyCode kbSpace = 0x0020;
inline constexpr KeyCode kbHome = 0x4700;
inline constexpr KeyCode kbUp = 0x4800;
inline constexpr KeyCode kbPgUp = 0x4900;
inline constexpr KeyCode kbLeft = 0x4B00;
inline constexpr KeyCode kbRight = 0x4D00;
inline constexpr KeyCode kbEnd = 0x4F00;
inline constexpr KeyCode kbDown = 0x5000;
inline constexpr KeyCode kbPgDn = 0x5100;
inline constexpr KeyCode kbIns = 0x5200;
inline constexpr KeyCode kbDel = 0x5300;
inline constexpr KeyCode kbF1 = 0x3B00;
inline constexpr KeyCode kbF2 = 0x3C00;
inline constexpr KeyCode kbF3 = 0x3D00;
inline constexpr KeyCode kbF4 = 0x3E00;
inline constexpr KeyCode kbF10 = 0x4400;
inline constexpr KeyCode kbCtrlC = 0x2E03;

// Esc, and Ctrl-C, which cancels a dialog or a menu as Esc does (on the desktop
// it exits instead).
constexpr bool isCancelKey(KeyCode code)
{
    return code == kbEsc || code == kbCtrlC;
}

inline constexpr KeyCode kbAltQ = 0x1000;
inline constexpr KeyCode kbAltW = 0x1100;
inline constexpr KeyCode kbAltE = 0x1200;
inline constexpr KeyCode kbAltR = 0x1300;
inline constexpr KeyCode kbAltT = 0x1400;
inline constexpr KeyCode kbAltY = 0x1500;
inline constexpr KeyCode kbAltU = 0x1600;
inline constexpr KeyCode kbAltI = 0x1700;
inline constexpr KeyCode kbAltO = 0x1800;
inline constexpr KeyCode kbAltP = 0x1900;
inline constexpr KeyCode kbAltA = 0x1E00;
inline constexpr KeyCode kbAltS = 0x1F00;
inline constexpr KeyCode kbAltD = 0x2000;
inline constexpr KeyCode kbAltF = 0x2100;
inline constexpr KeyCode kbAltG = 0x2200;
inline constexpr KeyCode kbAltH = 0x2300;
inline constexpr KeyCode kbAltJ = 0x2400;
inline constexpr KeyCode kbAltK = 0x2500;
inline constexpr KeyCode kbAltL = 0x2600;
inline constexpr KeyCode kbAltZ = 0x2C00;
inline constexpr KeyCode kbAltX = 0x2D00;
inline constexpr KeyCode kbAltC = 0x2E00;
inline constexpr KeyCode kbAltV = 0x2F00;
inline constexpr KeyCode kbAltB = 0x3000;
inline constexpr KeyCode kbAltN = 0x3100;
inline constexpr KeyCode kbAltM = 0x3200;

// The code of a printable character typed alone (0x20..0x7E); kbNoKey otherwise.
constexpr KeyCode charKey(char c)
{
    return c >= 0x20 && c <= 0x7E ? static_cast<KeyCode>(static_cast<unsigned char>(c)) : kbNoKey;
}

// The printable character of a code made by charKey(), or 0 for any other key.
constexpr char keyChar(KeyCode code)
{
    return code >= 0x20 && code <= 0x7E ? static_cast<char>(code) : '\0';
}

// The Alt-letter code of a letter (either case), or kbNoKey for a non-letter.
constexpr KeyCode altKey(char letter)
{
    constexpr KeyCode codes[26] = {kbAltA, kbAltB, kbAltC, kbAltD, kbAltE, kbAltF, kbAltG, kbAltH, kbAltI,
                                   kbAltJ, kbAltK, kbAltL, kbAltM, kbAltN, kbAltO, kbAltP, kbAltQ, kbAltR,
                                   kbAltS, kbAltT, kbAltU, kbAltV, kbAltW, kbAltX, kbAltY, kbAltZ};
    if (letter >= 'a' && letter <= 'z') {
        return codes[letter - 'a'];
    }
    if (letter >= 'A' && letter <= 'Z') {
        return codes[letter - 'A'];
    }
    return kbNoKey;
}

// The upper-case letter of an Alt-letter code, or 0 when the code is no Alt letter.
constexpr char altKeyLetter(KeyCode code)
{
    for (char c = 'A'; c <= 'Z'; ++c) {
        if (altKey(c) == code) {
            return c;
        }
    }
    return '\0';
}

static_assert(altKey('x') == 0x2D00 && altKey('F') == 0x2100 && altKey('r') == 0x1300);
static_assert(altKeyLetter(kbAltX) == 'X' && altKeyLetter(kbEnter) == '\0');

// The layer's standard commands. Command numbers from 100 on belong to the program.
using CommandId = std::uint16_t;
inline constexpr CommandId cmQuit = 1;
inline constexpr CommandId cmMenu = 3;
inline constexpr CommandId cmOK = 10;
inline constexpr CommandId cmCancel = 11;
inline constexpr CommandId cmYes = 12;
inline constexpr CommandId cmNo = 13;

} // namespace tui
