# Sourced by workflow/check and workflow/slurm-check: a few generated flat
# files to search (plain and gzip, LF and CR LF lines, a last entry without its
# "//", an entry longer than the result file's window, a name with braces).
#
#   make_release BUILD_DIR DIR     writes DIR/gbsyn*.seq[.gz] and DIR/long{1}.seq

make_release() {
    local build="$1" dir="$2"
    mkdir -p "$dir"
    "$build/bench/helix_make_flatfile" "$dir/gbsyn1.seq" 1 --seed 1 >/dev/null
    "$build/bench/helix_make_flatfile" "$dir/gbsyn2.seq" 1 --seed 2 --line-end crlf >/dev/null
    "$build/bench/helix_make_flatfile" "$dir/gbsyn3.seq" 1 --seed 3 >/dev/null
    head -c 500000 "$dir/gbsyn3.seq" >"$dir/gbsyn4.seq" # cut inside an entry
    gzip -f "$dir/gbsyn2.seq" "$dir/gbsyn3.seq"
    # One entry of 20000 bases: the result file's window searches its first
    # 13860 only, and the search says so in a note.
    python3 - "$dir/long{1}.seq" <<'EOF'
import random, sys
pick = random.Random(5)
bases = "".join(pick.choice("acgt") for _ in range(20000))
with open(sys.argv[1], "w") as out:
    out.write("LOCUS       HXLONG1    20000 bp    DNA     linear   SYN 01-JAN-2000\n")
    out.write("DEFINITION  One long entry.\nORIGIN\n")
    for at in range(0, len(bases), 60):
        line = bases[at:at + 60]
        out.write(f"{at + 1:>9} " + " ".join(line[i:i + 10] for i in range(0, len(line), 10)) + "\n")
    out.write("//\n")
EOF
}
