#!/bin/bash
# A flat-file search into an existing result file, stopped while it runs:
# SIGTERM and SIGHUP end the program with 143 and 129, Ctrl-C only stops the
# search; two signals 1 ms apart (a closed terminal sends SIGHUP twice) are one
# stop, ended by the first. Each time the older result is intact, no temporary
# is left and the terminal is given back.
. "$(dirname "$0")/harness.sh"

# One entry, then a hole of 200 GiB that takes the search a long time to read
# and the disk nothing to hold.
flat="$E2E_DIR/big.gb"
printf 'LOCUS       FIRST\r\nORIGIN\r\n        1 acgtacgtac gtacgtacgt\r\n//\r\n' > "$flat"
truncate -s 200G "$flat"

old=$'the older result\r\n'

start_search() {
    printf '%s' "$old" > "$E2E_DIR/res.txt"
    e2e_start 80 25
    e2e_wait_for "Alt-X Exit"
    e2e_keys M-s l
    e2e_wait_for "What is the sequence?"
    e2e_keys "acgt" Enter
    e2e_wait_for "Open File"
    e2e_keys "big.gb" Enter
    e2e_wait_for "Save File"
    e2e_keys "res.txt" Enter
    e2e_wait_for "res.txt already exists."
    e2e_keys y
    e2e_wait_for "Esc stops the search."
    ls -A "$E2E_DIR" | grep -q '^\.res\.txt\.' || e2e_fail "no temporary while the search runs"
}

check_files() {
    printf '%s' "$old" | cmp -s - "$E2E_DIR/res.txt" || e2e_fail "$1: the older result changed"
    ! ls -A "$E2E_DIR" | grep -q '^\.res\.txt\.' || e2e_fail "$1: a temporary was left"
}

# Two signals sent 1 ms apart may both be pending before the program runs
# again (on a busy machine), and the kernel then hands over the lower-numbered
# first: either may be the one the program ends by, and both are the same stop.
for row in "TERM 143" "HUP 129" "HUP+HUP 129" "TERM+HUP 143|129"; do
    set -- $row
    sig="$1" expected="$2"
    start_search
    pid="$(e2e_app_pid)"
    kill "-${sig%+*}" "$pid"
    if [ "${sig%+*}" != "$sig" ]; then
        e2e_signal_taken "$pid" "${sig%+*}"
        sleep 0.001
        kill "-${sig#*+}" "$pid" 2>/dev/null || true
    fi
    e2e_wait_exit 5
    [[ "|$expected|" == *"|$E2E_STATUS|"* ]] || e2e_fail "SIG$sig: exit status $E2E_STATUS, not $expected"
    e2e_tty_restored || e2e_fail "SIG$sig: terminal mode not restored"
    check_files "SIG$sig"
    e2e_tmux kill-server >/dev/null 2>&1 || true
done

start_search
e2e_keys C-c
e2e_wait_gone "Esc stops the search." 5
e2e_exited && e2e_fail "Ctrl-C during the search ended the program"
e2e_has "Alt-X Exit" || e2e_fail "no desktop after Ctrl-C"
e2e_lacks " Error " || e2e_fail "a message after Ctrl-C"
check_files "Ctrl-C"
e2e_keys M-x
e2e_wait_exit
[ "$E2E_STATUS" = "0" ] || e2e_fail "Alt-X after the search: exit status $E2E_STATUS"
echo "ok"
