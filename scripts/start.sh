#!/usr/bin/env bash
# Installs what is missing, builds the release tree and starts the terminal
# (edition A unless another letter is given: scripts/start.sh B) in a fresh
# program folder whose settings turn automatic start on, so a job starts by
# itself when the start page is left. VELKOR_DIRECTORY, when set, names the
# program folder to use instead (kept as it is).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
letter=${1:-A}
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target "Velkor_${letter}"
if [ -z "${VELKOR_DIRECTORY:-}" ]; then
  VELKOR_DIRECTORY=$(mktemp -d "${TMPDIR:-/tmp}/velkor_${letter}.XXXXXX")
  printf '[GENERAL]\r\nAutoStart=1\r\n' >"${VELKOR_DIRECTORY}/VELKOR.INI"
  export VELKOR_DIRECTORY
  echo "Program folder: ${VELKOR_DIRECTORY}"
fi
exec "build/release/app/Velkor_${letter}"
