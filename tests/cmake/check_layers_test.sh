# The layer check on a small tree of its own: two libraries (low, and high
# linking low), a test binary linking high, a shared test fixture, and a
# helper of the benchmarks. Each case adds one include and expects the check
# to pass or to name the fault.
#   bash tests/cmake/check_layers_test.sh SOURCE_DIR
set -euo pipefail
check="$(readlink -f "${1:?source folder}")/cmake/check_layers.cmake"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$tree/low" "$tree/high" "$tree/tests/high" "$tree/tests/support/high" "$tree/bench"
cat >"$tree/layers.cmake" <<'LAYERS'
set(layer_sources_low "low/low.cpp")
set(layer_links_low "")
set(layer_sources_high "high/high.cpp;high/high_main.cpp")
set(layer_links_high "low")
set(layer_sources_high_tests "tests/high/high_test.cpp")
set(layer_links_high_tests "high")
set(layer_sources_low_tests "tests/low_test.cpp")
set(layer_links_low_tests "low")
set(layer_targets "low;high;high_tests;low_tests")
LAYERS

reset() {
  for f in low/low.h low/low.cpp low/only.h high/high.h high/high.cpp high/high_main.cpp \
    tests/high/high_test.cpp tests/low_test.cpp tests/support/high/fixture.h bench/helper.h; do
    : >"$tree/$f"
  done
}

# expect FILE INCLUDE ok|"words of the report"
while IFS='|' read -r file include expected; do
  [ -n "$file" ] || continue
  reset
  echo "#include \"$include\"" >>"$tree/$file"
  set +e
  report=$(cmake -DSOURCE_DIR="$tree" -DLAYERS="$tree/layers.cmake" -P "$check" 2>&1)
  status=$?
  set -e
  if [ "$expected" = ok ]; then
    [ "$status" = 0 ] || fail "$file including $include was refused: $report"
  else
    [ "$status" != 0 ] || fail "$file including $include passed"
    echo "$report" | tr -s ' \n' ' ' | grep -F -- "$expected" >/dev/null || fail "$file including $include: $report"
  fi
done <<'CASES'
high/high.cpp|low/low.h|ok
high/high_main.cpp|high/high.h|ok
low/low.cpp|low/only.h|ok
tests/high/high_test.cpp|low/low.h|ok
tests/high/high_test.cpp|tests/support/high/fixture.h|ok
low/low.cpp|high/high.h|low/low.cpp includes "high/high.h" of high, which low does not link
low/low.h|high/high.h|low/low.h includes "high/high.h" of high, which low does not link
low/only.h|high/high.h|low/only.h includes "high/high.h" of high, which low does not link
tests/low_test.cpp|high/high.h|of high, which low_tests does not link
high/high.cpp|low.h|which is no path from the top of the checkout
high/high.cpp|tests/support/high/fixture.h|a helper of tests/ only
high/high.cpp|bench/helper.h|a helper of bench/ only
tests/support/high/fixture.h|high/high.h|ok
CASES

# A fixture is checked as part of the binary that includes it.
reset
echo '#include "high/high.h"' >"$tree/tests/support/high/fixture.h"
echo '#include "tests/support/high/fixture.h"' >"$tree/tests/low_test.cpp"
if report=$(cmake -DSOURCE_DIR="$tree" -DLAYERS="$tree/layers.cmake" -P "$check" 2>&1); then
  fail "a fixture reaching past what its includer links passed"
fi
echo "$report" | tr -s ' \n' ' ' | grep -F 'tests/support/high/fixture.h includes "high/high.h" of high, which low_tests does not link' >/dev/null ||
  fail "fixture: $report"
echo "ok: the layer check passes what the links allow and names every include past them"
