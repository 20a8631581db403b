#!/usr/bin/env bash
# Each plug-in binary exports exactly its entry points, no GNU-unique symbol,
# and unloads after dlclose, so several plug-ins can share a host process.
#   exports_test.sh UNLOAD_CHECK VST3_SO LV2_SO
set -u
check_tool=$1 vst3=$2 lv2=$3
failed=0

exports_of() {
    nm -D --defined-only "$1" | awk '{ print $3 }' | sort | paste -sd ' '
}

expect_exports() {
    local binary=$1 expected=$2 actual
    actual=$(exports_of "$binary")
    if [ "$actual" != "$expected" ]; then
        echo "FAIL: $(basename "$binary") exports [$actual], expected [$expected]"
        failed=1
    fi
    if nm -D --defined-only "$binary" | awk '$2 == "u"' | grep -q .; then
        echo "FAIL: $(basename "$binary") has GNU-unique symbols:"
        nm -D --defined-only "$binary" | awk '$2 == "u"'
        failed=1
    fi
}

expect_exports "$vst3" "GetPluginFactory ModuleEntry ModuleExit"
expect_exports "$lv2" "lv2_descriptor lv2ui_descriptor"

# Instances create their per-user folders on load; keep them out of ~/.config.
export HOME=$(mktemp -d)
trap 'rm -rf "$HOME"' EXIT
"$check_tool" "$vst3" GetPluginFactory ModuleEntry ModuleExit || failed=1
"$check_tool" "$lv2" lv2_descriptor lv2ui_descriptor || failed=1

[ "$failed" -eq 0 ] && echo "exports and unloading as expected"
exit "$failed"
