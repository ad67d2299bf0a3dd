#!/bin/bash
# Start, the bars, every menu, the About box, a resize and Alt-X with exit status 0.
. "$(dirname "$0")/harness.sh"

e2e_start 80 25
e2e_wait_for "File  Edit Gene  Search  Rest. Enz.  Translation"
[[ "$(e2e_row 24)" == " Alt-X Exit  F10 Menu Bar"* ]] || e2e_fail "status line"
[[ "$(e2e_row 12)" == *"░░░░░░░░"* ]] || e2e_fail "the desktop is not patterned"

# Every menu opens on Alt plus its letter and shows its items.
for menu in "M-f:Change Directory" "M-e:Delete a Gene" "M-s:For Pyrimidine rich regions" \
            "M-r:Find Rest. Sites" "M-t:RNA to Protein"; do
    e2e_keys "${menu%%:*}"
    e2e_wait_for "${menu#*:}"
    e2e_keys Escape
    e2e_wait_gone "${menu#*:}"
done
e2e_keys F10
e2e_wait_for "Change Directory"
e2e_keys Escape
e2e_wait_gone "Change Directory"

# About shows and closes.
e2e_keys M-f a
e2e_wait_for "About Helixbench"
e2e_wait_for "DNA sequences using the computer.  It allows the molecular"
e2e_keys Enter
e2e_wait_gone "About Helixbench"

# A larger terminal: the bars follow the new size.
e2e_tmux resize-window -t e2e -x 100 -y 30
e2e_poll 10 bash -c '[[ "$(tmux -L '"$E2E_SOCKET"' capture-pane -p -t e2e | sed -n 30p)" == " Alt-X Exit"* ]]' \
    || e2e_fail "status line not on the last row after the resize"

e2e_keys M-x
e2e_wait_exit
[ "$E2E_STATUS" = "0" ] || e2e_fail "exit status $E2E_STATUS"
e2e_tty_restored || e2e_fail "terminal mode not restored"
e2e_wait_gone "Alt-X Exit"
echo "ok"
