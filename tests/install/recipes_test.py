#!/usr/bin/env python3
"""The recipes of the README, each run as written, and each also in the
manual page: a whole tree into a separate folder, a make rule that leaves
nothing half-made, a tree under git converted in place that keeps modes,
links and a hand-kept .orig file, LF line ends, and a build with gfortran.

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

        # A VMS tree of six good files with three suffixes, a private one
        # with an old time, a file of another suffix, two hard links of one
        # file, a link to a file and a dangling link.
        tree = folder("tree")
        good = ["A/ONE.FOR", "A/TWO.SRC", "B/THREE.INC", "B/C/FOUR.FOR", "FIVE.SRC", "with space.FOR"]
        for name in good:
            write(os.path.join(tree, "src", name))
        write(os.path.join(tree, "src", "README.TXT"), b"notes\n")
        private = os.path.join(tree, "src", "A/ONE.FOR")
        os.chmod(private, 0o600)
        os.utime(private, (981173106, 981173106))
        os.link(os.path.join(tree, "src/FIVE.SRC"), os.path.join(tree, "src/B/SIX.SRC"))
        os.symlink("ONE.FOR", os.path.join(tree, "src/A/link.FOR"))
        os.symlink("nowhere.FOR", os.path.join(tree, "src/A/0-broken.FOR"))
        result = run(found["separate-tree"], tree, env)
        fixed = os.path.join(tree, "fixed")
        converted_count = sum(read(os.path.join(fixed, n)) == converted for n in good + ["B/SIX.SRC"]
                              if os.path.exists(os.path.join(fixed, n)))
        problems = []
        if result.returncode != 0 or result.stderr != "tab2fixed: 6 files converted, 3 copied, 0 failed, 0 skipped\n":
            problems.append("status %d: %r" % (result.returncode, result.stderr))
        if converted_count != 7:
            problems.append("%d of 7 converted" % converted_count)
        if read(os.path.join(fixed, "README.TXT")) != b"notes\n" or read(os.path.join(tree, "src", good[0])) != source:
            problems.append("the other file was not copied, or the source was changed")
        state = os.stat(os.path.join(fixed, "A/ONE.FOR"))
        if state.st_mode & 0o777 != 0o600 or state.st_mtime != 981173106:
            problems.append("mode %o, time %d" % (state.st_mode & 0o777, state.st_mtime))
        if os.stat(os.path.join(fixed, "FIVE.SRC")).st_ino != os.stat(os.path.join(fixed, "B/SIX.SRC")).st_ino:
            problems.append("the hard links were split")
        if os.readlink(os.path.join(fixed, "A/link.FOR")) != "ONE.FOR" or \
                os.readlink(os.path.join(fixed, "A/0-broken.FOR")) != "nowhere.FOR":
            problems.append("a link was not copied as a link")
        if problems:
            failures.append("separate-tree: " + "; ".join(problems))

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

        # In place, under git: a private file, a symbolic link to it, a
        # hand-kept .orig file, and a file of two hard links, which is
        # refused; then the change is committed.
        place = folder("in-place")
        for name in ("A/ONE.FOR", "B/TWO.SRC", "B/C/THREE.INC"):
            write(os.path.join(place, "src", name))
        write(os.path.join(place, "src/A/ONE.FOR.orig"), b"kept by hand\n")
        write(os.path.join(place, "src/FOUR.FOR"))
        private = os.path.join(place, "src/A/ONE.FOR")
        os.chmod(private, 0o600)
        os.symlink("A/ONE.FOR", os.path.join(place, "src/link.FOR"))
        git = ["git", "-c", "user.name=T", "-c", "user.email=t@example.org"]
        setup = run("git init -q && git add -A && git -c user.name=T -c user.email=t@example.org commit -qm tab-form",
                    place, env)
        os.link(os.path.join(place, "src/FOUR.FOR"), os.path.join(place, "hard.FOR"))
        git_env = dict(env, GIT_AUTHOR_NAME="T", GIT_AUTHOR_EMAIL="t@example.org", GIT_COMMITTER_NAME="T",
                       GIT_COMMITTER_EMAIL="t@example.org")
        result = run(found["in-place"], place, git_env)
        problems = []
        if setup.returncode != 0:
            problems.append("git could not be set up: %s" % setup.stderr)
        expected_err = ("tab2fixed: 'src/FOUR.FOR' has 2 hard links: left as it is, since a new file would split them\n"
                        "tab2fixed: 3 files converted, 1 failed, 0 skipped\n")
        if not result.stderr.startswith(expected_err):
            problems.append("stderr %r" % result.stderr)
        for name in ("A/ONE.FOR", "B/TWO.SRC", "B/C/THREE.INC", "link.FOR"):
            if read(os.path.join(place, "src", name)) != converted:
                problems.append("%s not converted" % name)
        if read(os.path.join(place, "src/FOUR.FOR")) != source:
            problems.append("the file of two hard links was changed")
        if read(os.path.join(place, "src/A/ONE.FOR.orig")) != b"kept by hand\n":
            problems.append("the hand-kept .orig file was changed")
        if os.stat(private).st_mode & 0o777 != 0o600 or not os.path.islink(os.path.join(place, "src/link.FOR")):
            problems.append("the mode or the link was not kept")
        log = subprocess.run(git + ["log", "--oneline"], cwd=place, capture_output=True, text=True).stdout
        if len(log.splitlines()) != 2 or result.returncode != 0:
            problems.append("status %d, the log %r" % (result.returncode, log))
        leftovers = [f for _, _, files in os.walk(place) for f in files if f.startswith(".tab2fixed-")]
        if leftovers:
            problems.append("pending files left behind: %r" % leftovers)
        if problems:
            failures.append("in-place: " + "; ".join(problems))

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
