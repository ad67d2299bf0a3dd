# The gather of workflow/Snakefile: joins the results of its search jobs, in
# the order of the files, into the result file, writes the record of what the
# result was made of, removes what runs of other settings left in the work
# folder and prints the jobs' notes. The gather rule runs it as a plain Python
# process, with what to do as one JSON text on standard input (a `run:` rule
# would start a Snakemake process of its own for it, a second or more); the
# Snakefile imports it for `digest` and `print_notes`.
#
#   python3 workflow/gather.py <PLAN.json
#
# PLAN: {"parts": [...], "logs": [...], "out": OUT, "record": RECORD,
#        "table": "tsv" | "bed" | null, "work": WORK, "about": {...}}
# ("about" goes into the record as it is, beside what was made.)

import hashlib
import json
import os
import re
import sys

# The names of what a run leaves in the work folder: a job's result and log,
# the record of a gathered result.
PART_NAME = re.compile(r"\d{6}-[0-9a-f]{16}\.(hits|log)|run-[0-9a-f]{16}\.json")


def digest(name):
    made = hashlib.sha256()
    with open(name, "rb") as kept:
        while block := kept.read(1 << 20):
            made.update(block)
    return made.hexdigest()


def print_notes(logs, heading):
    """The notes of the jobs' logs (entries cut, damaged files), in the order of the files."""
    for log in logs:
        try:
            with open(log, encoding="utf-8", errors="replace") as notes:
                said = notes.read().strip()
        except OSError:
            continue
        if said:
            print(f"{heading} ({log}):\n{said}", file=sys.stderr)


def join_parts(parts, out, table):
    """The parts one after another into out, written to a temporary and
    renamed, so that a broken run leaves no half result under the final
    name. A tsv table keeps the header line of its first part only."""
    partial = out + ".partial"
    header = None
    try:
        with open(partial, "wb") as joined:
            for part in parts:
                with open(part, "rb") as piece:
                    if table == "tsv":
                        first = piece.readline()
                        if header is None:
                            header = first
                            joined.write(first)
                        elif first != header:
                            joined.write(first)
                    while block := piece.read(1 << 20):
                        joined.write(block)
        os.replace(partial, out)
    except BaseException:
        if os.path.exists(partial):
            os.remove(partial)
        raise


def gather(plan):
    join_parts(plan["parts"], plan["out"], plan["table"])
    made = {"size": os.path.getsize(plan["out"]), "sha256": digest(plan["out"])}
    with open(plan["record"], "w", encoding="utf-8") as record:
        json.dump({**plan["about"], "made": made}, record, indent=1)
        record.write("\n")
    ours = {os.path.basename(name) for name in [*plan["parts"], *plan["logs"], plan["record"]]}
    for name in os.listdir(plan["work"]):
        if PART_NAME.fullmatch(name) and name not in ours:
            os.remove(os.path.join(plan["work"], name))
    print_notes(plan["logs"], "note")


if __name__ == "__main__":
    gather(json.load(sys.stdin))
