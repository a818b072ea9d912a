#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#  - the fuzz targets (clang + libFuzzer), a bounded smoke run each;
#  - the threaded tests (label "threads") under ThreadSanitizer;
#  - the whole tree under AddressSanitizer + UndefinedBehaviorSanitizer, every test.
# Every stage runs even when an earlier one failed; the exit code says whether all passed.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh || exit 1

jobs=$(nproc)
start=$(date +%s)
failed=()

stage() {
  local preset=$1
  shift
  echo "== $preset"
  cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" -j "$jobs" &&
    ctest --preset "$preset" -j "$jobs" "$@" || failed+=("$preset")
}

stage fuzz
stage tsan --no-tests=ignore
stage asan

echo "== test run took $(( $(date +%s) - start )) s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "== failed stages: ${failed[*]}"
  exit 1
fi
