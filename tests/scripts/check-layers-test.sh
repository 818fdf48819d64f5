#!/usr/bin/env bash
# The layer check passes on the sources as they are and fails, naming file and line, on a scratch copy with an
# include that runs up a floor.
set -uo pipefail
root=${1:?usage: check-layers-test.sh CHECKOUT_ROOT}
check="$root/scripts/check-layers"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

"$check" "$root/src" >/dev/null 2>&1 || fail "the checkout's own sources are refused"

# Each case: a file to write into a fresh copy, its text, and what the refusal must name.
cases=(
    "core/Scratch.h|#include \"app/NavigationService.h\"|src/core/Scratch.h:2: #include \"app/NavigationService.h\": core/ may not include app/"
    "core/files/Scratch.h|#include \"core/system/LeasedMapping.h\"|src/core/files/Scratch.h:2: #include \"core/system/LeasedMapping.h\": core/files/ may not include core/system/"
    "core/Scratch.cpp|#include \"core/files/PathText.h\"|core/ may not include core/files/"
    "core/gadgets/Scratch.h|#include \"core/Logger.h\"|folder core/gadgets/ has no floor inside core/"
    "model/Scratch.h|#include \"project/Workspace.h\"|src/model/Scratch.h:2: #include \"project/Workspace.h\": model/ may not include project/"
    "project/Scratch.cpp|#include \"device/Device.h\"|project/ may not include device/"
    "ui/Scratch.h|#include \"device/DeviceService.h\"|ui/ may not include device/"
    "app/Scratch.h|#include \"widgets/qt/Anything.h\"|app/ may not include widgets/"
    "tabs/Scratch.h|#include \"editor/qt/Anything.h\"|only code under a qt/ folder may include editor/qt/"
    "widgets/qt/Scratch.h|#include \"device/DeviceDTO.h\"|widgets/ may not include device/"
    "widgets/qt/Scratch.h|#include \"app/NavigationService.h\"|widgets/ may not include app/"
    "editor/qt/Scratch.h|#include \"waveviewer/qt/Anything.h\"|editor/ may not include waveviewer/"
    "waveviewer/Scratch.h|#include \"dashboard/Anything.h\"|waveviewer/ may not include dashboard/"
    "dashboard/qt/Scratch.cpp|#include \"editor/qt/Anything.h\"|dashboard/ may not include editor/"
    "tabs/qt/Scratch.h|#include \"shell/qt/Anything.h\"|tabs/ may not include shell/"
    "shell/qt/Scratch.h|#include \"studio/qt/Anything.h\"|shell/ may not include studio/"
    "studio/Scratch.h|#include \"tabs/qt/Anything.h\"|only code under a qt/ folder may include tabs/qt/"
    "Scratch.cpp|#include \"core/Logger.h\"|file Scratch.cpp is in no folder"
    "gadgets/Scratch.h|#include \"core/Logger.h\"|folder gadgets/ has no floor"
)
# The first case is put among the checkout's own sources, to show a refusal is found there; the others, which only
# judge an include by the folders it names, each in a tree of its own file alone (a full copy costs seconds a case).
first=1
for entry in "${cases[@]}"; do
    IFS='|' read -r file text expected <<<"$entry"
    copy="$scratch/src"
    rm -rf "$copy"
    if [[ $first == 1 ]]; then
        cp -r "$root/src" "$copy"
        first=0
    fi
    mkdir -p "$(dirname "$copy/$file")"
    printf '#pragma once\n%s\n' "$text" >"$copy/$file"
    if output=$("$check" "$copy" 2>&1); then
        fail "$file with $text passes"
    elif [[ $output != *"$expected"* ]]; then
        fail "$file with $text: expected '$expected' in: $output"
    fi
done

# Allowed: a Qt folder uses its own floor, lower floors and their Qt folders; the composition root uses anything.
rm -rf "$scratch/src"
mkdir -p "$scratch/src/tabs/qt" "$scratch/src/studio/qt" "$scratch/src/core/system"
printf '#include "device/DeviceService.h"\n#include "editor/qt/Anything.h"\n#include "dashboard/qt/Anything.h"\n#include "widgets/qt/Anything.h"\n' \
    >"$scratch/src/tabs/qt/Scratch.cpp"
printf '#include "shell/qt/Anything.h"\n#include "waveviewer/Anything.h"\n' >"$scratch/src/studio/qt/Scratch.cpp"
printf '#include "core/files/Anything.h"\n#include "core/Logger.h"\n' >"$scratch/src/core/system/Scratch.cpp"
output=$("$check" "$scratch/src" 2>&1) || fail "allowed includes are refused: $output"

if [[ $failures -ne 0 ]]; then
    echo "$failures check-layers case(s) failed" >&2
    exit 1
fi
echo "check-layers: all cases passed"
