#!/usr/bin/env python3
"""Names what failed in a CTest run, from the JUnit file that `ctest --output-junit`
wrote and CTest's console output: each failed entry with the reason CTest gives (Failed,
Timeout, Not Run, a crash), and under it the cases that failed inside it (GoogleTest's
"[  FAILED  ]" lines, unittest's "FAIL:" and "ERROR:" lines, a crash's "Unhandled
exception"). Prints nothing when every entry passed.

    scripts/test-failures.py RESULTS.xml [CONSOLE.log]
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

GTEST_FAILED = re.compile(r"^\[  FAILED  \] ([^ ,]+)")
UNITTEST_FAILED = re.compile(r"^(FAIL|ERROR): (\S+) \(([^)]*)\)")
CRASH = re.compile(r"Unhandled exception: .*")
# The console's list after "The following tests FAILED:", "  12 - name (Timeout)".
CONSOLE_FAILED = re.compile(r"^\s*\d+ - (\S+) \((.+)\)\s*$")


def failed_cases(output):
    """The cases that failed inside one entry, each once, in the order they failed."""
    cases = []
    for line in output.splitlines():
        match = GTEST_FAILED.match(line)
        if match:
            # GoogleTest names each failed case twice: where it failed and in its summary.
            if match.group(1)[0].isalpha() and match.group(1) not in cases:
                cases.append(match.group(1))
            continue
        match = UNITTEST_FAILED.match(line)
        if match:
            case = "%s (%s)" % (match.group(2), match.group(3))
            if case not in cases:
                cases.append(case)
            continue
        match = CRASH.search(line)
        if match and match.group(0) not in cases:
            cases.append(match.group(0))
    return cases


def console_reasons(path):
    """Each failed entry's reason as CTest's console gave it."""
    reasons = {}
    try:
        with open(path, encoding="utf-8", errors="replace") as console:
            listing = False
            for line in console:
                if line.startswith("The following tests FAILED:"):
                    listing = True
                    continue
                match = CONSOLE_FAILED.match(line) if listing else None
                if match:
                    reasons[match.group(1)] = match.group(2)
    except OSError:
        pass
    return reasons


def main(path, console=None):
    reasons = console_reasons(console) if console else {}
    try:
        root = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError) as error:
        print("    (the results could not be read: %s)" % error)
        return 1
    for case in root.iter("testcase"):
        status = case.get("status", "")
        failure = case.find("failure")
        skipped = case.find("skipped")
        if failure is None and status not in ("fail", "notrun"):
            continue
        if status == "notrun" or (failure is None and skipped is not None):
            reason = (skipped.get("message") if skipped is not None else "") or "not run"
        else:
            reason = (failure.get("message") if failure is not None else "") or "failed"
        reason = reasons.get(case.get("name"), reason)
        print("    %s: %s" % (case.get("name"), reason))
        out = case.find("system-out")
        for name in failed_cases((out.text or "") if out is not None else ""):
            print("        %s" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
