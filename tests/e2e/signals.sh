#!/bin/bash
# The terminal is given back when the program is ended by a signal.
. "$(dirname "$0")/harness.sh"

for sig in TERM HUP INT; do
    e2e_start 80 25
    e2e_wait_for "Alt-X Exit"
    e2e_keys M-e a            # something open: the Add a Gene command or its dialog
    if [ "$sig" = INT ]; then
        e2e_keys C-c
    else
        pid="$(e2e_app_pid)"
        [ -n "$pid" ] || e2e_fail "no program process"
        kill "-$sig" "$pid"
    fi
    e2e_wait_exit
    [ "$E2E_STATUS" != "0" ] || e2e_fail "SIG$sig: exit status 0"
    e2e_tty_restored || e2e_fail "SIG$sig: terminal mode not restored"
    e2e_wait_gone "Alt-X Exit"
    e2e_tmux kill-server >/dev/null 2>&1 || true
done
echo "ok"
