# Sourced by the end-to-end scripts: a fresh folder in $work, removed with
# everything in it when the script ends, and fail(), which ends the script
# with a message naming the case ($case_name, when the script sets it).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL${case_name:+ $case_name}: $*" >&2
  exit 1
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
