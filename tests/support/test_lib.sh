# Sourced by the end-to-end scripts: a fresh folder in $work, removed with
# everything in it when the script ends, and fail(), which ends the script
# with a message naming the case ($case_name, when the script sets it).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL${case_name:+ $case_name}: $*" >&2
  exit 1
}
