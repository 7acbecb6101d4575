#!/bin/bash
# zelkctl's bash completion against the zelkctl just built: what a user gets on Tab.
#   bash_completion_test.sh ZELKCTL COMPLETION-SCRIPT
set -u
zelkctl=$1
# shellcheck disable=SC1090
. "$2"
failures=0
expect() {
    local wanted=$1
    shift
    COMP_WORDS=("$zelkctl" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _zelkctl
    if [ "${COMPREPLY[*]}" != "$wanted" ]; then
        echo "zelkctl $*<Tab>: got '${COMPREPLY[*]}', wanted '$wanted'"
        failures=$((failures + 1))
    fi
}
expect "list" li
expect "set-ip" se
expect "provision" pro
expect "doctor" do
expect "text json" doctor --format ""
expect "--format" list --f
expect "table json csv" list --format ""
expect "name" list --sort n
expect "--password-file --password-stdin" set-ip --p
expect "--dry-run" provision --d
expect "--help" --he
[ "$failures" -eq 0 ] && echo "bash completion: all cases passed"
exit "$failures"
