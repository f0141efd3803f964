#!/usr/bin/env bash
# Every system call the program makes fails in turn, at its first, a middle
# and its last call, with EIO and with EINTR (strace -e inject=), on one
# thread and on the several threads that convert a large file in pieces,
# and the failure contract must hold each time:
#   - the input is never changed;
#   - status 0 only with the whole, correct output and nothing printed;
#   - otherwise status 255, one message line, and the old output either kept
#     or replaced by a prefix of the correct output;
#   - EINTR is retried wherever it can be (all but close), so the run succeeds;
#   - no run hangs.
# Usage: fault_test.sh PROGRAM. Exits 77 (skipped) when strace is missing.
set -u
. "$(dirname "$0")/../support/test_lib.sh"
prog=$1
needs strace "fault injection"

cd "$work" || exit 1

count_failures

old='old output\r\n'

# The sweep runs "$prog" "${options[@]}" in.f out.f, with strace $follow:
# -f follows every thread, each of which strace counts apart for when=.
options=()
follow=

# The number of calls of SYSCALL in a run without faults, in the thread
# that makes the most of them.
calls() {
  strace $follow -o trace -e trace="$1" "$prog" "${options[@]}" in.f out.f
  grep -oE "^([0-9]+ +)?$1\(" trace | awk '{ n[$1]++ } END { most = 0; for (t in n) if (n[t] > most) most = n[t]; print most }'
}

# is_prefix FILE: FILE holds the first bytes of expected.f, or all of them.
is_prefix() {
  local size
  size=$(stat -c %s "$1")
  cmp -s -n "$size" "$1" expected.f
}

# check DESCRIPTION SYSCALL ERROR: the contract after one faulty run, whose
# status is in $status, standard error in err and output in out.f.
check() {
  local what=$1 syscall=$2 error=$3
  cmp -s in.f pristine.f || fail "$what: the input was changed"
  cp pristine.f in.f
  case $status in
    0)
      cmp -s out.f expected.f || fail "$what: status 0 but the output is not the whole conversion"
      [ ! -s err ] || fail "$what: status 0 but a message: $(cat err)"
      ;;
    255)
      [ "$(wc -l <err)" -eq 1 ] && grep -q '^tab2fixed: ' err || fail "$what: status 255 without one message line: '$(cat err)'"
      if [ -e out.f ]; then
        printf "$old" | cmp -s - out.f || is_prefix out.f || fail "$what: the output is neither the old one nor a prefix of the conversion"
      fi
      ;;
    124) fail "$what: the run hung" ;;
    *) fail "$what: status $status" ;;
  esac
  if [ "$error" = EINTR ] && [ "$syscall" != close ] && [ "$status" -ne 0 ]; then
    fail "$what: EINTR was not retried (status $status: $(cat err))"
  fi
}

# sweep SYSCALL...: each fails at its first, a middle and its last call
# (in every thread), with EIO and with EINTR, on in.f, whose conversion
# without faults is expected.f.
sweep() {
  local syscall n when error injection
  for syscall in "$@"; do
    n=$(calls "$syscall")
    [ "$n" -gt 0 ] || { fail "no $syscall call seen in a normal run ${options[*]}"; continue; }
    for when in $(printf '%s\n' 1 $(((n + 1) / 2)) "$n" | sort -nu); do
      for error in EIO EINTR; do
        injection="inject=$syscall:error=$error:when=$when"
        printf "$old" >out.f
        timeout 20 strace $follow -o /dev/null -e "$injection" "$prog" "${options[@]}" in.f out.f 2>err
        status=$?
        check "$injection ${options[*]}" "$syscall" "$error"
        # The output names the input: whatever fails, the input is kept.
        timeout 20 strace $follow -o /dev/null -e "$injection" "$prog" "${options[@]}" in.f in.f 2>err
        status=$?
        cmp -s in.f pristine.f || fail "$injection ${options[*]}, output named as input: the input was changed"
        cp pristine.f in.f
        [ "$status" -eq 255 ] || fail "$injection ${options[*]}, output named as input: status $status"
        runs=$((runs + 2))
      done
    done
  done
  # With standard input and standard error closed, a read error's message
  # must not land in the output, which would take descriptor 0 or 2.
  rm -f out.f
  timeout 20 strace $follow -o /dev/null -e inject=read:error=EIO:when=2 "$prog" "${options[@]}" in.f out.f <&- 2>&-
  status=$?
  [ "$status" -eq 255 ] || fail "read error with 0 and 2 closed ${options[*]}: status $status"
  is_prefix out.f || fail "read error with 0 and 2 closed ${options[*]}: the output holds more than the conversion: $(grep -a 'tab2fixed:' out.f)"
}

runs=0

# On one thread: several blocks of input, so that read and write are
# called more than once.
for i in $(seq 30000); do printf '%d\tX = Y + %d\t! note\r\n' "$i" "$i"; done >in.f
cp in.f pristine.f
"$prog" in.f expected.f || { echo "FAIL: the run without faults failed" >&2; exit 1; }
sweep openat newfstatat fcntl read write ftruncate close

# In pieces: a file past the 4 MiB from which a file is converted on
# several threads, on three of them, every thread followed. The start of a
# thread and the memory of the run (mmap, the buffers and the stacks) fail
# too: the run is then converted on one thread, or ends at once.
seq 110000 | awk '{ printf "%d\tX = Y + %d\t! note\r\n\t1\tZ = 2 * X\r\n", $1, $1 }' >in.f
cp in.f pristine.f
"$prog" -j 1 in.f expected.f || { echo "FAIL: the run without faults failed" >&2; exit 1; }
options=(-j 3)
follow=-f
thread_start=clone3
[ "$(calls clone3)" -gt 0 ] || thread_start=clone
sweep openat newfstatat fcntl read write ftruncate close "$thread_start" mmap

if [ "$failures" -gt 0 ]; then
  echo "$failures of $runs faulty runs broke the contract" >&2
  exit 1
fi
echo "$runs faulty runs kept the contract"
