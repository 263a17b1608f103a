#!/bin/sh
# Builds the Debian package of the programs in BUILD_DIR (default
# build-deb): a release build installed under /usr, without the tests (and
# without GoogleTest, which building the programs must not need), and with
# compiler warnings left warnings: a newer compiler must not stop it.
# Prints the path of the .deb it made. The compiler and linker flags are
# Debian's own (dpkg-buildflags), with every hardening option.
set -eu
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-build-deb}
cmake --no-warn-unused-cli -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF -DPARDESK_WERROR=OFF -DPARDESK_BENCH=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >/dev/null
cmake --build "$build_dir" -j"$(nproc)" >/dev/null
cd "$build_dir"
rm -f pardesk_*.deb
cpack -G DEB >cpack.log 2>&1 || { cat cpack.log >&2; exit 1; }
ls "$(pwd)"/pardesk_*.deb
