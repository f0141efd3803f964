#!/usr/bin/env bash
# End-to-end cases for the runs over many files, --in-place and --to=DEST,
# on a small tree that holds every kind of entry a real one does.
# Usage: tree_test.sh PROGRAM SOURCE_DIR CASE
set -u
. "$(dirname "$0")/../support/test_lib.sh"
prog=$1
source_dir=$2
case_name=$3
[ "$case_name" = refused_where_not_built ] || posix_only "symbolic and hard links, modes, owners and times"

cd "$work" || exit 1

# The tree: subfolders; .FOR, .SRC and .INC files; a space in a name;
# modes 600 and 755; an old time; a symbolic link to a file and one to a
# folder outside; two hard links of one file; a dangling link; an
# unreadable file; a file already converted; and a hand-kept x.orig.
make_tree() {
  make_source tree/MAIN.FOR
  make_source tree/lib/deep/er/SOLVE.SRC
  make_source tree/lib/COMMON.INC
  make_source "tree/lib/with space.for"
  make_source tree/lib/PRIVATE.FOR
  chmod 600 tree/lib/PRIVATE.FOR
  make_source tree/lib/RUN.FOR
  chmod 755 tree/lib/RUN.FOR
  make_source tree/lib/OLD.FOR
  touch -d '1991-03-04 05:06:07' tree/lib/OLD.FOR
  ln -s ../MAIN.FOR tree/lib/link.FOR
  make_source elsewhere/OUTSIDE.FOR
  ln -s ../elsewhere tree/outside
  make_source tree/lib/ONE.FOR
  ln tree/lib/ONE.FOR tree/lib/TWO.FOR
  ln -s nowhere.FOR tree/lib/dangling.FOR
  make_source tree/lib/LOCKED.FOR
  chmod 000 tree/lib/LOCKED.FOR
  printf '      X = 1\r\n      END\r\n' >tree/lib/DONE.FOR
  printf 'kept by hand\n' >tree/lib/x.orig
  printf 'notes\n' >tree/README
  touch -d '1992-01-01 00:00:00' tree/lib/deep tree/lib/deep/er
  # What each chosen file becomes, by the two-path form.
  mkdir expected
  for f in MAIN.FOR lib/deep/er/SOLVE.SRC lib/COMMON.INC "lib/with space.for" lib/PRIVATE.FOR lib/RUN.FOR \
    lib/OLD.FOR lib/ONE.FOR; do
    mkdir -p "expected/$(dirname "$f")"
    "$prog" "tree/$f" "expected/$f" || fail "the two-path form failed on $f"
  done
  "$prog" elsewhere/OUTSIDE.FOR expected/OUTSIDE.FOR
  cp -a tree pristine
  cp -a elsewhere pristine-elsewhere
}

# expect_lines FILE LINE...: FILE holds exactly these lines.
expect_lines() {
  local file=$1
  shift
  printf '%s\n' "$@" | cmp -s - "$file" || fail "$file holds '$(cat "$file")', expected '$(printf '%s\n' "$@")'"
}

same() { cmp -s "$1" "$2" || fail "$1 differs from $2"; }
attributes() { stat -c '%a %u %g %Y' "$1"; }
no_pending_files() {
  local left
  left=$(find "$@" -name '.tab2fixed-*')
  [ -z "$left" ] || fail "files left behind: $left"
}

case_in_place_converts_the_tree() {
  make_tree
  run --in-place --verbose --suffix=src --suffix=.Inc tree
  expect_status 255
  expect_lines err \
    "tab2fixed: cannot open 'tree/lib/LOCKED.FOR': Permission denied" \
    "tab2fixed: 'tree/lib/ONE.FOR' has 2 hard links: left as it is, since a new file would split them" \
    "tab2fixed: 'tree/lib/TWO.FOR' has 2 hard links: left as it is, since a new file would split them" \
    "tab2fixed: cannot open 'tree/lib/dangling.FOR': No such file or directory" \
    "tab2fixed: 7 files converted, 4 failed, 1 skipped"
  expect_lines out \
    "'tree/MAIN.FOR': converted" \
    "'tree/lib/COMMON.INC': converted" \
    "'tree/lib/DONE.FOR': already converted, left as it is" \
    "'tree/lib/OLD.FOR': converted" \
    "'tree/lib/PRIVATE.FOR': converted" \
    "'tree/lib/RUN.FOR': converted" \
    "'tree/lib/deep/er/SOLVE.SRC': converted" \
    "'tree/lib/link.FOR': the same file as 'tree/MAIN.FOR'" \
    "'tree/lib/with space.for': converted"
  for f in MAIN.FOR lib/deep/er/SOLVE.SRC lib/COMMON.INC "lib/with space.for" lib/PRIVATE.FOR lib/RUN.FOR lib/OLD.FOR; do
    same "tree/$f" "expected/$f"
  done
  # Left as they were: the hard links, the locked, converted and other files.
  for f in lib/ONE.FOR lib/TWO.FOR lib/LOCKED.FOR lib/DONE.FOR lib/x.orig README; do
    same "tree/$f" "pristine/$f"
  done
  [ "$(stat -c %h tree/lib/ONE.FOR)" = 2 ] && [ "$(stat -c %i tree/lib/ONE.FOR)" = "$(stat -c %i tree/lib/TWO.FOR)" ] ||
    fail "the hard links were split"
  [ "$(readlink tree/lib/link.FOR)" = ../MAIN.FOR ] || fail "the link to a file is no longer that link"
  [ "$(readlink tree/outside)" = ../elsewhere ] && same elsewhere/OUTSIDE.FOR pristine-elsewhere/OUTSIDE.FOR ||
    fail "the link to a folder was followed"
  [ "$(stat -c %a tree/lib/PRIVATE.FOR)" = 600 ] && [ "$(stat -c %a tree/lib/RUN.FOR)" = 755 ] ||
    fail "modes not kept: $(stat -c '%n %a' tree/lib/PRIVATE.FOR tree/lib/RUN.FOR)"
  [ "$(stat -c %Y tree/lib/OLD.FOR)" != "$(stat -c %Y pristine/lib/OLD.FOR)" ] || fail "the old time was kept without --keep-date"
  no_pending_files tree
  # A second run finds everything converted, and says so without --verbose
  # only in the count.
  chmod 644 tree/lib/LOCKED.FOR
  rm tree/lib/TWO.FOR tree/lib/dangling.FOR
  run -i --suffix=SRC --suffix=INC tree
  expect_status 0
  expect_lines err "tab2fixed: 2 files converted, 0 failed, 8 skipped"
  [ ! -s out ] || fail "output without --verbose: $(cat out)"
}

# --keep-date keeps the times; a file named on the command line is taken
# whatever its suffix; the symbolic link named is followed and stays a link.
case_in_place_keeps_dates_and_takes_named_files() {
  make_tree
  run --in-place --keep-date tree/lib/OLD.FOR tree/README tree/lib/link.FOR
  expect_status 0
  [ ! -s err ] || fail "a count or message after files only: $(cat err)"
  same tree/lib/OLD.FOR expected/lib/OLD.FOR
  same tree/MAIN.FOR expected/MAIN.FOR
  [ "$(attributes tree/lib/OLD.FOR)" = "$(attributes pristine/lib/OLD.FOR)" ] || fail "--keep-date did not keep the time"
  [ -L tree/lib/link.FOR ] || fail "the link was replaced"
  printf 'notes\r\n' | cmp -s - tree/README || fail "the named README was not converted"
}

# A folder that yields no file is an error with a hint, and the others go on.
case_folder_without_sources() {
  make_tree
  mkdir vms
  make_source vms/A/B/C/D/MAIN.SRC
  cp vms/A/B/C/D/MAIN.SRC MAIN.SRC
  run --in-place vms tree/MAIN.FOR
  expect_status 255
  expect_lines err \
    "tab2fixed: no fixed-form sources under 'vms' (VMS trees: --suffix=.SRC)" \
    "tab2fixed: 1 file converted, 1 failed, 0 skipped"
  same tree/MAIN.FOR expected/MAIN.FOR
  same vms/A/B/C/D/MAIN.SRC MAIN.SRC
  run --in-place --suffix=.SRC vms
  expect_status 0
  expect_lines err "tab2fixed: 1 file converted, 0 failed, 0 skipped"
}

case_to_copies_the_whole_tree() {
  make_tree
  chmod 644 tree/lib/LOCKED.FOR
  run --to=fixed --copy-others --suffix=SRC --suffix=inc tree
  expect_status 0
  expect_lines err "tab2fixed: 9 files converted, 5 copied, 0 failed, 1 skipped"
  diff -r --no-dereference tree pristine >/dev/null || fail "the source tree was changed"
  for f in MAIN.FOR lib/deep/er/SOLVE.SRC lib/COMMON.INC "lib/with space.for" lib/PRIVATE.FOR lib/RUN.FOR lib/OLD.FOR lib/ONE.FOR; do
    same "fixed/$f" "expected/$f"
    [ "$(attributes "fixed/$f")" = "$(attributes "tree/$f")" ] || fail "$f: $(attributes "fixed/$f") against $(attributes "tree/$f")"
  done
  "$prog" tree/lib/LOCKED.FOR expected/LOCKED.FOR
  same fixed/lib/LOCKED.FOR expected/LOCKED.FOR
  for f in lib/DONE.FOR lib/x.orig README; do
    same "fixed/$f" "tree/$f"
    [ "$(attributes "fixed/$f")" = "$(attributes "tree/$f")" ] || fail "$f: its mode or time was not kept"
  done
  for d in lib/deep lib/deep/er; do
    [ "$(stat -c '%a %Y' "fixed/$d")" = "$(stat -c '%a %Y' "tree/$d")" ] || fail "the folder $d lost its mode or time"
  done
  [ "$(stat -c %i fixed/lib/ONE.FOR)" = "$(stat -c %i fixed/lib/TWO.FOR)" ] || fail "the hard links were split"
  for link in lib/link.FOR outside lib/dangling.FOR; do
    [ "$(readlink "fixed/$link")" = "$(readlink "tree/$link")" ] || fail "the link $link was not copied as a link"
  done
  no_pending_files fixed tree
  # Without --copy-others only the converted files are there.
  run --to=only --suffix=SRC --suffix=inc tree
  expect_status 255
  expect_lines err "tab2fixed: cannot open 'tree/lib/dangling.FOR': No such file or directory" \
    "tab2fixed: 9 files converted, 1 failed, 1 skipped"
  [ "$(cd only && find . \( -type f -o -type l \) | sort | tr '\n' ' ')" = "./MAIN.FOR ./lib/COMMON.INC ./lib/DONE.FOR ./lib/LOCKED.FOR ./lib/OLD.FOR ./lib/ONE.FOR ./lib/PRIVATE.FOR ./lib/RUN.FOR ./lib/TWO.FOR ./lib/deep/er/SOLVE.SRC ./lib/link.FOR ./lib/with space.for " ] ||
    fail "the tree without --copy-others holds $(cd only && find . \( -type f -o -type l \) | sort)"
}

# DEST inside a source folder, or a source folder inside DEST, is refused
# before anything is written.
case_to_into_itself_is_refused() {
  make_tree
  for dest in tree tree/lib/fixed . tree/../tree/new; do
    run --to="$dest" tree
    expect_status 255
    grep -q "the one lies within the other; nothing was written" err || fail "--to=$dest: $(cat err)"
    diff -r --no-dereference tree pristine >/dev/null || fail "--to=$dest wrote into the tree"
  done
  run --to=tree/copy.FOR tree/MAIN.FOR
  expect_status 0
  run --to=tree tree/MAIN.FOR
  expect_status 255
  expect_lines err "tab2fixed: 'tree/MAIN.FOR' and 'tree/MAIN.FOR' are the same file"
  same tree/MAIN.FOR pristine/MAIN.FOR
}

# The number of threads changes nothing but the time: the same trees, the
# same messages in the same order.
case_threads_give_the_same_trees() {
  for i in $(seq 60); do
    make_source "many/d$((i % 7))/e$((i % 3))/F$i.FOR"
    printf 'other %d\n' "$i" >"many/d$((i % 5))/notes$i.txt"
  done
  ln -s nowhere.FOR many/d1/broken.FOR
  cp -a many many-in-place-1
  cp -a many many-in-place-8
  run --to=one --copy-others -j 1 many
  cp err err-1
  run --to=eight --copy-others -j 8 many
  cmp -s err err-1 || fail "the messages differ: $(cat err-1) against $(cat err)"
  diff -r --no-dereference one eight >/dev/null || fail "-j 1 and -j 8 gave different trees"
  run -i --verbose -j 1 many-in-place-1
  sed 's/many-in-place-1/X/' out >out-1
  run -i --verbose -j 8 many-in-place-8
  sed 's/many-in-place-8/X/' out | cmp -s - out-1 || fail "the verbose lines differ between -j 1 and -j 8"
  diff -r --no-dereference many-in-place-1 many-in-place-8 >/dev/null || fail "-j 1 and -j 8 converted in place differently"
  diff -r --no-dereference one many-in-place-1 >/dev/null || fail "--to and --in-place gave different trees"
  run -j 0 -i many
  expect_status 255
  grep -q "number of threads" err || fail "-j 0 was taken: $(cat err)"
}

# Each file converted in a tree is what the two-path form writes with the
# same options; with --lf a file with LF line ends and no TAB is the one
# left as converted.
case_options_are_those_of_the_two_path_form() {
  for i in 1 2 3; do make_source "src/d$i/F$i.FOR"; done
  printf '      X = 1\n' >src/DONE.FOR
  for options in "--lf" "--line-length=none" "--lf --line-length 132"; do
    rm -rf copy expected-here
    cp -a src copy
    mkdir -p expected-here
    for i in 1 2 3; do
      # shellcheck disable=SC2086
      "$prog" $options "src/d$i/F$i.FOR" "expected-here/F$i.FOR" || fail "$options: the two-path form failed"
    done
    # shellcheck disable=SC2086
    run --in-place --verbose $options -j2 copy
    expect_status 0
    for i in 1 2 3; do same "copy/d$i/F$i.FOR" "expected-here/F$i.FOR"; done
    case $options in
      --lf*) grep -q "'copy/DONE.FOR': already converted" out || fail "$options: the LF file was not left alone: $(cat out)" ;;
      *) ! grep -q "DONE.FOR': already" out || fail "$options: a file of LF line ends taken as converted" ;;
    esac
  done
  # The options spelt as two words, and the ones that go with no mode.
  rm -rf spelt
  run --to spelt --jobs 3 --suffix FOR src
  expect_status 0
  for option in --verbose --copy-others --keep-date --suffix=SRC; do
    run "$option" src/d1/F1.FOR out.f
    expect_status 255
    grep -q -- "^tab2fixed: $option\(=SRC\)\{0,1\} goes with\|^tab2fixed: --suffix goes with" err || fail "$option without a mode: $(cat err)"
  done
  run --in-place
  expect_status 255
  grep -q '^usage: ' err || fail "--in-place with nothing to convert: $(cat err)"
}

# A link found in a folder leads no write out of it: a link to a file
# outside is left as it is, named and counted as skipped, unless
# --follow-links; under --to, a link is copied as a link only when its
# text stays within the tree and names a converted file, and never so
# that it names a file of the source tree.
case_links_never_lead_out_of_the_tree() {
  make_source t/a.f
  make_source victim/passwd
  ln -s ../victim/passwd t/evil.f
  ln -s "$PWD/victim/passwd" t/abs-evil.f
  mkdir expected
  "$prog" t/a.f expected/a.f
  "$prog" victim/passwd expected/passwd
  cp -a victim pristine-victim
  run --in-place t
  expect_status 0
  expect_lines err \
    "tab2fixed: 't/abs-evil.f' links to a file outside 't': left as it is (--follow-links converts it)" \
    "tab2fixed: 't/evil.f' links to a file outside 't': left as it is (--follow-links converts it)" \
    "tab2fixed: 1 file converted, 0 failed, 2 skipped"
  same victim/passwd pristine-victim/passwd
  same t/a.f expected/a.f
  # Named on the command line, a link is followed as ever.
  run --in-place t/evil.f
  expect_status 0
  same victim/passwd expected/passwd
  cp pristine-victim/passwd victim/passwd
  run --in-place --follow-links t
  expect_status 0
  same victim/passwd expected/passwd
  [ -L t/evil.f ] || fail "the link was replaced"

  # Under --to: back into the source tree, absolute, out and in again.
  rm -rf victim && cp -a pristine-victim victim
  make_source src/a.f
  "$prog" src/a.f expected/src-a.f
  ln -s ../src/a.f src/back.f
  ln -s "$PWD/src/a.f" src/abs.f
  ln -s a.f src/near.f
  ln -s ../victim/passwd src/out.f
  run --to=dest src
  expect_status 0
  expect_lines err \
    "tab2fixed: 'src/out.f' links to a file outside 'src': not copied (--follow-links converts it)" \
    "tab2fixed: 3 files converted, 0 failed, 1 skipped"
  [ "$(readlink dest/near.f)" = a.f ] || fail "a link within the tree was not copied as a link"
  for f in back abs; do
    [ ! -L "dest/$f.f" ] || fail "$f.f copied as the link $(readlink "dest/$f.f")"
    same "dest/$f.f" expected/src-a.f
  done
  [ ! -e dest/out.f ] && [ ! -L dest/out.f ] || fail "a link out of the tree was copied without --copy-others"
  run --to=whole --copy-others src
  expect_status 0
  [ "$(readlink whole/out.f)" = ../victim/passwd ] || fail "a link out of the tree was not copied as it is"
  same victim/passwd pristine-victim/passwd
}

# The phases of a batch in place: a kill at each (written, named, synced,
# renamed) leaves every original whole or converted, and nothing beside it
# but whole conversions, which the next run names; that run converts the
# rest.
case_killed_at_each_phase_of_a_batch() {
  needs strace "killing at a chosen call"
  unsanitized_only "strace"
  local i phase f
  for i in $(seq 40); do make_source "tree/d$((i % 3))/F$i.FOR"; done
  mkdir expected
  (cd tree && find . -name '*.FOR' | sed 's|^\./||' | sort) >files
  while read -r f; do mkdir -p "expected/$(dirname "$f")"; "$prog" "tree/$f" "expected/$f"; done <files
  cp -a tree pristine
  for phase in write:when=20 linkat:when=1 linkat:when=30 syncfs:when=1 rename:when=1 rename:when=25; do
    rm -rf tree && cp -a pristine tree
    strace -f -qq -o /dev/null -e "inject=${phase%%:*}:signal=SIGKILL:${phase#*:}" "$prog" -i -j 1 tree >out 2>err
    while read -r f; do
      cmp -s "tree/$f" "expected/$f" || cmp -s "tree/$f" "pristine/$f" || fail "$phase: $f is neither original nor converted"
    done <files
    for f in $(find tree -name '.tab2fixed-*'); do
      find "expected/$(dirname "${f#tree/}")" -name '*.FOR' -exec cmp -s "$f" {} \; -print | grep -q . ||
        fail "$phase: $f is no whole conversion"
    done
    left=$(find tree -name '.tab2fixed-*' | sort)
    run -i tree
    expect_status 0
    for f in $left; do
      grep -qF "tab2fixed: '$f': left by an interrupted run" err || fail "$phase: $f not named: $(cat err)"
    done
    while read -r f; do same "tree/$f" "expected/$f"; done <files
  done
}

# When the sync of a file system fails, each file of the batch is synced
# by itself: those that fail are left as they were and named, the others
# are converted.
case_failed_sync_falls_back_to_each_file() {
  needs strace "failing syncfs"
  unsanitized_only "strace"
  local i
  for i in $(seq 6); do make_source "tree/F$i.FOR"; done
  mkdir expected
  for i in $(seq 6); do "$prog" "tree/F$i.FOR" "expected/F$i.FOR"; done
  cp -a tree pristine
  strace -f -qq -o trace -e trace=fsync,syncfs -e inject=syncfs:error=EIO "$prog" -i -j 1 tree >out 2>err
  status=$?
  expect_status 0
  [ "$(grep -c '^[0-9]* *fsync(' trace)" = 6 ] || fail "not every file was synced by itself: $(cat trace)"
  for i in $(seq 6); do same "tree/F$i.FOR" "expected/F$i.FOR"; done
  rm -rf tree && cp -a pristine tree
  strace -f -qq -o /dev/null -e inject=syncfs:error=EIO -e inject=fsync:error=EIO:when=3 "$prog" -i -j 1 tree >out 2>err
  status=$?
  expect_status 255
  expect_lines err "tab2fixed: cannot write 'tree/F3.FOR': Input/output error" \
    "tab2fixed: 5 files converted, 1 failed, 0 skipped"
  same tree/F3.FOR pristine/F3.FOR
  for i in 1 2 4 5 6; do same "tree/F$i.FOR" "expected/F$i.FOR"; done
  [ -z "$(find tree -name '.tab2fixed-*')" ] || fail "a pending file was left"
}

# Threads never hold more descriptors than the process may: with a low
# limit and many threads, no file fails.
case_few_descriptors_many_threads() {
  local i
  for i in $(seq 300); do make_source "tree/d$((i % 9))/F$i.FOR"; done
  cp -a tree copy
  (ulimit -n 32 && "$prog" -i -j 64 tree >out 2>err)
  status=$?
  expect_status 0
  expect_lines err "tab2fixed: 300 files converted, 0 failed, 0 skipped"
  (ulimit -n 32 && "$prog" --to=fixed -j 64 copy >out 2>err)
  status=$?
  expect_status 0
  diff -r tree fixed >/dev/null || fail "--to under a low limit differs from --in-place"
}

# A tree of more folders than the run can hold open from its walk: those
# it holds and those it opens again by name give the same tree, in place
# and into DEST, as a run under no such limit.
case_more_folders_than_the_walk_can_hold() {
  local i
  for i in $(seq 120); do make_source "tree/d$((i % 40))/e$((i % 3))/F$i.FOR"; done
  cp -a tree copy
  cp -a tree wide
  "$prog" -i wide 2>/dev/null || fail "the run under no limit failed"
  (ulimit -n 40 && "$prog" -i -j 2 tree >out 2>err)
  status=$?
  expect_status 0
  expect_lines err "tab2fixed: 120 files converted, 0 failed, 0 skipped"
  diff -r wide tree >/dev/null || fail "--in-place under a low limit differs from a run under none"
  (ulimit -n 40 && "$prog" --to=fixed -j 2 copy >out 2>err)
  status=$?
  expect_status 0
  diff -r wide fixed >/dev/null || fail "--to under a low limit differs from --in-place"
}

# swap_while_slowed FOLDER TARGET WHAT READY ARGUMENT...: runs the program
# on ARGUMENTs under strace with every open slowed (the trace in `trace`),
# waits until the command READY succeeds, then moves FOLDER to FOLDER.away
# and puts a link to TARGET in its place; sets $status once the run ends.
swap_while_slowed() {
  local folder=$1 target=$2 what=$3 ready=$4 pid waited=0
  shift 4
  strace -f -qq -o trace -e trace=openat,getdents64,/^mkdir -e inject=openat:delay_enter=300000 \
    "$prog" "$@" >out 2>err &
  pid=$!
  until "$ready"; do
    sleep 0.02
    waited=$((waited + 1))
    [ "$waited" -lt 1000 ] || fail "the run never $what: $(cat trace)"
  done
  mv "$folder" "$folder.away"
  ln -s "$target" "$folder"
  wait "$pid"
  status=$?
}

# The walk has listed both folders of t, t/zz among them.
walk_listed_both() {
  local listed
  listed=$(grep -c 'getdents64(.*= 0$' trace 2>/dev/null)
  [ "${listed:-0}" -ge 2 ]
}

# The walk has listed t, and not yet t/zz.
walk_listed_root() { grep -q 'getdents64(.*= 0$' trace 2>/dev/null; }

# A folder swapped for a link after the walk listed its parent and before
# it opened the folder is refused and named: the listing said folder, and
# what stands there now opens as none.
case_folder_swapped_for_a_link_during_the_walk_is_refused() {
  needs strace "slowing every open"
  unsanitized_only "strace"
  unemulated_only "the emulator's own opens are slowed too"
  make_source t/zz/x.f
  make_source other/x.f
  cp -a other pristine-other
  swap_while_slowed t/zz ../other "listed t" walk_listed_root -i -j 1 t
  expect_status 255
  grep -q "^tab2fixed: cannot read 't/zz': " err || fail "the swapped folder was not named: $(cat err)"
  same other/x.f pristine-other/x.f
}

# The run has made, or found, the folder dest/zz.
destination_zz_made() { grep -q 'mkdir.*"\(dest/\)\?zz"' trace 2>/dev/null; }

# A folder swapped for a link between the walk and the write is never
# followed: every open is slowed so that the swap falls after the walk has
# listed t/zz and before its file is opened; the file the link leads to
# is left as it is, and so is the file moved away, which is named.
case_folder_swapped_for_a_link_is_not_followed() {
  needs strace "slowing every open"
  unsanitized_only "strace"
  make_source t/zz/x.f
  make_source other/x.f
  cp -a other pristine-other
  cp t/zz/x.f pristine-x.f
  swap_while_slowed t/zz ../other "listed t/zz" walk_listed_both -i -j 1 t
  expect_status 255
  # Under an emulator the trace also holds the emulator's own calls, so the
  # swap may land before the walk opens t/zz: then the walk refuses it.
  grep -q "^tab2fixed: cannot open 't/zz/x.f': \|^tab2fixed: cannot read 't/zz': " err ||
    fail "the swapped folder was not named: $(cat err)"
  same other/x.f pristine-other/x.f
  same t/zz.away/x.f pristine-x.f
  [ -z "$(find other t -name '.tab2fixed-*')" ] || fail "a pending file was left"
}

# A folder of an existing DEST swapped for a link to a folder outside it
# while the run writes there: the run opens DEST's folders from DEST down
# through no link, so nothing is written outside and the failure is named.
case_destination_folder_swapped_for_a_link_is_not_followed() {
  needs strace "slowing every open"
  unsanitized_only "strace"
  make_source t/zz/x.f
  mkdir -p dest/zz outside
  # The folders of DEST are made (here found) before any file is written.
  swap_while_slowed dest/zz ../outside "made dest/zz" destination_zz_made --to=dest -j 1 t
  expect_status 255
  # Under an emulator the swap may land before the folder is looked at:
  # then the folder is refused.
  grep -q "^tab2fixed: cannot create 'dest/zz/x.f': \|^tab2fixed: cannot create folder 'dest/zz': " err ||
    fail "the swapped folder was not named: $(cat err)"
  [ -z "$(find outside -mindepth 1)" ] || fail "written outside DEST: $(find outside)"
  [ -L dest/zz ] || fail "dest/zz is no longer the link"
}

# A link that stands in DEST where a folder is to be made is refused,
# never followed.
case_destination_link_is_refused() {
  make_source t/zz/x.f
  make_source t/top.f
  mkdir -p dest outside
  ln -s ../outside dest/zz
  run --to=dest t
  expect_status 255
  grep -q "^tab2fixed: cannot create folder 'dest/zz': " err || fail "the link was not named: $(cat err)"
  [ -z "$(find outside -mindepth 1)" ] || fail "written outside DEST: $(find outside)"
  [ -L dest/zz ] || fail "dest/zz is no longer the link"
  [ -f dest/top.f ] || fail "the file beside the link was not written"
}

# Extended attributes and the ACL are kept by --in-place and --to: a
# named user keeps access, and the group bits stay the ACL's mask.
case_extended_attributes_and_acl_are_kept() {
  needs setfattr "extended attributes"
  needs setfacl "ACLs"
  make_source t/a.f
  setfattr -n user.origin -v vms t/a.f 2>/dev/null || { echo "no user attributes on this file system: skipped"; exit 77; }
  setfacl -m u:nobody:rw t/a.f 2>/dev/null || { echo "no ACLs on this file system: skipped"; exit 77; }
  chmod g-w t/a.f
  local acl mode
  acl=$(getfacl -c t/a.f 2>/dev/null)
  mode=$(stat -c %a t/a.f)
  run --to=fixed t
  expect_status 0
  run --in-place t
  expect_status 0
  for f in t/a.f fixed/a.f; do
    [ "$(getfattr --only-values -n user.origin "$f" 2>/dev/null)" = vms ] || fail "$f lost its extended attribute"
    [ "$(getfacl -c "$f" 2>/dev/null)" = "$acl" ] || fail "$f: its ACL is now $(getfacl -c "$f")"
    [ "$(stat -c %a "$f")" = "$mode" ] || fail "$f: mode $(stat -c %a "$f"), not $mode"
  done
}

# Under --copy-others, names of one hard-linked file that are treated
# differently (converted and copied) become files of their own, each
# right; names treated alike stay linked.
case_hard_links_under_copy_others() {
  make_source t/a.f
  ln t/a.f t/A.txt
  ln t/a.f t/b.for
  ln t/a.f t/c.txt
  "$prog" t/a.f converted.f
  run --to=dest --copy-others t
  expect_status 0
  same dest/a.f converted.f
  same dest/b.for converted.f
  same dest/A.txt t/A.txt
  same dest/c.txt t/A.txt
  [ "$(stat -c %i dest/a.f)" = "$(stat -c %i dest/b.for)" ] || fail "the converted names were split"
  [ "$(stat -c %i dest/A.txt)" = "$(stat -c %i dest/c.txt)" ] || fail "the copied names were split"
  [ "$(stat -c %i dest/a.f)" != "$(stat -c %i dest/A.txt)" ] || fail "a converted and a copied name share a file"
}

# Under --copy-others a FIFO is named and counted as skipped, never
# dropped in silence; a folder that cannot be made on DEST fails the run
# without being counted as a file.
case_special_files_and_folders_are_told() {
  make_source t/a.f
  mkfifo t/pipe
  mkdir t/sub
  printf 'x\n' >t/sub/notes.txt
  run --to=dest --copy-others t
  expect_status 0
  expect_lines err "tab2fixed: 't/pipe': a FIFO, not copied" \
    "tab2fixed: 1 file converted, 1 copied, 0 failed, 1 skipped"
  rm -rf dest && mkdir -p dest && printf 'in the way\n' >dest/sub
  run --to=dest --copy-others t
  expect_status 255
  expect_lines err "tab2fixed: 't/pipe': a FIFO, not copied" \
    "tab2fixed: cannot create folder 'dest/sub': File exists" \
    "tab2fixed: cannot create 'dest/sub/notes.txt': File exists" \
    "tab2fixed: 1 file converted, 0 copied, 1 failed, 1 skipped"
}

# A file whose conversion would drop text (text after the Ctrl-Z that ends
# it) or that holds NULs inside its text (a binary file) is left as it
# is, named and counted as failed; Ctrl-Z and NUL padding after the end
# are no text, and a file padded so is converted as the two-path form does.
case_nothing_cut_short() {
  mkdir -p src
  printf '\tPROGRAM A\r\n\tEND\r\n\032\tSUBROUTINE B\r\n\tEND\r\n' >src/after.f
  printf '\tX = 1\r\n\000\000\tY = 2\r\n' >src/binary.f
  head -c 3000 /bin/true >src/prog.f 2>/dev/null || printf '\177ELF\002\001\000\000\tX\n' >src/prog.f
  printf '\tX = 1\r\n\032\032\000\000\032' >src/padded.f
  printf '\tX = 1\r\n\000\000\000' >src/nuls.f
  cp -a src pristine
  mkdir expected
  for f in padded nuls; do "$prog" "src/$f.f" "expected/$f.f" || fail "the two-path form failed on $f.f"; done
  for mode in --to=fixed --in-place; do
    run "$mode" src
    expect_status 255
    expect_lines err \
      "tab2fixed: 'src/after.f': text follows the Ctrl-Z that ends it, which the conversion would drop: left as it is" \
      "tab2fixed: 'src/binary.f': holds NUL bytes inside its text (a binary file?): left as it is" \
      "tab2fixed: 'src/prog.f': holds NUL bytes inside its text (a binary file?): left as it is" \
      "tab2fixed: 2 files converted, 3 failed, 0 skipped"
    for f in after binary prog; do
      same "src/$f.f" "pristine/$f.f"
      [ ! -e "fixed/$f.f" ] || fail "$mode wrote fixed/$f.f"
    done
  done
  for f in padded nuls; do same "src/$f.f" "expected/$f.f"; same "fixed/$f.f" "expected/$f.f"; done
  # The two-path form stays as it is: it converts the text up to the Ctrl-Z.
  "$prog" src/after.f two.f || fail "the two-path form refused text after a Ctrl-Z"
  printf '      PROGRAM A\r\n      END\r\n' | cmp -s - two.f || fail "the two-path form changed: $(od -c two.f)"
}

# For every input of the fuzz corpus and every example, --in-place and --to
# give the bytes of the two-path form, or refuse the file and leave it as
# it is; a second --in-place changes nothing, not even a time.
case_tree_modes_give_the_two_path_bytes() {
  local f name i=0
  mkdir -p src expected
  for f in "$source_dir"/tests/fuzz/corpus/* "$source_dir"/tests/fuzz/regressions/* "$source_dir"/examples/*; do
    [ -f "$f" ] || continue
    i=$((i + 1))
    name=$(printf 'input%03d.f' "$i")
    cp "$f" "src/$name"
    "$prog" "$f" "expected/$name" || fail "the two-path form failed on $f"
  done
  [ "$i" -gt 20 ] || fail "the corpus and examples were not found under $source_dir"
  cp -a src pristine
  run --to=fixed src
  cp err err-to
  run --in-place src
  cmp -s err err-to || fail "--to and --in-place disagree: $(cat err-to) against $(cat err)"
  for f in src/*; do
    name=$(basename "$f")
    if grep -q "'src/$name'" err; then
      same "$f" "pristine/$name"
      [ ! -e "fixed/$name" ] || fail "--to wrote the refused $name"
    else
      same "$f" "expected/$name"
      same "fixed/$name" "expected/$name"
    fi
  done
  find src -printf '%P %i %T@\n' | sort >before
  run --in-place src
  find src -printf '%P %i %T@\n' | sort >after
  cmp -s before after || fail "a second --in-place changed files: $(diff before after)"
  grep -q " 0 files converted\| 0 file converted" err || fail "a second --in-place converted: $(cat err)"
}

# On Windows the runs over many files are not built: they say so and touch
# nothing.
case_refused_where_not_built() {
  if [ "${TAB2FIXED_TARGET:-}" != windows ]; then
    echo "built here: skipped"
    exit 77
  fi
  make_source src/MAIN.FOR
  cp src/MAIN.FOR original.for
  for mode in --in-place --to=fixed; do
    "$prog" "$mode" src >out 2>err
    status=$?
    expect_status 255
    expect_lines err "tab2fixed: --in-place and --to are not available on this system"
    same src/MAIN.FOR original.for
    [ ! -e fixed ] || fail "$mode made the folder"
  done
}

"case_$case_name"
