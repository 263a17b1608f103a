#!/usr/bin/env bash
# Fails on any source file that clang-format would change (.clang-format)
# and on any clang-tidy finding (.clang-tidy) over the compile database of a
# build folder configured here with the tests (the fuzz targets are in it
# only when that folder is configured with clang and -DPARDESK_FUZZ=ON).
# Usage: scripts/check-style.sh [build folder]   (default: build-style)
# Needs: sh scripts/install-packages.sh build test style
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$source_dir/build-style}"
cd "$source_dir"
folders=(banner bench fuzz kiosk platform tests tools)
mapfile -t sources < <(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
failed=0

echo "clang-format: ${#sources[@]} files"
if ! clang-format --dry-run --Werror "${sources[@]}"; then
  echo "clang-format: the files above are not laid out as .clang-format says (clang-format -i FILE)" >&2
  failed=1
fi

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=ON >/dev/null
# Every translation unit of the project's folders; headers are checked
# through them (HeaderFilterRegex). The GCC-only warning options of the
# build are unknown to clang.
pattern="$source_dir/($(IFS='|'; echo "${folders[*]}"))/"
echo "clang-tidy: the compile database of $build_dir"
if ! run-clang-tidy -quiet -p "$build_dir" -j "$(nproc)" -extra-arg=-Wno-unknown-warning-option "$pattern"; then
  echo "clang-tidy: findings above" >&2
  failed=1
fi
exit "$failed"
