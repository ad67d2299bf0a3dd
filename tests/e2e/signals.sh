#!/bin/bash
# Signals end the program with their usual status and the terminal given back;
# Ctrl-C and Ctrl-\ typed in it are keys: Ctrl-C cancels a dialog, and on the
# desktop exits as Alt-X does; Ctrl-\ does nothing.
. "$(dirname "$0")/harness.sh"

# signal, exit status expected (128 + its number)
for row in "TERM 143" "HUP 129" "INT 130"; do
    set -- $row
    sig="$1" expected="$2"
    e2e_start 80 25
    e2e_wait_for "Alt-X Exit"
    e2e_keys M-e a
    e2e_wait_for "Format for the New Gene"
    pid="$(e2e_app_pid)"
    [ -n "$pid" ] || e2e_fail "no program process"
    kill "-$sig" "$pid"
    e2e_wait_exit
    [ "$E2E_STATUS" = "$expected" ] || e2e_fail "SIG$sig: exit status $E2E_STATUS, not $expected"
    e2e_tty_restored || e2e_fail "SIG$sig: terminal mode not restored"
    e2e_wait_gone "Alt-X Exit"
    e2e_tmux kill-server >/dev/null 2>&1 || true
done

e2e_start 80 25
e2e_wait_for "Alt-X Exit"
# Ctrl-C in a dialog cancels it, and in an open menu closes it; the program goes on.
e2e_keys M-e a
e2e_wait_for "Format for the New Gene"
e2e_keys C-c
e2e_wait_gone "Format for the New Gene"
e2e_keys M-f
e2e_wait_for "Change Directory"
e2e_keys C-c
e2e_wait_gone "Change Directory"
# Ctrl-\ is no way out.
e2e_keys 'C-\'
sleep 0.3
e2e_exited && e2e_fail "Ctrl-\\ ended the program"
e2e_has "Alt-X Exit" || e2e_fail "the desktop is gone after Ctrl-\\"
# On the desktop Ctrl-C is Exit.
e2e_keys C-c
e2e_wait_exit
[ "$E2E_STATUS" = "0" ] || e2e_fail "Ctrl-C on the desktop: exit status $E2E_STATUS, not 0"
e2e_tty_restored || e2e_fail "Ctrl-C: terminal mode not restored"
echo "ok"
