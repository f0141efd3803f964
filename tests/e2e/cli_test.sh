#!/usr/bin/env bash
# End-to-end cases for the tab2fixed program: each case runs the built
# program in a fresh folder and checks the files, the exit status and
# standard error.  Usage: cli_test.sh PROGRAM SOURCE_DIR CASE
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

# Runs the program with the given arguments; leaves its status in $status and
# its standard error in the file err.
run() {
  "$prog" "$@" 2>err
  status=$?
}

expect_status() {
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1 (stderr: $(cat err))"
}

expect_silence() {
  [ ! -s err ] || fail "unexpected standard error: $(cat err)"
}

expect_message() {
  printf '%s\n' "$1" | cmp -s - err || fail "standard error was '$(cat err)', expected '$1'"
}

# expect_bytes FILE FORMAT: FILE holds exactly what printf FORMAT makes.
expect_bytes() {
  printf "$2" | cmp -s - "$1" || fail "$1 does not hold the expected bytes: $(od -c "$1" 2>&1 | head -5)"
}

# A small tab-form source with CR LF line ends, and what it becomes.
make_source() { printf '10\tX = 1\r\n\t1\tY = 2\r\n' >"$1"; }
converted='10    X = 1\r\n     1Y = 2\r\n'

case_example_matches_golden_file() {
  run "$source_dir/examples/primes.f" out.f
  expect_status 0
  expect_silence
  cmp out.f "$source_dir/tests/e2e/expected/primes.f" || fail "output differs from the golden file"
}

case_no_arguments() {
  run
  expect_status 0
  expect_silence
  [ -z "$(ls)" ] || [ "$(ls)" = err ] || fail "files were created: $(ls)"
}

case_one_argument() {
  make_source in.f
  run in.f
  expect_status 0
  expect_silence
  [ "$(ls)" = "$(printf 'err\nin.f')" ] || fail "files were created: $(ls)"
}

case_three_arguments() {
  make_source in.f
  run in.f out.f extra.f
  expect_status 0
  expect_silence
  [ ! -e out.f ] && [ ! -e extra.f ] || fail "an output was created"
}

case_converts_a_file() {
  make_source in.f
  run in.f out.f
  expect_status 0
  expect_silence
  expect_bytes out.f "$converted"
}

case_empty_input_gives_empty_output() {
  : >in.f
  run in.f out.f
  expect_status 0
  expect_silence
  [ -f out.f ] && [ ! -s out.f ] || fail "out.f is missing or not empty"
}

case_existing_output_is_truncated() {
  make_source in.f
  head -c 100000 /dev/zero >out.f
  run in.f out.f
  expect_status 0
  expect_bytes out.f "$converted"
}

case_missing_input_keeps_existing_output() {
  printf 'keep me\r\n' >out.f
  run missing.f out.f
  expect_status 255
  expect_message "tab2fixed: cannot open 'missing.f': No such file or directory"
  expect_bytes out.f 'keep me\r\n'
}

case_missing_input_creates_no_output() {
  run missing.f out.f
  expect_status 255
  [ ! -e out.f ] || fail "out.f was created"
}

case_directory_as_input() {
  mkdir folder
  printf 'keep me' >out.f
  run folder out.f
  expect_status 255
  expect_message "tab2fixed: cannot open 'folder': Is a directory"
  expect_bytes out.f 'keep me'
}

# The output names the input file itself: by its own path, another
# spelling of it, a symbolic link or a hard link.
expect_same_file_refused() {
  make_source in.f
  cp in.f original.f
  run in.f "$1"
  expect_status 255
  expect_message "tab2fixed: 'in.f' and '$1' are the same file"
  cmp -s in.f original.f || fail "the input file was changed"
}

case_same_file_by_path() { expect_same_file_refused in.f; }
case_same_file_by_other_spelling() { mkdir sub; expect_same_file_refused sub/../in.f; }
case_same_file_by_symbolic_link() { ln -s in.f link.f; expect_same_file_refused link.f; }
case_same_file_by_hard_link() { make_source in.f; ln in.f hard.f; expect_same_file_refused hard.f; }

case_output_in_missing_folder() {
  make_source in.f
  run in.f missing/out.f
  expect_status 255
  expect_message "tab2fixed: cannot create 'missing/out.f': No such file or directory"
}

case_output_is_a_directory() {
  make_source in.f
  mkdir folder
  run in.f folder
  expect_status 255
  expect_message "tab2fixed: cannot create 'folder': Is a directory"
}

case_full_disk_small_input() {
  make_source in.f
  run in.f /dev/full
  expect_status 255
  expect_message "tab2fixed: cannot write '/dev/full': No space left on device"
}

case_full_disk_large_input() {
  for i in $(seq 20000); do printf '%d\tX = Y + %d\r\n' "$i" "$i"; done >in.f
  run in.f /dev/full
  expect_status 255
  expect_message "tab2fixed: cannot write '/dev/full': No space left on device"
}

# A file-size limit makes the device take part of a block and then refuse;
# with SIGXFSZ ignored the write fails with EFBIG instead of ending the process.
case_short_write() {
  for i in $(seq 2000); do printf '%d\tX = Y + %d\r\n' "$i" "$i"; done >in.f
  (trap '' XFSZ; ulimit -f 8; "$prog" in.f out.f 2>err; echo $? >status)
  status=$(cat status)
  expect_status 255
  expect_message "tab2fixed: cannot write 'out.f': File too large"
  [ "$(stat -c %s out.f)" -eq 8192 ] || fail "out.f holds $(stat -c %s out.f) bytes, expected the 8192 allowed"
}

case_read_error() {
  run /proc/self/mem out.f
  expect_status 255
  expect_message "tab2fixed: cannot read '/proc/self/mem': Input/output error"
}

case_pipeline() {
  make_source in.f
  "$prog" /dev/stdin /dev/stdout <in.f 2>err | cat >out.f
  status=${PIPESTATUS[0]}
  expect_status 0
  expect_silence
  expect_bytes out.f "$converted"
}

"case_$case_name"
