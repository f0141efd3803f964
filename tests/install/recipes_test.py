#!/usr/bin/env python3
"""The recipes of the README, each run as written, and each also in the
manual page: a tree into a separate folder that goes on past a bad file, a
make rule that leaves nothing half-made, an in-place conversion that keeps
modes, times and links, LF line ends, and a build with gfortran.

A recipe is the fenced block after a "<!-- recipe: NAME -->" line in the
README. It runs with the built tab2fixed first on PATH, in a folder made for
it, and its effect is checked. The manual page, rendered as text, must hold
every line of it.

The recipes for tab2fixed-check (their names begin with "check-") are in
its own manual page.

Usage: recipes_test.py README MAN_PAGE CHECK_MAN_PAGE PROGRAM_DIR EXAMPLE
Exits 77 (skipped) when gfortran, make or groff is missing.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile


def recipes(readme):
    """{name: text} of the README's recipes."""
    found = {}
    with open(readme) as f:
        text = f.read()
    for match in re.finditer(r"<!-- recipe: ([a-z-]+) -->\n```[a-z]*\n(.*?)```", text, re.S):
        found[match.group(1)] = match.group(2)
    return found


def rendered(man_page):
    """The manual page as plain text, each line's blanks squeezed."""
    result = subprocess.run(["groff", "-man", "-Tascii", "-P", "-c", "-P", "-b", "-P", "-u", man_page],
                            capture_output=True, text=True, check=True)
    return {" ".join(line.split()) for line in result.stdout.splitlines()}


def run(script, folder, env, shell="sh"):
    return subprocess.run([shell, "-c", script], cwd=folder, env=env, capture_output=True, text=True)


def main():
    readme, man_page, check_man_page, program_dir, example = sys.argv[1:6]
    missing = [tool for tool in ("gfortran", "make", "groff") if shutil.which(tool) is None]
    if missing:
        print("%s not installed: recipes skipped" % ", ".join(missing))
        sys.exit(77)
    program_dir = os.path.abspath(program_dir)
    env = dict(os.environ, PATH=program_dir + os.pathsep + os.environ["PATH"])
    tab2fixed = os.path.join(program_dir, "tab2fixed")
    found = recipes(readme)
    wanted = {"separate-tree", "make-rule", "in-place", "lf-line-ends", "gfortran", "check-make-target", "check-sarif"}
    failures = []
    if set(found) != wanted:
        sys.exit("the README's recipes are %s, expected %s" % (sorted(found), sorted(wanted)))
    man_lines = rendered(man_page)
    check_man_lines = rendered(check_man_page)
    for name, text in found.items():
        page = check_man_lines if name.startswith("check-") else man_lines
        for line in text.splitlines():
            if line.strip() and " ".join(line.split()) not in page:
                failures.append("%s: the manual page lacks the line %r" % (name, line))

    with open(example, "rb") as f:
        source = f.read()
    with tempfile.TemporaryDirectory() as work:
        expected = os.path.join(work, "expected.f")
        with open(os.path.join(work, "example.for"), "wb") as f:
            f.write(source)
        subprocess.run([tab2fixed, os.path.join(work, "example.for"), expected], check=True)
        with open(expected, "rb") as f:
            converted = f.read()

        def folder(name):
            path = os.path.join(work, name)
            os.makedirs(path)
            return path

        def write(path, data=source):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)

        def read(path):
            with open(path, "rb") as f:
                return f.read()

        # A VMS tree of six good files with three suffixes, a file of
        # another suffix, and a broken link among them.
        tree = folder("tree")
        good = ["A/ONE.FOR", "A/TWO.SRC", "B/THREE.INC", "B/C/FOUR.FOR", "FIVE.SRC", "with space.FOR"]
        for name in good:
            write(os.path.join(tree, "src", name))
        write(os.path.join(tree, "src", "README.TXT"))
        os.symlink("nowhere.FOR", os.path.join(tree, "src/A/0-broken.FOR"))
        result = run(found["separate-tree"], tree, env)
        converted_count = sum(read(os.path.join(tree, "fixed", n)) == converted for n in good
                              if os.path.exists(os.path.join(tree, "fixed", n)))
        others = sorted(os.path.relpath(os.path.join(d, f), os.path.join(tree, "fixed"))
                        for d, _, files in os.walk(os.path.join(tree, "fixed")) for f in files)
        if result.returncode != 0 or converted_count != 6 or others != sorted(good) or \
                result.stdout.split() != ["./A/0-broken.FOR"] or read(os.path.join(tree, "src", good[0])) != source:
            failures.append("separate-tree: status %d, %d of 6 converted, files %r, failed list %r" % (
                result.returncode, converted_count, others, result.stdout))

        # The make rule: a good file is made; a write that fails half-way
        # (a file-size limit) leaves nothing that looks up to date.
        made = folder("make")
        write(os.path.join(made, "Makefile"), found["make-rule"].encode())
        write(os.path.join(made, "good.for"))
        write(os.path.join(made, "big.for"), source * 200)
        result = run("make good.f", made, env)
        if result.returncode != 0 or read(os.path.join(made, "good.f")) != converted:
            failures.append("make-rule: good.f was not made: %s" % result.stderr)
        result = run("trap '' XFSZ; ulimit -f 8; make big.f", made, env)
        if result.returncode == 0 or os.path.exists(os.path.join(made, "big.f")):
            failures.append("make-rule: a failed run left big.f behind (status %d)" % result.returncode)

        # In place: a private file with an old time, a symbolic link to it,
        # a file with a second hard link, and a broken link that fails.
        place = folder("in-place")
        for name in ("A/ONE.FOR", "B/TWO.FOR", "THREE.FOR"):
            write(os.path.join(place, "src", name))
        private = os.path.join(place, "src/A/ONE.FOR")
        os.chmod(private, 0o600)
        os.utime(private, (981173106, 981173106))
        os.symlink("A/ONE.FOR", os.path.join(place, "src/link.FOR"))
        os.link(os.path.join(place, "src/B/TWO.FOR"), os.path.join(place, "src/hard.FOR"))
        os.symlink("nowhere", os.path.join(place, "src/B/broken.FOR"))
        result = run(found["in-place"], place, env)
        state = os.stat(private)
        problems = []
        if result.stdout.split() != ["src/B/broken.FOR"]:
            problems.append("failed list %r" % result.stdout)
        for name in ("A/ONE.FOR", "B/TWO.FOR", "THREE.FOR", "hard.FOR", "link.FOR"):
            if read(os.path.join(place, "src", name)) != converted:
                problems.append("%s not converted" % name)
        if state.st_mode & 0o777 != 0o600 or state.st_mtime != 981173106:
            problems.append("mode %o, time %d" % (state.st_mode & 0o777, state.st_mtime))
        if not os.path.islink(os.path.join(place, "src/link.FOR")) or os.stat(os.path.join(place, "src/hard.FOR")).st_nlink != 2:
            problems.append("a link was replaced by a copy")
        leftovers = [f for _, _, files in os.walk(place) for f in files if f.endswith(".orig")]
        if leftovers:
            problems.append("originals left behind: %r" % leftovers)
        if problems:
            failures.append("in-place: status %d: %s" % (result.returncode, "; ".join(problems)))

        # LF line ends.
        unix = folder("lf")
        write(os.path.join(unix, "prog.for"))
        result = run(found["lf-line-ends"], unix, env)
        if result.returncode != 0 or read(os.path.join(unix, "prog.f")) != converted.replace(b"\r\n", b"\n"):
            failures.append("lf-line-ends: status %d: %s" % (result.returncode, result.stderr))

        # Built with gfortran and run.
        built = folder("gfortran")
        write(os.path.join(built, "prog.for"))
        result = run(found["gfortran"], built, env)
        if result.returncode != 0 or not result.stdout.strip():
            failures.append("gfortran: status %d, output %r: %s" % (result.returncode, result.stdout, result.stderr))

        # The check as a make target: a finding in a .SRC file fails it, a
        # clean tree passes.
        checked = folder("check-make")
        write(os.path.join(checked, "Makefile"), found["check-make-target"].encode())
        hazard = b"\tS = 'A\tB'\r\n\tEND\r\n"
        write(os.path.join(checked, "src/sub/BAD.SRC"), hazard)
        write(os.path.join(checked, "src/GOOD.FOR"))
        failing = run("make check", checked, env)
        write(os.path.join(checked, "src/sub/BAD.SRC"), source)
        passing = run("make check", checked, env)
        if failing.returncode == 0 or "BAD.SRC:1:" not in failing.stdout or passing.returncode != 0:
            failures.append("check-make-target: with a finding status %d (%r), clean status %d: %s" % (
                failing.returncode, failing.stdout, passing.returncode, passing.stderr))

        # The SARIF step: a finding keeps the step going and lands in the log.
        sarif = folder("check-sarif")
        write(os.path.join(sarif, "src/bad.for"), hazard)
        result = run(found["check-sarif"], sarif, env)
        try:
            with open(os.path.join(sarif, "tab2fixed.sarif")) as f:
                results = json.load(f)["runs"][0]["results"]
        except (OSError, ValueError, KeyError) as error:
            results = "unreadable: %s" % error
        if result.returncode != 0 or not isinstance(results, list) or len(results) != 1:
            failures.append("check-sarif: status %d, results %r: %s" % (result.returncode, results, result.stderr))

    if failures:
        print("\n".join("FAIL " + f for f in failures), file=sys.stderr)
        sys.exit(1)
    print("all %d recipes ran as written, and the manual page holds them" % len(found))


if __name__ == "__main__":
    main()
