#!/bin/bash
# The current directory removed while the program runs: the Save dialog and
# Change Directory say so and show the nearest directory above it, never "/".
. "$(dirname "$0")/harness.sh"

mkdir "$E2E_DIR/work"
printf 'acgt\r\n' > "$E2E_DIR/marker.txt"
E2E_CWD="$E2E_DIR/work" e2e_start 80 25
e2e_wait_for "Alt-X Exit"
rmdir "$E2E_DIR/work"

# menu keys, what the dialog is called
for row in "e s|Save File" "f c|Change Directory"; do
    keys="${row%%|*}" title="${row#*|}"
    e2e_keys M-${keys% *} "${keys#* }"
    if [ "$title" = "Save File" ]; then
        e2e_wait_for "Gene Type to Save"
        e2e_keys Enter
    fi
    e2e_wait_for "The current directory no longer"
    e2e_has "$title" || e2e_fail "$title: the message is not over the dialog"
    e2e_keys Enter
    e2e_wait_gone "The current directory no longer"
    e2e_wait_for "Shown instead of the current directory, which is lost."
    e2e_has "$E2E_DIR" || e2e_fail "$title: the directory above is not shown"
    e2e_lacks "proc/" || e2e_fail "$title: the root is listed"
    [ "$title" = "Save File" ] && { e2e_has "marker.txt" || e2e_fail "the directory above is not listed"; }
    e2e_keys Escape
    e2e_wait_gone "$title"
done
e2e_keys M-x
e2e_wait_exit
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit status $E2E_STATUS"
echo "ok"
