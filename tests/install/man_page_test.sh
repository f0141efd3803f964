#!/usr/bin/env bash
# The manual pages render with no warning at all.
# Usage: man_page_test.sh MAN_PAGE...
set -u
if ! command -v groff >/dev/null; then
  echo "groff is not installed: manual page check skipped"
  exit 77
fi
for page in "$@"; do
  warnings=$(groff -man -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "FAIL: groff warns about $page:" >&2
    echo "$warnings" >&2
    exit 1
  fi
  # An escape split from its letter by a macro's argument break (".B \\e n")
  # renders as a backslash and a SPACE, which no page means.
  split=$(groff -man -Tascii -P -c -P -b -P -u "$page" 2>/dev/null | grep -nE '\\ [[:alnum:]]([^[:alnum:]]|$)')
  if [ -n "$split" ]; then
    echo "FAIL: $page renders an escape split from its letter:" >&2
    echo "$split" >&2
    exit 1
  fi
  echo "$page renders cleanly"
done
