#!/usr/bin/env bash
# A registered test program passes only when it ran all its tests and they passed: ending early with status 0,
# aborting or being given a locale it cannot set fails it, with a line that says why (and only why: a refused
# locale is not also called an early end); a failed test fails it without being called an early end; a skipped test
# passes and is named for the summary. The probe's registered tests are run through ctest, as every test is, so the
# runner is reached the way CMake reaches it. Last, a run that runs no test fails.
set -uo pipefail
ctest=${1:?usage: program-endings-test.sh CTEST TEST_BUILD_DIR PROBE_PROGRAM}
build=${2:?usage: program-endings-test.sh CTEST TEST_BUILD_DIR PROBE_PROGRAM}
probe=${3:?usage: program-endings-test.sh CTEST TEST_BUILD_DIR PROBE_PROGRAM}
output=$(mktemp)
skipped=$(mktemp)
trap 'rm -f "$output" "$skipped"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Each case: the ending asked of the probe, the locale it is given, whether it must pass, and a text its output must
# hold (empty: none) and one it must not (empty: none), and a pattern a line of the list of skipped tests must match
# (empty: the list is empty).
cases=(
    "|C.UTF-8|pass|100% tests passed|***"
    "fail|C.UTF-8|fail|[  FAILED  ] ProgramEndingsProbe.EndsAsAsked|before it finished"
    "exit|C.UTF-8|fail|*** program_endings_probe ended (status 0) before it finished its tests|[  PASSED  ] 2 tests"
    "abort|C.UTF-8|fail|*** program_endings_probe was ended by the signal ABRT|"
    "|xx_NOWHERE.UTF-8|fail|*** the locale the environment names cannot be set (LC_ALL=xx_NOWHERE.UTF-8|before it finished"
    "skip|C.UTF-8|pass|100% tests passed|***Failed|^program_endings_probe: ProgramEndingsProbe\.EndsAsAsked \(.*asked to skip\)$"
)
if locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    cases+=("|de_DE.UTF-8|pass|100% tests passed|***")
fi

for entry in "${cases[@]}"; do
    IFS='|' read -r ending locale outcome must mustnot listed <<<"$entry"
    : >"$skipped"
    OSTREL_PROBE_ENDING=$ending LC_ALL=$locale OSTREL_SKIPPED_LOG=$skipped "$ctest" --test-dir "$build" -L '^probe$' \
        --no-tests=error --output-on-failure >"$output" 2>&1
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
    if [ -n "$listed" ] && ! grep -qE -- "$listed" "$skipped"; then
        fail "$label: the skipped tests are not listed as \"$listed\": $(cat "$skipped")"
    elif [ -z "$listed" ] && [ -s "$skipped" ]; then
        fail "$label: tests are listed as skipped: $(cat "$skipped")"
    fi
    [ "$failures" -eq 0 ] || sed 's/^/    /' "$output" >&2
done

# A run whose filter matches no test checked nothing.
"$(dirname "$0")/run-test-program" "$probe" --gtest_filter=NoSuchTest.Anywhere >"$output" 2>&1
status=$?
if [ "$status" -eq 0 ] || ! grep -qF "*** program_endings_probe ran no test" "$output"; then
    fail "a run of no test: status $status"
    sed 's/^/    /' "$output" >&2
fi

[ "$failures" -eq 0 ] && echo "all ${#cases[@]} endings handled"
exit $((failures > 0))
