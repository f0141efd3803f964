#!/usr/bin/env python3
"""The hazard report against a real compiler: for each tab-form program in
PROGRAMS and each line length of a build (72 and 132), the lines
tab2fixed-check --line-length=N reports must be exactly the lines whose
conversion by tab2fixed --line-length=N changes what gfortran compiles at
that line length.

A line's conversion changes the program when the program with that one line
converted (every other line left in tab form, which gfortran reads too,
its label TAB leading to column 7 and every other TAB taking one column)
gives another result than the program as written, both compiled at the
same line length, short lines padded with blanks as fixed form has it:
another assembly, or an error where there was none, or none where there
was one. A FORMAT's text is stored as written, though its blanks outside
quotes mean nothing: a FORMAT line whose assembly differs counts as changed
only when the program then prints something else. A program whose first
line says "JUDGED AT 72 ONLY" (card numbers in columns 73-80, which a build
of 132 columns would read as code) is judged at 72 columns alone.

Usage: gfortran_roundtrip.py TAB2FIXED TAB2FIXED_CHECK PROGRAMS_DIR
Exits 77 (skipped) when gfortran is not installed.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

# D lines are debugging lines, which fixed-form compilers skip by default.
GFORTRAN = ["gfortran", "-ffixed-form", "-std=legacy", "-fd-lines-as-comments", "-w", "-O0"]
LINE_LENGTHS = (72, 132)
FORMAT_LINE = re.compile(rb"^[0-9 ]*\t *FORMAT", re.IGNORECASE)


def compile_result(folder, source_bytes, line_length):
    """(status, assembly) of compiling `source_bytes` as p.f in `folder`."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "p.f"), "wb") as f:
        f.write(source_bytes)
    flags = ["-ffixed-line-length-%d" % line_length]
    result = subprocess.run(GFORTRAN + flags + ["-S", "p.f", "-o", "p.s"], cwd=folder, capture_output=True)
    if result.returncode != 0:
        return ("error", "")
    with open(os.path.join(folder, "p.s")) as f:
        return ("ok", f.read())


def run_output(folder, line_length):
    """What the program p.f in `folder` prints when built and run."""
    flags = ["-ffixed-line-length-%d" % line_length]
    subprocess.run(GFORTRAN + flags + ["p.f", "-o", "p"], cwd=folder, check=True, capture_output=True)
    return subprocess.run(["./p"], cwd=folder, check=True, capture_output=True).stdout


def reported_lines(check, path, line_length):
    """{line: set of classes} that tab2fixed-check reports for `path`."""
    result = subprocess.run([check, "--no-notes", "--line-length=%d" % line_length, path],
                            capture_output=True, text=True)
    if result.returncode not in (0, 1):
        sys.exit("tab2fixed-check failed on %s: %s" % (path, result.stderr))
    found = {}
    for line in result.stdout.splitlines():
        match = re.match(r".*?:(\d+):\d+: warning: .* \[([a-z0-9-]+)\]$", line)
        if not match:
            sys.exit("not a finding: %r" % line)
        found.setdefault(int(match.group(1)), set()).add(match.group(2))
    return found


def split_lines(data):
    """The lines of DOS text `data`, each with its CR LF."""
    parts = data.split(b"\r\n")
    return [p + b"\r\n" for p in parts[:-1]] + ([parts[-1]] if parts[-1] else [])


def main():
    if shutil.which("gfortran") is None:
        print("gfortran is not installed: round trip skipped")
        sys.exit(77)
    tab2fixed, check, programs = sys.argv[1:4]
    failures, checked = [], 0
    with tempfile.TemporaryDirectory() as work:
        for name in sorted(os.listdir(programs)):
            if not name.endswith(".f"):
                continue
            path = os.path.join(programs, name)
            with open(path, "rb") as f:
                original = split_lines(f.read())
            lengths = (72,) if b"JUDGED AT 72 ONLY" in original[0] else LINE_LENGTHS
            for length in lengths:
                case = "%s at %d" % (name, length)
                converted_path = os.path.join(work, "%s.fixed-%d" % (name, length))
                subprocess.run([tab2fixed, "--line-length=%d" % length, path, converted_path], check=True)
                with open(converted_path, "rb") as f:
                    converted = split_lines(f.read())
                if len(original) != len(converted):
                    failures.append("%s: the conversion has %d lines, not %d" % (case, len(converted), len(original)))
                    continue
                written = os.path.join(work, name, "as-written-%d" % length)
                reference = compile_result(written, b"".join(original), length)
                changed = set()
                for k in range(len(original)):
                    if converted[k] == original[k]:
                        continue
                    hybrid = original[:k] + [converted[k]] + original[k + 1:]
                    folder = os.path.join(work, name, "line-%d-%d" % (k + 1, length))
                    result = compile_result(folder, b"".join(hybrid), length)
                    if result == reference:
                        continue
                    if FORMAT_LINE.match(original[k]) and reference[0] == result[0] == "ok" and \
                            run_output(folder, length) == run_output(written, length):
                        continue
                    changed.add(k + 1)
                if reference[0] == "error" and not changed:
                    failures.append("%s: gfortran rejects it as written and after any one line's conversion, "
                                    "so it measures nothing" % case)
                reported = set(reported_lines(check, path, length))
                missed = changed - reported
                needless = reported - changed
                if missed:
                    failures.append("%s: lines %s change the program but are not reported" % (case, sorted(missed)))
                if needless:
                    failures.append("%s: lines %s are reported but change nothing" % (case, sorted(needless)))
                print("%s: changed lines %s, reported %s" % (case, sorted(changed), sorted(reported)))
            checked += 1
    if checked == 0:
        sys.exit("no programs found in %s" % programs)
    if failures:
        print("\n".join("FAIL " + f for f in failures), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
