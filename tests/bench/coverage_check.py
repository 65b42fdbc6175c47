#!/usr/bin/python3
"""coverage_check.py BENCH README OUT SCRIPT...: runs the scenario suite once with --coverage
OUT/coverage.json and OUT/coverage.html. The page has a section for every gauge of the modules;
every click area and icon picture no script reaches is listed in the README's table of them,
with its reason, and the table lists nothing a script reaches; the README's totals are the run's."""
import html
import json
import os
import re
import subprocess
import sys

bench, readme, out, scripts = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
os.makedirs(out, exist_ok=True)
page_file, json_file = os.path.join(out, "coverage.html"), os.path.join(out, "coverage.json")
run = subprocess.run([bench, "run", *scripts, "--coverage", json_file, "--coverage", page_file],
                     capture_output=True, text=True)
if run.returncode != 0:
    sys.exit(f"the suite's run failed ({run.returncode}):\n{run.stdout[-3000:]}{run.stderr}")
coverage = json.load(open(json_file))
page = open(page_file).read()
problems = []

never = set()
for module, entry in coverage["modules"].items():
    for name, gauge in entry["gauges"].items():
        if f"<h3>{html.escape(module)}!{html.escape(name)}</h3>" not in page:
            problems.append(f"the page has no section for {module}!{name}")
        for area in gauge["areas"]["never"]:
            x, y, w, h = area["box"]
            never.add(f"{module}!{name} | click area ({x},{y}) {w}x{h}")
        for picture in gauge["pictures"]["never"]:
            never.add(f"{module}!{name} | picture {picture['picture']} of element {picture['element']}")

text = open(readme).read()
listed = set()
for line in text.splitlines():
    m = re.match(r"^\| `([^`]+)` \| (click area \(\d+,\d+\) \d+x\d+|picture \d+ of element \d+) \| (.*) \|$", line)
    if m:
        if not m.group(3).strip():
            problems.append(f"README: {m.group(1)} {m.group(2)} has no reason")
        listed.add(f"{m.group(1)} | {m.group(2)}")
for item in sorted(never - listed):
    problems.append(f"no scenario reaches {item}, and the README does not say why")
for item in sorted(listed - never):
    problems.append(f"the README lists {item} as unreached, but a scenario reaches it")

for module, entry in coverage["modules"].items():
    t = entry["totals"]
    want = (f"`{module}`: click areas reached {t['areas']['reached']} of {t['areas']['total']}, "
            f"pictures shown {t['pictures']['shown']} of {t['pictures']['total']}")
    if want not in text:
        problems.append(f"README: the totals should read: {want}")

if problems:
    sys.exit("\n".join(problems))
print(f"{len(coverage['modules'])} modules; {len(never)} click areas and pictures unreached, "
      "each with its reason in the README")
