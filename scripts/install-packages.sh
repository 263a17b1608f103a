#!/bin/sh
# Installs the Debian packages named in scripts/packages/LIST.list for each
# LIST given (build: what building the programs needs; test: what the tests
# need on top). Runs apt-get directly as root, through sudo otherwise, and
# installs only what is missing.
set -eu
here=$(dirname "$0")
[ $# -gt 0 ] || { echo "usage: $0 build|test..." >&2; exit 2; }
wanted=""
for list in "$@"; do
  file="$here/packages/$list.list"
  [ -r "$file" ] || { echo "$0: no package list $file" >&2; exit 2; }
  wanted="$wanted $(sed -e 's/#.*//' "$file" | tr -s ' \t\n' ' ')"
done
missing=""
for p in $wanted; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep 'install ok installed' >/dev/null || missing="$missing $p"
done
[ -n "$missing" ] || exit 0
if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update -qq
# shellcheck disable=SC2086
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 $missing
