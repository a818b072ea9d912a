#!/usr/bin/env bash
# Prepares a new program folder for its first start: a VELKOR.INI that turns
# automatic start on, and the shipped demo job as the last used job (the job
# file in the jobs folder Data, its track in Data/Demo), so the terminal
# starts by replaying it. A folder that already has its VELKOR.INI is left
# as it is.
# Usage: scripts/prepare_folder.sh <program folder> <folder of the programs' data>
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: prepare_folder.sh <program folder> <folder of the programs' data>" >&2
  exit 2
fi
folder=$1
data=$2
demo=Demo_field
mkdir -p "$folder"
if [ -e "${folder}/VELKOR.INI" ]; then
  exit 0
fi
if [ -f "${data}/Demo/${demo}.VKW" ] && [ -f "${data}/Demo/${demo}.VKD" ]; then
  mkdir -p "${folder}/Data/Demo"
  cp "${data}/Demo/${demo}.VKW" "${folder}/Data/"
  cp "${data}/Demo/${demo}.VKD" "${folder}/Data/Demo/"
  printf '[GENERAL]\r\nAutoStart=1\r\nLastWork=%s\r\n' "$demo" >"${folder}/VELKOR.INI"
else
  echo "prepare_folder: no demo job in ${data}/Demo; starting without it" >&2
  printf '[GENERAL]\r\nAutoStart=1\r\n' >"${folder}/VELKOR.INI"
fi
