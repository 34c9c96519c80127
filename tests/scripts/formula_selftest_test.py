#!/usr/bin/env python3
"""The built program's formula self-test: started with --formula-selftest=<folder>/st.log in a scratch
working folder it opens no window, ends by itself with status 0, and its log ends with every check
passed; started with a log that cannot be opened it says so and ends with a failing status.

Usage: formula_selftest_test.py <kestrune binary>
"""

import os
import subprocess
import sys
import tempfile

RUN_BOUND_S = 300  # bounds against a hang only: the program ends by itself


def run(binary, work, arg):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    return subprocess.run([binary, arg], cwd=work, env=env, capture_output=True, text=True, timeout=RUN_BOUND_S)


def main():
    binary = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        log = os.path.join(work, "st.log")
        done = run(binary, work, "--formula-selftest=" + log)
        if done.returncode != 0:
            failures.append("exit status %d: %s" % (done.returncode, done.stderr[-2000:]))
        text = open(log, encoding="utf-8").read() if os.path.exists(log) else ""
        if not text.rstrip("\n").endswith("==== 结果: PASS=15  FAIL=0 ===="):
            failures.append("log does not end with every check passed:\n" + text)
        if "[FAIL]" in text:
            failures.append("a check failed:\n" + text)
        if os.path.exists(os.path.join(work, "conf")) or os.path.exists(os.path.join(work, "logs")):
            failures.append("the self-test started the workstation (conf/ or logs/ created)")

        missing = os.path.join(work, "no", "such", "folder", "st.log")
        refused = run(binary, work, "--formula-selftest=" + missing)
        if refused.returncode == 0:
            failures.append("an unopenable log ended with status 0")
        if "cannot be opened" not in refused.stderr:
            failures.append("an unopenable log was not reported: " + refused.stderr[-2000:])
    for f in failures:
        print("FAIL:", f)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
