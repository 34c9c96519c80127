#!/usr/bin/env python3
"""The sample market generator: the same seed writes the same bytes, another seed other ticks, and
what it writes has the shape the replay and the market-data service read (manifest, day files in
play order, one-minute bars of every listed contract, an option chain on one underlying).

Usage: gen_paper_ticks_test.py <scripts/gen_paper_ticks.py>
"""
import json
import os
import subprocess
import sys
import tempfile


def generate(script, out, seed):
    subprocess.run([sys.executable, script, "--out", out, "--seed", str(seed), "--days", "3", "--history-days", "2",
                    "--session-minutes", "2"], check=True, stdout=subprocess.DEVNULL)


def files_of(root):
    found = {}
    for folder, _dirs, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = f.read()
    return found


def seconds(hms):
    h, m, s = (int(x) for x in hms.split(":"))
    return h * 3600 + m * 60 + s


def check(condition, text):
    if not condition:
        raise AssertionError(text)


def check_structure(root):
    with open(os.path.join(root, "paperctp", "sample.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    days = [d["day"] for d in manifest["tick_days"]]
    check(len(days) == 3 and days == sorted(days), "three tick days in order: %s" % days)
    check(len(manifest["history_days"]) == 2 and manifest["history_days"][-1] < days[0], "history before the ticks")
    night = set(manifest["night_products"])
    check({"rb", "cu", "au", "sc"} <= night and "IF" not in night, "night products: %s" % sorted(night))

    with open(os.path.join(root, "instrument_list_0.csv"), encoding="utf-8") as f:
        rows = [line.rstrip("\n").split(",") for line in f][1:]
    contracts = {r[0]: r for r in rows}
    futures = [r for r in rows if r[3] == "0"]
    options = [r for r in rows if r[3] != "0"]
    check(len(futures) >= 8, "at least eight futures")
    check(len({r[7] for r in futures}) >= 5, "futures of at least five exchanges")
    underlyings = {r[2] for r in options}
    check(len({r[1] for r in options}) == 1, "the chain is of one product")
    for u in underlyings:
        chain = [r for r in options if r[2] == u]
        calls = {float(r[4]) for r in chain if r[3] == "1"}
        puts = {float(r[4]) for r in chain if r[3] == "-1"}
        check(len(calls) >= 9 and calls == puts, "calls and puts at nine strikes or more on %s" % u)
        check(u in contracts, "the underlying %s is listed" % u)
    check(len({r[5] for r in options}) == 2, "two expiries")

    bars = os.listdir(os.path.join(root, "paperctp", "history_m1"))
    check(sorted(b[:-4] for b in bars) == sorted(contracts), "bars of every listed contract")
    with open(os.path.join(root, "paperctp", "history_m1", "rb2510.csv"), encoding="utf-8") as f:
        first = f.readline().rstrip("\n").split(",")
    check(len(first) == 8 and int(first[0]) == manifest["history_days"][0] and first[1] == "21:00",
          "a history day starts with its night: %s" % first)

    for entry in manifest["tick_days"]:
        with open(os.path.join(root, "paperctp", entry["file"]), encoding="utf-8") as f:
            lines = [line.rstrip("\n").split(",") for line in f]
        check(all(len(l) == 40 for l in lines), "40 columns")
        check(all(int(l[3]) == entry["day"] for l in lines), "the date column is the trading day")
        # Play order: the night from 21:00 (on past midnight), then the day sessions from 09:00.
        is_night = [seconds(l[4]) >= 20 * 3600 or seconds(l[4]) < 4 * 3600 for l in lines]
        first_day = is_night.index(False)
        check(lines[0][4] == "21:00:00", "a day file starts with the night session")
        check(all(is_night[:first_day]) and not any(is_night[first_day:]), "the day session follows the night")
        check(any(contracts[l[1]][3] != "0" for l in lines), "options are quoted")
        codes = {l[1] for l in lines}
        check("IF2509" in codes and all(seconds(l[4]) >= 9 * 3600 + 1800 for l in lines if l[1] == "IF2509"),
              "index futures open at 09:30")


def main():
    script = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        a, b, c = (os.path.join(tmp, n) for n in ("a", "b", "c"))
        generate(script, a, 11)
        generate(script, b, 11)
        generate(script, c, 12)
        first, second, other = files_of(a), files_of(b), files_of(c)
        check(first.keys() == second.keys(), "the same files")
        for name in first:
            check(first[name] == second[name], "%s differs between two runs of one seed" % name)
        check(first != other, "another seed writes other data")
        check_structure(a)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
