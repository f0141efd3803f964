#!/usr/bin/env bash
# The Meson recipe (meson/tab2fixed.meson) in a small project of two
# tab-form sources, built with Debian's meson and ninja and gfortran: the
# program it builds, a rebuild after an edit, and a failed conversion.
# Usage: meson_recipe_test.sh PROGRAM SOURCE_DIR CASE
set -u
. "$(dirname "$0")/../support/test_lib.sh"
prog=$1
source_dir=$2
case_name=$3
recipe=$source_dir/meson/tab2fixed.meson

cd "$work" || exit 1

# A program whose CALL, and the subroutine's argument list, go on on
# TAB-digit lines, as gfortran reads them only in tab form.
mkdir project
cp "$source_dir/tests/readers/solve.f" project/solve.for
printf '\tPROGRAM MAIN\r\n\tREAL A(3), B(3), C(3)\r\n\tDATA A /1.0, 2.0, 3.0/, B /4.0, 5.0, 6.0/\r\n\tCALL SOLVE(A, B,\r\n\t1\tC, 3)\r\n\tWRITE (*, 100) C\r\n100\tFORMAT (3F6.1)\r\n\tEND\r\n' >project/main.for
{
  echo "project('recipe', 'fortran')"
  cat "$recipe"
  echo "executable('prog', tab2fixed_fixed_form.process('main.for', 'solve.for'))"
} >project/meson.build

# setup [PROGRAM]: configures the build folder with PROGRAM (the one under
# test unless given) as the tab2fixed that Meson finds.
setup() {
  needs meson "the Meson build"
  needs ninja "the Meson build"
  needs gfortran "the Meson build"
  mkdir -p bin
  ln -sf "${1:-$prog}" bin/tab2fixed
  PATH=$PWD/bin:$PATH meson setup build project >setup.log 2>&1 || fail "meson setup failed: $(tail -n 20 setup.log)"
}

# build: runs ninja, its output in build.log, its status in $status.
build() {
  ninja -C build >build.log 2>&1
  status=$?
}

expect_program_prints() {
  [ "$(build/prog)" = "$1" ] || fail "the program prints '$(build/prog)', expected '$1'"
}

case_builds_the_converted_sources() {
  setup
  build
  [ "$status" -eq 0 ] || fail "the build failed: $(cat build.log)"
  expect_program_prints "   5.0   7.0   9.0"
  local name
  for name in main solve; do
    "$prog" "project/$name.for" expected.f
    cmp -s expected.f "build/prog.p/$name.f" || fail "build/prog.p/$name.f is not the conversion of $name.for"
  done
}

# An edit converts and compiles the file again; a source touched but not
# changed is converted again, and nothing compiled, since its conversion
# is the same.
case_converts_again_when_a_source_changes() {
  setup
  build
  sed -i 's|B /4.0, 5.0, 6.0/|B /4.0, 5.0, 7.0/|' project/main.for
  build
  [ "$status" -eq 0 ] || fail "the build after an edit failed: $(cat build.log)"
  grep -q "Generating 'prog.p/main.f'" build.log || fail "main.for was not converted again: $(cat build.log)"
  expect_program_prints "   5.0   7.0  10.0"
  touch project/solve.for
  build
  grep -q "Generating 'prog.p/solve.f'" build.log || fail "the touched solve.for was not converted again: $(cat build.log)"
  if grep -q Compiling build.log; then fail "an unchanged conversion was compiled again: $(cat build.log)"; fi
}

# A conversion that fails part-way, after it has written some of its
# output, fails the build and leaves no file; the next build converts it
# whole. ninja's log still holds the earlier conversion of the same
# source, so a partial file would pass for up to date.
case_failed_conversion_leaves_no_partial_file() {
  cat >failing-tab2fixed <<EOF
#!/bin/sh
if [ -n "\${FAIL_CONVERSION:-}" ]; then
  "$prog" "\$@" | head -c 100
  echo "tab2fixed: cannot read the input" >&2
  exit 255
fi
exec "$prog" "\$@"
EOF
  chmod +x failing-tab2fixed
  setup "$PWD/failing-tab2fixed"
  build
  [ "$status" -eq 0 ] || fail "the first build failed: $(cat build.log)"
  rm build/prog.p/solve.f
  FAIL_CONVERSION=1 build
  [ "$status" -ne 0 ] || fail "the build passed over a failed conversion"
  [ ! -e build/prog.p/solve.f ] || fail "a failed conversion left build/prog.p/solve.f ($(wc -c <build/prog.p/solve.f) bytes)"
  build
  [ "$status" -eq 0 ] || fail "the build after the failure failed: $(cat build.log)"
  "$prog" project/solve.for expected.f
  cmp -s expected.f build/prog.p/solve.f || fail "build/prog.p/solve.f is not the whole conversion after the failure"
}

# The README shows the recipe as the file has it.
case_readme_shows_the_recipe() {
  local line
  while IFS= read -r line; do
    [ -z "$line" ] || [ "${line#\#}" != "$line" ] || grep -qxF "$line" "$source_dir/README.md" ||
      fail "the README lacks the recipe's line '$line'"
  done <"$recipe"
}

"case_$case_name"
