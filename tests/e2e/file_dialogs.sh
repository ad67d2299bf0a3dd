#!/bin/bash
# File, Change Directory into a subdirectory; then the Open dialog of Load a Gene
# opens there, moves into a further subdirectory and confirms a file by name;
# Save a Gene then writes what was read, which shows that the right file was.
. "$(dirname "$0")/harness.sh"

mkdir -p "$E2E_DIR/genes/inner"
printf '>e2e gene\r\nacgtacgt\r\n' > "$E2E_DIR/genes/inner/gene.txt"
printf '>decoy\r\ntttt\r\n' > "$E2E_DIR/gene.txt"

e2e_start 80 25
e2e_wait_for "File  Edit Gene"

# Change Directory: the field holds the current directory, typing replaces it.
e2e_keys M-f c
e2e_wait_for "Change Directory ═"
e2e_wait_for "$E2E_DIR"
e2e_keys "genes" Enter
e2e_wait_gone "Change Directory ═"
# Once more: the tree now shows genes/ with inner/ below it.
e2e_keys M-f c
e2e_wait_for "└─inner"
e2e_keys Escape
e2e_wait_gone "Change Directory ═"

# Load a Gene, FASTA: the Open dialog opens in genes/.
e2e_keys M-e l
e2e_wait_for "Type of Gene to Load?"
e2e_keys Enter
e2e_wait_for "Open File"
e2e_wait_for "inner/"
e2e_wait_for "$E2E_DIR/genes/*.txt"
# A key sequence the terminal description lacks (Shift-F1 of the Linux console) types nothing.
e2e_keys "inner"
e2e_keys -l $'\033[25~'
e2e_keys Enter
e2e_wait_for "$E2E_DIR/genes/inner/*.txt"
e2e_wait_for "gene.txt"
e2e_keys "gene" Enter
e2e_wait_gone "Open File"
e2e_lacks "Cannot find file" || e2e_fail "the typed name was not found"
e2e_lacks " Error " || e2e_fail "the load reported an error"
e2e_wait_for "Alt-X Exit"

# Save a Gene, FASTA: the Save dialog opens in genes/ (the current directory).
e2e_keys M-e s
e2e_wait_for "Gene Type to Save"
e2e_keys Enter
e2e_wait_for "Save File"
e2e_wait_for "$E2E_DIR/genes/*.txt"
e2e_keys "saved" Enter
e2e_wait_gone "Save File"
e2e_poll 10 test -s "$E2E_DIR/genes/saved.txt" || e2e_fail "saved.txt was not written"
grep -q "acgtacgt" "$E2E_DIR/genes/saved.txt" || e2e_fail "saved.txt lacks the bases of inner/gene.txt"
! grep -q "tttt" "$E2E_DIR/genes/saved.txt" || e2e_fail "the decoy gene.txt was read"

e2e_keys M-x
e2e_wait_exit
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit status $E2E_STATUS"
echo "ok"
