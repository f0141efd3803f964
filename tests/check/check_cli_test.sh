#!/usr/bin/env bash
# End-to-end cases for tab2fixed-check: each case runs the built program in
# a fresh folder and checks standard output, standard error and the status.
# Usage: check_cli_test.sh PROGRAM SOURCE_DIR CASE
set -u
. "$(dirname "$0")/../support/test_lib.sh"
prog=$1
source_dir=$2
case_name=$3

cd "$work" || exit 1

# On Windows the report and the messages end their lines in CR LF: each
# line of out and err is checked for it, and the CRs are then taken out, so
# that the cases compare the same lines on every platform.
text_line_ends() {
  [ "${TAB2FIXED_TARGET:-}" = windows ] || return 0
  local file
  for file in out err; do
    [ -f "$file" ] || continue
    if grep -q $'[^\r]$\|^$' "$file"; then fail "$file has lines without CR LF on Windows: $(od -c "$file" | head -5)"; fi
    tr -d '\r' <"$file" >"$file.lf" && mv "$file.lf" "$file"
  done
}

# Each run's out and err are checked for the platform's line ends.
after_run=text_line_ends

# expect_file FILE LINES...: FILE holds exactly these lines.
expect_file() {
  local file=$1
  shift
  printf '%s\n' "$@" | cmp -s - "$file" || fail "$file holds '$(cat "$file")', expected '$(printf '%s\n' "$@")'"
}

# The class names, one a line, in the order of --list-classes.
class_names() { "$prog" --list-classes | awk '{ print $1 }'; }

make_hazard() { printf '\tS = 1\r\n\tS = '\''A\tB'\''\r\n' >"$1"; }
hazard_line() {
  echo "$1:2:15: warning: a TAB inside a character constant becomes 4 SPACEs in output columns 13-16 [tab-in-text]"
  echo "$1:2:15: note: write the TAB as CHAR(9), joined with //, before converting, or accept the SPACEs"
}

case_clean_file_is_quiet() {
  make_short_source clean.f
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

# NUL padding after the last line is no sign of a binary file: the file is
# checked up to it.
case_nul_padding_is_checked() {
  make_hazard bad.f
  printf '\0\0\0\0' >>bad.f
  run bad.f
  expect_status 1
  expect_file out "$(hazard_line bad.f)"
}

case_standard_input() {
  make_hazard bad.f
  "$prog" - <bad.f >out 2>err
  status=$?
  text_line_ends
  expect_status 1
  expect_file out "$(hazard_line -)"
}

case_several_files_in_order() {
  make_short_source clean.f
  make_hazard bad.f
  run bad.f clean.f bad.f
  expect_status 1
  expect_file out "$(hazard_line bad.f)" "$(hazard_line bad.f)"
}

case_unreadable_file_among_good_ones() {
  make_hazard bad.f
  make_short_source clean.f
  run missing.f bad.f clean.f
  expect_status 2
  expect_file err "tab2fixed-check: cannot open 'missing.f': No such file or directory"
  expect_file out "$(hazard_line bad.f)"
}

# A tree: subfolders in sorted order, the fixed-form suffixes and any
# given with --suffix, a symbolic link to a folder not followed, one to a
# file checked, an unreadable file and a binary one reported, and the walk
# goes on past both.
make_tree() {
  mkdir -p tree/b tree/a/deep elsewhere
  make_hazard tree/b/two.FOR
  make_hazard tree/a/deep/one.f
  make_hazard tree/a/three.SRC
  make_hazard tree/a/notes.txt
  make_short_source tree/a/clean.ftn
  make_hazard elsewhere/linked.f
  ln -s ../../elsewhere tree/a/folder-link
  ln -s ../../elsewhere/linked.f tree/b/file-link.f
  printf '\tX = 1\r\n\0\0\0\r\n' >tree/b/binary.f
  ln -s nowhere.f tree/b/dangling.f
  make_hazard tree/b/locked.f
  chmod 000 tree/b/locked.f
}

case_tree_is_walked() {
  posix_only "symbolic links that the walk can tell from files"
  make_tree
  # run denies the locked file as to a user, root or not.
  run --no-notes --suffix=.SRC tree
  expected=$(
    hazard_line tree/a/deep/one.f | head -1
    hazard_line tree/a/three.SRC | head -1
    echo "tree/b/binary.f:2:1: warning: a NUL byte: this is no tab-form text, and the file is not checked further [not-tab-form]"
    hazard_line tree/b/file-link.f | head -1
    hazard_line tree/b/two.FOR | head -1
  )
  printf '%s\n' "$expected" | cmp -s - out || fail "the walk reported: $(cat out); expected: $expected"
  expect_status 2
  expect_file err "tab2fixed-check: cannot open 'tree/b/dangling.f': No such file or directory" \
    "tab2fixed-check: cannot open 'tree/b/locked.f': Permission denied" \
    "tab2fixed-check: 6 files checked, 2 failed"
}

# Suffixes are matched in any case, the dot optional; a folder that holds
# no file to check is an error, never a clean report.
case_suffixes_in_any_case_and_empty_folders() {
  mkdir -p vms/deep/er other
  make_hazard vms/deep/er/MAIN.SRC
  make_short_source vms/deep/COMMON.INC
  make_short_source other/notes.txt
  # The suffix as the option's word or the next, as tab2fixed takes it.
  for option in --suffix=src --suffix=.Src "--suffix src"; do
    # shellcheck disable=SC2086 # the words are meant to split
    run --no-notes $option vms
    expect_status 1
    expect_file out "$(hazard_line vms/deep/er/MAIN.SRC | head -1)"
    expect_file err "tab2fixed-check: 1 file checked, 0 failed"
  done
  run vms other
  expect_status 2
  expect_file err "tab2fixed-check: no fixed-form sources under 'vms' (VMS trees: --suffix=.SRC)" \
    "tab2fixed-check: no fixed-form sources under 'other' (VMS trees: --suffix=.SRC)" \
    "tab2fixed-check: 0 files checked, 0 failed"
  run --summary --suffix=SRC --suffix=inc vms
  expect_status 1
  grep -qx '2 files checked' out || fail "the summary does not count the files checked: $(cat out)"
}

case_summary_counts_findings_and_files() {
  posix_only "symbolic links that the walk can tell from files"
  make_tree
  chmod 644 tree/b/locked.f
  rm tree/b/dangling.f
  run --no-notes --summary tree
  expect_status 1
  class_names >names
  tail -n "$(($(wc -l <names) + 1))" out >summary
  expected=$(echo "6 files checked"
    while read -r class; do
    case $class in
      tab-in-text) echo "$class: 4 findings in 4 files" ;;
      not-tab-form) echo "$class: 1 finding in 1 file" ;;
      *) echo "$class: 0 findings in 0 files" ;;
    esac
  done <names)
  printf '%s\n' "$expected" | cmp -s - summary || fail "the summary is '$(cat summary)', expected '$expected'"
}

# The line length of the build: at 72 the letter that tab form put in
# column 73 lands in 72 (a TAB taken as the mark stands in column 7 in tab
# form and 6 written), at 132 and with none nothing crosses the line's
# end, and gfortran's own spelling is read too.
case_line_length_of_the_build() {
  printf '\t\t\tAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\r\n' >long.f
  run --no-notes long.f
  expect_status 1
  expect_file out "long.f:1:89: warning: statement text that tab form puts in column 73, past the line length of 72, lands in output column 72, within it, where fixed-form compilers read it [past-line-length]"
  for option in --line-length=132 -ffixed-line-length-132 --line-length=none -ffixed-line-length-none; do
    run "$option" long.f
    expect_status 0
    [ ! -s out ] || fail "$option still reports: $(cat out)"
  done
  run --line-length=wide long.f
  expect_status 2
  grep -q "line length must be a number" err || fail "a bad line length was not named: $(cat err)"
}

# The line length as two words, and gfortran's spelling with "=".
case_line_length_as_two_words() {
  # A TAB taken as the mark stands in column 7 in tab form and in 6
  # written, so the last letter moves from column 73 to 72: reported at 72
  # alone.
  printf '\t\t\tAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\r\n' >long.f
  for words in "--line-length 132" "--line-length none" "-ffixed-line-length=132" "-ffixed-line-length-0"; do
    # shellcheck disable=SC2086 # the words are meant to split
    run $words long.f
    expect_status 0
    [ ! -s out ] || fail "$words still reports: $(cat out)"
  done
  run --line-length 72 --no-notes long.f
  expect_status 1
  grep -q "past the line length of 72" out || fail "--line-length 72 did not report: $(cat out)"
  run --line-length wide long.f
  expect_status 2
  grep -q "line length must be a number from 7 on, or none: 'wide'" err || fail "a bad line length was not named: $(cat err)"
  run long.f --line-length
  expect_status 2
  grep -q "line length is missing after '--line-length'" err || fail "a missing line length was not named: $(cat err)"
}

# The flags a build gives the compiler pass over, as a make recipe hands
# them over in $(FFLAGS); the line length among them is read, and -I DIR
# takes its folder along, which is not checked.
case_compiler_flags_passed_over() {
  # A TAB taken as the mark stands in column 7 in tab form and in 6
  # written, so the last letter moves from column 73 to 72: reported at 72
  # alone.
  printf '\t\t\tAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\r\n' >long.f
  mkdir inc
  make_hazard inc/bad.f
  run -std=legacy -ffixed-form -fd-lines-as-comments -ffree-line-length-none -Wall -Wextra -Wno-tabs \
    -Wline-truncation -Werror -Werror=conversion -I inc -Iinc -DX=1 -D Y -O2 -O -g -g3 -ffixed-line-length-132 long.f
  expect_status 0
  [ ! -s out ] && [ ! -s err ] || fail "the compiler's flags were not passed over: $(cat out err)"
  run -std=legacy -ffixed-line-length-72 --no-notes long.f
  expect_status 1
  grep -q "past the line length of 72" out || fail "the compiler's line length was not read: $(cat out)"
  # Its own classes are still its own beside the compiler's -W flags.
  make_hazard bad.f
  run -Wno-all -Wextra -Wtab-in-text bad.f
  expect_status 1
  expect_file out "$(hazard_line bad.f)"
}

# A real build's FFLAGS (cmfgen's, and the rest of the flags that take no
# part in how a line is read) change no finding; GCC's spellings of the
# check's own settings are honoured, strict or not; the flags that would
# change how lines are read and cannot be honoured are refused by name.
case_real_fflags() {
  mkdir src
  make_hazard src/bad.f
  make_short_source src/clean.f
  run src
  expect_status 1
  cp out plain
  cmfgen="-O2 -J../mod -w -fno-automatic -ffixed-line-length-132 -cpp -march=native -m64 -fopenmp -fPIC -pthread -pedantic"
  others="-J mod -pedantic-errors -nocpp -mtune=generic -fpic -U X -UY -isystem inc -ffixed-line-length-0"
  # shellcheck disable=SC2086 # the words are meant to split
  run $cmfgen $others src
  expect_status 1
  cmp -s out plain || fail "the flags changed the findings: $(diff plain out)"
  # The unit and the colour, in GCC's words and in the check's own.
  esc=$(printf '\033')
  for spelling in -fdiagnostics-column-unit=byte --column-unit=byte; do
    run --strict-options "$spelling" --no-notes src/bad.f
    expect_status 1
    grep -q '^src/bad.f:2:8: warning' out || fail "$spelling did not count bytes: $(cat out)"
  done
  for spelling in -fdiagnostics-color=always -fdiagnostics-color; do
    run --strict-options "$spelling" src/bad.f
    grep -q "$esc" out || fail "$spelling did not colour the report"
  done
  run --color=always -fdiagnostics-color=never src/bad.f
  ! grep -q "$esc" out || fail "-fdiagnostics-color=never left the colour on"
  run --color=always -fno-diagnostics-color src/bad.f
  ! grep -q "$esc" out || fail "-fno-diagnostics-color left the colour on"
  run -fdiagnostics-color=sometimes src/bad.f
  expect_status 2
  run -fdiagnostics-column-unit=screen src/bad.f
  expect_status 2
  run --strict-options -fd-lines-as-comments src
  expect_status 1
  for flag in -fd-lines-as-code -ffree-form; do
    run "$flag" src
    expect_status 2
    grep -q "^tab2fixed-check: '$flag' cannot be checked: " err || fail "$flag was not refused with a reason: $(cat err)"
    [ ! -s out ] || fail "$flag still reported"
  done
}

# --strict-options, wherever it stands before --, refuses them again.
case_strict_options() {
  make_short_source clean.f
  for flag in -std=legacy -ffixed-form -Iinc -DX -O2 -g; do
    run --strict-options "$flag" clean.f
    expect_status 2
    grep -q "unknown option '$flag'" err || fail "$flag was not refused: $(cat err)"
    run clean.f "$flag" --strict-options
    expect_status 2
  done
  run --strict-options -Wextra clean.f
  expect_status 2
  grep -q "no class is named 'extra'" err || fail "-Wextra was not refused: $(cat err)"
  run --strict-options -ffixed-line-length-132 --line-length 80 clean.f
  expect_status 0
}

# A report that cannot be written is named, and so are the help, the
# version and the class list.
case_full_standard_output() {
  [ -c /dev/full ] || { echo "/dev/full is not a character device here: skipped"; exit 77; }
  make_hazard bad.f
  # Wine's C runtime gives its own reason for the failed write.
  reason="No space left on device"
  [ "${TAB2FIXED_TARGET:-}" = windows ] && reason='[A-Za-z/ ]*'
  for words in "bad.f" "--format=json bad.f" "--format=sarif bad.f" "--help" "--version" "--list-classes"; do
    # shellcheck disable=SC2086 # the words are meant to split
    "$prog" $words >/dev/full 2>err
    status=$?
    text_line_ends
    expect_status 2
    grep -qx "tab2fixed-check: cannot write standard output: $reason" err && [ "$(wc -l <err)" -eq 1 ] ||
      fail "standard error was '$(cat err)'"
  done
}

# The null device cannot be held on a closed standard output: the check
# says so, as tab2fixed does.
case_failed_hold_of_standard_descriptors() {
  posix_only "closed standard descriptors"
  needs strace "a failed open of the null device"
  unsanitized_only "the runtime opens files of its own and cannot run under strace"
  make_short_source clean.f
  strace -qq -o /dev/null -P /dev/null -e trace=openat,open -e inject=openat,open:error=EMFILE \
    "$prog" clean.f >&- 2>err
  status=$?
  expect_status 2
  expect_file err "tab2fixed-check: cannot open '/dev/null': Too many open files"
}

# A report to a closed standard output is lost: a failure, said before
# anything is read; and - on a closed standard input cannot be read.
case_closed_standard_streams() {
  posix_only "closed standard descriptors"
  mkdir dir
  make_hazard dir/bad.f
  for format in gcc sarif; do
    "$prog" --format=$format dir >&- 2>err
    status=$?
    expect_status 2
    expect_file err "tab2fixed-check: cannot write standard output: Bad file descriptor"
  done
  "$prog" - <&- >out 2>err
  status=$?
  expect_status 2
  expect_file err "tab2fixed-check: cannot read '-': Bad file descriptor"
}

case_classes_turned_off_and_on() {
  make_hazard bad.f
  run -Wno-tab-in-text bad.f
  expect_status 0
  [ ! -s out ] || fail "a class turned off still reports: $(cat out)"
  run -Wno-all -Wtab-in-text bad.f
  expect_status 1
  expect_file out "$(hazard_line bad.f)"
  run -Wno-tab-in-tex bad.f
  expect_status 2
  grep -q "no class is named 'tab-in-tex'" err || fail "an unknown class was not named: $(cat err)"
}

# --list-classes prints the class table, and the manual page and the README
# list the same classes in the same order.
case_list_classes_prints_the_table() {
  run --list-classes
  expect_status 0
  grep -qv '^  [a-z-]*  *[a-z]' out && fail "--list-classes printed a line that is no class: $(cat out)"
  class_names >names
  awk '/^\.SH /{ on = $2 == "CLASSES" } on && previous == ".TP" && /^\.B / { print $2 } { previous = $0 }' \
    "$source_dir/man/tab2fixed-check.1" >man_names
  cmp -s names man_names || fail "the manual page lists $(echo $(cat man_names)), --list-classes $(echo $(cat names))"
  sed -n '/^| class | when |$/,/^$/p' "$source_dir/README.md" | sed -n 's/^| `\([a-z-]*\)` |.*/\1/p' >readme_names
  cmp -s names readme_names || fail "the README lists $(echo $(cat readme_names)), --list-classes $(echo $(cat names))"
}

# TABs that follow each other in one constant are one finding.
case_tabs_in_a_row_are_one_finding() {
  printf '\t\tS = '\''SHOW\t\t\t\t'\''\r\n' >show.f
  run show.f
  expect_status 1
  expect_file out \
    "show.f:1:26: warning: the 4 TABs in columns 26-49 inside a character constant become 31 SPACEs in output columns 26-56 [tab-in-text]" \
    "show.f:1:26: note: write the TAB as CHAR(9), joined with //, before converting, or accept the SPACEs"
  run --no-notes --column-unit=byte show.f
  expect_file out \
    "show.f:1:12: warning: the 4 TABs in columns 12-15 inside a character constant become 31 SPACEs in output columns 26-56 [tab-in-text]"
}

case_no_notes() {
  make_hazard bad.f
  run --no-notes bad.f
  expect_status 1
  expect_file out "$(hazard_line bad.f | head -1)"
}

# JSON and SARIF parse, and carry what CI systems read.
case_json_and_sarif() {
  make_hazard bad.f
  make_short_source clean.f
  run --format=json bad.f clean.f
  expect_status 1
  python3 - out <<'PY' || fail "the JSON report is wrong: $(cat out)"
import json, sys
findings = json.load(open(sys.argv[1]))
assert len(findings) == 1, findings
f = findings[0]
assert (f["file"], f["file_bytes"], f["line"], f["class"]) == ("bad.f", "bad.f", 2, "tab-in-text"), f
assert (f["column"], f["byte_column"]) == (15, 8), f
assert f["message"].startswith("a TAB inside a character constant") and f["note"].startswith("write the TAB"), f
assert f["output_columns"] == {"first": 13, "last": 16}, f
PY
  run --format=sarif "bad.f" clean.f
  expect_status 1
  class_names >names
  python3 - out names <<'PY' || fail "the SARIF report is wrong: $(cat out)"
import json, sys
log = json.load(open(sys.argv[1]))
names = open(sys.argv[2]).read().split()
assert log["version"] == "2.1.0"
run = log["runs"][0]
driver = run["tool"]["driver"]
assert driver["name"] == "tab2fixed-check" and driver["version"]
rules = [rule["id"] for rule in driver["rules"]]
assert rules == names, rules
(result,) = run["results"]
assert result["ruleId"] == "tab-in-text" and result["level"] == "warning", result
assert rules[result["ruleIndex"]] == "tab-in-text"
location = result["locations"][0]["physicalLocation"]
assert location["artifactLocation"] == {"uri": "bad.f", "uriBaseId": "%SRCROOT%"}, location
assert location["region"] == {"startLine": 2, "startColumn": 8}, location
assert run["columnKind"] == "unicodeCodePoints", run
root = run["originalUriBaseIds"]["%SRCROOT%"]["uri"]
assert root.startswith("file:///") and root.endswith("/"), root
assert result["message"]["text"].startswith("A TAB inside") and result["message"]["text"].endswith(".")
assert run["invocations"] == [{"executionSuccessful": True}], run["invocations"]
PY
  # A file that cannot be read, and a folder with nothing to check, are
  # recorded in the log as well as on standard error.
  mkdir empty
  run --format=sarif bad.f missing.f empty
  expect_status 2
  python3 - out <<'PY' || fail "the SARIF log does not record the failures: $(cat out)"
import json, sys
run = json.load(open(sys.argv[1]))["runs"][0]
assert len(run["results"]) == 1, run["results"]
(invocation,) = run["invocations"]
assert invocation["executionSuccessful"] is False, invocation
missing, empty = invocation["toolExecutionNotifications"]
assert missing["level"] == "error", missing
assert missing["message"]["text"] == "Cannot open 'missing.f': No such file or directory.", missing
assert missing["locations"][0]["physicalLocation"]["artifactLocation"] == {"uri": "missing.f", "uriBaseId": "%SRCROOT%"}
assert empty["message"]["text"].startswith("No fixed-form sources under 'empty'"), empty
PY
  run --format=json clean.f
  expect_status 0
  python3 -c 'import json, sys; assert json.load(open(sys.argv[1])) == []' out || fail "an empty JSON report is no empty array: $(cat out)"
  run --format=xml clean.f
  expect_status 2
}

# Names that JSON and URIs must escape.
case_escaped_names_in_json_and_sarif() {
  posix_only "quotes in file names"
  make_hazard 'a "q" b.f'
  run --format=json 'a "q" b.f'
  python3 -c 'import json, sys; assert json.load(open(sys.argv[1]))[0]["file"] == "a \"q\" b.f"' out ||
    fail "the JSON file name is wrong: $(cat out)"
  run --format=sarif 'a "q" b.f'
  python3 -c 'import json, sys; r = json.load(open(sys.argv[1]))["runs"][0]["results"][0]; assert r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"] == "a%20%22q%22%20b.f", r' out ||
    fail "the SARIF URI is wrong: $(cat out)"
}

# The columns as editors count them by default (a TAB up to the next
# multiple of 8, plus 1), or in bytes.
case_column_units() {
  printf '10\tA\tB = 1\r\n' >mark.f
  run --no-notes mark.f
  expect_status 1
  grep -q '^mark.f:1:9: warning: .A. followed by a TAB' out || fail "no display column 9: $(cat out)"
  run --no-notes --column-unit=byte mark.f
  grep -q '^mark.f:1:4: warning: ' out || fail "no byte column 4: $(cat out)"
  run --column-unit=byte --format=json mark.f
  python3 -c 'import json, sys; f = json.load(open(sys.argv[1]))[0]; assert (f["column"], f["byte_column"]) == (4, 4), f' out ||
    fail "JSON columns in bytes: $(cat out)"
  run --column-unit=screen mark.f
  expect_status 2
  grep -q "column unit must be display or byte" err || fail "a bad unit was not named: $(cat err)"
}

# A name that is no UTF-8 (Latin-1 here) shows U+FFFD in "file", and its
# bytes come back whole from "file_bytes".
case_latin1_name_round_trip_in_json() {
  posix_only "any byte in a file name"
  mkdir tree
  make_hazard "$(printf 'tree/caf\351.for')"
  run --format=json tree
  expect_status 1
  python3 - out <<'PY' || fail "the name did not come back: $(cat out)"
import json, os, sys, urllib.parse
(f,) = json.load(open(sys.argv[1]))
assert f["file"] == "tree/caf\ufffd.for", f
name = urllib.parse.unquote_to_bytes(f["file_bytes"])
assert name == b"tree/caf\xe9.for", name
assert os.path.isfile(name)
PY
}

# run_on_terminal ENV... -- ARGS...: runs the program with standard output
# on a pseudo-terminal, as a reader at a terminal sees it (line ends as
# the terminal has them, CR LF, turned back into LF); output in out.
# STDIN=FILE among the settings gives the program FILE as standard input.
run_on_terminal() {
  python3 - "$prog" "$@" >out <<'PY'
import os, pty, subprocess, sys
prog, args = sys.argv[1], sys.argv[2:]
split = args.index("--")
env = dict(os.environ)
env.pop("NO_COLOR", None)
env["TERM"] = "xterm"
for setting in args[:split]:
    key, value = setting.split("=", 1)
    env[key] = value
stdin = open(env.pop("STDIN"), "rb") if "STDIN" in env else subprocess.DEVNULL
leader, follower = pty.openpty()
child = subprocess.Popen([prog] + args[split + 1:], stdin=stdin, stdout=follower, stderr=subprocess.DEVNULL, env=env)
os.close(follower)
shown = b""
while True:
    try:
        chunk = os.read(leader, 4096)
    except OSError:
        break
    if not chunk:
        break
    shown += chunk
child.wait()
sys.stdout.buffer.write(shown.replace(b"\r\n", b"\n"))
sys.exit(child.returncode)
PY
  status=$?
}

# On a terminal: GCC's colours, unless NO_COLOR or --color=never; the line
# and a caret under the column either way; in a pipe neither, unless
# --color=always asks for colour. JSON and SARIF are never coloured.
case_colour_and_caret_on_a_terminal() {
  posix_only "pseudo-terminals"
  make_hazard bad.f
  esc=$(printf '\033')
  run_on_terminal -- --no-notes bad.f
  expect_status 1
  expect_file out "${esc}[01m${esc}[Kbad.f:2:15:${esc}[m${esc}[K ${esc}[01;35m${esc}[Kwarning:${esc}[m${esc}[K a TAB inside a character constant becomes 4 SPACEs in output columns 13-16 [${esc}[01;35m${esc}[Ktab-in-text${esc}[m${esc}[K]" \
    "    2 |         S = 'A  B'" \
    "      |               ${esc}[01;32m${esc}[K^${esc}[m${esc}[K"
  for setting in "NO_COLOR=1 --" "-- --color=never"; do
    # shellcheck disable=SC2086
    run_on_terminal $setting --no-notes bad.f
    expect_file out "$(hazard_line bad.f | head -1)" "    2 |         S = 'A  B'" "      |               ^"
  done
  run_on_terminal NO_COLOR= -- --no-notes bad.f
  grep -q "$esc" out || fail "an empty NO_COLOR turned colour off"
  run_on_terminal -- --format=json bad.f
  ! grep -q "$esc" out || fail "JSON on a terminal is coloured"
  run --color=always --no-notes bad.f
  expect_status 1
  expect_file out "${esc}[01m${esc}[Kbad.f:2:15:${esc}[m${esc}[K ${esc}[01;35m${esc}[Kwarning:${esc}[m${esc}[K a TAB inside a character constant becomes 4 SPACEs in output columns 13-16 [${esc}[01;35m${esc}[Ktab-in-text${esc}[m${esc}[K]"
  run --color=always --format=sarif bad.f
  ! grep -q "$esc" out || fail "SARIF is coloured"
  run --color=sometimes bad.f
  expect_status 2
}

# Standard input, and a descriptor named as /dev/fd/N, are not read again
# for their lines: a second read would take bytes from the check or move
# its place in the file. Every finding is still reported.
case_no_source_line_from_what_cannot_be_read_again() {
  posix_only "pseudo-terminals"
  printf '\tS = '\''A\tB'\''\r\n\tS = '\''A\tB'\''\r\n' >two.f
  for name in - /dev/fd/0; do
    run_on_terminal STDIN=two.f -- --no-notes --color=never "$name"
    expect_status 1
    expect_file out "$name:1:15: warning: a TAB inside a character constant becomes 4 SPACEs in output columns 13-16 [tab-in-text]" \
      "$name:2:15: warning: a TAB inside a character constant becomes 4 SPACEs in output columns 13-16 [tab-in-text]"
  done
}

case_byte_order_mark_is_not_tab_form() {
  printf '\357\273\277\tS = '\''A\tB'\''\r\n' >bom.f
  run --no-notes bom.f
  expect_status 1
  expect_file out "bom.f:1:1: warning: the file starts with a UTF-8 byte-order mark: this is no tab-form text, and it is not checked [not-tab-form]"
}

case_read_error() {
  posix_only "/proc/self/mem"
  run /proc/self/mem
  expect_status 2
  expect_file err "tab2fixed-check: cannot read '/proc/self/mem': Input/output error"
}

case_help_and_version() {
  run --help
  expect_status 0
  grep -q '^usage: tab2fixed-check' out || fail "--help prints no usage: $(cat out)"
  grep -q '^  past-line-length ' out || fail "--help names no classes"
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
  posix_only "control bytes in file names"
  run "$(printf 'bad\nname')"
  expect_status 2
  expect_file err "tab2fixed-check: cannot open 'bad\\nname': No such file or directory"
}

# One finding of every class, word for word; not-tab-form stops the check,
# so it has a file of its own above.
case_every_class_report() {
  cp "$source_dir/tests/check/every_class.for" .
  run every_class.for
  expect_status 1
  cmp -s out "$source_dir/tests/check/expected/every_class.txt" ||
    fail "the report differs: $(diff out "$source_dir/tests/check/expected/every_class.txt")"
  for class in $(class_names); do
    [ "$class" = not-tab-form ] || grep -q "\[$class\]\$" out || fail "every_class.for draws no $class"
  done
}

case_bundled_examples_are_clean() {
  run "$source_dir"/examples/*.f "$source_dir"/examples/*.F
  expect_status 0
  [ ! -s out ] || fail "the bundled examples draw findings: $(cat out)"
}

"case_$case_name"
