#!/usr/bin/env bash
# A test program run through run-test-program passes only when it ran all its tests and they passed: ending early
# with status 0, aborting or being given a locale it cannot set fails it, with a line that says why; a failed test
# fails it without being called an early end.
set -uo pipefail
probe=${1:?usage: program-endings-test.sh PROBE_PROGRAM}
run="$(dirname "$0")/run-test-program"
output=$(mktemp)
trap 'rm -f "$output"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Each case: the ending asked of the probe, the locale it is given, whether it must pass, and a text its output must
# hold (empty: none) and one it must not (empty: none).
cases=(
    "|C.UTF-8|pass|[  PASSED  ] 2 tests|***"
    "fail|C.UTF-8|fail|[  FAILED  ] ProgramEndingsProbe.EndsAsAsked|***"
    "exit|C.UTF-8|fail|*** program_endings_probe ended (status 0) before it finished its tests|[  PASSED  ]"
    "abort|C.UTF-8|fail|*** program_endings_probe was ended by the signal ABRT|"
    "|xx_NOWHERE.UTF-8|fail|*** the locale the environment names cannot be set (LC_ALL=xx_NOWHERE.UTF-8|[  PASSED  ]"
)
if locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    cases+=("|de_DE.UTF-8|pass|[  PASSED  ] 2 tests|***")
fi

for entry in "${cases[@]}"; do
    IFS='|' read -r ending locale outcome must mustnot <<<"$entry"
    OSTREL_PROBE_ENDING=$ending LC_ALL=$locale "$run" "$probe" >"$output" 2>&1
    status=$?
    label="ending '${ending:-none}' in $locale"
    if [ "$outcome" = pass ] && [ "$status" -ne 0 ]; then
        fail "$label: status $status, expected a pass"
    elif [ "$outcome" = fail ] && [ "$status" -eq 0 ]; then
        fail "$label: passed, expected a failure"
    fi
    if [ -n "$must" ] && ! grep -qF -- "$must" "$output"; then
        fail "$label: the output does not say \"$must\""
    fi
    if [ -n "$mustnot" ] && grep -qF -- "$mustnot" "$output"; then
        fail "$label: the output says \"$mustnot\""
    fi
    [ "$failures" -eq 0 ] || sed 's/^/    /' "$output" >&2
done

[ "$failures" -eq 0 ] && echo "all ${#cases[@]} endings handled"
exit $((failures > 0))
