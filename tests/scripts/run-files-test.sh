#!/usr/bin/env bash
# scripts/run makes the build service's token and a user's demonstration settings without ever writing through a link
# at their names: a link there is named and refused, and what it leads to keeps its bytes. scripts/run runs from a
# scratch copy of the checkout in which set-up, the build, the service and the studio are stand-ins.
set -uo pipefail
root=${1:?usage: run-files-test.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The scratch checkout: scripts/run itself, set-up that has nothing to do, and a build folder whose service says
# where it listens and waits to be stopped, and whose studio ends at once.
mkdir -p "$work/repo/scripts" "$work/repo/build/tools/build-service" "$work/bin"
cp "$root/scripts/run" "$work/repo/scripts/run"
printf '#!/bin/sh\nexit 0\n' >"$work/repo/scripts/setup-deps"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
printf '#!/bin/sh\necho "started with $OSTREL_BUILD_SERVICE_URL"\n' >"$work/repo/build/ostrel-studio"
cat >"$work/repo/build/tools/build-service/ostrel-build-service" <<'STAND_IN'
#!/bin/sh
echo "certificate /nowhere/certificate.pem"
echo "listening on https://127.0.0.1:1"
exec sleep 60
STAND_IN
chmod +x "$work/repo/scripts"/* "$work/bin/cmake" "$work/repo/build/ostrel-studio" \
    "$work/repo/build/tools/build-service/ostrel-build-service"

# Each case: what is put where (a link at the token's or the settings' name, or nothing), whether the start goes
# on to the studio, and a text the output must hold. A token file that holds a token is only read, link or not.
outside_text="the user's own notes"
cases=(
    "nothing|none|started|demonstration settings written to"
    "token link to an empty file|token:empty.txt|refused|run-token is a link to OUTSIDE/empty.txt; nothing is written through it. Remove it and start again."
    "token link to a kept token, only read|token:notes.txt|started|local build service at"
    "token link to nowhere|token:made.txt|refused|run-token is a link to OUTSIDE/made.txt; nothing is written through it."
    "settings link to nowhere|settings:made.yml|started|no demonstration settings are written: CONFIG/OstrelStudio/app_cfg.yml is a link to OUTSIDE/made.yml; nothing is written through it"
    "settings link to a folder|settings:folder|started|app_cfg.yml is a link to OUTSIDE/folder; nothing is written through it"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r label planted outcome must <<<"$entry"
    home="$work/home"
    rm -rf "$home"
    outside="$home/outside"
    data="$home/data"
    config="$home/config"
    mkdir -p "$outside/folder" "$data/ostrel-build-service" "$config/OstrelStudio"
    printf '%s' "$outside_text" >"$outside/notes.txt"
    : >"$outside/empty.txt"
    case "$planted" in
    token:*) ln -s "$outside/${planted#token:}" "$data/ostrel-build-service/run-token" ;;
    settings:*) ln -s "$outside/${planted#settings:}" "$config/OstrelStudio/app_cfg.yml" ;;
    esac
    before=$(cd "$outside" && find . -printf '%p %y %s\n' | sort)

    status=0
    PATH="$work/bin:$PATH" HOME="$home" XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$config" \
        timeout 60 bash "$work/repo/scripts/run" >"$work/output" 2>&1 </dev/null || status=$?

    must=${must//OUTSIDE/$outside}
    must=${must//CONFIG/$config}
    if ! grep -qF -- "$must" "$work/output"; then
        fail "$label: the output does not say \"$must\""
    fi
    if [ "$outcome" = started ] && { [ "$status" -ne 0 ] || ! grep -q "^started with https://127.0.0.1:1" "$work/output"; }; then
        fail "$label: the studio was not started (status $status)"
    fi
    if [ "$outcome" = refused ] && { [ "$status" -eq 0 ] || grep -q "^started with" "$work/output"; }; then
        fail "$label: started all the same (status $status)"
    fi
    if [ "$(cd "$outside" && find . -printf '%p %y %s\n' | sort)" != "$before" ] ||
        [ "$(cat "$outside/notes.txt")" != "$outside_text" ]; then
        fail "$label: something was written outside"
    fi
    case "$planted" in
    token:*) link="$data/ostrel-build-service/run-token" ;;
    settings:*) link="$config/OstrelStudio/app_cfg.yml" ;;
    *) link= ;;
    esac
    if [ -n "$link" ] && [ "$(readlink -- "$link")" != "$outside/${planted#*:}" ]; then
        fail "$label: the link was changed"
    fi
    if [ "$planted" = none ]; then
        token_file="$data/ostrel-build-service/run-token"
        if [ ! -f "$token_file" ] || [ "$(stat -c %a "$token_file")" != 600 ] || [ "$(wc -c <"$token_file")" -ne 32 ]; then
            fail "$label: the token file is not a private file of 32 hexadecimal digits"
        fi
        if ! grep -qF "tokenId: \"$(cat "$token_file")\"" "$config/OstrelStudio/app_cfg.yml" ||
            [ "$(stat -c %a "$config/OstrelStudio/app_cfg.yml")" != 600 ]; then
            fail "$label: the demonstration settings are not private or lack the token"
        fi
        if [ -n "$(find "$config/OstrelStudio" -name '*.new')" ]; then
            fail "$label: a file was left beside the settings"
        fi
    fi
    [ "$failures" -eq 0 ] || sed 's/^/    /' "$work/output" >&2
done

[ "$failures" -eq 0 ] && echo "all ${#cases[@]} cases handled"
exit $((failures > 0))
