# Shared helpers for end-to-end runs of the real binary in tmux. Source it from a
# test script; the binary comes from $HELIX_APP (set by CTest).
#
#   e2e_start [width height [PROGRAM ARG...]]
#                              start the program (or PROGRAM with its arguments,
#                              $HELIX_BATCH say) in a fresh tmux session (80x25)
#   e2e_keys KEY...            tmux send-keys (e.g. M-f Enter Escape F10 "text")
#   e2e_wait_for TEXT [secs]   wait until TEXT is on the screen (default 10 s)
#   e2e_wait_gone TEXT [secs]  wait until TEXT has left the screen
#   e2e_row N                  print screen row N (0-based)
#   e2e_screen                 print the whole screen
#   e2e_wait_exit [secs]       wait for the program to end; its exit status is then in $E2E_STATUS
#   e2e_tty_restored           succeeds when the terminal mode is as before the start
#   e2e_app_pid                the program's process id
#   e2e_signal_taken PID SIG   wait until PID has taken signal SIG (TERM, HUP...) off its pending set
#   e2e_fail MESSAGE           report, show the screen and end the test
#
# Each test gets a private tmux server (-L) and a scratch directory ($E2E_DIR),
# which is the program's current directory (unless $E2E_CWD names another);
# both go away when the script ends, however it ends. Without tmux the test is
# skipped (exit 125), or fails under CI=true; e2e_skip REASON does the same for
# a tool of the script's own.

set -u

# The script itself reads the screen in UTF-8 (a row's length in characters, a
# frame's "║"), whatever locale it was started in; the program runs in it too.
export LC_ALL=C.UTF-8
unset LANGUAGE

# e2e_skip REASON: the test cannot run here; skipped, but failed under CI=true,
# where every tool a test needs must be there.
e2e_skip() {
    if [ "${CI:-}" = "true" ]; then
        echo "FAIL: $1 (CI=true: every tool the tests use must be installed)" >&2
        exit 1
    fi
    echo "$1: skipping" >&2
    exit 125
}

command -v tmux >/dev/null 2>&1 || e2e_skip "tmux is not installed"
if [ -z "${HELIX_APP:-}" ] || [ ! -x "$HELIX_APP" ]; then
    echo "HELIX_APP does not name the built program" >&2
    exit 1
fi

E2E_SOCKET="helix-e2e-$$"
E2E_SOCKETS=("$E2E_SOCKET")
E2E_DIR="$(mktemp -d "${TMPDIR:-/tmp}/helix-e2e.XXXXXX")"

e2e_cleanup() {
    local socket
    for socket in "${E2E_SOCKETS[@]}"; do
        tmux -L "$socket" kill-server >/dev/null 2>&1 || true
    done
    rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

e2e_tmux() {
    tmux -L "$E2E_SOCKET" "$@"
}

e2e_start() {
    local width="${1:-80}" height="${2:-25}"
    shift 2 2>/dev/null || shift $#
    local command
    if [ $# -gt 0 ]; then
        command="$(printf '%q ' "$@")"
    else
        command="$(printf '%q' "$HELIX_APP")"
    fi
    # Each start gets a server of its own: one just killed may still be going
    # away, and a new session on its socket would find it ("server exited
    # unexpectedly").
    E2E_SOCKET="helix-e2e-$$-${#E2E_SOCKETS[@]}"
    E2E_SOCKETS+=("$E2E_SOCKET")
    rm -f "$E2E_DIR/exit" "$E2E_DIR/tty.before" "$E2E_DIR/tty.after"
    # The wrapper records the terminal mode before and after the run and the
    # exit status, then keeps the pane open so that the screen can be read.
    cat >"$E2E_DIR/run.sh" <<WRAP
cd "${E2E_CWD:-$E2E_DIR}"
# Ctrl-C reaches the whole foreground group; the wrapper must outlive it.
trap ':' INT
stty -g > "$E2E_DIR/tty.before"
LANG=C.UTF-8 LC_ALL=C.UTF-8 $command
status=\$?
stty -g > "$E2E_DIR/tty.after"
echo "\$status" > "$E2E_DIR/exit"
exec sleep 600
WRAP
    e2e_tmux -f /dev/null new-session -d -s e2e -x "$width" -y "$height" "sh $E2E_DIR/run.sh"
    e2e_tmux set-option -g status off >/dev/null
}

e2e_keys() {
    e2e_tmux send-keys -t e2e "$@"
}

e2e_screen() {
    e2e_tmux capture-pane -p -t e2e
}

e2e_row() {
    e2e_screen | sed -n "$(($1 + 1))p"
}

e2e_fail() {
    echo "FAIL: $*" >&2
    echo "---- screen ----" >&2
    e2e_screen >&2 || true
    exit 1
}

# Polls every 50 ms until the condition holds or the time is up.
e2e_poll() {
    local secs="$1"
    shift
    local tries=$((secs * 20))
    while [ "$tries" -gt 0 ]; do
        if "$@"; then
            return 0
        fi
        sleep 0.05
        tries=$((tries - 1))
    done
    return 1
}

e2e_has() { e2e_screen | grep -qF -- "$1"; }
e2e_lacks() { ! e2e_has "$1"; }

e2e_wait_for() {
    e2e_poll "${2:-10}" e2e_has "$1" || e2e_fail "\"$1\" did not appear"
}

e2e_wait_gone() {
    e2e_poll "${2:-10}" e2e_lacks "$1" || e2e_fail "\"$1\" did not go away"
}

# Edit Gene > Add a Gene of the FASTA kind named $1, its bases read from $2,
# up to the Open dialog's close.
e2e_add_fasta_gene() {
    e2e_keys M-e a
    e2e_wait_for "Format for the New Gene"
    e2e_keys Enter
    e2e_wait_for "Name of the Gene"
    e2e_keys "$1" Enter
    e2e_wait_for "Open File"
    e2e_keys "$2" Enter
    e2e_wait_gone "Open File"
}

e2e_exited() { [ -s "$E2E_DIR/exit" ]; }

e2e_wait_exit() {
    e2e_poll "${1:-10}" e2e_exited || e2e_fail "the program did not end"
    E2E_STATUS="$(cat "$E2E_DIR/exit")"
}

e2e_tty_restored() {
    [ -s "$E2E_DIR/tty.after" ] && cmp -s "$E2E_DIR/tty.before" "$E2E_DIR/tty.after"
}

e2e_app_pid() {
    local shell_pid
    shell_pid="$(e2e_tmux display-message -p -t e2e '#{pane_pid}')"
    pgrep -P "$shell_pid" | head -n 1
}

# True unless process $1 still has signal number $2 pending (sent to the
# process, not yet taken by any of its threads).
e2e_not_pending() {
    local mask
    mask="$(awk '/^ShdPnd:/ { print $2 }' "/proc/$1/status" 2>/dev/null)"
    [ -n "$mask" ] || return 0
    (( ((16#$mask >> ($2 - 1)) & 1) == 0 ))
}

# Two signals sent a millisecond apart can both still be pending when a loaded
# machine next runs the program, and then no thread knows which came first;
# waiting for the first to be taken keeps the second second.
e2e_signal_taken() {
    e2e_poll 5 e2e_not_pending "$1" "$(kill -l "$2")" || true
}
