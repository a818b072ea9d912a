#!/usr/bin/env bash
# Installs what is missing, builds the release tree and starts the terminal
# (edition A unless another letter is given: scripts/start.sh B).
#
# Each edition keeps one program folder from one start to the next:
# $XDG_DATA_HOME/velkor/Velkor_<letter> (~/.local/share/velkor/... when
# XDG_DATA_HOME is unset), made on the first start with a VELKOR.INI that
# turns automatic start on and the shipped demo job as the last used job, so
# the demo replays when the start page is left. VELKOR_DIRECTORY, when set,
# names the program folder to use instead (kept as it is).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
letter=${1:-A}
case "$letter" in
  A | B | C | D | F | G | H) ;;
  *)
    echo "start: no edition \"$letter\" (A, B, C, D, F, G or H)" >&2
    exit 2
    ;;
esac

echo "start: checking the Debian packages"
bash scripts/setup.sh
echo "start: configuring the release build (build/release)"
cmake --preset release >/dev/null
echo "start: building Velkor_${letter}"
cmake --build --preset release -j "$(nproc)" --target "Velkor_${letter}"

if [ -z "${VELKOR_DIRECTORY:-}" ]; then
  data_home=${XDG_DATA_HOME:-}
  case "$data_home" in
    /*) ;;
    *) data_home= ;; # unset or relative: ignored, as the XDG rules say
  esac
  if [ -z "$data_home" ]; then
    data_home="${HOME:?start: neither XDG_DATA_HOME nor HOME is set}/.local/share"
  fi
  VELKOR_DIRECTORY="${data_home}/velkor/Velkor_${letter}"
  # A new folder starts on the shipped demo job, with automatic start on.
  bash scripts/prepare_folder.sh "$VELKOR_DIRECTORY" build/release/app
  export VELKOR_DIRECTORY
  echo "start: program folder ${VELKOR_DIRECTORY} (kept between starts; VELKOR_DIRECTORY names another)"
else
  echo "start: program folder ${VELKOR_DIRECTORY} (from VELKOR_DIRECTORY)"
fi
echo "start: starting Velkor_${letter}"
exec "build/release/app/Velkor_${letter}"
