// The one file that includes curses.
#include "tui/NcursesBackend.h"

#include "tui/MouseReport.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <string>

namespace tui {

namespace {

// What a signal handler needs to give the terminal back with async-signal-safe
// calls only: the terminal mode from before we started and the terminal's own
// sequences for leaving full-screen mode, gathered while it was safe to.
struct EmergencyState {
    termios savedMode{};
    bool haveMode = false;
    std::array<char, 512> leaveSequence{};
    std::size_t leaveLength = 0;
};
EmergencyState emergency;
volatile sig_atomic_t sessionActive = 0;
std::terminate_handler previousTerminate = nullptr;

// SIGINT, SIGTERM and SIGHUP are not among them: they only ask the program to
// stop (io/StopSignal), and the terminal is given back as the program unwinds.
constexpr int handledSignals[] = {SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// How long a wait for a key lasts before the program looks at its stop check again.
constexpr int idleWaitMs = 200;

void appendLeave(const char* s)
{
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) {
        return;
    }
    const std::size_t n = std::strlen(s);
    if (emergency.leaveLength + n < emergency.leaveSequence.size()) {
        std::memcpy(emergency.leaveSequence.data() + emergency.leaveLength, s, n);
        emergency.leaveLength += n;
    }
}

char* capability(const char* name)
{
    return tigetstr(const_cast<char*>(name));
}

void emergencyRestore()
{
    if (sessionActive == 0) {
        return;
    }
    sessionActive = 0;
    if (emergency.leaveLength > 0) {
        ssize_t ignored = write(STDOUT_FILENO, emergency.leaveSequence.data(), emergency.leaveLength);
        (void)ignored;
    }
    if (emergency.haveMode) {
        tcsetattr(STDIN_FILENO, TCSANOW, &emergency.savedMode);
    }
}

extern "C" void onFatalSignal(int sig)
{
    emergencyRestore();
    signal(sig, SIG_DFL);
    raise(sig);
}

[[noreturn]] void onTerminate()
{
    if (sessionActive != 0) {
        sessionActive = 0;
        endwin();
    }
    std::fputs("fatal error: ", stderr);
    if (const std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            std::fputs(ex.what(), stderr);
        } catch (...) {
            std::fputs("unknown exception", stderr);
        }
    } else {
        std::fputs("terminate called", stderr);
    }
    std::fputs("\n", stderr);
    std::fflush(stderr);
    std::abort();
}

// Colours (foreground, background, extra attributes) and the monochrome
// attributes for every style, in the order of Style.
struct Look {
    short fg;
    short bg;
    attr_t colourAttrs;
    attr_t monoAttrs;
};

constexpr Look looks[] = {
    {COLOR_WHITE, COLOR_BLUE, A_NORMAL, A_NORMAL},               // Desktop
    {COLOR_BLACK, COLOR_WHITE, A_NORMAL, A_REVERSE},             // MenuText
    {COLOR_RED, COLOR_WHITE, A_NORMAL, A_REVERSE | A_UNDERLINE}, // MenuShortcut
    {COLOR_BLACK, COLOR_GREEN, A_NORMAL, A_NORMAL},              // MenuSelected
    {COLOR_RED, COLOR_GREEN, A_NORMAL, A_UNDERLINE | A_BOLD},    // MenuSelectedShortcut
    {COLOR_BLACK, COLOR_WHITE, A_NORMAL, A_REVERSE},             // StatusText
    {COLOR_RED, COLOR_WHITE, A_NORMAL, A_REVERSE | A_UNDERLINE}, // StatusShortcut
    {COLOR_BLACK, COLOR_WHITE, A_NORMAL, A_NORMAL},              // DialogBack
    {COLOR_WHITE, COLOR_WHITE, A_BOLD, A_BOLD},                  // DialogFrame
    {COLOR_WHITE, COLOR_WHITE, A_BOLD, A_BOLD},                  // DialogTitle
    {COLOR_BLACK, COLOR_WHITE, A_NORMAL, A_NORMAL},              // StaticText
    {COLOR_BLACK, COLOR_WHITE, A_NORMAL, A_NORMAL},              // Label
    {COLOR_YELLOW, COLOR_WHITE, A_BOLD, A_UNDERLINE},            // LabelShortcut
    {COLOR_WHITE, COLOR_WHITE, A_BOLD, A_BOLD | A_UNDERLINE},    // LabelFocused
    {COLOR_BLACK, COLOR_GREEN, A_NORMAL, A_REVERSE},             // Button
    {COLOR_YELLOW, COLOR_GREEN, A_BOLD, A_REVERSE | A_UNDERLINE},// ButtonShortcut
    {COLOR_CYAN, COLOR_GREEN, A_BOLD, A_REVERSE},                // ButtonDefault
    {COLOR_WHITE, COLOR_GREEN, A_BOLD, A_BOLD | A_UNDERLINE},    // ButtonFocused
    {COLOR_BLACK, COLOR_WHITE, A_NORMAL, A_NORMAL},              // ButtonShadow
    {COLOR_WHITE, COLOR_BLACK, A_DIM, A_DIM},                    // Shadow
    {COLOR_WHITE, COLOR_BLUE, A_BOLD, A_UNDERLINE},              // InputText
    {COLOR_BLACK, COLOR_CYAN, A_NORMAL, A_REVERSE},              // InputSelected
    {COLOR_GREEN, COLOR_BLUE, A_BOLD, A_BOLD | A_UNDERLINE},     // InputArrow
    {COLOR_BLACK, COLOR_CYAN, A_NORMAL, A_NORMAL},               // Cluster
    {COLOR_YELLOW, COLOR_CYAN, A_BOLD, A_UNDERLINE},             // ClusterShortcut
    {COLOR_WHITE, COLOR_CYAN, A_BOLD, A_REVERSE},                // ClusterFocused
    {COLOR_BLACK, COLOR_CYAN, A_NORMAL, A_NORMAL},               // ListNormal
    {COLOR_WHITE, COLOR_GREEN, A_BOLD, A_REVERSE},               // ListFocused
    {COLOR_YELLOW, COLOR_CYAN, A_BOLD, A_BOLD},                  // ListSelected
    {COLOR_BLUE, COLOR_CYAN, A_NORMAL, A_NORMAL},                // ScrollBar
    {COLOR_WHITE, COLOR_BLUE, A_BOLD, A_NORMAL},                 // InfoPane
};
static_assert(sizeof(looks) / sizeof(looks[0]) == static_cast<std::size_t>(Style::count));

bool coloursOn = false;

KeyCode keyFromCurses(unsigned code)
{
    switch (code) {
    case KEY_UP: return kbUp;
    case KEY_DOWN: return kbDown;
    case KEY_LEFT: return kbLeft;
    case KEY_RIGHT: return kbRight;
    case KEY_HOME:
    case KEY_FIND:
    case KEY_A1: return kbHome;
    case KEY_END:
    case KEY_SELECT:
    case KEY_C1: return kbEnd;
    case KEY_PPAGE: return kbPgUp;
    case KEY_NPAGE: return kbPgDn;
    case KEY_IC: return kbIns;
    case KEY_DC: return kbDel;
    case KEY_BACKSPACE: return kbBack;
    case KEY_BTAB: return kbShiftTab;
    case KEY_ENTER: return kbEnter;
    default: break;
    }
    if (code == static_cast<unsigned>(KEY_F(10))) {
        return kbF10;
    }
    if (code == static_cast<unsigned>(KEY_F(1))) {
        return kbF1;
    }
    if (code == static_cast<unsigned>(KEY_F(2))) {
        return kbF2;
    }
    if (code == static_cast<unsigned>(KEY_F(3))) {
        return kbF3;
    }
    if (code == static_cast<unsigned>(KEY_F(4))) {
        return kbF4;
    }
    return kbNoKey;
}

KeyCode keyFromChar(unsigned c)
{
    switch (c) {
    case '\t': return kbTab;
    case '\n':
    case '\r': return kbEnter;
    case 8:
    case 127: return kbBack;
    case 27: return kbEsc;
    case 3: return kbCtrlC;
    default: break;
    }
    return c >= 0x20 && c <= 0x7E ? static_cast<KeyCode>(c) : kbNoKey;
}

// Reads the rest of a control sequence after its Esc [: parameter and
// intermediate bytes (0x20 to 0x3F), then one final byte. A pause ends it
// early. Returns whether a resize came in meanwhile.
bool skipControlSequence()
{
    wtimeout(stdscr, 25);
    bool resized = false;
    wint_t c = 0;
    int status;
    while ((status = wget_wch(stdscr, &c)) != ERR) {
        if (status == KEY_CODE_YES) {
            resized = resized || c == static_cast<wint_t>(KEY_RESIZE);
            continue;
        }
        if (c < 0x20 || c > 0x3F) {
            break;
        }
    }
    wtimeout(stdscr, idleWaitMs);
    return resized;
}

// Reads the rest of an SGR mouse report after its Esc [ <: digits and
// semicolons up to the final M or m. A pause or anything else ends it, and
// nothing comes back then.
std::string readSgrMouseBody()
{
    constexpr std::size_t longestBody = 24;
    wtimeout(stdscr, 25);
    std::string body;
    wint_t c = 0;
    int status;
    while (body.size() < longestBody && (status = wget_wch(stdscr, &c)) != ERR && status == OK) {
        body.push_back(static_cast<char>(c < 0x80 ? c : '?'));
        if (c == 'M' || c == 'm' || !((c >= '0' && c <= '9') || c == ';')) {
            break;
        }
    }
    wtimeout(stdscr, idleWaitMs);
    return body;
}

// Two presses of the left button on one cell this close together are a double click.
constexpr auto doubleClickTime = std::chrono::milliseconds(400);

} // namespace

NcursesBackend::NcursesBackend()
{
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    utf8_ = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    emergency.haveMode = tcgetattr(STDIN_FILENO, &emergency.savedMode) == 0;

    if (initscr() == nullptr) {
        std::fputs("cannot start the terminal screen\n", stderr);
        std::exit(1);
    }
    cbreak();
    noecho();
    nonl();
    // Ctrl-C and Ctrl-\ come in as keys instead of ending the program with the
    // genes in memory; Ctrl-Z still suspends it.
    if (termios mode{}; tcgetattr(STDIN_FILENO, &mode) == 0) {
        mode.c_cc[VINTR] = _POSIX_VDISABLE;
        mode.c_cc[VQUIT] = _POSIX_VDISABLE;
        tcsetattr(STDIN_FILENO, TCSANOW, &mode);
        def_prog_mode();
    }
    keypad(stdscr, TRUE);
    wtimeout(stdscr, idleWaitMs);
    set_escdelay(25);
    curs_set(0);
    mousemask(BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr);
    // Reports of the SGR kind have no column limit (the older ones end at 223).
    // Where the terminal description knows them, curses reads them itself;
    // elsewhere waitEvent reads them.
    putp("\033[?1006h");
    std::fflush(stdout);
    if (has_colors()) {
        start_color();
        coloursOn = COLORS >= 8 && COLOR_PAIRS > static_cast<int>(Style::count);
        for (std::size_t i = 0; coloursOn && i < static_cast<std::size_t>(Style::count); ++i) {
            init_pair(static_cast<short>(i + 1), looks[i].fg, looks[i].bg);
        }
    }

    emergency.leaveLength = 0;
    appendLeave(capability("sgr0"));
    appendLeave(capability("cnorm"));
    appendLeave("\033[?1000l\033[?1002l\033[?1006l");
    appendLeave(capability("rmkx"));
    appendLeave(capability("rmcup"));
    sessionActive = 1;

    struct sigaction sa{};
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    for (int sig : handledSignals) {
        sigaction(sig, &sa, nullptr);
    }
    previousTerminate = std::set_terminate(onTerminate);
}

NcursesBackend::~NcursesBackend()
{
    restore();
    struct sigaction sa{};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig : handledSignals) {
        sigaction(sig, &sa, nullptr);
    }
    std::set_terminate(previousTerminate);
}

void NcursesBackend::restoreFromSignalHandler()
{
    emergencyRestore();
}

void NcursesBackend::restore()
{
    if (sessionActive != 0) {
        sessionActive = 0;
        curs_set(1);
        putp("\033[?1006l");
        endwin();
    }
}

Point NcursesBackend::size() const
{
    return {COLS, LINES};
}

void NcursesBackend::present(const Canvas& frame, std::optional<Point> cursor)
{
    const int w = frame.width() < COLS ? frame.width() : COLS;
    const int h = frame.height() < LINES ? frame.height() : LINES;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Cell cell = frame.at(x, y);
            const auto s = static_cast<std::size_t>(cell.style);
            wchar_t text[2] = {static_cast<wchar_t>(cell.ch), L'\0'};
            attr_t attrs = coloursOn ? looks[s].colourAttrs : looks[s].monoAttrs;
            if (!utf8_ || cell.ch < 0x20) {
                text[0] = static_cast<wchar_t>(glyph::asciiFallback(cell.ch));
            } else if (::wcwidth(text[0]) != 1) {
                // Every cell is one column: a wide, combining or control
                // character would shift the rest of the row (or overwrite the
                // frame beside it) on the terminal.
                text[0] = L'?';
            }
            if (!coloursOn && cell.ch == glyph::lightShade) {
                text[0] = L' ';
            }
            cchar_t cc;
            setcchar(&cc, text, attrs, coloursOn ? static_cast<short>(s + 1) : 0, nullptr);
            mvadd_wch(y, x, &cc);
        }
    }
    if (cursor && cursor->x >= 0 && cursor->y >= 0 && cursor->x < COLS && cursor->y < LINES) {
        move(cursor->y, cursor->x);
        curs_set(1);
    } else {
        curs_set(0);
    }
    refresh();
}

Event NcursesBackend::translate(int status, unsigned key)
{
    if (status == KEY_CODE_YES) {
        if (key == static_cast<unsigned>(KEY_RESIZE)) {
            return Event{EventType::Resize, kbNoKey, {}, false, 0};
        }
        if (key == static_cast<unsigned>(KEY_MOUSE)) {
            MEVENT m;
            if (getmouse(&m) != OK) {
                return Event{};
            }
            if ((m.bstate & (BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED)) != 0) {
                return Event::click({m.x, m.y}, (m.bstate & BUTTON1_DOUBLE_CLICKED) != 0);
            }
            if ((m.bstate & (BUTTON4_PRESSED | BUTTON5_PRESSED)) != 0) {
                return Event::wheelTurn({m.x, m.y}, (m.bstate & BUTTON4_PRESSED) != 0 ? -1 : 1);
            }
            return Event{};
        }
        const KeyCode code = keyFromCurses(key);
        return code != kbNoKey ? Event::keyPress(code) : Event{};
    }
    const KeyCode code = keyFromChar(key);
    return code != kbNoKey ? Event::keyPress(code) : Event{};
}

Event NcursesBackend::waitEvent()
{
    if (pendingResize_) {
        pendingResize_ = false;
        return Event{EventType::Resize, kbNoKey, {}, false, 0};
    }
    int failures = 0;
    while (true) {
        wint_t key = 0;
        errno = 0;
        const auto asked = std::chrono::steady_clock::now();
        const int status = wget_wch(stdscr, &key);
        if (status == ERR) {
            // A signal or the end of the wait: the program looks at its stop check.
            if (errno == EINTR || std::chrono::steady_clock::now() - asked >= std::chrono::milliseconds(idleWaitMs / 2)) {
                return Event{};
            }
            // Failing at once, again and again: the terminal is gone, every loop ends.
            if (++failures > 100) {
                return Event{EventType::Dry, kbNoKey, {}, false, 0};
            }
            continue;
        }
        failures = 0;
        if (status == OK && key == 27) {
            // Esc alone, or the prefix of an Alt key: look for a second key at once.
            wtimeout(stdscr, 25);
            wint_t next = 0;
            const int s2 = wget_wch(stdscr, &next);
            wtimeout(stdscr, idleWaitMs);
            if (s2 == ERR) {
                return Event::keyPress(kbEsc);
            }
            if (s2 == OK && next == '[') {
                wtimeout(stdscr, 25);
                wint_t third = 0;
                const int s3 = wget_wch(stdscr, &third);
                wtimeout(stdscr, idleWaitMs);
                if (s3 == OK && third == '<') {
                    const Event e = mouseEvent(readSgrMouseBody());
                    if (e.type != EventType::Nothing) {
                        return e;
                    }
                    continue;
                }
                if (s3 == ERR) {
                    continue;
                }
                if (s3 == OK && (third < 0x20 || third > 0x3F)) {
                    continue;  // Esc [ and a final byte: a whole sequence of its own
                }
                // A key sequence the terminal description does not know (Shift-Home,
                // or Home under a wrong TERM): skip it whole instead of typing it.
                if ((s3 == KEY_CODE_YES && third == static_cast<wint_t>(KEY_RESIZE)) || skipControlSequence()) {
                    return Event{EventType::Resize, kbNoKey, {}, false, 0};
                }
                continue;
            }
            if (s2 == OK && next < 0x80) {
                const KeyCode alt = altKey(static_cast<char>(next));
                if (alt != kbNoKey) {
                    return Event::keyPress(alt);
                }
            }
            const Event e = translate(s2, static_cast<unsigned>(next));
            if (e.type != EventType::Nothing) {
                return e;
            }
            continue;
        }
        const Event e = translate(status, static_cast<unsigned>(key));
        if (e.type != EventType::Nothing) {
            return e;
        }
    }
}

Event NcursesBackend::mouseEvent(std::string_view body)
{
    const std::optional<MouseReport> report = parseSgrMouse(body);
    if (!report) {
        return Event{};
    }
    switch (report->kind) {
    case MouseReport::Kind::WheelUp: return Event::wheelTurn(report->at, -1);
    case MouseReport::Kind::WheelDown: return Event::wheelTurn(report->at, 1);
    case MouseReport::Kind::Press: {
        if (report->button != 0) {
            return Event{};
        }
        const auto now = std::chrono::steady_clock::now();
        const bool twice = havePress_ && lastPressAt_ == report->at && now - lastPressTime_ <= doubleClickTime;
        // A third press starts a new pair.
        havePress_ = !twice;
        lastPressAt_ = report->at;
        lastPressTime_ = now;
        return Event::click(report->at, twice);
    }
    default: return Event{};
    }
}

bool NcursesBackend::pollEscape()
{
    nodelay(stdscr, TRUE);
    bool escape = false;
    bool afterEsc = false;
    wint_t key = 0;
    int status;
    while ((status = wget_wch(stdscr, &key)) != ERR) {
        if (status == KEY_CODE_YES && key == static_cast<wint_t>(KEY_RESIZE)) {
            pendingResize_ = true;
        }
        if (status == OK && key == 3) {
            escape = true;  // Ctrl-C stops long work as Esc does
        }
        const bool isEsc = status == OK && key == 27;
        if (afterEsc && !isEsc) {
            afterEsc = false;  // an Alt key, not Esc
        } else if (afterEsc) {
            escape = true;
        } else {
            afterEsc = isEsc;
        }
    }
    wtimeout(stdscr, idleWaitMs);
    return escape || afterEsc;
}

} // namespace tui
