# The systemd unit folder follows the install prefix of a build folder: a
# folder configured with the default prefix and then for the package (as
# scripts/build-package.sh does) installs its units under /usr's folder, and
# a folder set by hand stays as set, whatever the prefix.
#   bash tests/packaging/unit_folder.sh SOURCE_DIR
set -euo pipefail
source_dir=$(readlink -f "${1:?source folder}")
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
unit_dir() { sed -n 's/^PARDESK_SYSTEMD_UNIT_DIR:[A-Z]*=//p' "$build/CMakeCache.txt"; }
configure() { cmake -S "$source_dir" -B "$build" -DBUILD_TESTING=OFF "$@" >/dev/null; }

configure
[ "$(unit_dir)" = /usr/local/lib/systemd/system ] || fail "the default prefix gave $(unit_dir)"
configure -DCMAKE_INSTALL_PREFIX=/usr
case "$(unit_dir)" in
  /lib/systemd/system | /usr/lib/systemd/system) ;;
  *) fail "after the prefix /usr the units go to $(unit_dir)" ;;
esac
configure -DPARDESK_SYSTEMD_UNIT_DIR=/opt/units
configure -DCMAKE_INSTALL_PREFIX=/opt/pardesk
[ "$(unit_dir)" = /opt/units ] || fail "the unit folder set by hand became $(unit_dir)"
echo "ok: the unit folder follows the prefix, and one set by hand stays"
