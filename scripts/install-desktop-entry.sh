#!/usr/bin/env bash
# Registers the application as the handler of kovra4stems:// addresses, which the
# browser opens at the end of the sign-in. The program itself never writes this.
set -euo pipefail
build_dir="$(cd "$1" && pwd)"
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$apps"
sed "s#@BINARY@#$build_dir/kovra-zader#" "$(dirname "${BASH_SOURCE[0]}")/../resources/kovra-zader.desktop.in" \
    > "$apps/kovra-zader.desktop"
if command -v update-desktop-database > /dev/null; then
    update-desktop-database "$apps" || true
fi
if command -v xdg-mime > /dev/null; then
    xdg-mime default kovra-zader.desktop x-scheme-handler/kovra4stems || true
fi
