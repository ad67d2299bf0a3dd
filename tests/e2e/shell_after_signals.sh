#!/bin/bash
# The program runs from an interactive shell in the pane (dash, which neither
# edits lines nor repairs the terminal mode itself) and is ended by SIGTERM,
# SIGHUP and SIGINT in turn, each sent with kill while a dialog is open. After
# each, the shell's terminal must work as before: typed text echoed, lines
# read whole, the cursor shown, the normal screen back, no mouse reporting or
# keypad mode left on.
. "$(dirname "$0")/harness.sh"

command -v dash >/dev/null 2>&1 || e2e_skip "dash is not installed"

# The shell waits for input: its prompt stands alone on the last line written.
prompt_ready() { [ "$(e2e_screen | grep -v '^$' | tail -n 1)" = "shell>" ]; }
flag() { e2e_tmux display-message -p -t e2e "#{$1}"; }
program_gone() { ! kill -0 "$1" 2>/dev/null; }

e2e_tmux -f /dev/null new-session -d -s e2e -x 100 -y 30 -c "$E2E_DIR" \
    "env 'PS1=shell> ' LANG=C.UTF-8 LC_ALL=C.UTF-8 dash -i"
e2e_tmux set-option -g status off >/dev/null
e2e_poll 10 prompt_ready || e2e_fail "no shell prompt"
shell_pid="$(e2e_tmux display-message -p -t e2e '#{pane_pid}')"

for sig in TERM HUP INT; do
    e2e_keys "clear" Enter
    e2e_keys "$HELIX_APP" Enter
    e2e_wait_for "Alt-X Exit"
    [ "$(flag alternate_on)" = 1 ] || e2e_fail "SIG$sig: the program does not use the alternate screen"
    e2e_keys M-e a
    e2e_wait_for "Format for the New Gene"
    pid="$(pgrep -P "$shell_pid" | head -n 1)"
    [ -n "$pid" ] || e2e_fail "SIG$sig: no program process below the shell"
    kill "-$sig" "$pid"
    e2e_poll 10 program_gone "$pid" || e2e_fail "SIG$sig: the program did not end"
    e2e_poll 10 prompt_ready || e2e_fail "SIG$sig: no shell prompt after the program ended"

    [ "$(flag alternate_on)" = 0 ] || e2e_fail "SIG$sig: alternate screen left on"
    [ "$(flag cursor_flag)" = 1 ] || e2e_fail "SIG$sig: cursor left hidden"
    [ "$(flag mouse_any_flag)" = 0 ] || e2e_fail "SIG$sig: mouse reporting left on"
    [ "$(flag keypad_cursor_flag)" = 0 ] || e2e_fail "SIG$sig: cursor-key mode left on"
    [ "$(flag keypad_flag)" = 0 ] || e2e_fail "SIG$sig: keypad mode left on"

    # A command typed now is echoed as typed and its output appears on lines of
    # its own; both texts differ, so the screen shows each was seen.
    e2e_keys "printf 'modes-$sig: %s\\n' \"\$(stty -a | tr -s '; ' '\\n\\n' | grep -x -e icrnl -e onlcr -e isig -e icanon -e echo | tr '\\n' ' ')\"" Enter
    e2e_wait_for "printf 'modes-$sig: %s"
    e2e_poll 10 bash -c "tmux -L '$E2E_SOCKET' capture-pane -p -t e2e | grep -q '^modes-$sig: '" \
        || e2e_fail "SIG$sig: the command's output did not appear at the start of a line"
    modes="$(e2e_screen | grep "^modes-$sig: ")"
    for mode in icrnl onlcr isig icanon echo; do
        [[ " ${modes#*: } " == *" $mode "* ]] || e2e_fail "SIG$sig: terminal mode $mode is off ($modes)"
    done
done
echo "ok"
