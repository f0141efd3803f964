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
  echo "$page renders cleanly"
done
