#!/usr/bin/env bash
# Installs what is missing, builds the release tree and starts the terminal
# (edition A unless another letter is given: scripts/start.sh B).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
letter=${1:-A}
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target "Velkor_${letter}"
exec "build/release/app/Velkor_${letter}"
