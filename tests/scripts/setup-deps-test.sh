#!/usr/bin/env bash
# scripts/setup-deps waits while another program holds the package manager's lock, says that it waits, and fails with
# apt-get's reason only when the lock outlasts its bound; any other failure of apt-get fails at once. apt-get,
# dpkg-query, locale and sudo are stand-ins here that count the calls and answer as each case asks.
set -uo pipefail
root=${1:?usage: setup-deps-test.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

mkdir -p "$work/bin"
# Every package is missing, and the test locale is there.
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho de_DE.utf8\n' >"$work/bin/locale"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
# apt-get: the first $LOCKED_CALLS calls find the lock held; after them each call fails with $LATER_FAILURE, when set.
cat >"$work/bin/apt-get" <<'STAND_IN'
#!/bin/sh
count=$(($(cat "$CALLS" 2>/dev/null || echo 0) + 1))
echo "$count" >"$CALLS"
if [ "$count" -le "$LOCKED_CALLS" ]; then
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
    echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
    exit 100
fi
if [ -n "$LATER_FAILURE" ]; then
    echo "E: $LATER_FAILURE" >&2
    exit 100
fi
echo "apt-get $*"
STAND_IN
chmod +x "$work/bin"/*

# Each case: calls that find the lock held, a failure after them (empty: none), the wait's bound in seconds, whether
# set-up must pass, the number of apt-get calls, a text the output must hold and one it must not (empty: none).
cases=(
    "0||60|pass|2|apt-get install|Waiting"
    "3||60|pass|5|Waiting for the package manager: another program holds its lock (Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get))|giving up"
    "1000000||1|fail||stayed locked for 1 s (OSTREL_APT_LOCK_WAIT); giving up|apt-get install"
    "0|Unable to locate package nothing-here|60|fail|1|Unable to locate package nothing-here|Waiting"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r locked later bound outcome calls must mustnot <<<"$entry"
    rm -f "$work/calls"
    status=0
    PATH="$work/bin:$PATH" CALLS="$work/calls" LOCKED_CALLS=$locked LATER_FAILURE=$later \
        OSTREL_APT_LOCK_WAIT=$bound OSTREL_APT_LOCK_POLL=0.05 \
        bash "$root/scripts/setup-deps" >"$work/output" 2>&1 || status=$?
    label="locked for $locked calls, then '${later:-success}'"
    if [ "$outcome" = pass ] && [ "$status" -ne 0 ]; then
        fail "$label: status $status, expected a pass"
    elif [ "$outcome" = fail ] && [ "$status" -eq 0 ]; then
        fail "$label: passed, expected a failure"
    fi
    if [ -n "$calls" ] && [ "$(cat "$work/calls")" != "$calls" ]; then
        fail "$label: apt-get was called $(cat "$work/calls") times, expected $calls"
    fi
    if ! grep -qF -- "$must" "$work/output"; then
        fail "$label: the output does not say \"$must\""
    fi
    if [ -n "$mustnot" ] && grep -qF -- "$mustnot" "$work/output"; then
        fail "$label: the output says \"$mustnot\""
    fi
    [ "$failures" -eq 0 ] || sed 's/^/    /' "$work/output" >&2
done

[ "$failures" -eq 0 ] && echo "all ${#cases[@]} cases handled"
exit $((failures > 0))
