#!/bin/bash
# Save a Gene over an older file, caught by two stop signals 1 ms apart (a
# closed terminal sends SIGHUP twice) while the save is in progress (every
# fsync takes two seconds here): one stop, the older file intact, no temporary
# left, the terminal given back, and the gene, which was not saved, written to
# its rescue file.
. "$(dirname "$0")/harness.sh"

[ -n "${HELIX_SLOW_FSYNC:-}" ] && [ -f "$HELIX_SLOW_FSYNC" ] || e2e_fail "HELIX_SLOW_FSYNC does not name the library"
printf 'acgtgaattcgggatcc\r\n' > "$E2E_DIR/seq.txt"
mkdir "$E2E_DIR/home"
old=$'<older>\r\nggggcccc\r\n'
rescue="$E2E_DIR/helixbench-rescued-fasta.save"

for row in "HUP+HUP 129" "TERM+HUP 143|129"; do
    set -- $row
    sig="$1" expected="$2"
    printf '%s' "$old" > "$E2E_DIR/gene.fa"
    rm -f "$rescue"
    e2e_start 80 25 env HOME="$E2E_DIR/home" LD_PRELOAD="$HELIX_SLOW_FSYNC" \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$HELIX_APP"
    e2e_wait_for "Alt-X Exit"
    e2e_add_fasta_gene lambda "$E2E_DIR/seq.txt"
    e2e_wait_for "17 bases"

    e2e_keys M-e s
    e2e_wait_for "Gene Type to Save"
    e2e_keys Enter
    e2e_wait_for "Save File"
    e2e_keys "gene.fa" Enter
    e2e_wait_for "gene.fa already exists."
    e2e_keys y
    e2e_poll 10 eval 'ls -A "$E2E_DIR" | grep -q "^\.gene\.fa\."' || e2e_fail "SIG$sig: no temporary while the save runs"

    pid="$(e2e_app_pid)"
    kill "-${sig%+*}" "$pid"
    e2e_signal_taken "$pid" "${sig%+*}"
    sleep 0.001
    kill "-${sig#*+}" "$pid" 2>/dev/null || true
    e2e_wait_exit 20
    [[ "|$expected|" == *"|$E2E_STATUS|"* ]] || e2e_fail "SIG$sig: exit status $E2E_STATUS, not $expected"
    e2e_tty_restored || e2e_fail "SIG$sig: terminal mode not restored"
    printf '%s' "$old" | cmp -s - "$E2E_DIR/gene.fa" || e2e_fail "SIG$sig: the older file changed"
    ! ls -A "$E2E_DIR" | grep -q '^\.gene\.fa\.' || e2e_fail "SIG$sig: a temporary was left"
    [ -f "$rescue" ] || e2e_fail "SIG$sig: the gene the save did not write was not rescued"
    grep -q "acgtgaattcgggatcc" "$rescue" || e2e_fail "SIG$sig: the rescue file lacks the bases"
    e2e_tmux kill-server >/dev/null 2>&1 || true
done
echo "ok"
