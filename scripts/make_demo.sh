#!/usr/bin/env bash
# Writes the shipped demo job again into data/Demo with scripts/make_demo.cpp:
# a straight AB job marked DEMO=1 and its synthetic RTK drive (Demo_field.VKW
# and Demo_field.VKD). scripts/prepare_folder.sh puts it in a new program
# folder.
# Usage: scripts/make_demo.sh [build folder]   (default: build/release)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build/release}
if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake --preset release -B "$build" >/dev/null
fi
cmake --build "$build" --target make_demo
"$build/app/make_demo" data/Demo
