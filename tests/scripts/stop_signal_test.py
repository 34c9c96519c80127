#!/usr/bin/env python3
"""The program stopped from outside: kestrune starts offscreen in a scratch working folder on the
simulated CTP, over a stale endpoint file that a killed run left behind; once its servers are up (the
endpoint file is its own) it gets SIGTERM and must run the staged shut-down: exit status 0, the
endpoint file removed, and no database or paper store left needing recovery (no hot rollback
journal, no unmerged write-ahead log).

Usage: stop_signal_test.py <kestrune binary> <folder of the tests' replay day and contract list>
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

START_BOUND_S = 120  # bounds against a hang only: the checks wait on the program's own signs
STOP_BOUND_S = 120


def prepare(work, source):
    for sub in ("conf", "data/paperctp", "db"):
        os.makedirs(os.path.join(work, sub), exist_ok=True)
    shutil.copy(os.path.join(source, "instrument_list_0.csv"), os.path.join(work, "data"))
    shutil.copy(os.path.join(source, "paperctp", "ticks_20240610.csv"), os.path.join(work, "data", "paperctp"))
    with open(os.path.join(work, "conf", "backend.json"), "w") as f:
        json.dump({"node_id": "local", "paperctp": {"enable": True, "tick_csv": "data/paperctp/ticks_20240610.csv",
                                                    "speed_x100": 100, "reset_on_login": True,
                                                    "initial_balance": 1000000}}, f)
    with open(os.path.join(work, "conf", "config.json"), "w") as f:
        json.dump({"enable_simulated_backtest": True}, f)


def read_endpoint(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def leftovers(work):
    """Files that would make the next open recover: a rollback journal, or a write-ahead log with content."""
    found = []
    for root, _, files in os.walk(work):
        for name in files:
            full = os.path.join(root, name)
            if name.endswith("-journal") or (name.endswith("-wal") and os.path.getsize(full) > 0):
                found.append(os.path.relpath(full, work))
    return found


def main():
    binary, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    scratch = tempfile.mkdtemp(prefix="kestrune-stop-")
    try:
        work = os.path.join(scratch, "work")
        runtime = os.path.join(scratch, "run")
        os.makedirs(runtime, mode=0o700)
        prepare(work, source)
        endpoint_dir = os.path.join(runtime, "kestrune")
        os.makedirs(endpoint_dir, mode=0o700)
        endpoint = os.path.join(endpoint_dir, "kestrune_endpoint.json")
        with open(endpoint, "w") as f:  # left by a run that was killed
            json.dump({"command_port": 1, "stream_port": 2, "pid": 999999999, "token": "stale"}, f)
        os.chmod(endpoint, 0o600)

        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        log = open(os.path.join(scratch, "kestrune.log"), "w")
        proc = subprocess.Popen([binary], cwd=work, env=env, stdout=log, stderr=subprocess.STDOUT)
        try:
            deadline = time.monotonic() + START_BOUND_S
            while True:
                info = read_endpoint(endpoint)
                if info and info.get("pid") == proc.pid:
                    break
                if proc.poll() is not None:
                    raise AssertionError("kestrune ended before its servers were up (status %d)" % proc.returncode)
                if time.monotonic() > deadline:
                    raise AssertionError("the stale endpoint file was not replaced")
                time.sleep(0.05)
            assert info["token"] != "stale" and info["command_port"] > 1, info

            proc.send_signal(signal.SIGTERM)
            status = proc.wait(timeout=STOP_BOUND_S)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            log.close()
        failures = []
        if status != 0:
            failures.append("exit status %d, not 0" % status)
        if os.path.exists(endpoint):
            failures.append("the endpoint file was left behind")
        if not any(name.endswith(".db") for name in os.listdir(os.path.join(work, "db"))):
            failures.append("no database in db/")
        stale = leftovers(work)
        if stale:
            failures.append("left needing recovery: " + ", ".join(stale))
        if failures:
            with open(os.path.join(scratch, "kestrune.log")) as f:
                sys.stdout.write(f.read()[-4000:])
            for line in failures:
                print("FAIL: " + line)
            return 1
        print("kestrune stopped by SIGTERM: status 0, endpoint file removed, stores closed cleanly")
        return 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
