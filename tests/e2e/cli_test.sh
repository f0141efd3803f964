#!/usr/bin/env bash
# End-to-end cases for the tab2fixed program: each case runs the built
# program in a fresh folder and checks the files, the exit status and
# standard error.  Usage: cli_test.sh PROGRAM SOURCE_DIR CASE
set -u
. "$(dirname "$0")/../support/test_lib.sh"
prog=$1
source_dir=$2
case_name=$3

cd "$work" || exit 1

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

case_example_matches_golden_file() {
  run "$source_dir/examples/primes.f" out.f
  expect_status 0
  expect_silence
  cmp out.f "$source_dir/tests/e2e/expected/primes.f" || fail "output differs from the golden file"
}

# A wrong operand count or an unknown option is a usage error: the usage
# line and a hint on standard error (after a line naming the option), status
# 255, and no file created or touched.
usage="$(printf "usage: tab2fixed [OPTION]... INPUT OUTPUT\n       tab2fixed --in-place [OPTION]... FILE|FOLDER...\n       tab2fixed --to=DEST [OPTION]... FILE|FOLDER...\n       tab2fixed --check|--diff [OPTION]... FILE|FOLDER...\nTry 'tab2fixed --help' for more information.")"
expect_usage_error() {
  local message=$1 before
  shift
  before=$(files_as_listed)
  run "$@"
  expect_status 255
  expect_message "$message"
  local after
  after=$(files_as_listed)
  [ "$after" = "$before" ] || fail "files changed: before
$before
after
$after"
}

# The files of the case's folder but err and out, each with its size and
# time. Without the total of blocks that ls -l prints first: a file system
# that allocates a new file's blocks when it writes them back changes that
# total while the file stays as it was.
files_as_listed() { ls -l --time-style=full-iso --ignore=err --ignore=out | sed '/^total /d'; }

case_no_arguments() { expect_usage_error "tab2fixed: missing INPUT and OUTPUT
$usage"; }
case_one_argument() { make_short_source in.f; expect_usage_error "tab2fixed: missing OUTPUT after 'in.f'
$usage" in.f; }
case_three_arguments() { make_short_source in.f; expect_usage_error "tab2fixed: extra operand 'extra.f'
$usage" in.f out.f extra.f; }
case_options_leave_two_operands_to_count() {
  make_short_source in.f
  expect_usage_error "tab2fixed: missing OUTPUT after 'in.f'
$usage" --lf in.f
  expect_usage_error "tab2fixed: missing OUTPUT after 'in.f'
$usage" in.f --line-length 132
  expect_usage_error "tab2fixed: extra operand 'extra.f'
$usage" in.f -- out.f extra.f
  expect_usage_error "tab2fixed: missing FILE or FOLDER
$usage" --in-place --lf
}

case_unknown_option_is_usage_error() {
  make_short_source in.f
  for option in --frobnicate -x --lf=yes --hel; do
    expect_usage_error "tab2fixed: unknown option '$option'
$usage" "$option" in.f out.f
  done
  # An unknown option wins over --help: nothing is printed on standard output.
  "$prog" --help --frobnicate >out 2>err
  status=$?
  expect_status 255
  [ ! -s out ] || fail "help was printed beside a usage error: $(cat out)"
}

# Two modes that cannot both hold are refused by name before anything is
# read or written, whichever comes first.
case_contradictory_modes_are_usage_errors() {
  mkdir src
  make_short_source src/a.f
  cp src/a.f original.f
  expect_usage_error "tab2fixed: '--to=fixed' and '-i' cannot both hold
$usage" --to=fixed -i src
  expect_usage_error "tab2fixed: '--in-place' and '--to fixed' cannot both hold
$usage" --in-place src --to fixed
  expect_usage_error "tab2fixed: '--to=one' and '--to=two' cannot both hold
$usage" --to=one --to=two src
  cmp -s src/a.f original.f || fail "src/a.f was changed"
  [ ! -e fixed ] && [ ! -e one ] && [ ! -e two ] || fail "a folder was made: $(ls)"
}

# A tree for the read-only runs: files to convert, with CR LF and LF line
# ends and a last line with none, one already converted, one that is no
# source, and names that a diff must quote.
make_change_tree() {
  mkdir -p tree/sub tree/empty
  make_short_source tree/a.f
  printf 'C note\n\tY = 2\n\tZ = 3' >tree/sub/no_last_end.for
  printf '      X = 1\r\n' >tree/done.f
  printf '\tnot a source\r\n' >tree/notes.txt
  printf '\tA = 1\r\n' >"tree/sub/t	ab.f"
  printf '\tB = 1\r\n' >"tree/sub/with space.F"
  printf '\tC = 1\r\n' >"tree/sub/$(printf '\303\251').ftn"
}

# What a tree holds: each path with its bytes' sum and its time.
tree_state() { find "$1" -exec stat -c '%n %Y.%y %s' {} + | sort && find "$1" -type f -exec md5sum {} + | sort; }

# --check names exactly the files that --in-place would change, in the
# walk's order, writes nothing, and exits 1; after --in-place, 0 and silent.
case_check_names_the_files_that_would_change() {
  posix_only "any byte in a file name, and --in-place"
  make_change_tree
  before=$(tree_state tree)
  "$prog" --check tree >out 2>err
  status=$?
  expect_status 1
  expect_silence
  printf '%s\n' tree/a.f tree/sub/no_last_end.for "tree/sub/t	ab.f" "tree/sub/with space.F" \
    "tree/sub/$(printf '\303\251').ftn" | cmp -s - out || fail "--check named: $(cat out)"
  [ "$(tree_state tree)" = "$before" ] || fail "--check changed the tree"
  # A file named alone is checked whatever its name; one already converted is not named.
  "$prog" --check tree/done.f tree/notes.txt >out 2>err
  status=$?
  expect_status 1
  printf 'tree/notes.txt\n' | cmp -s - out || fail "--check of named files: $(cat out)"
  "$prog" -i tree 2>err || fail "--in-place failed: $(cat err)"
  "$prog" --check tree >out 2>err
  status=$?
  expect_status 0
  [ ! -s out ] || fail "--check after --in-place named: $(cat out)"
  # --lf and --line-length are those of the conversion compared with.
  "$prog" --check --lf tree/a.f >out 2>err
  status=$?
  expect_status 1
}

# --diff | patch -p1 gives, on a copy, exactly the bytes of --in-place:
# CR LF kept, a last line without a line end, names quoted as git quotes them.
case_diff_patches_to_the_in_place_bytes() {
  posix_only "any byte in a file name, and --in-place"
  needs patch "applying the diff"
  make_change_tree
  cp -a tree copy
  cp -a tree converted
  before=$(tree_state tree)
  "$prog" --diff --suffix F tree >tree.diff 2>err
  status=$?
  expect_status 1
  expect_silence
  [ "$(tree_state tree)" = "$before" ] || fail "--diff changed the tree"
  grep -q '^--- "a/tree/sub/t\\tab.f"$' tree.diff || fail "the name with a TAB is not quoted: $(grep '^---' tree.diff)"
  grep -q '^\\ No newline at end of file$' tree.diff || fail "no mark of the last line without a line end"
  "$prog" -i --suffix F converted 2>err || fail "--in-place failed: $(cat err)"
  mv copy tree-copy && mkdir patched && mv tree-copy patched/tree
  (cd patched && patch -s -p1 <../tree.diff) || fail "patch failed"
  diff -r patched/tree converted >/dev/null || fail "the patched tree differs from --in-place: $(diff -r patched/tree converted)"
  # With --lf the diff gives the --in-place --lf bytes.
  printf '\tX = 1\r\n\tY = 2' >lf.f
  cp lf.f lf-patched.f
  "$prog" --diff --lf lf.f >lf.diff
  "$prog" -i --lf lf.f
  patch -s lf-patched.f <lf.diff && cmp -s lf.f lf-patched.f || fail "--diff --lf and --in-place --lf differ"
}

# An error wins over a change; the read-only modes are modes like the others.
case_check_and_diff_statuses_and_options() {
  make_short_source a.f
  "$prog" --check a.f missing.f >out 2>err
  status=$?
  expect_status 255
  expect_message "tab2fixed: cannot open 'missing.f': No such file or directory"
  printf 'a.f\n' | cmp -s - out || fail "the changed file was not named beside the error: $(cat out)"
  expect_usage_error "tab2fixed: '--check' and '--diff' cannot both hold
$usage" --check --diff a.f
  expect_usage_error "tab2fixed: '--diff' and '-i' cannot both hold
$usage" --diff -i a.f
  expect_usage_error "tab2fixed: '--to=out' and '--check' cannot both hold
$usage" --to=out --check a.f
  expect_usage_error "tab2fixed: --verbose goes with --in-place or --to=DEST
$usage" --check --verbose a.f
  expect_usage_error "tab2fixed: missing FILE or FOLDER
$usage" --diff
}

# --check and --diff plan as --in-place does: the same walk, the same
# links (a link out of the tree left out unless --follow-links), each file
# once; --check names exactly what -i then converts, and 0 after it.
case_check_names_what_in_place_converts() {
  posix_only "symbolic links and --in-place"
  mkdir -p t/sub outside
  make_source t/a.f
  make_source t/sub/b.f
  make_source outside/x.f
  printf '      X = 1\r\n' >t/done.f
  ln -s ../outside/x.f t/out.f
  ln -s sub/b.f t/in.f
  run --check t >out
  expect_status 1
  printf '%s\n' t/a.f t/in.f | cmp -s - out || fail "--check named: $(cat out)"
  expect_message "tab2fixed: 't/out.f' links to a file outside 't': left as it is (--follow-links converts it)"
  run --check --follow-links t t/a.f t/sub/../a.f >out
  expect_status 1
  printf '%s\n' t/a.f t/in.f t/out.f | cmp -s - out || fail "--check --follow-links named: $(cat out)"
  run --diff t >out
  expect_status 1
  [ "$(grep -c '^--- a/' out)" = 2 ] || fail "--diff showed: $(grep '^---' out)"
  cp outside/x.f x.before
  run -i --verbose t >out
  expect_status 0
  sed -n "s/^'\(.*\)': converted\$/\1/p" out | cmp -s - <(printf '%s\n' t/a.f t/in.f) ||
    fail "--in-place converted: $(cat out)"
  cmp -s outside/x.f x.before || fail "the file outside the tree was converted"
  run --check t >out
  expect_status 0
  [ ! -s out ] || fail "--check after --in-place named: $(cat out)"
  run --check --follow-links t >out
  expect_status 1
  printf 't/out.f\n' | cmp -s - out || fail "--check --follow-links after --in-place named: $(cat out)"
}

# A file whose conversion would drop text is an error for --check and
# --diff as for --in-place: named, status 255, and the others go on.
case_check_refuses_what_in_place_refuses() {
  printf '\tPROGRAM A\r\n\tEND\r\n\032\tSUBROUTINE B\r\n\tEND\r\n' >cut.f
  cp cut.f cut.before
  make_source ok.f
  modes="--check --diff"
  # Windows builds have no --in-place.
  [ "${TAB2FIXED_TARGET:-}" = windows ] || modes="$modes -i"
  for mode in $modes; do
    run "$mode" cut.f ok.f >out
    expect_status 255
    expect_message "tab2fixed: 'cut.f': text follows the Ctrl-Z that ends it, which the conversion would drop: left as it is"
    cmp -s cut.f cut.before || fail "$mode changed cut.f"
    [ "$mode" = -i ] || grep -q 'ok.f' out || fail "$mode did not go on to ok.f: $(cat out)"
  done
}

# The project's pre-commit hooks on a throw-away repository: the first run
# converts the files and fails, as a fixer does, the second passes; the
# linter passes on what the fixer wrote. Files that are no fixed-form
# source are left alone.
case_pre_commit_hooks() {
  posix_only "the programs found on PATH under their own names"
  needs pre-commit "the pre-commit hooks"
  needs git "the pre-commit hooks"
  export PRE_COMMIT_HOME="$work/cache" GIT_CONFIG_GLOBAL="$work/gitconfig" GIT_CONFIG_NOSYSTEM=1
  git config --global user.name test && git config --global user.email test@example.com
  git config --global init.defaultBranch main
  mkdir hooks
  cp "$source_dir/.pre-commit-hooks.yaml" hooks/
  (cd hooks && git init -q && git add . && git commit -qm hooks) || fail "cannot make the hooks' repository"
  mkdir project
  make_short_source project/a.f
  make_short_source project/B.FOR
  printf '\tnot a source\r\n' >project/notes.txt
  (cd project && git init -q && git add . && git commit -qm sources) || fail "cannot make the project's repository"
  PATH="$(dirname "$prog"):$PATH"
  export PATH
  (cd project && pre-commit try-repo ../hooks tab2fixed --all-files) >first 2>&1 && fail "the first run passed: $(cat first)"
  grep -q 'files were modified by this hook' first || fail "the first run did not fix the files: $(cat first)"
  expect_bytes project/a.f "$short_converted"
  expect_bytes project/B.FOR "$short_converted"
  expect_bytes project/notes.txt '\tnot a source\r\n'
  (cd project && pre-commit try-repo ../hooks tab2fixed --all-files) >second 2>&1 || fail "the second run failed: $(cat second)"
  (cd project && pre-commit try-repo ../hooks tab2fixed-check --all-files) >lint 2>&1 || fail "the linter failed: $(cat lint)"
}

case_help_and_version() {
  "$prog" --help >out 2>err
  status=$?
  expect_status 0
  expect_silence
  grep -q '^usage: tab2fixed \[OPTION\]\.\.\. INPUT OUTPUT$' out || fail "--help prints no usage: $(cat out)"
  for option in --lf --line-length=N -ffixed-line-length-N; do
    grep -q -- "$option" out || fail "--help does not name $option"
  done
  "$prog" --version >out 2>err
  status=$?
  expect_status 0
  grep -qE '^tab2fixed [0-9]+\.[0-9]+\.[0-9]+$' out || fail "--version printed '$(cat out)'"
  [ "$(ls)" = "$(printf 'err\nout')" ] || fail "files were created: $(ls)"
}

# Options are read wherever they stand before --: this prints the help and
# touches neither file, where the two words were once two paths.
case_help_stands_anywhere() {
  make_short_source ./--help
  cp ./--help original.f
  "$prog" --help out.f >out 2>err
  status=$?
  expect_status 0
  expect_silence
  grep -q '^usage: tab2fixed ' out || fail "no help printed: $(cat out)"
  [ ! -e out.f ] || fail "out.f was created"
  cmp -s ./--help original.f || fail "the file named --help was changed"
}

# After -- every word is an operand, so a file named like an option converts.
case_double_dash_ends_options() {
  make_short_source ./--help
  run -- --help out.f
  expect_status 0
  expect_silence
  expect_bytes out.f "$short_converted"
  make_short_source ./-x
  run --lf -- -x out.f
  expect_status 0
  expect_bytes out.f '10    X = 1\n     1Y = 2\n'
}

# - names standard input as INPUT and standard output as OUTPUT; no file
# named - is created.
case_dash_is_standard_input() {
  make_short_source in.f
  "$prog" - out.f <in.f 2>err
  status=$?
  expect_status 0
  expect_silence
  expect_bytes out.f "$short_converted"
  [ ! -e ./- ] || fail "a file named - was created"
}

case_dash_is_standard_output() {
  make_short_source in.f
  "$prog" in.f - >out.f 2>err
  status=$?
  expect_status 0
  expect_silence
  expect_bytes out.f "$short_converted"
  "$prog" - - <in.f 2>err | cat >piped.f
  status=${PIPESTATUS[0]}
  expect_status 0
  expect_bytes piped.f "$short_converted"
  [ ! -e ./- ] || fail "a file named - was created"
}

# A file named - is reached by another spelling of its path.
case_file_named_dash() {
  make_short_source ./-
  run ./- out.f
  expect_status 0
  expect_bytes out.f "$short_converted"
}

# --lf writes LF alone; CRs of the input are still dropped, and nothing is
# added. Standard output takes it too.
case_lf_line_ends() {
  printf '10\tX = 1\r\n\t1\tY = 2\r\nC\tlast\r' >in.f
  run --lf in.f out.f
  expect_status 0
  expect_silence
  expect_bytes out.f '10    X = 1\n     1Y = 2\nC       last'
  "$prog" in.f - --lf >piped.f 2>err
  status=$?
  expect_status 0
  expect_bytes piped.f '10    X = 1\n     1Y = 2\nC       last'
  run in.f crlf.f
  expect_bytes crlf.f '10    X = 1\r\n     1Y = 2\r\nC       last'
}

# Every spelling of the line length is taken, before or after the paths;
# a short file is written the same at any length.
case_line_length_spellings_accepted() {
  make_short_source in.f
  for words in "--line-length=132" "--line-length 132" "--line-length=none" "--line-length none" \
      "-ffixed-line-length-132" "-ffixed-line-length-none" "-ffixed-line-length-0" "-ffixed-line-length=80" \
      "--line-length=20" "--line-length=72"; do
    rm -f out.f
    # shellcheck disable=SC2086 # the words are meant to split
    run $words in.f out.f
    expect_status 0
    expect_silence
    expect_bytes out.f "$short_converted"
    run in.f out.f $words
    expect_status 0
    expect_bytes out.f "$short_converted"
  done
}

# The line length reaches the conversion: at 72, the default, a statement
# that TABs push past column 72 is fitted; at 132 and with none it is not.
case_line_length_fits_statements() {
  printf '\t1\t\t\t\tCALL SOLVE(ALPHA, BETA, GAMMA, DELTA, EPSLON, ZETA, ETA)\r\n' >in.f
  fitted='     1   CALL SOLVE(ALPHA, BETA, GAMMA, DELTA, EPSLON, ZETA, ETA)\r\n'
  plain="     1$(printf '%34s' '')CALL SOLVE(ALPHA, BETA, GAMMA, DELTA, EPSLON, ZETA, ETA)\\r\\n"
  for words in "" "--line-length=72" "-ffixed-line-length-72"; do
    # shellcheck disable=SC2086 # the words are meant to split
    run $words in.f out.f
    expect_status 0
    expect_bytes out.f "$fitted"
  done
  for words in "--line-length=132" "--line-length none"; do
    # shellcheck disable=SC2086 # the words are meant to split
    run $words in.f out.f
    expect_status 0
    expect_bytes out.f "$plain"
  done
}

case_bad_line_length_refused() {
  make_short_source in.f
  for option in --line-length=6 --line-length=wide --line-length= -ffixed-line-length-x -ffixed-line-length=-1 \
      --line-length=1000001; do
    expect_usage_error "tab2fixed: the line length must be a number from 7 on, or none: '$option'
$usage" "$option" in.f out.f
  done
  expect_usage_error "tab2fixed: the line length must be a number from 7 on, or none: 'wide'
$usage" --line-length wide in.f out.f
  expect_usage_error "tab2fixed: the line length is missing after '--line-length'
$usage" in.f out.f --line-length
}

# Standard output that cannot be written is named, for the help, the
# version and a conversion into -.
case_full_standard_output() {
  [ -c /dev/full ] || { echo "/dev/full is not a character device here: skipped"; exit 77; }
  # Wine's C runtime gives its own reason for the failed flush.
  reason="No space left on device"
  [ "${TAB2FIXED_TARGET:-}" = windows ] && reason='[A-Za-z/ ]*'
  for option in --help --version; do
    "$prog" "$option" >/dev/full 2>err
    status=$?
    expect_status 255
    grep -qx "tab2fixed: cannot write standard output: $reason" err && [ "$(wc -l <err)" -eq 1 ] ||
      fail "standard error was '$(cat err)'"
  done
  make_short_source in.f
  "$prog" in.f - >/dev/full 2>err
  status=$?
  expect_status 255
  expect_message "tab2fixed: cannot write '-': No space left on device"
}

# Descriptor 1 closed and no descriptor to spare: the null device cannot be
# held there, and the run says so rather than write into a file that took
# standard output's number.
case_failed_hold_of_standard_descriptors() {
  posix_only "descriptor limits"
  unsanitized_only "the runtime loads and opens files of its own"
  unemulated_only "the emulator loads and opens files of its own"
  make_short_source in.f
  (exec >&-; ulimit -n 1; exec "$prog" in.f out.f) 2>err
  status=$?
  expect_status 255
  expect_message "tab2fixed: cannot open '/dev/null': Too many open files"
  [ ! -e out.f ] || fail "out.f was created"
}

case_converts_a_file() {
  make_short_source in.f
  run in.f out.f
  expect_status 0
  expect_silence
  expect_bytes out.f "$short_converted"
}

# NULs after the last line end, with nothing after them, are the padding a
# transfer from a word-addressed machine leaves: the text ends there. NULs
# with anything after them are text, and are copied.
case_nul_padding_is_dropped() {
  make_short_source in.f
  printf '\0\0\0\0\0' >>in.f
  run in.f out.f
  expect_status 0
  expect_silence
  expect_bytes out.f "$short_converted"
}

case_nuls_before_more_text_are_copied() {
  make_short_source in.f
  printf '\0\0X\r\n' >>in.f
  run in.f out.f
  expect_status 0
  expect_silence
  expect_bytes out.f "$short_converted"'\0\0X\r\n'
}

case_empty_input_gives_empty_output() {
  : >in.f
  run in.f out.f
  expect_status 0
  expect_silence
  [ -f out.f ] && [ ! -s out.f ] || fail "out.f is missing or not empty"
}

case_existing_output_is_truncated() {
  make_short_source in.f
  head -c 100000 /dev/zero >out.f
  run in.f out.f
  expect_status 0
  expect_bytes out.f "$short_converted"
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
  expect_message "tab2fixed: cannot open 'folder': Is a directory (--to=DEST or --in-place converts folders)"
  expect_bytes out.f 'keep me'
}

# The output names the input file itself: by its own path, another
# spelling of it, a symbolic link or a hard link.
expect_same_file_refused() {
  make_short_source in.f
  cp in.f original.f
  run in.f "$1"
  expect_status 255
  expect_message "tab2fixed: 'in.f' and '$1' are the same file"
  cmp -s in.f original.f || fail "the input file was changed"
}

case_same_file_by_path() { expect_same_file_refused in.f; }
case_same_file_by_other_spelling() { mkdir sub; expect_same_file_refused sub/../in.f; }
case_same_file_by_symbolic_link() { ln -s in.f link.f; expect_same_file_refused link.f; }
case_same_file_by_hard_link() { make_short_source in.f; ln in.f hard.f; expect_same_file_refused hard.f; }

case_output_in_missing_folder() {
  make_short_source in.f
  run in.f missing/out.f
  expect_status 255
  expect_message "tab2fixed: cannot create 'missing/out.f': No such file or directory"
}

case_output_is_a_directory() {
  make_short_source in.f
  mkdir folder
  run in.f folder
  expect_status 255
  expect_message "tab2fixed: cannot create 'folder': Is a directory (--to=DEST or --in-place converts folders)"
}

case_full_disk_small_input() {
  needs_full_device
  make_short_source in.f
  run in.f /dev/full
  expect_status 255
  expect_message "tab2fixed: cannot write '/dev/full': No space left on device"
}

case_full_disk_large_input() {
  needs_full_device
  for i in $(seq 20000); do printf '%d\tX = Y + %d\r\n' "$i" "$i"; done >in.f
  run in.f /dev/full
  expect_status 255
  expect_message "tab2fixed: cannot write '/dev/full': No space left on device"
}

# A file-size limit makes the device take part of a block and then refuse;
# with SIGXFSZ ignored the write fails with EFBIG instead of ending the process.
case_short_write() {
  posix_only "a file-size limit (ulimit -f)"
  for i in $(seq 2000); do printf '%d\tX = Y + %d\r\n' "$i" "$i"; done >in.f
  (trap '' XFSZ; ulimit -f 8; "$prog" in.f out.f 2>err; echo $? >status)
  status=$(cat status)
  expect_status 255
  expect_message "tab2fixed: cannot write 'out.f': File too large"
  [ "$(stat -c %s out.f)" -eq 8192 ] || fail "out.f holds $(stat -c %s out.f) bytes, expected the 8192 allowed"
}

case_read_error() {
  posix_only "/proc/self/mem"
  run /proc/self/mem out.f
  expect_status 255
  expect_message "tab2fixed: cannot read '/proc/self/mem': Input/output error"
}

# A read error at the first read leaves an existing output as it was: the
# output is touched only once the input has been read.
case_read_error_keeps_existing_output() {
  posix_only "/proc/self/mem"
  printf 'keep me\r\n' >out.f
  run /proc/self/mem out.f
  expect_status 255
  expect_message "tab2fixed: cannot read '/proc/self/mem': Input/output error"
  expect_bytes out.f 'keep me\r\n'
}

# A FIFO named as both input and output would feed the program its own
# output for ever; it is refused like any same file.
case_same_file_fifo() {
  posix_only "FIFOs"
  mkfifo ff
  { printf '10\tX = 1\r\n'; sleep 3; } >ff &
  writer=$!
  timeout 10 "$prog" ff ff 2>err
  status=$?
  kill "$writer" 2>/dev/null
  expect_status 255
  expect_message "tab2fixed: 'ff' and 'ff' are the same file"
}

# One pipe named twice, through /dev/stdin, is the same file too.
case_same_file_pipe() {
  posix_only "/dev/stdin on one pipe twice"
  make_short_source in.f
  cat in.f | timeout 10 "$prog" /dev/stdin /dev/stdin 2>err
  status=${PIPESTATUS[1]}
  expect_status 255
  expect_message "tab2fixed: '/dev/stdin' and '/dev/stdin' are the same file"
}

# A block device named twice would be overwritten from its first byte.
case_same_file_block_device() {
  posix_only "block devices"
  needs losetup "a block device named twice"
  make_short_source image
  head -c 65536 /dev/zero >>image
  device=$(losetup -f --show image 2>/dev/null) || { echo "no loop device can be set up here: skipped"; exit 77; }
  cp image original
  timeout 10 "$prog" "$device" "$device" 2>err
  status=$?
  losetup -d "$device"
  expect_status 255
  expect_message "tab2fixed: '$device' and '$device' are the same file"
  cmp -s image original || fail "the device was written"
}

# Standard output that is the input file itself, by redirection.
case_same_file_by_standard_output() {
  posix_only "the identity of a redirected standard output, which Wine cannot tell"
  make_short_source in.f
  cp in.f original.f
  "$prog" in.f /dev/stdout >>in.f 2>err
  status=$?
  expect_status 255
  expect_message "tab2fixed: 'in.f' and '/dev/stdout' are the same file"
  cmp -s in.f original.f || fail "the input file was changed"
}

# A character device is no file to destroy: /dev/null may be both, as a
# terminal may be both standard input and standard output.
case_character_device_as_both() {
  run /dev/null /dev/null
  expect_status 0
  expect_silence
  "$prog" /dev/stdin /dev/stdout </dev/null >/dev/null 2>err
  status=$?
  expect_status 0
  expect_silence
}

# /dev/stdout is the descriptor already held: written where it stands, so
# an append redirection appends, and nothing is truncated.
case_standard_output_appends() {
  make_short_source in.f
  printf 'first\r\n' >log.f
  "$prog" in.f /dev/stdout >>log.f 2>err
  status=$?
  expect_status 0
  expect_bytes log.f "first\r\n$short_converted"
}

case_descriptor_by_number() {
  posix_only "descriptors past 2"
  make_short_source in.f
  "$prog" /dev/fd/3 /dev/fd/4 3<in.f 4>out.f 2>err
  status=$?
  expect_status 0
  expect_bytes out.f "$short_converted"
}

# A socket inherited as standard input cannot be reopened by its path; the
# descriptor itself is read.
case_socket_as_standard_input() {
  posix_only "sockets"
  needs python3 "a socket as standard input"
  make_short_source in.f
  python3 - "$prog" <<'PYTHON' 2>err
import socket, subprocess, sys
ours, theirs = socket.socketpair()
with open("in.f", "rb") as f:
    ours.sendall(f.read())
ours.shutdown(socket.SHUT_WR)
sys.exit(subprocess.run([sys.argv[1], "/dev/stdin", "out.f"], stdin=theirs).returncode)
PYTHON
  status=$?
  expect_status 0
  expect_bytes out.f "$short_converted"
}

# With standard input and standard error closed, the files do not take
# their numbers: the conversion is whole and no message lands in it.
case_closed_standard_descriptors() {
  posix_only "closed standard descriptors"
  make_short_source in.f
  "$prog" in.f out.f <&- 2>&-
  status=$?
  expect_status 0
  expect_bytes out.f "$short_converted"
  "$prog" missing.f out.f <&- >&- 2>&-
  status=$?
  expect_status 255
  expect_bytes out.f "$short_converted"
}

# A closed standard stream named by - is no empty file and no sink: the
# run fails as cat does, and an existing output is left as it was.
case_closed_standard_stream_as_dash() {
  posix_only "closed standard descriptors"
  make_short_source in.f
  printf 'keep me' >keep.f
  "$prog" - keep.f <&- 2>err
  status=$?
  expect_status 255
  expect_message "tab2fixed: cannot read '-': Bad file descriptor"
  expect_bytes keep.f 'keep me'
  "$prog" in.f - >&- 2>err
  status=$?
  expect_status 255
  expect_message "tab2fixed: cannot write '-': Bad file descriptor"
  # What else would be printed on a closed standard output fails too.
  "$prog" --help >&- 2>err
  status=$?
  expect_status 255
  expect_message "tab2fixed: cannot write standard output: Bad file descriptor"
}

# Control bytes in a path are shown as escapes: the message stays one line
# and sends nothing to the terminal.
case_control_bytes_in_paths_are_escaped() {
  posix_only "control bytes in file names"
  run "$(printf 'bad\nname\033[31m\t.f')" out.f
  expect_status 255
  expect_message "tab2fixed: cannot open 'bad\\nname\\033[31m\\t.f': No such file or directory"
}

# Writing stops the run at once: an endless input into a full device ends
# with the message, and so does one into a pipe whose reader has gone while
# SIGPIPE is ignored.
case_endless_input_into_full_device() {
  needs_full_device
  yes '10	X = 1' | timeout 20 "$prog" /dev/stdin /dev/full 2>err
  status=${PIPESTATUS[1]}
  expect_status 255
  expect_message "tab2fixed: cannot write '/dev/full': No space left on device"
}

case_endless_input_into_closed_pipe() {
  posix_only "SIGPIPE"
  (
    trap '' PIPE
    yes '10	X = 1' | timeout 20 "$prog" /dev/stdin /dev/stdout 2>err | head -c 10 >/dev/null
    echo "${PIPESTATUS[1]}" >status
  )
  status=$(cat status)
  expect_status 255
  expect_message "tab2fixed: cannot write '/dev/stdout': Broken pipe"
}

# A file large enough to be converted in pieces on several threads: 11 MB
# of statement, continuation and comment lines with DOS line ends.
make_large_source() {
  seq 200000 | awk '{ printf "%d\tX = Y + %d\t! note\r\n\t1\tZ = 2 * X\r\nC\tcomment %d\r\n", $1, $1, $1 }' >"$1"
}

# Every thread count gives the bytes of one thread, with every line end and
# line length.
case_large_file_on_threads_as_on_one() {
  make_large_source in.f
  for options in "" "--lf" "--line-length=132" "--line-length none --lf"; do
    # shellcheck disable=SC2086
    run -j 1 $options in.f one.f
    expect_status 0
    expect_silence
    for threads in 2 3 8 default; do
      if [ "$threads" = default ]; then
        # shellcheck disable=SC2086
        run $options in.f many.f
      else
        # shellcheck disable=SC2086
        run -j "$threads" $options in.f many.f
      fi
      expect_status 0
      expect_silence
      cmp -s one.f many.f || fail "-j $threads $options gives other bytes than -j 1"
    done
  done
}

case_large_file_on_threads_into_full_device() {
  [ -c /dev/full ] || { echo "/dev/full is not a character device here: skipped"; exit 77; }
  make_large_source in.f
  run -j 3 in.f /dev/full
  expect_status 255
  expect_message "tab2fixed: cannot write '/dev/full': No space left on device"
}

# The device takes part of the first piece and refuses the rest: the output
# holds what it took, the start of the conversion.
case_large_file_on_threads_short_write() {
  posix_only "a file-size limit (ulimit -f)"
  make_large_source in.f
  "$prog" -j 1 in.f one.f || fail "the conversion on one thread failed"
  (trap '' XFSZ; ulimit -f 8; "$prog" -j 3 in.f out.f 2>err; echo $? >status)
  status=$(cat status)
  expect_status 255
  expect_message "tab2fixed: cannot write 'out.f': File too large"
  [ "$(stat -c %s out.f)" -eq 8192 ] || fail "out.f holds $(stat -c %s out.f) bytes, expected the 8192 allowed"
  cmp -s -n 8192 out.f one.f || fail "out.f is not the start of the conversion"
}

case_pipeline() {
  make_short_source in.f
  "$prog" /dev/stdin /dev/stdout <in.f 2>err | cat >out.f
  status=${PIPESTATUS[0]}
  expect_status 0
  expect_silence
  expect_bytes out.f "$short_converted"
}

"case_$case_name"
