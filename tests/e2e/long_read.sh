#!/bin/bash
# Add a Gene of a huge sparse file: the progress box appears, Esc stops the
# read at once and nothing of the file reaches the slot; the program goes on.
. "$(dirname "$0")/harness.sh"

big="$E2E_DIR/big.txt"
printf 'acgtacgt\r\n' > "$big"
truncate -s 200G "$big"

e2e_start 80 25
e2e_wait_for "Alt-X Exit"
e2e_keys M-e a
e2e_wait_for "Format for the New Gene"
e2e_keys Down Enter          # Raw Data
e2e_wait_for "Open File"
e2e_keys "big.txt" Enter
e2e_wait_for "Esc stops the reading." 5
e2e_has "Reading the file:" || e2e_fail "no progress text"
e2e_keys Escape
e2e_wait_gone "Esc stops the reading." 3
e2e_lacks " Error " || e2e_fail "a message after Esc"
e2e_has "Alt-X Exit" || e2e_fail "no desktop after Esc"

# Save a Gene, Raw Data: the slot holds none of big.txt's bases.
e2e_keys M-e s
e2e_wait_for "Gene Type to Save"
e2e_keys Down Enter
e2e_wait_for "Save File"
e2e_keys "saved" Enter
e2e_wait_gone "Save File"
e2e_poll 10 test -s "$E2E_DIR/saved.txt" || e2e_fail "saved.txt was not written"
! grep -q "acgt" "$E2E_DIR/saved.txt" || e2e_fail "bases of the stopped read reached the slot"
e2e_keys M-x
e2e_wait_exit
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit status $E2E_STATUS"
echo "ok"
