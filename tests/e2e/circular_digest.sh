#!/bin/bash
# A digest of a circular plasmid at 120x40: pMG103, whose LOCUS line says
# circular, loaded as a GenBank gene; Digest with its unique cutters listed,
# two of them checked: two fragments, one over the origin, and the gel.
. "$(dirname "$0")/harness.sh"

cp "$HELIX_TEST_DATA_DIR/plasmid/AB031077.gb" "$E2E_DIR/pmg103.txt"

e2e_start 120 40
e2e_wait_for "Alt-X Exit"

e2e_keys M-e l
e2e_wait_for "Type of Gene to Load?"
e2e_keys Down Down Enter     # GenBank
e2e_wait_for "Open File"
e2e_keys "pmg103" Enter
e2e_wait_gone "Open File"
e2e_wait_for "5680 circ."    # the workspace panel says it is circular

e2e_keys M-r d
e2e_wait_for "Digest which gene?"
e2e_keys Down Down Enter     # GenBank
e2e_wait_for "Which enzymes to list?"
e2e_keys Down Enter          # unique cutters
e2e_wait_for "Space checks one"
e2e_wait_for "AccI       1 site"
e2e_keys Space Down Space Enter   # AccI and AflIII
e2e_wait_for "Save File"
e2e_keys "digest" Enter
e2e_wait_gone "Save File"
e2e_poll 10 test -s "$E2E_DIR/digest.txt" || e2e_fail "digest.txt was not written"
e2e_wait_for "2 fragments."

grep -q "^Digest of AB031077 (5680 bases, circular) with AccI, AflIII" "$E2E_DIR/digest.txt" ||
    e2e_fail "digest.txt lacks its heading: $(head -1 "$E2E_DIR/digest.txt")"
# AccI cuts at 4405 and AflIII at 4977: 572 bases between, 5108 over the origin.
grep -q "^      4405      4976       572  AccI        AflIII" "$E2E_DIR/digest.txt" || e2e_fail "no AccI-AflIII fragment"
grep -q "^      4977      4404      5108  AflIII      AccI" "$E2E_DIR/digest.txt" || e2e_fail "no fragment over the origin"
grep -q "1 kb ladder" "$E2E_DIR/digest.txt" || e2e_fail "no gel"

e2e_keys M-x                 # the loaded gene is unchanged: no question
e2e_wait_exit
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit status $E2E_STATUS"
echo "ok"
