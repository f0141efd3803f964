#!/usr/bin/env bash
# find_package(tab2fixed) from an install: a tiny Fortran project of
# tab-form files converts them with tab2fixed_convert(), builds and runs;
# a preprocessed source keeps its macros; two sources of the same name
# outside the project get outputs of their own; a tab-form include file
# keeps its name and is found ahead of the tab-form one; a changed source
# or include is converted again and what uses it rebuilt; a failed
# conversion leaves no file. A statement that TABs push past column 72 is
# fitted for the default build of 72 columns, and LINE_LENGTH 132 reaches
# tab2fixed for a build of 132; a line length that is none of these stops
# the configuration.
# Usage: cmake_package_test.sh CMAKE BUILD_DIR
# Exits 77 (skipped) when gfortran is not installed.
set -u
. "$(dirname "$0")/../support/test_lib.sh"
cmake=$1
build_dir=$2
needs gfortran "CMake package test"

"$cmake" --install "$build_dir" --prefix "$work/prefix" >"$work/install.log" || fail "cmake --install failed: $(cat "$work/install.log")"

mkdir -p "$work/project/legacy/include" "$work/shared/one" "$work/shared/two"
cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(legacy Fortran)
find_package(tab2fixed 1 REQUIRED)
# The tab-form include folder is on the path already, as in a project
# built before conversion: the converted one must be found first.
include_directories(legacy/include)
tab2fixed_convert(fixed_sources main.FOR legacy/twice.for ../shared/one/part.for ../shared/two/part.for
  INCLUDES legacy/include/FACTOR.CMN)
add_executable(legacy ${fixed_sources})
tab2fixed_convert(deep_sources legacy/deep.for)
add_executable(deep ${deep_sources})
tab2fixed_convert(wide_sources LINE_LENGTH 132 wide.for)
add_executable(wide ${wide_sources})
target_compile_options(wide PRIVATE -ffixed-line-length-132)
foreach(program tab2fixed::tab2fixed tab2fixed::tab2fixed-check tab2fixed::check)
  if(NOT TARGET ${program})
    message(FATAL_ERROR "the package defines no ${program}")
  endif()
endforeach()
# The check runs from the build on the converted sources' originals.
add_custom_target(hazards COMMAND tab2fixed::tab2fixed-check ${CMAKE_CURRENT_SOURCE_DIR}/legacy)
CMAKE
# A preprocessed main program with TAB-indented blocks, a function, and
# two subroutines of the same file name in folders outside the project,
# in tab form with DOS line ends.
printf '#define OFFSET 0\r\n\tPROGRAM MAIN\r\n\tINTEGER TWICE, N\r\n\tN = 0\r\n\tCALL ONE(N)\r\n\tCALL TWO(N)\r\n\tIF (N .EQ. 3) THEN\r\n\t\t\tN = 0\r\n\tEND IF\r\n#ifdef OFFSET\r\n\tWRITE (6, 10) TWICE(21) + OFFSET + N\r\n#else\r\n\tWRITE (6, 10) -1\r\n#endif\r\n10\tFORMAT (1X, I5)\r\n\tEND\r\n' >"$work/project/main.FOR"
printf '\tSUBROUTINE ONE(N)\r\n\tN = N + 1\r\n\tEND\r\n' >"$work/shared/one/part.for"
printf '\tSUBROUTINE TWO(N)\r\n\tN = N + 2\r\n\tEND\r\n' >"$work/shared/two/part.for"
write_twice() {
  printf '\tINTEGER FUNCTION TWICE(N)\r\n\tINTEGER N\r\n\tINCLUDE \047FACTOR.CMN\047\r\n\tTWICE = N *\r\n\t1\t%s * FACTOR\r\n\tEND\r\n' "$1" >"$work/project/legacy/twice.for"
}
# The include in tab form: a TAB-indented declaration that no fixed-form
# compiler reads as it stands.
write_factor() {
  printf '\tINTEGER FACTOR\r\n\tPARAMETER (FACTOR = %s)\r\n' "$1" >"$work/project/legacy/include/FACTOR.CMN"
}
write_twice 2
printf '\tPROGRAM DEEP\r\n\tINTEGER N\r\n\tN = 0\r\n\tIF (N .EQ. 0)\t\t\t\t\t\tN = 1000 + 2000 + 3000 + 4000 + 5000 + 6000 + 7\r\n\tWRITE (6, *) N\r\n\tEND\r\n' >"$work/project/legacy/deep.for"
printf '\tPROGRAM WIDE\r\n\tINTEGER N\r\n\tN = 0\r\n\tIF (N .EQ. 0)\t\t\t\t\t\t\t\t\t\t\tN = 1000 + 2000 + 3000 + 4000 + 5000 + 6000 + 7000 + 8000 + 9000 + 11\r\n\tWRITE (6, *) N\r\n\tEND\r\n' >"$work/project/wide.for"
write_factor 1

build_and_run() {
  "$cmake" --build "$work/build" >"$work/build.log" 2>&1 || fail "the project does not build: $(tail -20 "$work/build.log")"
  "$work/build/legacy" | tr -d ' '
}

"$cmake" -S "$work/project" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/configure.log" 2>&1 ||
  fail "the project does not configure: $(tail -20 "$work/configure.log")"
[ "$(build_and_run)" = 42 ] || fail "the converted program printed '$(build_and_run)', expected 42"
[ "$("$work/build/deep" | tr -d ' ')" = 21007 ] || fail "the fitted program printed '$("$work/build/deep")', expected 21007"
[ "$("$work/build/wide" | tr -d ' ')" = 45011 ] || fail "the program built at 132 columns printed '$("$work/build/wide")', expected 45011"
if awk 'length($0) > 73' "$work/build/tab2fixed/legacy/deep.f" | grep -q .; then
  fail "the statement of deep.for was not fitted within 72 columns"
fi
"$cmake" --build "$work/build" --target hazards >"$work/hazards.log" 2>&1 ||
  fail "tab2fixed::tab2fixed-check did not run clean: $(tail -20 "$work/hazards.log")"
converted="$work/build/tab2fixed/legacy/twice.f"
[ -f "$converted" ] || fail "no converted file at $converted"
if grep -q "$(printf '\t')" "$converted"; then fail "the converted file holds a TAB"; fi
[ -f "$work/build/tab2fixed/main.F" ] || fail "the preprocessed source was not converted to main.F: $(ls "$work/build/tab2fixed")"
include="$work/build/tab2fixed/legacy/include/FACTOR.CMN"
[ -f "$include" ] || fail "the include was not converted under its own name: $(ls -R "$work/build/tab2fixed")"
if grep -q "$(printf '\t')" "$include"; then fail "the converted include holds a TAB"; fi
for part in one two; do
  [ -f "$work/build/tab2fixed/__/shared/$part/part.f" ] || fail "no output of its own for shared/$part/part.for"
done

# The source changes: its conversion is made again.
sleep 1
write_twice 3
[ "$(build_and_run)" = 63 ] || fail "after a change to the source the program printed '$(build_and_run)', expected 63"

# The include changes: it is converted again and what includes it rebuilt.
sleep 1
write_factor 2
[ "$(build_and_run)" = 126 ] || fail "after a change to the include the program printed '$(build_and_run)', expected 126"

# A conversion that fails removes its output, so nothing stale is kept.
: >"$work/stale.f"
if "$cmake" -DTAB2FIXED="$work/prefix/bin/tab2fixed" -DINPUT="$work/missing.for" -DOUTPUT="$work/stale.f" \
    -P "$(find "$work/prefix" -name tab2fixedRun.cmake)" >"$work/run.log" 2>&1; then
  fail "a failed conversion was reported as success"
fi
[ ! -e "$work/stale.f" ] || fail "a failed conversion left its output behind"
mkdir "$work/bad"
cat >"$work/bad/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(bad NONE)
find_package(tab2fixed 1 REQUIRED)
tab2fixed_convert(sources LINE_LENGTH wide main.for)
CMAKE
if "$cmake" -S "$work/bad" -B "$work/bad-build" -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/bad.log" 2>&1; then
  fail "LINE_LENGTH wide was taken"
fi
grep -q "LINE_LENGTH must be a number of columns or none" "$work/bad.log" || fail "LINE_LENGTH wide was not named: $(cat "$work/bad.log")"
echo "built, ran, fitted at 72 and 132 columns, rebuilt after a change to a source and to an include, and removed a failed conversion"
