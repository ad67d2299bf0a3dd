#!/bin/bash
# At 120x40: Add a gene, map its restriction sites, F3 shows the result, Esc;
# Alt-X asks about the gene not saved, No; Save it; Alt-X exits 0 without a question.
. "$(dirname "$0")/harness.sh"

printf 'acgtgaattcgggatcc\r\n' > "$E2E_DIR/seq.txt"

e2e_start 120 40
e2e_wait_for "Genes in memory"
[[ "$(e2e_row 39)" == " Alt-X Exit  F10 Menu Bar  F3 View"* ]] || e2e_fail "status line"

# Add a FASTA gene: the panel shows it, changed.
e2e_add_fasta_gene lambda "$E2E_DIR/seq.txt"
e2e_wait_for "17 bases"
e2e_screen | grep -F "FASTA    lambda" | grep -qF "changed" || e2e_fail "the panel does not show the gene as changed"

# The restriction map: the status line says what was written.
e2e_keys M-r f
e2e_wait_for "Search which gene?"
e2e_keys Enter
e2e_wait_for "Save File"
e2e_keys "$E2E_DIR/map.txt" Enter
e2e_wait_for "map.txt: 6 of 93 enzymes cut, at 6 sites."
[ -s "$E2E_DIR/map.txt" ] || e2e_fail "no result file"

# F3 shows it read-only; End goes to its end; Esc closes it.
cp "$E2E_DIR/map.txt" "$E2E_DIR/map.before"
e2e_keys F3
e2e_wait_for "Esc or F3 closes"
e2e_wait_for "AatI --"
e2e_keys End
e2e_wait_for " 100% "
e2e_keys Escape
e2e_wait_gone "Esc or F3 closes"
cmp -s "$E2E_DIR/map.txt" "$E2E_DIR/map.before" || e2e_fail "the viewer changed the file"

# Alt-X asks; No keeps the program and the gene.
e2e_keys M-x
e2e_wait_for "Genes not saved: FASTA. Discard"
e2e_keys n
e2e_wait_gone "Genes not saved"
e2e_exited && e2e_fail "the program ended after No"
e2e_wait_for "FASTA    lambda"

# Save the gene; then nothing is lost and Alt-X ends at once.
e2e_keys M-e s
e2e_wait_for "Gene Type to Save"
e2e_keys Enter
e2e_wait_for "Save File"
e2e_keys "$E2E_DIR/lambda.txt" Enter
e2e_wait_for "the FASTA gene, 17 bases."
e2e_screen | grep -F "FASTA    lambda" | grep -qF "saved" || e2e_fail "the panel does not show the gene as saved"
[ "$(head -c 8 "$E2E_DIR/lambda.txt")" = "<lambda>" ] || e2e_fail "the saved gene file"

e2e_keys M-x
e2e_wait_exit
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit status $E2E_STATUS"
e2e_tty_restored || e2e_fail "terminal mode not restored"
echo "ok"
