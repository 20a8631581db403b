#!/usr/bin/env bash
# The DSP and the processor's gain conversions call no C library maths function
# whose rounding differs between C libraries, so every platform renders the same
# samples. Checks the undefined symbols of their objects in the shared-code archive.
#   dsp_maths_symbols_test.sh ARCHIVE SOURCE_DIR
set -u
archive=$1 source=$2
rounding='^(__)?(pow|exp|exp2|exp10|expm1|log|log10|log2|log1p|sin|cos|tan|sincos|sinh|cosh|tanh|asin|acos|atan|atan2|asinh|acosh|atanh|cbrt|hypot|erf|erfc|lgamma|tgamma)(f|l)?(_finite)?$'

# "archive:member: address type name", one line per symbol
if ! listing=$(nm -A "$archive" 2>&1); then
    echo "FAIL: nm cannot read $archive: $listing"
    exit 1
fi

failed=0
for file in "$source"/product/dsp/*.cpp "$source"/product/KT40AudioProcessor.cpp; do
    member=$(basename "$file").o
    if ! printf '%s\n' "$listing" | awk -F: -v m="$member" '$2 == m { found = 1 } END { exit ! found }'; then
        echo "FAIL: $member is not in $(basename "$archive")"
        failed=1
        continue
    fi
    calls=$(printf '%s\n' "$listing" | awk -F: -v m="$member" '$2 == m { n = split ($3, f, " "); if (f[n - 1] == "U") print f[n] }' \
            | grep -E "$rounding" | paste -sd ' ')
    if [ -n "$calls" ]; then
        echo "FAIL: $member calls the C library's $calls"
        failed=1
    fi
done

[ $failed -eq 0 ] && echo "no C library maths functions in the DSP's objects"
exit $failed
