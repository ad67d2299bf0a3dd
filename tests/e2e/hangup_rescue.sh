#!/bin/bash
# A hangup with a gene not saved: the terminal's two SIGHUPs end the program
# (129) after the gene is written to a rescue file in the current directory,
# in its own layout; the next start says where it is. With nothing unsaved, a
# SIGTERM writes nothing.
. "$(dirname "$0")/harness.sh"

printf 'acgtgaattcgggatcc\r\n' > "$E2E_DIR/seq.txt"
mkdir "$E2E_DIR/home"
rescue="$E2E_DIR/helixbench-rescued-fasta.save"

e2e_start 80 25 env HOME="$E2E_DIR/home" "$HELIX_APP"
e2e_wait_for "Alt-X Exit"
e2e_add_fasta_gene lambda "$E2E_DIR/seq.txt"
e2e_wait_for "17 bases"

pid="$(e2e_app_pid)"
kill -HUP "$pid"
sleep 0.001
kill -HUP "$pid" 2>/dev/null || true
e2e_wait_exit 5
[ "$E2E_STATUS" = "129" ] || e2e_fail "SIGHUP: exit status $E2E_STATUS, not 129"
e2e_tty_restored || e2e_fail "terminal mode not restored"
[ -f "$rescue" ] || e2e_fail "no rescue file"
[ "$(head -c 8 "$rescue")" = "<lambda>" ] || e2e_fail "the rescue file is not the FASTA gene"
grep -q "acgtgaattcgggatcc" "$rescue" || e2e_fail "the rescue file lacks the bases"
! ls -A "$E2E_DIR" | grep -q '^\.helixbench-rescued' || e2e_fail "a temporary was left"
e2e_tmux kill-server >/dev/null 2>&1 || true

# The next start names the file; nothing unsaved, so SIGTERM writes nothing more.
e2e_start 80 25 env HOME="$E2E_DIR/home" "$HELIX_APP"
e2e_wait_for "Information"
e2e_screen | grep -qF "fasta.save. Load a Gene" || e2e_fail "the start does not name the rescue file"
e2e_keys Enter
e2e_wait_gone "Information"
kill -TERM "$(e2e_app_pid)"
e2e_wait_exit 5
[ "$E2E_STATUS" = "143" ] || e2e_fail "SIGTERM: exit status $E2E_STATUS, not 143"
[ "$(ls "$E2E_DIR" "$E2E_DIR/home" | grep -c helixbench-rescued)" = "1" ] || e2e_fail "a rescue with nothing unsaved"
echo "ok"
