#!/usr/bin/env bash
# Installs what the tests need, builds them with ThreadSanitizer, and runs every test under a
# virtual display. Each test ends at its first race (the build's test settings name the options
# and tests/tsan.supp).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${KZ_TSAN_BUILD_DIR:-$root/build-tsan}"

"$root/scripts/install-packages.sh"
"$root/scripts/build.sh" "$build_dir" -DKZ_TSAN=ON -DKZ_BUILD_TESTS=ON

cd "$build_dir"
xvfb-run -a -s "-screen 0 1600x1000x24" \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"
