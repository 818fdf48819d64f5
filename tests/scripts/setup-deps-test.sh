#!/usr/bin/env bash
# scripts/setup-deps waits while another program holds the package manager's lock, says that it waits, and fails with
# apt-get's reason only when the lock outlasts its bound; any other failure of apt-get fails at once; apt-get's output
# is shown as it comes. In the first cases apt-get, dpkg-query, locale and sudo are stand-ins that count the calls and
# answer as each case asks; in the last ones the real apt-get works in a root of its own, in German, while this test
# holds one of its locks.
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
if [ -n "${HOLD_UNTIL:-}" ] && [ "$1" = install ]; then
    # A long install: a line on each stream, then nothing until the test has looked for both (longer than it looks).
    echo "Unpacking cmake"
    echo "W: a warning from apt-get" >&2
    n=0
    while [ ! -e "$HOLD_UNTIL" ] && [ "$n" -lt 2400 ]; do sleep 0.05; n=$((n + 1)); done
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

# Waits up to 30 s while the program $1 runs and the file $2 lacks the text $3; says whether the text came. The file
# must not be there before the program starts to write it.
wait_for_text() {
    local n=0
    while ! grep -qsF -- "$3" "$2" && kill -0 "$1" 2>/dev/null && [ "$n" -lt 600 ]; do
        sleep 0.05
        n=$((n + 1))
    done
    grep -qsF -- "$3" "$2"
}

# A long install: what apt-get writes on either stream is on the screen while it still runs, not once it has ended.
rm -f "$work/calls" "$work/go" "$work/output"
PATH="$work/bin:$PATH" CALLS="$work/calls" LOCKED_CALLS=0 LATER_FAILURE='' HOLD_UNTIL="$work/go" \
    bash "$root/scripts/setup-deps" >"$work/output" 2>&1 &
setup=$!
for line in "Unpacking cmake" "W: a warning from apt-get"; do
    wait_for_text "$setup" "$work/output" "$line" || fail "a running install: \"$line\" is not shown while it runs"
done
touch "$work/go"
wait "$setup" || fail "a running install: set-up failed"
[ "$failures" -eq 0 ] || sed 's/^/    /' "$work/output" >&2

# The real apt-get in a root of its own (its configuration, lists, archives and dpkg state in $fake), speaking German:
# while this test holds one of the package manager's locks, set-up says that it waits; once the lock is let go, it
# goes on and passes. dpkg-query says that every package is missing and enters it in the fake root's dpkg state as
# installed, so that apt-get's install finds nothing to do.
fake=$work/fake
mkdir -p "$work/real-bin" "$fake/etc/apt/apt.conf.d" "$fake/etc/apt/preferences.d" "$fake/etc/apt/sources.list.d" \
    "$fake/var/lib/apt/lists/partial" "$fake/var/cache/apt/archives/partial" "$fake/var/lib/dpkg/updates" \
    "$fake/var/log/apt"
cat >"$fake/apt.conf" <<CONFIG
Dir "$fake/";
Dir::State::status "$fake/var/lib/dpkg/status";
APT::Sandbox::User "$(id -un)";
CONFIG
cat >"$work/real-bin/dpkg-query" <<STAND_IN
#!/bin/sh
for p; do last=\$p; done
printf 'Package: %s\nStatus: install ok installed\nVersion: 1.0\nArchitecture: all\n\n' "\$last" >>"$fake/var/lib/dpkg/status"
exit 1
STAND_IN
cp "$work/bin/locale" "$work/bin/sudo" "$work/real-bin/"
chmod +x "$work/real-bin"/*
german=(env LC_ALL=de_DE.UTF-8 LANGUAGE=de APT_CONFIG="$fake/apt.conf")

# Holds the lock file $1 as apt-get and dpkg lock it (fcntl) until killed; prints "held" once it holds it.
hold_lock() {
    rm -f "$work/holder"
    perl -MFcntl -e '
        open(my $f, ">>", $ARGV[0]) or die "$ARGV[0]: $!";
        my $lock = pack("s", F_WRLCK) . "\0" x 62;    # the whole file, whatever the layout after l_type
        fcntl($f, F_SETLK, $lock) or die "$ARGV[0]: $!";
        $| = 1;
        print "held\n";
        sleep 60;' "$1" >"$work/holder" &
    holder=$!
    wait_for_text "$holder" "$work/holder" held || fail "could not lock $1"
}

# This machine's apt-get must speak German here, or these cases would show nothing.
: >"$fake/var/lib/dpkg/status"
hold_lock "$fake/var/lib/apt/lists/lock"
if "${german[@]}" apt-get update -qq 2>&1 | grep -q 'Could not get lock'; then
    fail "apt-get does not speak German here (the de_DE.UTF-8 locale and apt's translations are needed)"
fi
kill "$holder"
wait "$holder" 2>/dev/null

for lock in var/lib/apt/lists/lock var/lib/dpkg/lock-frontend var/lib/dpkg/lock; do
    : >"$fake/var/lib/dpkg/status"
    rm -f "$work/output"
    hold_lock "$fake/$lock"
    PATH="$work/real-bin:$PATH" OSTREL_APT_LOCK_WAIT=60 OSTREL_APT_LOCK_POLL=0.05 \
        "${german[@]}" bash "$root/scripts/setup-deps" >"$work/output" 2>&1 &
    setup=$!
    wait_for_text "$setup" "$work/output" "Waiting for the package manager" ||
        fail "$lock held, in German: set-up does not say that it waits"
    kill "$holder"
    wait "$holder" 2>/dev/null
    wait "$setup" || fail "$lock held, in German: set-up failed once the lock was let go"
    grep -q "$fake/$lock" "$work/output" || fail "$lock held, in German: the wait does not name the lock"
    [ "$failures" -eq 0 ] || sed 's/^/    /' "$work/output" >&2
done

[ "$failures" -eq 0 ] && echo "all cases handled"
exit $((failures > 0))
