#!/usr/bin/env bash
# Builds the application, runs it on a virtual X display with a throw-away home
# folder and saves a screenshot of the display.
#   screenshot.sh [output.png] [seconds to wait before the shot]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
output="$(realpath -m "${1:-$root/build/screenshot.png}")"
export KZ_SHOT_WAIT="${2:-5}"

"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZ_BUILD_TESTS=OFF
mkdir -p "$(dirname "$output")"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -m 0700 "$scratch/home" "$scratch/runtime" "$scratch/tmp"

export KZ_SHOT_APP="$root/build/kovra-zader"
export KZ_SHOT_OUTPUT="$output"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config"
export XDG_RUNTIME_DIR="$scratch/runtime" TMPDIR="$scratch/tmp"

xvfb-run -a -s "-screen 0 1366x768x24" bash -c '
    "$KZ_SHOT_APP" &
    app=$!
    sleep "$KZ_SHOT_WAIT"
    import -window root "$KZ_SHOT_OUTPUT"
    kill -TERM "$app" 2>/dev/null || true
    for _ in $(seq 50); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$app" 2>/dev/null; then
        echo "the application did not end after SIGTERM" >&2
        kill -KILL "$app"
    fi
    wait "$app" || true
'
echo "$output"
