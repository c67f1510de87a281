#!/usr/bin/env bash
# Configures and builds one build tree: build.sh <build-dir> [extra cmake args...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$1"; shift

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=time_macros

cmake -S "$root" -B "$build_dir" -G Ninja "$@" > /dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
