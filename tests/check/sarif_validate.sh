#!/usr/bin/env bash
# The SARIF log of a small tree with every class, validated by Microsoft's
# SARIF multitool with its own rules and GitHub code scanning's: it must
# find no error. Paths relative to the tree, one absolute, one with a
# SPACE, and a file that cannot be read; the validator's output is printed.
# Usage: sarif_validate.sh PROGRAM SOURCE_DIR MULTITOOL
set -u
. "$(dirname "$0")/../support/test_lib.sh"
prog=$1
source_dir=$2
multitool=$3
cd "$work" || exit 1

mkdir -p src/sub "my src"
cp "$source_dir/tests/check/every_class.for" src/
printf '\tX = 1\r\n\0\0\0\0\r\n' >src/sub/binary.f
printf '\tS = '\''A\tB'\''\r\n' >"my src/tab.f"
# A file that cannot be read is recorded in the log too.
"$prog" --format=sarif src "$work/my src/tab.f" missing.f >report.sarif
status=$?
[ "$status" -eq 2 ] || fail "the check ended with status $status, expected 2"
python3 - report.sarif <<'PY' || fail "the log lacks a class or the failure"
import json, sys
run = json.load(open(sys.argv[1]))["runs"][0]
found = {result["ruleId"] for result in run["results"]}
rules = {rule["id"] for rule in run["tool"]["driver"]["rules"]}
assert found == rules, sorted(rules - found)
(invocation,) = run["invocations"]
assert invocation["executionSuccessful"] is False, invocation
assert "missing.f" in invocation["toolExecutionNotifications"][0]["message"]["text"], invocation
PY

"$multitool" validate report.sarif -o validation.sarif --rule-kind "Sarif;Gh" >validation.txt 2>&1
status=$?
cat validation.txt
[ "$status" -eq 0 ] || fail "the validator ended with status $status"
python3 - validation.sarif <<'PY' || fail "the validator found errors"
import json, sys
run = json.load(open(sys.argv[1]))["runs"][0]
errors = [r for r in run.get("results", []) if r.get("level", "warning") == "error"]
troubles = [n for i in run.get("invocations", []) for n in i.get("toolConfigurationNotifications", []) + i.get("toolExecutionNotifications", [])
            if n.get("level", "warning") == "error"]
for problem in errors + troubles:
    print("error", problem.get("ruleId", problem.get("descriptor", {}).get("id")), problem["message"])
print("%d results in the log, %d errors" % (len(json.load(open("report.sarif"))["runs"][0]["results"]), len(errors) + len(troubles)))
sys.exit(1 if errors or troubles else 0)
PY
