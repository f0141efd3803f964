#!/usr/bin/env bash
# The other readers of a Fortran source, each given the tab-form files
# beside this script and their conversion: fortls (the language server),
# Doxygen, f2c and findent. gfortran, reading the tab-form file as fixed
# form, is the reference: each reader must read the conversion as gfortran
# reads the original (the subprograms' names and argument lists, from the
# reader's own output), and each that misreads the original must still
# misread it, so that the cases show what the conversion buys and go red
# when a reader learns tab form. Usage: readers_test.sh PROGRAM SOURCE_DIR CASE
set -u -o pipefail
. "$(dirname "$0")/../support/test_lib.sh"
prog=$1
source_dir=$2
case_name=$3

cd "$work" || exit 1

# original/ holds the tab-form files, converted/ their conversion under the
# same names, so that a reader that goes by the name sees no difference.
mkdir original converted
cp "$source_dir"/tests/readers/*.f original/
for file in original/*.f; do
  "$prog" "$file" "converted/${file#original/}" || fail "tab2fixed could not convert $file"
done
fixtures=$(cd original && printf '%s\n' *.f)

# A reading is one line per subprogram, "FILE: name(arg,arg)", in lower
# case, without blanks, sorted; a line's argument list is as far as the
# reader took it, so "(a,b," is a list that it cut short.
normalized() { tr '[:upper:]' '[:lower:]' | tr -d ' \t\r' | LC_ALL=C sort; }

# gfortran_reading FOLDER: what gfortran's parse tree holds.
gfortran_reading() {
  local file
  for file in $fixtures; do
    gfortran -ffixed-form -fsyntax-only -fdump-fortran-original -w "$1/$file" >"$1.$file.tree" 2>&1 ||
      fail "gfortran does not compile $1/$file: $(cat "$1.$file.tree")"
    awk -v file="$file" -v quote="'" '
      /^procedure name = / { name = $4; arguments = "" }
      $1 == "symtree:" { own = ($2 == quote name quote) }
      own && $1 == "Formal" { $1 = $2 = ""; arguments = $0; gsub(/^ +/, "", arguments); gsub(/ +/, ",", arguments) }
      /^-----/ && name != "" { print file ": " name "(" arguments ")"; name = "" }
    ' "$1.$file.tree"
  done | normalized
}

# reading_of FILE READING: the lines of READING about FILE.
reading_of() { grep "^$1:" <<<"$2"; }

# expect_reads_as_gfortran READER READING: READER read every subprogram of
# every fixture in the conversion as gfortran reads the original.
expect_reads_as_gfortran() {
  [ "$2" = "$reference" ] || fail "$1 reads the conversion otherwise than gfortran reads the original:
$(diff <(echo "$reference") <(echo "$2"))"
}

# expect_misreads READER READING [FILE...]: READER read each FILE
# (every fixture unless given) of the original otherwise than gfortran.
expect_misreads() {
  local reader=$1 reading=$2 file
  shift 2
  # shellcheck disable=SC2086
  [ $# -gt 0 ] || set -- $fixtures
  for file in "$@"; do
    [ "$(reading_of "$file" "$reading")" != "$(reading_of "$file" "$reference")" ] ||
      fail "$reader now reads the tab-form $file as gfortran does ($(reading_of "$file" "$reading" | tr '\n' ' ')): the README's table of readers is out of date"
  done
}

# A reader that fails has said why; the case ends there, so that no
# reading cut short by a failure counts as a misreading.
needs gfortran "the reference reading"
reference=$(gfortran_reading original) || exit 1

# gfortran's own reading, the one every reader is held to: the same parse
# tree for the original and the conversion, and the argument lists that
# the fixtures continue on TAB-digit lines read whole.
case_gfortran_reads_the_conversion_as_the_original() {
  local expected file converted
  expected=$(printf '%s\n' 'dot.f: dot(n,x,y)' 'dot.f: scale(n,s,x)' \
    'grid.f: grid(nx,ny,xmin,xmax,ymin,ymax)' 'solve.f: solve(a,b,c,n)' | normalized)
  [ "$reference" = "$expected" ] || fail "gfortran reads the original as
$reference
expected
$expected"
  converted=$(gfortran_reading converted) || exit 1
  expect_reads_as_gfortran gfortran "$converted"
  for file in $fixtures; do
    cmp -s "original.$file.tree" "converted.$file.tree" || fail "gfortran's parse trees of $file differ"
  done
}

# fortls_reading FOLDER: the signature that fortls shows on hovering over
# the name of each subprogram of its symbol list, where the name follows
# SUBROUTINE or FUNCTION (fortls places a symbol on a line of its own
# choosing); a TAB is one character to it.
fortls_reading() {
  local file name line column
  for file in $fixtures; do
    fortls --disable_autoupdate --debug_symbols --debug_filepath "$1/$file" >symbols 2>&1 ||
      fail "fortls --debug_symbols failed on $1/$file: $(cat symbols)"
    for name in $(sed -n 's/^ *line *[0-9]* *symbol -> *[0-9]*:\([A-Za-z0-9_]*\).*/\1/p' symbols); do
      # The line of the name, and a character in its middle.
      line='' column=''
      read -r line column < <(awk -v name="$(tr '[:lower:]' '[:upper:]' <<<"$name")" '{
          text = toupper($0)
          at = match(text, "(SUBROUTINE|FUNCTION)[ \t]+" name "([ \t(\r]|$)")
          if (at > 0) {
            match(substr(text, at), "(SUBROUTINE|FUNCTION)[ \t]+")
            print NR, at + RLENGTH + int(length(name) / 2)
            exit
          }
        }' "$1/$file")
      [ -n "${column:-}" ] || fail "fortls names $name in $1/$file, which does not define it"
      fortls --disable_autoupdate --debug_hover --debug_filepath "$1/$file" --debug_line "$line" \
        --debug_char "$column" >hover 2>&1 || fail "fortls --debug_hover failed on $1/$file: $(cat hover)"
      sed -n "/'value'/p" hover | awk -v file="$file" -v name="$name" '
        match(toupper($0), toupper(name) "\\([^)]*\\)") { print file ": " substr($0, RSTART, RLENGTH); exit }'
    done
  done | normalized
}

# fortls takes the tab-form files for free form, where a TAB-digit line
# continues nothing, and loses each argument list continued so (SOLVE()).
case_fortls_reads_the_conversion_and_misreads_the_original() {
  needs fortls "the language server's reading"
  local file form converted original
  converted=$(fortls_reading converted) || exit 1
  original=$(fortls_reading original) || exit 1
  expect_reads_as_gfortran fortls "$converted"
  expect_misreads fortls "$original"
  for file in $fixtures; do
    form=$(fortls --disable_autoupdate --debug_parser --debug_filepath "original/$file" 2>&1 | sed -n 's/.*Detected format: *//p')
    [ "$form" = free ] || fail "fortls now takes the tab-form $file for $form form"
    form=$(fortls --disable_autoupdate --debug_parser --debug_filepath "converted/$file" 2>&1 | sed -n 's/.*Detected format: *//p')
    [ "$form" = fixed ] || fail "fortls takes the converted $file for $form form"
  done
}

# doxygen_reading FOLDER: the functions of Doxygen's XML output, each
# name with its argument string.
doxygen_reading() {
  mkdir "doxygen-$1"
  printf '%s\n' "INPUT = $1" "OUTPUT_DIRECTORY = doxygen-$1" EXTRACT_ALL=YES GENERATE_HTML=NO \
    GENERATE_LATEX=NO GENERATE_XML=YES QUIET=YES WARNINGS=NO >"doxygen-$1/Doxyfile"
  doxygen "doxygen-$1/Doxyfile" >"doxygen-$1/log" 2>&1 || fail "doxygen failed on $1: $(cat "doxygen-$1/log")"
  local file
  for file in $fixtures; do
    [ -f "doxygen-$1/xml/${file%.f}_8f.xml" ] || fail "doxygen wrote no XML for $1/$file"
    # Each function's <argsstring> comes before its <name>.
    awk -v file="$file" '
      /<argsstring>/ { arguments = $0; sub(/.*<argsstring>/, "", arguments); sub(/<\/argsstring>.*/, "", arguments); seen = 1 }
      /<name>/ && seen { name = $0; sub(/.*<name>/, "", name); sub(/<\/name>.*/, "", name); print file ": " name arguments; seen = 0 }
    ' "doxygen-$1/xml/${file%.f}_8f.xml"
  done | normalized
}

# Doxygen takes no TAB-digit line for a continuation, whether it reads the
# tab-form file as fixed form or as free form (told so by its
# EXTENSION_MAPPING, it cuts the same lists), and ends each argument list
# continued so where its first line ends (SOLVE(A, B,).
case_doxygen_reads_the_conversion_and_misreads_the_original() {
  needs doxygen "Doxygen's reading"
  local converted original
  converted=$(doxygen_reading converted) || exit 1
  original=$(doxygen_reading original) || exit 1
  expect_reads_as_gfortran doxygen "$converted"
  expect_misreads doxygen "$original"
}

# f2c_reading FOLDER: the C functions that f2c makes of each file, each
# C file compiled; f2c adds _ to each function and __ to some arguments.
f2c_reading() {
  local file c_file
  mkdir "f2c-$1"
  cp "$1"/*.f "f2c-$1/"
  for file in $fixtures; do
    c_file=f2c-$1/${file%.f}.c
    (cd "f2c-$1" && f2c -w -a "$file") >"$c_file.log" 2>&1 || fail "f2c does not compile $1/$file: $(cat "$c_file.log")"
    gcc -c -w "$c_file" -o "${c_file%.c}.o" || fail "the C that f2c makes of $1/$file does not compile"
    # A function's head, its lines joined: "doublereal dot_(integer *n, real *x) {".
    tr '\n' ' ' <"$c_file" | { grep -o '[a-z0-9_]*_([^)]*) *{' || true; } | awk -v file="$file" '{
      name = $0; sub(/_\(.*/, "", name)
      arguments = $0; sub(/^[^(]*\(/, "", arguments); sub(/\).*/, "", arguments)
      if (arguments == "void") arguments = ""
      count = split(arguments, argument, ",")
      list = ""
      for (i = 1; i <= count; i++) {
        sub(/.*[* ]/, "", argument[i]); sub(/__$/, "", argument[i])
        list = list (i > 1 ? "," : "") argument[i]
      }
      print file ": " name "(" list ")"
    }'
  done | normalized
}

# f2c takes no TAB-digit line for a continuation: the first line of each
# list so continued has "unbalanced parentheses", and f2c fails.
case_f2c_compiles_the_conversion_and_rejects_the_original() {
  needs f2c "f2c's reading"
  needs gcc "compiling what f2c makes"
  local file converted
  converted=$(f2c_reading converted) || exit 1
  expect_reads_as_gfortran f2c "$converted"
  mkdir tab-form
  cp original/*.f tab-form/
  for file in $fixtures; do
    if (cd tab-form && f2c -w -a "$file") >f2c.log 2>&1; then
      fail "f2c now compiles the tab-form $file: the README's table of readers is out of date"
    fi
    grep -q 'unbalanced parentheses' f2c.log || fail "f2c rejects the tab-form $file otherwise: $(cat f2c.log)"
  done
}

# findent_reading FOLDER: findent's form and its re-indented statements,
# the comments left out (a comment after a statement keeps the blanks or
# the TAB before it).
findent_reading() {
  local file form
  for file in $fixtures; do
    form=$(findent -q <"$1/$file") || fail "findent -q failed on $1/$file"
    echo "$file: $form"
    findent <"$1/$file" >indented || fail "findent failed on $1/$file"
    tr -d '\r' <indented | { grep -v '^[Cc*!]' || true; } | sed 's/[[:blank:]]*!.*//'
  done
}

# findent reads both alike: it takes the tab-form files for fixed form
# and indents their statements as those of the conversion.
case_findent_reads_both_alike() {
  needs findent "findent's reading"
  local original converted
  original=$(findent_reading original) || exit 1
  converted=$(findent_reading converted) || exit 1
  [ "$(grep -c ': fixed$' <<<"$converted")" -eq "$(wc -w <<<"$fixtures")" ] ||
    fail "findent does not take every converted file for fixed form: $(grep ': ' <<<"$converted")"
  grep -q '^         DO 10 I = 1, N$' <<<"$converted" || fail "findent does not indent the DO loop of solve.f"
  [ "$original" = "$converted" ] || fail "findent reads the tab-form files otherwise than their conversion:
$(diff <(echo "$original") <(echo "$converted"))"
}

"case_$case_name"
