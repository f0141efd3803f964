#!/usr/bin/env bash
# An editor reads the report and jumps to each finding: the point lands on
# the character the finding names (its line and byte column, from the JSON
# report). Emacs's compilation mode counts screen columns, as the report
# does by default; Vim reads them with %v in 'errorformat', and byte
# columns (--column-unit=byte) with its default one.
# Usage: editor_jump_test.sh PROGRAM SOURCE_DIR emacs|vim
# Exits 77 (skipped) when the editor is not installed.
set -u
. "$(dirname "$0")/../support/test_lib.sh"
prog=$1
source_dir=$2
editor=$3
case_name=$editor
needs "$editor" "the $editor jump test"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
cd "$work" || exit 1

# A small tree with every class of finding that lands on a character of a
# line, one after a label, one after a UTF-8 letter, which takes two bytes
# and one column, and TABs in a row, one finding at the first.
mkdir -p src/sub
cp "$source_dir/tests/check/every_class.for" src/
printf '\tPROGRAM P\r\n10\tA\tB = 1\r\n\tS = '\''\303\251\tB'\''\r\n\tS = '\''SHOW\t\t\t\t'\''\r\n\tEND\r\n' >src/sub/letters.f

"$prog" --no-notes src >report.txt
[ $? -eq 1 ] || fail "the check found nothing: $(cat report.txt)"
"$prog" --no-notes --column-unit=byte src >report-bytes.txt
"$prog" --format=json src >report.json

# Each finding as FILE LINE CHARACTER, the character counted from 0 in the
# decoded line; and, for Vim, FILE LINE BYTE.
python3 - report.json >expected-characters.txt 3>expected-bytes.txt <<'PY'
import json, os, sys
with os.fdopen(3, "w") as bytes_out:
    for f in json.load(open(sys.argv[1])):
        line = open(f["file"], "rb").read().split(b"\n")[f["line"] - 1]
        before = line.replace(b"\r", b"")[: f["byte_column"] - 1]
        print(f["file"], f["line"], len(before.decode("utf-8")))
        print(f["file"], f["line"], f["byte_column"], file=bytes_out)
PY
count=$(wc -l <expected-characters.txt)
[ "$count" -ge 8 ] || fail "only $count findings to jump to"

case $editor in
emacs)
  cat >jump.el <<'ELISP'
;; Visits each message of the report in turn, as `next-error' does in a
;; compilation buffer, and prints where the point lands in the source.
(require 'compile)
(let ((report (car command-line-args-left))
      (count (string-to-number (cadr command-line-args-left)))
      (base default-directory)
      (landed '()))
  (find-file report)
  (compilation-mode)
  ;; The first message starts the buffer; a line before it lets the
  ;; search for the next message find it.
  (let ((inhibit-read-only t)) (goto-char (point-min)) (insert "\n"))
  (compilation--ensure-parse (point-max))
  (goto-char (point-min))
  (dotimes (_ count)
    (let ((report-buffer (current-buffer)))
      (compilation-next-error 1)
      (let ((message-point (point)))
        (compile-goto-error)
        (push (format "%s %d %d" (file-relative-name (buffer-file-name) base)
                      (line-number-at-pos) (- (point) (line-beginning-position)))
              landed)
        (switch-to-buffer report-buffer)
        (goto-char message-point))))
  (princ (mapconcat #'identity (nreverse landed) "\n"))
  (princ "\n"))
ELISP
  emacs --batch -Q -l jump.el report.txt "$count" >landed.txt 2>emacs.log || fail "emacs failed: $(tail -n 5 emacs.log)"
  diff expected-characters.txt landed.txt >jumps.diff || fail "emacs landed elsewhere (expected < > landed): $(cat jumps.diff)"
  ;;
vim)
  # Each jump's file, line and byte column, for 'errorformat' $1 on report $2.
  jumps() {
    cat >jump.vim <<VIM
set nocompatible encoding=utf-8 fileformats=dos,unix
$1
cfile $2
let landed = []
for i in range(1, $count)
  execute 'cc ' . i
  call add(landed, expand('%:.') . ' ' . line('.') . ' ' . col('.'))
endfor
call writefile(landed, 'landed.txt')
qall!
VIM
    rm -f landed.txt
    vim -es -u NONE -i NONE -N -S jump.vim </dev/null >vim.log 2>&1
    [ -f landed.txt ] || fail "vim wrote no jumps: $(cat vim.log)"
  }
  jumps 'set errorformat=%f:%l:%v:\ %m' report.txt
  diff expected-bytes.txt landed.txt >jumps.diff || fail "vim, %v on screen columns, landed elsewhere: $(cat jumps.diff)"
  jumps '' report-bytes.txt
  diff expected-bytes.txt landed.txt >jumps.diff || fail "vim, its default errorformat on byte columns, landed elsewhere: $(cat jumps.diff)"
  ;;
*)
  fail "no jump test for $editor"
  ;;
esac
echo "$editor landed on the character of each of the $count findings:"
cat landed.txt
