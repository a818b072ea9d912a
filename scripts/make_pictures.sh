#!/usr/bin/env bash
# Draws the button, icon and start pictures again into data/Images and
# data/Pictures with scripts/make_pictures.cpp (our own canvas).
# Usage: scripts/make_pictures.sh [build folder]   (default: build/release)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build/release}
if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake --preset release -B "$build" >/dev/null
fi
cmake --build "$build" --target make_pictures
"$build/display/make_pictures" data
