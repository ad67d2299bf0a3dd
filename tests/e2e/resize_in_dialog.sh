#!/bin/bash
# The terminal shrinks to 60x20 and grows back to 100x30 while a dialog is
# open, once with the gene-kind chooser (which fits the small screen) and once
# with a GenBank page (which does not, and gives way to a notice of the size it
# needs until the terminal is large enough again): the screen is redrawn at
# each size, the dialog still answers keys, and Alt-X then ends the program
# with status 0.
. "$(dirname "$0")/harness.sh"

last_row_is_status() {
    [[ "$(e2e_screen | sed -n "${1}p")" == " Alt-X Exit"* ]]
}

resize() {
    e2e_tmux resize-window -t e2e -x "$1" -y "$2"
    e2e_poll 10 last_row_is_status "$2" || e2e_fail "no status line on row $2 after the resize to $1x$2"
    [ -n "$(e2e_app_pid)" ] || e2e_fail "the program ended at the resize to $1x$2"
}

e2e_start 100 30
e2e_wait_for "Alt-X Exit"

e2e_keys M-e a
e2e_wait_for "Format for the New Gene"
resize 60 20
e2e_wait_for "Format for the New Gene"
resize 100 30
e2e_wait_for "Format for the New Gene"
# Two steps down and Enter choose GenBank: its first page opens, not the FASTA prompt.
e2e_keys Down Down Enter
e2e_wait_for "Add a GenBank Gene"
e2e_lacks "Create a FASTA Gene" || e2e_fail "the chooser took no keys after the resizes"

e2e_keys "locus-typed"
e2e_wait_for "locus-typed"
resize 60 20
e2e_wait_for "of at least 60 columns and 25 rows."
e2e_lacks "ORGANISM (line 1 of 3 )" || e2e_fail "a cut GenBank page shows on 60x20"
resize 100 30
e2e_wait_for "ORGANISM (line 1 of 3 )"
e2e_wait_for "locus-typed"
e2e_keys Escape
e2e_wait_gone "Add a GenBank Gene"

e2e_keys M-x
e2e_wait_exit
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit status $E2E_STATUS"
e2e_tty_restored || e2e_fail "terminal mode not restored"
echo "ok"
