#!/bin/bash
# Load a Gene of a record in today's NCBI layout (a two-line DEFINITION,
# VERSION, DBLINK, two REFERENCEs, join() and multi-line qualifiers, circular),
# then Save a Gene as "GenBank (standard)": Biopython reads the saved file as
# the record it was, sequence, features, qualifiers, annotations and topology.
. "$(dirname "$0")/harness.sh"

python=""
for candidate in python3 /usr/bin/python3; do
    if "$candidate" -c 'import Bio' >/dev/null 2>&1; then
        python="$candidate"
        break
    fi
done
if [ -z "$python" ]; then
    [ "${CI:-}" = "true" ] && e2e_fail "python3-biopython is not installed (CI=true)"
    e2e_skip "python3-biopython is not installed"
fi

cp "$HELIX_TEST_DATA_DIR/genefiles/ncbi-plasmid.gb" "$E2E_DIR/plasmid.gb"

e2e_start 80 25
e2e_wait_for "Alt-X Exit"

e2e_keys M-e l
e2e_wait_for "Type of Gene to Load?"
e2e_keys Down Down Enter     # GenBank
e2e_wait_for "Open File"
e2e_keys "plasmid.gb" Enter
e2e_wait_gone "Open File"

e2e_keys M-e s
e2e_wait_for "GenBank (standard)"
e2e_keys Down Down Down Down Enter
e2e_wait_for "Save File"
e2e_keys "standard.gb" Enter
e2e_wait_gone "Save File"
e2e_poll 10 test -s "$E2E_DIR/standard.gb" || e2e_fail "standard.gb was not written"

e2e_keys M-x
e2e_wait_exit
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit status $E2E_STATUS"

describe='
import sys
from Bio import SeqIO
for r in SeqIO.parse(sys.argv[1], "genbank"):
    print(r.id, r.name, r.description, str(r.seq).lower())
    for key in sorted(r.annotations):
        print(" ", key, repr(r.annotations[key]))
    for f in r.features:
        print(" ", f.type, f.location, sorted(f.qualifiers.items()))
'
original="$("$python" -W error -c "$describe" "$E2E_DIR/plasmid.gb")" || e2e_fail "Biopython cannot read the fixture"
saved="$("$python" -W error -c "$describe" "$E2E_DIR/standard.gb" 2>&1)" || e2e_fail "Biopython: $saved"
[ "$saved" = "$original" ] || e2e_fail "the saved record differs: $(diff <(echo "$original") <(echo "$saved") | head -5)"
grep -q "circular" <<<"$saved" || e2e_fail "the topology was lost"
echo "ok"
