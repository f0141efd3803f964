#!/usr/bin/env bash
# `cpack -G DEB` makes a Debian package that holds both programs, their
# manual pages, the copyright, changelog and lintian overrides under /usr,
# with the package's name and version, and lintian finds no error and no
# warning in it, pedantic tags included. Without lintian the lint is
# reported as skipped.
# Usage: deb_package_test.sh BUILD_DIR VERSION
set -u
. "$(dirname "$0")/../support/test_lib.sh"
build_dir=$1
version=$2
needs dpkg-deb "package check"

cd "$build_dir" || exit 1
rm -f tab2fixed_*.deb
cpack -G DEB >cpack.log 2>&1 || fail "cpack failed: $(cat cpack.log)"
package=$(ls tab2fixed_*.deb 2>/dev/null | head -n 1)
[ -n "$package" ] || fail "cpack made no tab2fixed_*.deb"

files=$(dpkg-deb -c "$package" | awk '{print $6}')
for wanted in ./usr/bin/tab2fixed ./usr/bin/tab2fixed-check \
    ./usr/share/man/man1/tab2fixed.1.gz ./usr/share/man/man1/tab2fixed-check.1.gz \
    ./usr/share/doc/tab2fixed/copyright ./usr/share/doc/tab2fixed/changelog.gz \
    ./usr/share/lintian/overrides/tab2fixed; do
  grep -qx "$wanted" <<<"$files" || fail "$package lacks $wanted; it holds: $files"
done
[ "$(dpkg-deb -f "$package" Package)" = tab2fixed ] || fail "the package is not named tab2fixed"
[ "$(dpkg-deb -f "$package" Version)" = "$version" ] || fail "the package version is not $version"
[ -n "$(dpkg-deb -f "$package" Maintainer)" ] || fail "the package names no maintainer"
echo "$package:"
dpkg-deb -c "$package"
if ! command -v lintian >/dev/null; then
  echo "lintian is not installed: the package was checked but not linted, so this reports a skip"
  exit 77
fi
lintian --pedantic "$package" >lintian.log 2>&1
cat lintian.log
if grep -E '^[EW]: ' lintian.log; then
  fail "lintian reports errors or warnings"
fi
echo "lintian --pedantic: no error, no warning"
