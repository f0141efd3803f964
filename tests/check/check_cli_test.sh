#!/usr/bin/env bash
# End-to-end cases for tab2fixed-check: each case runs the built program in
# a fresh folder and checks standard output, standard error and the status.
# Usage: check_cli_test.sh PROGRAM SOURCE_DIR CASE
set -u
prog=$1
source_dir=$2
case_name=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

fail() {
  echo "FAIL $case_name: $*" >&2
  exit 1
}

# Runs the program; leaves its status in $status, its output in out and its
# standard error in err.
run() {
  "$prog" "$@" >out 2>err
  status=$?
}

expect_status() {
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1 (stderr: $(cat err))"
}

# expect_file FILE LINES...: FILE holds exactly these lines.
expect_file() {
  local file=$1
  shift
  printf '%s\n' "$@" | cmp -s - "$file" || fail "$file holds '$(cat "$file")', expected '$(printf '%s\n' "$@")'"
}

make_clean() { printf '10\tX = 1\r\n\t1\tY = 2\r\n' >"$1"; }
make_hazard() { printf '\tS = 1\r\n\tS = '\''A\tB'\''\r\n' >"$1"; }
hazard_line() { echo "$1:2:8: warning: a TAB inside a character constant becomes 4 SPACEs in output columns 13-16 [tab-in-text]"; }

case_clean_file_is_quiet() {
  make_clean clean.f
  run clean.f
  expect_status 0
  [ ! -s out ] && [ ! -s err ] || fail "a clean file printed something: $(cat out err)"
}

case_finding_in_the_form_compilers_use() {
  make_hazard bad.f
  run bad.f
  expect_status 1
  expect_file out "$(hazard_line bad.f)"
  [ ! -s err ] || fail "unexpected standard error: $(cat err)"
}

case_standard_input() {
  make_hazard bad.f
  "$prog" - <bad.f >out 2>err
  status=$?
  expect_status 1
  expect_file out "$(hazard_line -)"
}

case_several_files_in_order() {
  make_clean clean.f
  make_hazard bad.f
  run bad.f clean.f bad.f
  expect_status 1
  expect_file out "$(hazard_line bad.f)" "$(hazard_line bad.f)"
}

case_unreadable_file_among_good_ones() {
  make_hazard bad.f
  make_clean clean.f
  run missing.f bad.f clean.f
  expect_status 2
  expect_file err "tab2fixed-check: cannot open 'missing.f': No such file or directory"
  expect_file out "$(hazard_line bad.f)"
}

case_directory_is_refused() {
  mkdir folder
  run folder
  expect_status 2
  expect_file err "tab2fixed-check: cannot open 'folder': Is a directory"
}

case_read_error() {
  run /proc/self/mem
  expect_status 2
  expect_file err "tab2fixed-check: cannot read '/proc/self/mem': Input/output error"
}

case_help_and_version() {
  run --help
  expect_status 0
  grep -q '^usage: tab2fixed-check' out || fail "--help prints no usage: $(cat out)"
  grep -q 'past-column-72' out || fail "--help names no classes"
  run --version
  expect_status 0
  grep -qE '^tab2fixed-check [0-9]+\.[0-9]+\.[0-9]+$' out || fail "--version printed '$(cat out)'"
}

case_command_line_errors() {
  run
  expect_status 2
  grep -q '^usage: ' err || fail "no usage after a missing file: $(cat err)"
  run --frobnicate x.f
  expect_status 2
  grep -q "unknown option '--frobnicate'" err || fail "an unknown option was not named: $(cat err)"
}

case_double_dash_ends_options() {
  make_hazard ./--help
  run -- --help
  expect_status 1
  expect_file out "$(hazard_line --help)"
}

case_control_bytes_in_names_are_escaped() {
  run "$(printf 'bad\nname')"
  expect_status 2
  expect_file err "tab2fixed-check: cannot open 'bad\\nname': No such file or directory"
}

# One finding of every class, word for word.
case_every_class_report() {
  cp "$source_dir/tests/check/every_class.for" .
  run every_class.for
  expect_status 1
  cmp -s out "$source_dir/tests/check/expected/every_class.txt" ||
    fail "the report differs: $(diff out "$source_dir/tests/check/expected/every_class.txt")"
}

case_bundled_examples_are_clean() {
  run "$source_dir"/examples/*.f
  expect_status 0
  [ ! -s out ] || fail "the bundled examples draw findings: $(cat out)"
}

"case_$case_name"
