#!/usr/bin/env bash
# Round trip through a real compiler: gfortran reads tab form itself in
# fixed-form mode, so each example must compile to the same program before
# and after conversion: the same output when run, the same assembly at -O0.
# The converted copy is built with TABs as errors, as a reader of standard
# fixed form would take them. An example ending in .F is preprocessed.
# Usage: gfortran_roundtrip.sh PROGRAM SOURCE_DIR
# Exits 77 (skipped) when gfortran is not installed.
set -u
. "$(dirname "$0")/../support/test_lib.sh"
prog=$1
source_dir=$2

needs gfortran "round trip"

mkdir "$work/tab" "$work/fixed"

# Compiles and runs SOURCE inside its folder: SOURCE.out is what it printed,
# SOURCE.s its assembly. Both copies have the same file name, so the
# assembly names the same file too.
build_and_run() {
  local folder=$1 file=$2
  local name=${file%.*}
  shift 2
  (
    cd "$folder" || exit 1
    gfortran -ffixed-form -std=legacy "$@" -o "$name.exe" "$file" &&
      ./"$name.exe" >"$name.out" &&
      gfortran -ffixed-form -std=legacy "$@" -S -O0 -o "$name.s" "$file"
  ) || fail "$folder/$file does not build and run"
}

count=0
for example in "$source_dir"/examples/*.f "$source_dir"/examples/*.F; do
  file=$(basename "$example")
  name=${file%.*}
  cp "$example" "$work/tab/$file"
  "$prog" "$work/tab/$file" "$work/fixed/$file" || fail "$name: tab2fixed failed"
  build_and_run "$work/tab" "$file"
  build_and_run "$work/fixed" "$file" -Werror=tabs
  cmp "$work/tab/$name.out" "$work/fixed/$name.out" || fail "$name: the converted program prints something else"
  cmp "$work/tab/$name.s" "$work/fixed/$name.s" || fail "$name: the converted program compiles to other assembly"
  echo "$name: same output and assembly"
  count=$((count + 1))
done
[ "$count" -gt 0 ] || fail "no examples found in $source_dir/examples"
