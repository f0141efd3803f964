#!/usr/bin/env bash
# Round trip through a real compiler: gfortran reads tab form itself in
# fixed-form mode, so each example converted for a build's line length
# must compile at that line length to the same program as the original:
# the same output when run, the same assembly at -O0. It runs at 72
# columns (gfortran's default) and at 132. The converted copy is built
# with TABs as errors, as a reader of standard fixed form would take them.
# An example ending in .F is preprocessed. tab2fixed-check, at the same
# line length, finds no statement text pushed past it.
# Usage: gfortran_roundtrip.sh PROGRAM SOURCE_DIR CHECK_PROGRAM
# Exits 77 (skipped) when gfortran is not installed.
set -u
. "$(dirname "$0")/../support/test_lib.sh"
prog=$1
source_dir=$2
check=$3

needs gfortran "round trip"

# Compiles and runs SOURCE inside its folder at LENGTH columns: SOURCE.out
# is what it printed, SOURCE.s its assembly. Both copies have the same
# file name, so the assembly names the same file too.
build_and_run() {
  local folder=$1 file=$2 length=$3
  local name=${file%.*}
  shift 3
  (
    cd "$folder" || exit 1
    gfortran -ffixed-form -std=legacy -ffixed-line-length-"$length" "$@" -o "$name.exe" "$file" &&
      ./"$name.exe" >"$name.out" &&
      gfortran -ffixed-form -std=legacy -ffixed-line-length-"$length" "$@" -S -O0 -o "$name.s" "$file"
  ) || fail "$folder/$file does not build and run at $length columns"
}

count=0
for length in 72 132; do
  mkdir "$work/tab-$length" "$work/fixed-$length"
  for example in "$source_dir"/examples/*.f "$source_dir"/examples/*.F; do
    file=$(basename "$example")
    name=${file%.*}
    tab=$work/tab-$length
    fixed=$work/fixed-$length
    cp "$example" "$tab/$file"
    "$prog" --line-length="$length" "$tab/$file" "$fixed/$file" || fail "$name: tab2fixed failed at $length columns"
    build_and_run "$tab" "$file" "$length"
    build_and_run "$fixed" "$file" "$length" -Werror=tabs
    cmp "$tab/$name.out" "$fixed/$name.out" || fail "$name: at $length columns the converted program prints something else"
    cmp "$tab/$name.s" "$fixed/$name.s" || fail "$name: at $length columns the converted program compiles to other assembly"
    "$check" --no-notes --line-length="$length" "$example" >"$work/check.out"
    if grep -q 'past-line-length' "$work/check.out"; then
      fail "$name: tab2fixed-check finds text past $length columns: $(cat "$work/check.out")"
    fi
    echo "$name at $length columns: same output and assembly"
    count=$((count + 1))
  done
done
[ "$count" -gt 0 ] || fail "no examples found in $source_dir/examples"
