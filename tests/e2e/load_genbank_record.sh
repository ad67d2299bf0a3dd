#!/bin/bash
# Load a Gene of a GenBank record as NCBI writes it (no BASE COUNT line): the
# note on its one n, kept in its place, then Save a Gene writes all of its 150
# bases. A Load cancelled in the Open dialog keeps the gene: a second save is
# the same file.
. "$(dirname "$0")/harness.sh"

cp "$HELIX_TEST_DATA_DIR/genefiles/record-without-base-count.gb" "$E2E_DIR/record.txt"
# The record's bases after ORIGIN, with the n, as one line.
expected="$(sed -n '/^ORIGIN/,/^\/\//p' "$E2E_DIR/record.txt" | tr -cd 'acgtn')"
[ "${#expected}" = "150" ] || e2e_fail "fixture holds ${#expected} bases, not 150"

# The bases of a saved GenBank gene, as one line.
saved_bases() {
    sed -n '/^ORIGIN/,$p' "$1" | tr -cd 'acgtun'
}

save_genbank() {
    e2e_keys M-e s
    e2e_wait_for "Gene Type to Save"
    e2e_keys Down Down Enter
    e2e_wait_for "Save File"
    e2e_keys "$1" Enter
    e2e_wait_gone "Save File"
    e2e_poll 10 test -s "$E2E_DIR/$1.txt" || e2e_fail "$1.txt was not written"
}

e2e_start 80 25
e2e_wait_for "Alt-X Exit"

e2e_keys M-e l
e2e_wait_for "Type of Gene to Load?"
e2e_keys Down Down Enter     # GenBank
e2e_wait_for "Open File"
e2e_keys "record" Enter
e2e_wait_gone "Open File"
e2e_wait_for "(1 n)."
e2e_keys Enter
e2e_wait_gone "(1 n)."

save_genbank first
[ "$(saved_bases "$E2E_DIR/first.txt")" = "$expected" ] || e2e_fail "first.txt lacks the record's bases"
grep -q "^LOCUS       XX000001 " "$E2E_DIR/first.txt" || e2e_fail "first.txt lacks the LOCUS line"

# Load a Gene, GenBank, cancelled in the Open dialog: the gene stays.
e2e_keys M-e l
e2e_wait_for "Type of Gene to Load?"
e2e_keys Down Down Enter
e2e_wait_for "Open File"
e2e_keys Escape
e2e_wait_gone "Open File"
save_genbank second
cmp -s "$E2E_DIR/first.txt" "$E2E_DIR/second.txt" || e2e_fail "the cancelled Load changed the gene"

e2e_keys M-x
e2e_wait_exit
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit status $E2E_STATUS"
echo "ok"
