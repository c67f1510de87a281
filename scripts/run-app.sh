#!/usr/bin/env bash
# Installs what the application needs, builds it and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/install-packages.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZ_BUILD_TESTS=OFF
"$root/scripts/install-desktop-entry.sh" "$root/build"
exec "$root/build/kovra-zader" "$@"
