# Helpers for the runs of parprint. Sourced by the *_test.sh scripts, which
# are run as: bash script PARPRINT ARTEFACT_DIR
set -euo pipefail

PARPRINT=$(readlink -f "${1:?parprint program}")
ARTEFACTS=${2:?folder for pictures}
SOURCE_DIR=$(readlink -f "$(dirname "${BASH_SOURCE[0]}")/../..")
GOLDEN="$SOURCE_DIR/tests/kiosk/printing/golden"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# The system's paper must not decide what the tests expect.
export PAPERSIZE=a4

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

skip() {
  echo "SKIP: $*"
  exit 77
}

need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (Debian package poppler-utils or cups)"
  done
}

# Runs parprint; its exit status is in $status, its error output in $WORK/err.
run() {
  status=0
  "$PARPRINT" "$@" 2>"$WORK/err" >"$WORK/out" || status=$?
}

expect_status() {
  [ "$status" = "$1" ] || fail "parprint $2: exit status $status, not $1: $(cat "$WORK/err")"
}

valid_pdf() {
  pdfinfo "$1" >"$WORK/info" 2>&1 || fail "pdfinfo finds $1 not valid: $(cat "$WORK/info")"
}

pages_of() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }
