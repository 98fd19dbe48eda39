#!/usr/bin/env python3
"""Prints a CTest regex of the failed tests that failed only because LeakSanitizer's own tracer
crashed at the program's exit, after every test in it passed; prints nothing when any test failed
otherwise. Usage: tracer-crashes.py <build>/Testing/Temporary"""
import re
import sys
from pathlib import Path

TRACER_CRASH = "Tracer caught signal"


def outputs(log):
    """Each test's output in CTest's LastTest.log, by test name."""
    found = {}
    for block in re.split(r"^\d+/\d+ Testing: ", log, flags=re.M)[1:]:
        name, _, rest = block.partition("\n")
        found[name.strip()] = rest
    return found


def main():
    folder = Path(sys.argv[1])
    failed = [line.split(":", 1)[1] for line in
              (folder / "LastTestsFailed.log").read_text().splitlines() if ":" in line]
    output = outputs((folder / "LastTest.log").read_text(errors="replace"))
    if not failed or any(TRACER_CRASH not in output.get(name, "") or
                         "[  FAILED  ]" in output.get(name, "") for name in failed):
        return
    print("^(" + "|".join(re.escape(name) for name in failed) + ")$")


main()
