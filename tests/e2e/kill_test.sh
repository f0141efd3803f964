#!/usr/bin/env bash
# tab2fixed --in-place on a tree, killed (SIGKILL) or interrupted (SIGINT)
# at points this test chooses: strace delivers the signal as the program
# enters the first, a middle or the last call of each kind that writes,
# syncs, links or renames (the kinds and counts read from a run without
# faults), on one thread and on three. Each kill lands, however fast the
# machine, and lands where it was aimed, however slow.
# After each run every original is byte for byte as it was or wholly
# converted; the link stays a link; a killed run leaves nothing under a
# pending name but whole conversions; an interrupted one leaves nothing
# and says so.
# Usage: kill_test.sh PROGRAM. Exits 77 (skipped) when strace is missing.
set -u
. "$(dirname "$0")/../support/test_lib.sh"
prog=$1
needs strace "the killed runs"
posix_only "signals"
cd "$work" || exit 1

count_failures

for d in $(seq 6); do
  for f in $(seq 10); do make_source "pristine/d$d/F$f.FOR" 50; done
done
make_source pristine/MAIN.FOR 3
ln -s MAIN.FOR pristine/link.FOR
(cd pristine && find . -type f -name '*.FOR' | sed 's|^\./||' | sort) >files
total=$(wc -l <files)
while read -r f; do
  mkdir -p "expected/$(dirname "$f")"
  "$prog" "pristine/$f" "expected/$f" || { echo "FAIL: the two-path form failed on $f" >&2; exit 1; }
done <files

restore() {
  rm -rf tree
  cp -a pristine tree
}

# check WHAT SIGNAL: the contract after one run signalled with SIGNAL
# (KILL or INT), whose status is in $status and standard error in err;
# sets $converted.
check() {
  local what=$1 signal=$2 f pending whole left
  converted=0
  while read -r f; do
    if cmp -s "tree/$f" "expected/$f"; then
      converted=$((converted + 1))
    elif ! cmp -s "tree/$f" "pristine/$f"; then
      fail "$what: $f is neither the original nor its conversion"
    fi
  done <files
  [ -L tree/link.FOR ] || fail "$what: the link is no link now"
  left=$(find tree -name '.tab2fixed-*')
  if [ "$signal" = KILL ]; then
    [ "$status" -eq 137 ] || fail "$what: status $status, not killed: $(cat err)"
    # The system has no call that names a file in place of another: a run
    # killed after naming a whole conversion and before renaming it over
    # its original leaves it. It must be a whole conversion.
    for pending in $left; do
      whole=no
      for f in "$(dirname "$pending")"/*.FOR; do
        cmp -s "$pending" "expected/${f#tree/}" && whole=yes
      done
      [ "$whole" = yes ] || fail "$what: a pending file that is no whole conversion: $pending"
    done
  else
    [ -z "$left" ] || fail "$what: pending files left: $left"
    case $status in
      0) [ "$converted" -eq "$total" ] || fail "$what: status 0 with $converted of $total files converted" ;;
      130) grep -q '^tab2fixed: interrupted' err || fail "$what: an interrupted run did not say so: $(cat err)" ;;
      *) fail "$what: status $status: $(cat err)" ;;
    esac
  fi
}

# signalled COMMAND...: runs COMMAND, at most a minute, its standard error
# in err and its status in $status; the shell's note of a killed job is
# not shown.
signalled() {
  timeout 60 "$@" >/dev/null 2>err &
  wait $! 2>/dev/null
  status=$?
}

runs=0
part_way=0
for threads in 1 3; do
  # The calls of each kind that mark a phase of a file's replacement, as
  # many as the busiest thread makes of it in a run without faults.
  restore
  strace -f -qq -o trace -e trace=write,pwrite64,writev,fchmod,fsync,fdatasync,sync_file_range,syncfs,linkat,rename,renameat,renameat2 \
    "$prog" --in-place -j "$threads" tree 2>/dev/null || { echo "FAIL: the run without faults failed" >&2; exit 1; }
  sed -nE 's/^([0-9]+) +([a-z_0-9]+)\(.*/\1 \2/p' trace | sort | uniq -c |
    awk '$1 > most[$3] { most[$3] = $1 } END { for (call in most) print call, most[call] }' | sort >calls
  grep -qE '^(rename|renameat|renameat2) ' calls || { echo "FAIL: the run renamed nothing" >&2; exit 1; }
  while read -r syscall count; do
    # With three threads each counts its own calls, and which thread gets
    # how many varies: the first call of each thread is a point every run
    # reaches.
    whens=$(printf '%s\n' 1 $(((count + 1) / 2)) "$count" | sort -nu)
    [ "$threads" -gt 1 ] && whens=1
    for when in $whens; do
      restore
      injection="inject=$syscall:signal=SIGKILL:when=$when"
      signalled strace -f -qq -o /dev/null -e trace="$syscall" -e "$injection" \
        "$prog" --in-place -j "$threads" tree
      check "-j $threads, killed on entering $syscall call $when" KILL
      [ "$converted" -gt 0 ] && [ "$converted" -lt "$total" ] && part_way=$((part_way + 1))
      runs=$((runs + 1))
    done
  done <calls
  # Interrupted as it enters a rename, a run finishes the files it has
  # begun and leaves nothing behind.
  rename_call=$(grep -E '^(rename|renameat|renameat2) ' calls | head -n 1)
  set -- $rename_call
  for when in 1 $((($2 + 1) / 2)); do
    [ "$threads" -gt 1 ] && [ "$when" -gt 1 ] && continue
    restore
    signalled strace -f -qq -o /dev/null -e trace="$1" -e "inject=$1:signal=SIGINT:when=$when" \
      "$prog" --in-place -j "$threads" tree
    check "-j $threads, interrupted on entering $1 call $when" INT
    runs=$((runs + 1))
  done
done
# A kill at the middle rename on one thread falls after some files were
# replaced and before others were.
[ "$part_way" -gt 0 ] || fail "no run was killed part-way"
if [ "$failures" -gt 0 ]; then
  echo "$failures failures in $runs signalled runs" >&2
  exit 1
fi
echo "$runs runs signalled at chosen calls, $part_way of them part-way, and none lost anything"
