#!/bin/bash
# Load a Gene of a GenBank record with features, the gene view from the
# workspace panel (Down to the GenBank slot, Enter), its map and its GC plot,
# and F2 saving the plot as SVG.
. "$(dirname "$0")/harness.sh"

cp "$HELIX_TEST_DATA_DIR/genefiles/ncbi-plasmid.gb" "$E2E_DIR/plasmid.gb"

e2e_start 80 25
e2e_wait_for "Alt-X Exit"

e2e_keys M-e l
e2e_wait_for "Type of Gene to Load?"
e2e_keys Down Down Enter     # GenBank
e2e_wait_for "Open File"
e2e_keys "plasmid.gb" Enter
e2e_wait_gone "Open File"
e2e_wait_for "pHLX20"

e2e_keys Down Down Enter     # the GenBank slot of the panel, shown
e2e_wait_for "    1 "
e2e_wait_for "= hlx ="        # the CDS join(101..150,161..172), by its /gene
e2e_wait_for "v origin (circular gene)"

e2e_keys m
e2e_wait_for "pHLX20, 180 bases, circular"
e2e_wait_for "o-----"

e2e_keys p
e2e_wait_for "Window (bases, 100)?"
e2e_keys 50 Enter
e2e_wait_for "Step (bases, 10)?"
e2e_keys 10 Enter
e2e_wait_for "GC content, % in windows of 50, step 10"

e2e_keys F2
e2e_wait_for "Save File"
e2e_keys "plot.svg" Enter
e2e_wait_gone "Save File"
e2e_poll 10 test -s "$E2E_DIR/plot.svg" || e2e_fail "plot.svg was not written"
grep -q "<title>pHLX20, 180 bases</title>" "$E2E_DIR/plot.svg" || e2e_fail "plot.svg lacks its title"
grep -q "GC content in windows of 50 bases, step 10" "$E2E_DIR/plot.svg" || e2e_fail "plot.svg is no GC plot"

e2e_keys Escape              # back to the sequence
e2e_wait_for "= hlx ="
e2e_keys m F2
e2e_wait_for "Save File"
e2e_keys "map.svg" Enter
e2e_wait_gone "Save File"
e2e_poll 10 test -s "$E2E_DIR/map.svg" || e2e_fail "map.svg was not written"
grep -q ">hlx</text>" "$E2E_DIR/map.svg" || e2e_fail "map.svg lacks the feature hlx"
e2e_keys Escape             # the map, back to the sequence
e2e_wait_for "v origin (circular gene)"
e2e_keys Escape             # and the view closed
e2e_wait_gone "v origin (circular gene)"

e2e_keys M-x                # a gene just loaded is no gene to lose
e2e_wait_exit
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit status $E2E_STATUS"
echo "ok"
