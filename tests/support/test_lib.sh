# Sourced by the end-to-end scripts: a fresh folder in $work, removed with
# everything in it when the script ends, and fail(), which ends the script
# with a message naming the case ($case_name, when the script sets it).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL${case_name:+ $case_name}: $*" >&2
  exit 1
}

# count_failures: from now on fail() tells a failure and counts it in
# $failures, and the script goes on: for a sweep of many runs that ends by
# telling how many failed.
count_failures() {
  failures=0
  fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
  }
}

# posix_only WHAT: a case that needs WHAT, which only POSIX systems have
# (FIFOs, /proc, signals, descriptors past 2, any byte in a file name),
# ends as skipped (77) when the program under test is a Windows one.
posix_only() {
  if [ "${TAB2FIXED_TARGET:-}" = windows ]; then
    echo "skipped on Windows: needs $*"
    exit 77
  fi
}

# needs_full_device: ends the script as skipped (77) unless /dev/full is
# the character device that refuses every write; some containers lack it,
# and writing a missing one makes a regular file.
needs_full_device() {
  if [ ! -c /dev/full ]; then
    echo "/dev/full is not a character device here: skipped"
    exit 77
  fi
}

# needs TOOL WHAT: ends the script as skipped (77), saying so, when TOOL is
# not installed, since WHAT cannot run without it.
needs() {
  if ! command -v "$1" >/dev/null; then
    echo "$1 is not installed: $2 skipped"
    exit 77
  fi
}

# unsanitized_only WHAT: a case that takes from the program what a
# sanitizer's runtime needs itself (descriptors, freedom from ptrace) ends
# as skipped (77) when the program is built with the sanitizers.
unsanitized_only() {
  if [ -n "${TAB2FIXED_SANITIZED:-}" ]; then
    echo "skipped under the sanitizers: $*"
    exit 77
  fi
}

# unemulated_only WHAT: the same for a program run under an emulator
# (qemu-user, Wine), which loads and opens files of its own before the
# program starts.
unemulated_only() {
  if [ -n "${TAB2FIXED_EMULATED:-}" ]; then
    echo "skipped under an emulator: $*"
    exit 77
  fi
}

# run ARG...: runs "$prog" with ARGs, standard output into out, standard
# error into err, its status into $status, then the function that
# $after_run names, if the script sets one. As root, it runs without the
# capabilities that override file permissions, so that a file of mode 000
# is denied as it is to a user (skipped, 77, without setpriv).
run() {
  if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null || { echo "root without setpriv cannot be denied a file: skipped"; exit 77; }
    setpriv --bounding-set=-dac_override,-dac_read_search --inh-caps=-dac_override,-dac_read_search \
      "$prog" "$@" >out 2>err
  else
    "$prog" "$@" >out 2>err
  fi
  status=$?
  if [ -n "${after_run:-}" ]; then "$after_run"; fi
}

# expect_status N: the last run ended with status N.
expect_status() {
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1 (stderr: $(cat err))"
}

# make_short_source PATH: the same two-line tab-form source with CR LF line
# ends at PATH whatever its name, without a hazard; $short_converted is
# the printf format of what it converts to.
make_short_source() { printf '10\tX = 1\r\n\t1\tY = 2\r\n' >"$1"; }
short_converted='10    X = 1\r\n     1Y = 2\r\n'

# make_source PATH [LINES]: a tab-form source with CR LF line ends at PATH,
# its folders made: three lines, different for each name, or 2 x LINES
# lines naming PATH.
make_source() {
  mkdir -p "$(dirname "$1")"
  if [ $# -ge 2 ]; then
    awk -v n="$2" -v name="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "%d\tX = Y + %d\t! %s\r\n\t1\tZ\r\n", i, i, name }' >"$1"
  else
    printf '10\tX = 1\r\n\t1\tY = 2\r\n\tCALL %s\t! note\r\n' "$(basename "$1" | tr -c 'A-Za-z0-9\n' 'X')" >"$1"
  fi
}
