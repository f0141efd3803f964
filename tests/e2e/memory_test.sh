#!/usr/bin/env bash
# Memory does not depend on line length: a 64 MiB line, and 64 MiB without
# any LF, convert under an address-space limit far below their size.
# Usage: memory_test.sh PROGRAM
set -u
. "$(dirname "$0")/../support/test_lib.sh"
prog=$1
limit_kib=32768

cd "$work" || exit 1

# A statement line of 64 MiB whose body holds TABs, and one of 64 MiB that
# holds neither TAB nor LF, so that it is all label field.
{ printf '10\t'; head -c 67108864 /dev/zero | tr '\0' 'X' | sed 's/XXXXXXX/&\t/g'; printf '\r\n'; } >long_line.f
head -c 67108864 /dev/zero | tr '\0' 'X' >no_line_end.f

for input in long_line.f no_line_end.f; do
  (ulimit -v "$limit_kib"; "$prog" "$input" out.f) || fail "$input: status $? under ulimit -v $limit_kib"
  [ "$(stat -c %s out.f)" -ge 67108864 ] || fail "$input: output is only $(stat -c %s out.f) bytes"
done
echo "both 64 MiB inputs converted within $limit_kib KiB of address space"
