#!/bin/bash
# helixbench-batch in a terminal, writing a large result with -o over an older
# one, stopped while it runs: by Ctrl-C typed (SIGINT to the whole foreground
# group) and by SIGTERM, SIGHUP and SIGPIPE sent to it, and by two signals
# 1 ms apart (a closed terminal sends SIGHUP twice; a shell may send SIGINT
# and then SIGTERM): the second is the same stop. Each time it ends by the
# first signal (status 128 + its number), the older result is intact and no
# temporary is left.
. "$(dirname "$0")/harness.sh"

[ -x "${HELIX_BATCH:-}" ] || e2e_fail "HELIX_BATCH does not name the built batch tool"

# 30 entries in which the empty pattern is found at every position (a result
# of several MB), then a hole of 64 GiB that takes the search long to read
# and the disk nothing to hold.
flat="$E2E_DIR/flat.gb"
line='        1 acgtacgtac gtacgtacgt acgtacgtac gtacgtacgt acgtacgtac gtacgtacgt'
{
    for _ in $(seq 30); do
        printf 'LOCUS       SLOW\r\nORIGIN\r\n'
        for _ in $(seq 231); do printf '%s\r\n' "$line"; done
        printf '//\r\n'
    done
} > "$flat"
truncate -s 64G "$flat"

old=$'the older result\r\n'
has_temporary() { ls -A "$E2E_DIR" | grep -q '^\.res\.txt\.'; }

# how it is stopped, exit status expected; two signals sent 1 ms apart may both
# be pending before the tool runs again (on a busy machine), and the kernel then
# hands over the lower-numbered first, so either may be the one it ends by
for row in "C-c 130" "TERM 143" "HUP 129" "PIPE 141" "HUP+HUP 129" "INT+TERM 130|143"; do
    set -- $row
    how="$1" expected="$2"
    printf '%s' "$old" > "$E2E_DIR/res.txt"
    e2e_start 80 25 "$HELIX_BATCH" flatfile "" "$flat" -o "$E2E_DIR/res.txt"
    e2e_poll 5 has_temporary || e2e_fail "$how: no temporary while the result is written"
    if [ "$how" = "C-c" ]; then
        e2e_keys C-c
    else
        pid="$(e2e_app_pid)"
        first="${how%+*}"
        kill "-$first" "$pid"
        if [ "$first" != "$how" ]; then
            e2e_signal_taken "$pid" "$first"
            sleep 0.001
            kill "-${how#*+}" "$pid" 2>/dev/null || true
        fi
    fi
    e2e_wait_exit 5
    [[ "|$expected|" == *"|$E2E_STATUS|"* ]] || e2e_fail "$how: exit status $E2E_STATUS, not $expected"
    printf '%s' "$old" | cmp -s - "$E2E_DIR/res.txt" || e2e_fail "$how: the older result changed"
    ! has_temporary || e2e_fail "$how: a temporary was left"
    e2e_lacks "helixbench-batch:" || e2e_fail "$how: a message"
    e2e_tmux kill-server >/dev/null 2>&1 || true
done
echo "ok"
