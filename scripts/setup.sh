#!/usr/bin/env bash
# Installs every Debian package the project needs (see scripts/packages.txt)
# and the locales the tests use. Safe to run again: it only installs what is
# missing and runs "apt-get update" once, only when something is missing.
# When another package tool holds the dpkg lock or the package lists' lock,
# it waits for it (up to VELKOR_APT_LOCK_WAIT seconds, 600 unless set)
# instead of failing at once.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
lock_wait=${VELKOR_APT_LOCK_WAIT:-600}
apt_get=("${sudo_cmd[@]}" apt-get -o "DPkg::Lock::Timeout=${lock_wait}")

# apt-get waits for the dpkg lock by itself (DPkg::Lock::Timeout) but not for
# the lock of the package lists, which "update" takes: that one is retried.
update_lists() {
  local waited=0 out
  while :; do
    if out=$("${apt_get[@]}" "$@" update -qq 2>&1); then
      [ -z "$out" ] || printf '%s\n' "$out"
      return 0
    fi
    if grep -q 'Could not get lock' <<<"$out" && [ "$waited" -lt "$lock_wait" ]; then
      [ "$waited" -gt 0 ] || echo "setup: another package tool holds the package lists; waiting (up to ${lock_wait} s)"
      sleep 5
      waited=$((waited + 5))
      continue
    fi
    printf '%s\n' "$out" >&2
    return 1
  done
}

mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$here/packages.txt" | grep -v '^$')

echo "setup: checking ${#wanted[@]} Debian packages (scripts/packages.txt)"
missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  if [ "$status" != "install ok installed" ]; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: ${#missing[@]} missing: ${missing[*]}"
  echo "setup: reading the package lists (apt-get update; waits up to ${lock_wait} s for another install)"
  update_lists
  echo "setup: installing ${missing[*]}"
  "${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  echo "setup: installed"
else
  echo "setup: every package is installed"
fi

# vsftpd, a data server of the tests, conflicts with proftpd-core as a
# Debian package: its program is unpacked from its package instead, into
# /opt/velkor-peers/vsftpd (tests/peers/vsftpd_peer.h looks there).
vsftpd_dir=/opt/velkor-peers/vsftpd
if [ ! -x /usr/sbin/vsftpd ] && [ ! -x "$vsftpd_dir/usr/sbin/vsftpd" ]; then
  echo "setup: unpacking vsftpd into $vsftpd_dir (a test peer)"
  tmp=$(mktemp -d)
  chmod 755 "$tmp"
  if ! (cd "$tmp" && apt-get download vsftpd >/dev/null 2>&1); then
    update_lists
    (cd "$tmp" && apt-get download vsftpd >/dev/null 2>&1) || true
  fi
  if ls "$tmp"/vsftpd_*.deb >/dev/null 2>&1; then
    "${sudo_cmd[@]}" mkdir -p "$vsftpd_dir"
    "${sudo_cmd[@]}" dpkg -x "$tmp"/vsftpd_*.deb "$vsftpd_dir"
  else
    echo "setup: vsftpd could not be fetched; its tests will be skipped"
  fi
  rm -rf "$tmp"
fi

# The locale tests run under an Italian locale (decimal comma) to prove that
# files are still written with ".".
if ! locale -a 2>/dev/null | grep -qi '^it_IT\.utf-\?8$'; then
  echo "setup: generating the locale it_IT.UTF-8 (the tests use it)"
  if ! grep -q '^it_IT.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'it_IT.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
