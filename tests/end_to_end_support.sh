# Sourced by the end-to-end scripts of the command-line tools (renderer and
# snapshot): a scratch folder
# that is also HOME (the plug-in keeps presets and settings under ~/.config),
# a folder for messages and listings outside it, and the check helpers. The
# script prints the tally and sets its status with `finish`.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tool() { python3 -W ignore "$here/wavtool.py" "$@"; }
work=$(mktemp -d)
meta=$(mktemp -d)
trap 'rm -rf "$work" "$meta"' EXIT
cd "$work" || exit 1
export HOME=$work

passed=0 failed=0
check() { # description, then a command that must succeed
    local what=$1; shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $what"; fi
}
equals() { [ "$1" = "$2" ] || { echo "  got '$1', expected '$2'"; return 1; }; }
at_most() { awk -v got="$1" -v limit="$2" 'BEGIN { exit !(got != "" && got <= limit) }' || { echo "  got '$1', more than $2"; return 1; }; }
one_line_with() { [ "$(wc -l < "$2")" = 1 ] && grep -qF -- "$1" "$2" || { echo "  got: $(cat "$2")"; return 1; }; }

# Description, message fragment, command...: status 2, one line on stderr
# naming the cause, and the folder as `folder_state` (the script's own, saved
# in "$meta/before") saw it before: no output, no part file, inputs untouched.
refused() {
    local what=$1 fragment=$2; shift 2
    "$@" > /dev/null 2> "$meta/err"
    local status=$?
    check "$what: exit status 2" equals "$status" 2
    check "$what: one line naming the cause" one_line_with "$fragment" "$meta/err"
    check "$what: nothing written, nothing left, nothing changed" bash -c 'diff <(folder_state) "$1"' _ "$meta/before"
}

# Rows "description | message fragment | arguments" on stdin, each refused;
# the arguments (which hold no spaces) follow the command given.
refused_rows() {
    local what fragment args
    while IFS='|' read -r what fragment args; do
        [ -n "$what" ] || continue
        # shellcheck disable=SC2086
        refused "$(echo $what)" "$(echo $fragment)" "$@" $args
    done
}

finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
