#!/bin/sh
# Builds the Debian package in a build folder (the first argument, or
# build-deb; a folder already configured, such as the tests' build, is only
# brought up to date), installs it with dpkg, tries the installed files (the
# version, the manual page, an estimate of an installed example) and removes
# it again.  Needs root, dpkg-dev (dpkg-shlibdeps) and man-db.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-deb}
if dpkg -s vurn >/dev/null 2>&1; then
  echo "deb-test: a package vurn is installed already; remove it first (dpkg -r vurn)" >&2
  exit 1
fi
launcher=
command -v ccache >/dev/null && launcher=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVURN_TESTS=OFF $launcher >/dev/null
fi
cmake --build "$build" -j2 --target vurn vurn_man >/dev/null
rm -f "$build"/vurn_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/vurn_*.deb)
version=$(dpkg-deb -f "$deb" Version)
echo "deb-test: $deb depends on: $(dpkg-deb -f "$deb" Depends)"

dpkg -i "$deb" >/dev/null
trap 'dpkg -r vurn >/dev/null 2>&1 || true' EXIT
fail() {
  echo "deb-test: $*" >&2
  exit 1
}
[ "$(command -v vurn)" = /usr/bin/vurn ] || fail "vurn is not /usr/bin/vurn"
[ "$(vurn --version)" = "vurn $version" ] || fail "vurn --version says $(vurn --version), the package $version"
[ "$(man -w vurn)" = /usr/share/man/man1/vurn.1.gz ] || fail "man -w vurn: $(man -w vurn 2>&1)"
man vurn 2>/dev/null | grep -q vurn || fail "man vurn shows no page"
for f in README.md data-format.md formats.md performance.md; do
  [ -f "/usr/share/doc/vurn/$f" ] || fail "/usr/share/doc/vurn/$f is not installed"
done
out=$(vurn --tsv /usr/share/doc/vurn/examples/diploid_study.nex)
echo "$out" | grep -q "	estimated" || fail "no estimate of an installed example: $out"
dpkg -r vurn >/dev/null
trap - EXIT
[ ! -e /usr/bin/vurn ] || fail "dpkg -r left /usr/bin/vurn"
dpkg -s vurn >/dev/null 2>&1 && fail "vurn is still installed"
echo "deb-test: 1 passed, 0 failed"
