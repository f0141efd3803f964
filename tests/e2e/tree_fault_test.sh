#!/usr/bin/env bash
# tab2fixed --in-place on a small tree loses nothing, whatever fails:
#   sweep: every system call of a run fails in turn (strace -e inject=),
#          each call of each kind, once with EIO and, for the calls that
#          store, once with ENOSPC; as root and without the capabilities
#          that let a file without a name be linked by its descriptor, with
#          one thread and with three (kill_test.sh kills runs part-way).
# After each run every original is byte for byte as it was or wholly
# converted, never half written; the links stay links; no pending file is
# left, but for a whole conversion when SIGKILL fell between naming it and
# renaming it over its original; a run that fails says so with status 255
# and messages that name it.
# Usage: tree_fault_test.sh PROGRAM sweep. Exits 77 (skipped) when
# strace is missing (sweep).
set -u
. "$(dirname "$0")/../support/test_lib.sh"
prog=$1
mode=$2

cd "$work" || exit 1

count_failures

# check WHAT: the contract after one run, whose status is in $status and
# standard error in err.
check() {
  local what=$1 f converted=0
  while read -r f; do
    if cmp -s "tree/$f" "expected/$f"; then
      converted=$((converted + 1))
    elif ! cmp -s "tree/$f" "pristine/$f"; then
      fail "$what: $f is neither the original nor its conversion"
    fi
  done <files
  local left pending
  left=$(find tree -name '.tab2fixed-*')
  if [ "$status" -eq 137 ]; then
    # A run killed between giving a whole, synced conversion its name and
    # renaming it over the original leaves that file: the system has no call
    # that names a file in place of another. It must be a whole conversion.
    for pending in $left; do
      whole=no
      for f in "$(dirname "$pending")"/*.FOR; do
        cmp -s "$pending" "expected/${f#tree/}" && whole=yes
      done
      [ "$whole" = yes ] || fail "$what: a pending file that is no whole conversion: $pending"
      leftovers=$((leftovers + 1))
    done
  else
    [ -z "$left" ] || fail "$what: pending files left: $left"
  fi
  [ -L tree/link.FOR ] || fail "$what: the link is no link now"
  case $status in
    0)
      [ "$converted" -eq "$(wc -l <files)" ] || fail "$what: status 0 with $converted files converted"
      ;;
    255)
      [ -s err ] || fail "$what: status 255 without a message"
      if grep -v '^tab2fixed: ' err | grep -q .; then fail "$what: a message without the program's name: $(cat err)"; fi
      ;;
    124) fail "$what: the run hung" ;;
    137 | 130)
      [ "$mode" = kill ] || fail "$what: killed"
      [ "$converted" -gt 0 ] && [ "$converted" -lt "$(wc -l <files)" ] && part_way=$((part_way + 1))
      ;;
    *) fail "$what: status $status: $(cat err)" ;;
  esac
}

restore() {
  rm -rf tree
  cp -a pristine tree
}

if [ "$mode" = sweep ]; then
  needs strace "fault injection"
  make_source pristine/MAIN.FOR 3
  make_source pristine/sub/deep/SOLVE.SRC 2
  make_source pristine/sub/PART.FOR 4000
  ln -s sub/PART.FOR pristine/link.FOR
  printf 'MAIN.FOR\nsub/deep/SOLVE.SRC\nsub/PART.FOR\n' >files
  while read -r f; do
    mkdir -p "expected/$(dirname "$f")"
    "$prog" "pristine/$f" "expected/$f" || { echo "FAIL: the two-path form failed" >&2; exit 1; }
  done <files

  # What starts the process and lends it memory is not the file handling
  # under test; a failed exit cannot be reported.
  not_swept='^(execve|brk|mmap|munmap|mprotect|arch_prctl|set_tid_address|set_robust_list|rseq|prlimit64|exit_group|exit|rt_sigprocmask|rt_sigaction|futex|clone3?|madvise|gettid|getpid|sched_yield)$'
  unprivileged=(setpriv --bounding-set=-dac_read_search --inh-caps=-dac_read_search)
  "${unprivileged[@]}" true 2>/dev/null || unprivileged=()
  runs=0
  for who in root unprivileged; do
    [ "$who" = unprivileged ] && [ ${#unprivileged[@]} -eq 0 ] && continue
    as=()
    [ "$who" = unprivileged ] && as=("${unprivileged[@]}")
    for threads in 1 3; do
      restore
      "${as[@]}" strace -f -qq -o trace "$prog" --in-place --suffix=SRC -j "$threads" tree 2>/dev/null
      # The calls of each kind in a run without faults.
      sed -E 's/^[0-9]+ +//; s/\(.*//' trace | grep -E '^[a-z_0-9]+$' | grep -vE "$not_swept" | sort | uniq -c >calls
      while read -r count syscall; do
        # With three threads the order of calls varies: the first and last suffice.
        whens=$(seq "$count")
        [ "$threads" -gt 1 ] && whens=$(printf '%s\n' 1 "$count" | sort -nu)
        errors=EIO
        case $syscall in write | fsync | linkat | rename | openat | fchmod) errors="EIO ENOSPC" ;; esac
        for when in $whens; do
          for error in $errors; do
            restore
            injection="inject=$syscall:error=$error:when=$when"
            timeout 20 "${as[@]}" strace -f -qq -o /dev/null -e "$injection" "$prog" --in-place --suffix=SRC \
              -j "$threads" tree >/dev/null 2>err
            status=$?
            check "$who, -j $threads, $injection"
            runs=$((runs + 1))
          done
        done
      done <calls
    done
  done
  if [ "$failures" -gt 0 ]; then
    echo "$failures failures in $runs faulty runs" >&2
    exit 1
  fi
  echo "$runs faulty runs lost nothing"
  exit 0
fi
