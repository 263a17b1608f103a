#!/usr/bin/env bash
# Fails on any source file that clang-format would change (.clang-format)
# and on any clang-tidy finding (.clang-tidy). clang-tidy runs in parallel,
# one process a file, on the project's own sources only, over the compile
# database of a build folder configured here (by clang, with the tests and
# the fuzz targets; nothing is built).
#
# Usage: scripts/check-style.sh [--format | --tidy] [-j JOBS] [build folder]
#   --format   only the layout check (no build folder needed)
#   --tidy     only the static checks
#   -j JOBS    clang-tidy processes at once (default: the number of cores)
#   build folder: default build-style
# Exit status: 0 clean, 1 findings, 2 wrong command line.
# Needs: sh scripts/install-packages.sh build test style
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
usage="usage: scripts/check-style.sh [--format | --tidy] [-j JOBS] [build folder]"
run_format=1
run_tidy=1
jobs="$(nproc)"
build_dir="$source_dir/build-style"
while [ $# -gt 0 ]; do
  case "$1" in
    --format) run_tidy=0 ;;
    --tidy) run_format=0 ;;
    -j)
      [ $# -ge 2 ] || { echo "check-style: -j needs a number" >&2; exit 2; }
      jobs="$2"
      shift
      ;;
    -j*) jobs="${1#-j}" ;;
    -h | --help) echo "$usage"; exit 0 ;;
    -*) echo "check-style: unknown option $1" >&2; echo "$usage" >&2; exit 2 ;;
    *) build_dir="$1" ;;
  esac
  shift
done
if [ "$run_format" = 0 ] && [ "$run_tidy" = 0 ]; then
  echo "check-style: --format and --tidy each run one check; give neither for both" >&2
  exit 2
fi
case "$jobs" in
  '' | *[!0-9]* | 0) echo "check-style: -j needs a number of at least 1, not '$jobs'" >&2; exit 2 ;;
esac

cd "$source_dir"
folders=(banner bench fuzz kiosk platform tests tools)
failed=0

if [ "$run_format" = 1 ]; then
  mapfile -t sources < <(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
  if ! report="$(clang-format --dry-run --Werror "${sources[@]}" 2>&1)"; then
    # One line a file rather than every line that would change.
    mapfile -t unformatted < <(printf '%s\n' "$report" |
      sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: .*\[-Wclang-format-violations\]$/\1/p' | uniq)
    if [ "${#unformatted[@]}" -gt 0 ]; then
      printf '%s\n' "${unformatted[@]}"
      echo "clang-format: ${#unformatted[@]} of ${#sources[@]} files are not laid out as .clang-format says" \
        "(clang-format -i FILE; clang-format --dry-run FILE shows where)" >&2
    else
      printf '%s\n' "$report" >&2
    fi
    failed=1
  else
    echo "clang-format: ${#sources[@]} files, all laid out as .clang-format says"
  fi
fi

if [ "$run_tidy" = 1 ]; then
  start=$SECONDS
  # Configured by clang, so that the fuzz targets are in the compile
  # database too and clang reads the very options it is given.
  configure=(-DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=ON)
  if command -v clang++ >/dev/null; then
    configure+=(-DCMAKE_CXX_COMPILER=clang++ -DPARDESK_FUZZ=ON)
    # A folder configured earlier by another compiler starts afresh.
    if grep -q '^CMAKE_CXX_COMPILER:' "$build_dir/CMakeCache.txt" 2>/dev/null &&
      ! grep -q '^CMAKE_CXX_COMPILER:.*clang++$' "$build_dir/CMakeCache.txt"; then
      rm -rf "$build_dir/CMakeCache.txt" "$build_dir/CMakeFiles"
    fi
  else
    echo "clang-tidy: no clang++, so the fuzz targets are not checked" >&2
  fi
  cmake -S "$source_dir" -B "$build_dir" "${configure[@]}" >/dev/null
  # The project's own files of the compile database, in no build folder.
  pattern="^$source_dir/($(IFS='|'; echo "${folders[*]}"))/"
  mapfile -t units < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build_dir/compile_commands.json" |
    grep -E "$pattern" | sed "s|^$source_dir/||" | sort -u)
  logs="$(mktemp -d)"
  trap 'rm -rf "$logs"' EXIT
  # Headers are checked through the files that include them, those of the
  # project's folders only. Warning options that only GCC knows are let be
  # (a build folder configured without clang).
  header_filter="$pattern"
  export build_dir header_filter logs
  # shellcheck disable=SC2016  # expanded by the inner shell
  printf '%s\n' "${units[@]}" | xargs -P "$jobs" -I{} bash -c '
    log="$logs/$(printf %s "$1" | tr / _).log"
    if ! clang-tidy -quiet -p "$build_dir" --header-filter="$header_filter" \
        --extra-arg=-Wno-unknown-warning-option "$1" >"$log" 2>&1; then
      touch "$log.failed"
    fi' _ {}
  found=0
  for unit in "${units[@]}"; do
    log="$logs/$(printf %s "$unit" | tr / _).log"
    if [ -e "$log.failed" ]; then
      found=$((found + 1))
      echo "== $unit"
      # The steps that add up to a function's complexity are left out:
      # clang-tidy -p BUILD FILE shows them.
      grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$log" |
        awk '/note: (\+[0-9]+|nesting level increased)/ { skip = 2; next } skip > 0 { skip--; next } { print }' || true
    fi
  done
  if [ "$found" -gt 0 ]; then
    echo "clang-tidy: findings in $found of ${#units[@]} files, above ($((SECONDS - start)) s, -j $jobs)" >&2
    failed=1
  else
    echo "clang-tidy: ${#units[@]} files clean ($((SECONDS - start)) s, -j $jobs)"
  fi
fi
exit "$failed"
