#!/bin/bash
# Load a Gene and Add a Gene of a huge sparse file: the progress box appears,
# Esc stops the read at once, nothing of the file reaches a slot and the
# program goes on. Load keeps the gene the slot held; Add, which empties its
# slot before it asks for the file, leaves it empty. SIGTERM during the read
# ends the program by the signal, the terminal given back.
. "$(dirname "$0")/harness.sh"

big="$E2E_DIR/big.txt"
printf 'acgtacgt\r\n' > "$big"
truncate -s 200G "$big"
printf '>old gene\r\nggggcccc\r\n' > "$E2E_DIR/small.txt"

e2e_start 100 30
e2e_wait_for "Alt-X Exit"
# A FASTA gene to keep: Load a Gene, FASTA, small.txt.
e2e_keys M-e l
e2e_wait_for "Type of Gene to Load?"
e2e_keys Enter
e2e_wait_for "Open File"
e2e_keys "small.txt" Enter
e2e_wait_for "8 bases"
fasta_row="$(e2e_screen | grep -F "old gene")"

# menu key, Down presses in the gene-kind chooser, the panel row expected afterwards
for row in "l|0|old gene" "a|1|Raw Data (empty)"; do
    IFS='|' read -r key downs expected <<<"$row"
    e2e_keys M-e "$key"
    e2e_wait_for "Gene"
    for _ in $(seq "$downs"); do e2e_keys Down; done
    e2e_keys Enter
    e2e_wait_for "Open File"
    e2e_keys "big.txt" Enter
    e2e_wait_for "Esc stops the reading." 5
    e2e_has "Reading the file:" || e2e_fail "$key: no progress text"
    e2e_keys Escape
    e2e_wait_gone "Esc stops the reading." 3
    e2e_lacks " Error " || e2e_fail "$key: a message after Esc"
    e2e_has "Alt-X Exit" || e2e_fail "$key: no desktop after Esc"
    e2e_has "$expected" || e2e_fail "$key: the slot changed"
    [ "$(e2e_screen | grep -F "old gene")" = "$fasta_row" ] || e2e_fail "$key: the FASTA gene changed"
done
# Nothing changed since the load: Exit asks nothing.
e2e_keys M-x
e2e_wait_exit
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit status $E2E_STATUS"
e2e_tmux kill-server >/dev/null 2>&1 || true

# SIGTERM while Add a Gene reads: the read stops and the program ends by the
# signal with the terminal given back.
e2e_start 80 25
e2e_wait_for "Alt-X Exit"
e2e_keys M-e a
e2e_wait_for "Format for the New Gene"
e2e_keys Down Enter
e2e_wait_for "Open File"
e2e_keys "big.txt" Enter
e2e_wait_for "Esc stops the reading." 5
kill -TERM "$(e2e_app_pid)"
e2e_wait_exit 5
[ "$E2E_STATUS" = "143" ] || e2e_fail "SIGTERM during the read: exit status $E2E_STATUS, not 143"
e2e_tty_restored || e2e_fail "SIGTERM during the read: terminal mode not restored"
echo "ok"
