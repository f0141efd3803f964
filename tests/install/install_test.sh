#!/usr/bin/env bash
# `cmake --install --strip` puts both programs and their manual pages under
# a prefix, stripped of compiler notes, and the installed programs work.
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR
set -u
. "$(dirname "$0")/../support/test_lib.sh"
cmake=$1
build_dir=$2
source_dir=$3

"$cmake" --install "$build_dir" --prefix "$work/prefix" --strip >"$work/install.log" || fail "cmake --install failed: $(cat "$work/install.log")"
for program in tab2fixed tab2fixed-check; do
  [ -x "$work/prefix/bin/$program" ] || fail "bin/$program is not installed"
  ls "$work/prefix/share/man/man1/$program.1"* >/dev/null 2>&1 || fail "the manual page of $program is not installed"
  if command -v readelf >/dev/null && readelf -S "$work/prefix/bin/$program" | grep -qE '\.comment|\.note[[:space:]]'; then
    fail "bin/$program keeps a .comment or .note section after --strip"
  fi
done
# What speaks of the Debian package alone stays out of a prefix.
[ ! -e "$work/prefix/share/lintian" ] || fail "an install into a prefix writes share/lintian, which belongs in the package"
"$work/prefix/bin/tab2fixed-check" "$source_dir/examples/primes.f" || fail "the installed tab2fixed-check failed"
"$work/prefix/bin/tab2fixed" "$source_dir/examples/primes.f" "$work/primes.f" || fail "the installed program failed"
cmp "$work/primes.f" "$source_dir/tests/e2e/expected/primes.f" || fail "the installed program converts otherwise"
echo "installed and converted"
