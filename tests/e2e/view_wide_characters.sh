#!/bin/bash
# The viewer keeps its frame whatever the file holds: a character that the
# terminal shows wider than one column (or not at all) shows as "?", so the
# row keeps its width and the right border stays; one-column letters such as
# the degree sign show as they are.
. "$(dirname "$0")/harness.sh"

{
    printf 'Temp 37\xc2\xb0C\n'
    printf '%s\xe9\xbe\xa3\n' "$(printf 'a%.0s' $(seq 77))"  # a wide character in the last column
    printf 'wide \xe9\xbe\xa3\xe9\xbe\xa3 control \xc2\x85 end\n'
} > "$E2E_DIR/odd.txt"

e2e_start 80 25
e2e_wait_for "Genes in memory"
e2e_keys M-f v
e2e_wait_for "Open File"
e2e_keys "$E2E_DIR/odd.txt" Enter
e2e_wait_for "Esc or F3 closes"
e2e_wait_for "Temp 37°C"
for row in 2 3 4; do
    line="$(e2e_row "$row")"
    [ "${#line}" = 80 ] && [ "${line: -1}" = "║" ] || e2e_fail "row $row lost its frame: $line"
done
[[ "$(e2e_row 3)" == "║$(printf 'a%.0s' $(seq 77))?║" ]] || e2e_fail "the wide character: $(e2e_row 3)"
[[ "$(e2e_row 4)" == "║wide ?? control ?"* ]] || e2e_fail "the row of odd characters: $(e2e_row 4)"
e2e_keys Escape
e2e_wait_gone "Esc or F3 closes"
e2e_keys M-x
e2e_wait_exit
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit status $E2E_STATUS"
echo "ok"
