#!/usr/bin/python3
"""junit_check.py REPORT.xml STATUS COMMAND...: runs COMMAND, a `gauge-bench run` that writes its
JUnit report to REPORT.xml, expecting exit STATUS, and reads the report with junitparser: a test
suite per script, the closing line's counts of tests, failures and skipped lines, failures with
their messages."""
import re
import subprocess
import sys

from junitparser import Failure, JUnitXml, Skipped

report, status, command = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
run = subprocess.run(command, capture_output=True, text=True)
problems = []
if run.returncode != status:
    problems.append(f"exit status {run.returncode}, expected {status}")
closing = re.findall(r"^(\d+) passed, (\d+) failed, (\d+) skipped$", run.stdout, re.M)
if len(closing) != 1:
    sys.exit(f"no closing line:\n{run.stdout}{run.stderr}")
passed, failed, skipped = map(int, closing[0])

xml = JUnitXml.fromfile(report)
suites = list(xml)
scripts = [a for a in command if a.endswith(".scenario")]
if [s.name for s in suites] != scripts:
    problems.append(f"suites {[s.name for s in suites]}, scripts {scripts}")
cases = [case for suite in suites for case in suite]
failures = [c for c in cases if any(isinstance(r, Failure) for r in c.result)]
skips = [c for c in cases if any(isinstance(r, Skipped) for r in c.result)]
counts = (len(cases), len(failures), len(skips))
if counts != (passed + failed + skipped, failed, skipped):
    problems.append(f"report: {counts} tests, failures, skipped; closing line: "
                    f"{passed} passed, {failed} failed, {skipped} skipped")
if (xml.tests, xml.failures, xml.skipped) != counts:
    problems.append(f"the report's totals {(xml.tests, xml.failures, xml.skipped)} are not its cases' {counts}")
for case in cases:
    if not re.match(r"^.+\.scenario:\d+: \S", case.name):
        problems.append(f"test case named {case.name!r}, not FILE:LINE: text")
for case in failures:
    message = next(r.message for r in case.result if isinstance(r, Failure))
    line = case.name.split(": ", 1)[0]
    if f"{line}: {message}" not in run.stdout:
        problems.append(f"{case.name}: the failure {message!r} is not what the run printed")
for suite in suites:
    if suite.time is None or suite.time < 0:
        problems.append(f"{suite.name}: no time")
if problems:
    sys.exit("\n".join(problems) + f"\n--- the run:\n{run.stdout}{run.stderr}")
print(f"{len(suites)} suites, {counts[0]} tests, {counts[1]} failures, {counts[2]} skipped, "
      "as the closing line")
