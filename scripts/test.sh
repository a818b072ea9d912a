#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (both builds with clang):
#  - the threaded tests (label "threads") and the main-road program test
#    (label "tsan") under ThreadSanitizer, Qt and GLib internals suppressed
#    (tests/tsan.supp);
#  - the whole tree under AddressSanitizer + UndefinedBehaviorSanitizer, every
#    test, and the fuzz targets built from the same objects (libFuzzer's
#    coverage is compiled in), a bounded smoke run each (label "fuzz").
# Every stage runs even when an earlier one failed; the exit code says whether all passed.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
echo "== setup: checking the Debian packages"
bash scripts/setup.sh || exit 1

jobs=$(nproc)
start=$(date +%s)
failed=()

# One stage: configure, build (ninja shows its progress) and run the tests of
# one preset, each step announced.
stage() {
  local preset=$1 what=$2
  shift 2
  echo "== $preset: $what"
  echo "== $preset: configuring (build/$preset)"
  if ! cmake --preset "$preset" >/dev/null; then
    failed+=("$preset")
    return
  fi
  echo "== $preset: building"
  if ! cmake --build --preset "$preset" -j "$jobs"; then
    failed+=("$preset")
    return
  fi
  echo "== $preset: running the tests"
  ctest --preset "$preset" -j "$jobs" "$@" || failed+=("$preset")
}

stage tsan "threaded tests and the main-road program under ThreadSanitizer" --no-tests=ignore
stage asan "every test and the fuzz smoke runs under AddressSanitizer + UndefinedBehaviorSanitizer"

echo "== test run took $(( $(date +%s) - start )) s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "== failed stages: ${failed[*]}"
  exit 1
fi
