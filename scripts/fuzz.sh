#!/usr/bin/env bash
# A long local run of one fuzz target of the asan build (built first):
#   bash scripts/fuzz.sh <name> [seconds]      e.g. bash scripts/fuzz.sh drawings 1800
# Seeds come from tests/fuzz/corpus/<name>; new inputs collect in
# build/asan/tests/fuzz/corpus_<name>. One input running longer than 10 s
# is a finding (written out as timeout-*), like a crash.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
name=${1:?the target name, e.g. drawings}
seconds=${2:-1800}
cmake --build --preset asan -j3 --target "fuzz_$name"
work=build/asan/tests/fuzz/corpus_$name
mkdir -p "$work"
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "build/asan/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -max_len=4096 \
  -artifact_prefix=build/asan/tests/fuzz/ "$work" "tests/fuzz/corpus/$name"
