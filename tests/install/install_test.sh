#!/usr/bin/env bash
# `cmake --install` puts the program and its manual page under a prefix,
# and the installed program converts a file.
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR
set -u
cmake=$1
build_dir=$2
source_dir=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cmake" --install "$build_dir" --prefix "$work/prefix" >"$work/install.log" || fail "cmake --install failed: $(cat "$work/install.log")"
[ -x "$work/prefix/bin/tab2fixed" ] || fail "bin/tab2fixed is not installed"
[ -f "$work/prefix/share/man/man1/tab2fixed.1" ] || fail "share/man/man1/tab2fixed.1 is not installed"
"$work/prefix/bin/tab2fixed" "$source_dir/examples/primes.f" "$work/primes.f" || fail "the installed program failed"
cmp "$work/primes.f" "$source_dir/tests/e2e/expected/primes.f" || fail "the installed program converts otherwise"
echo "installed and converted"
