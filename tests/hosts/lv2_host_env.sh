# Sourced by the LV2 host test scripts: the counted checks they report, and a
# work folder of their own in which the host sees only this build's bundle.
# Makes $work (removed on exit, unless the script sets its own EXIT trap,
# which must then remove it) and defines tool (the test tree's wavtool.py).

wavtool=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/wavtool.py
tool() { python3 -W ignore "$wavtool" "$@"; }

passed=0 failed=0
check() { # description, then a command that must succeed
    local what=$1; shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $what"; fi
}
equals() { [ "$1" = "$2" ] || { echo "  got '$1', expected '$2'"; return 1; }; }

# Waits up to two minutes for a command to succeed.
wait_for() {
    local deadline=$((SECONDS + 120))
    while [ "$SECONDS" -lt "$deadline" ]; do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Per-user files (the plug-in's, a host's) stay in the work folder; LV2_PATH
# holds only the bundle given.
isolate_lv2_bundle() {
    export HOME=$work/home LV2_PATH=$work/lv2
    unset XDG_CONFIG_HOME
    mkdir -p "$HOME" "$LV2_PATH"
    ln -s "$(cd "$1" && pwd)" "$LV2_PATH/"
}

# The checks' summary and the script's status.
report() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
