#!/bin/bash
# The module exports the seven entry points and nothing else.
set -euo pipefail
module="$1"

exported=$(nm -D --defined-only "$module" | awk '{ print $2 " " $3 }' | sort)
expected=$(printf 'T %s\n' ACFCanUnloadNow ACFGetClassFactory ACFGetSDKVersion ACFRegisterComponent \
                           ACFRegisterPlugin ACFShutdown ACFStartup | sort)

if [ "$exported" != "$expected" ]; then
    echo "exported symbols differ:"
    diff <(echo "$expected") <(echo "$exported") || true
    exit 1
fi
echo "seven entry points, nothing else"
