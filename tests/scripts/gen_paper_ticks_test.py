#!/usr/bin/env python3
"""The sample market generator: the same seed writes the same bytes, another seed other ticks, and
what it writes has the shape the replay and the market-data service read (manifest, day files in
play order, one-minute bars of every listed contract, an option chain on one underlying). Dated from
a reference day, its contracts are a real market's of that day: delivery months after the tick days,
options expiring one to three months later on the exchange's rule, priced on a smile that turns up on
both wings within the listed strikes.

Usage: gen_paper_ticks_test.py <scripts/gen_paper_ticks.py>
"""
import calendar
import json
import math
import os
import subprocess
import sys
import tempfile

REFERENCE_DAY = 20261217


def generate(script, out, seed, reference_day=REFERENCE_DAY, session_minutes=2):
    subprocess.run([sys.executable, script, "--out", out, "--seed", str(seed), "--days", "3", "--history-days", "2",
                    "--session-minutes", str(session_minutes), "--reference-day", str(reference_day)],
                   check=True, stdout=subprocess.DEVNULL)


def china_day_of(epoch):
    t = __import__("time").gmtime(int(epoch) + 28800)
    return t.tm_year * 10000 + t.tm_mon * 100 + t.tm_mday


def days_between(a, b):
    ta = calendar.timegm((a // 10000, a // 100 % 100, a % 100, 0, 0, 0))
    tb = calendar.timegm((b // 10000, b // 100 % 100, b % 100, 0, 0, 0))
    return (tb - ta) // 86400


def black76(cp, f, k, t, sigma, r=0.02):
    s = sigma * math.sqrt(t)
    d1 = (math.log(f / k) + 0.5 * s * s) / s
    n = lambda x: 0.5 * math.erfc(-x / math.sqrt(2.0))
    disc = math.exp(-r * t)
    return disc * (f * n(d1) - k * n(d1 - s)) if cp > 0 else disc * (k * n(s - d1) - f * n(-d1))


def implied_vol(cp, price, f, k, t):
    lo, hi = 0.001, 3.0
    for _ in range(100):
        mid = (lo + hi) / 2
        if black76(cp, f, k, t, mid) < price:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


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
    with open(os.path.join(root, "paperctp", "history_m1", futures[0][0] + ".csv"), encoding="utf-8") as f:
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
        index = next(r[0] for r in futures if r[1] == "IF")
        check(index in codes and all(seconds(l[4]) >= 9 * 3600 + 1800 for l in lines if l[1] == index),
              "index futures open at 09:30")


def check_dated_market(root, reference_day, first_day):
    """Contract months, expiries and the smile of a sample dated from `reference_day`."""
    with open(os.path.join(root, "paperctp", "sample.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    days = [d["day"] for d in manifest["tick_days"]]
    check(days[0] == first_day and manifest["reference_day"] == reference_day,
          "dated from %d: first tick day %d" % (reference_day, days[0]))
    last = days[-1]
    with open(os.path.join(root, "instrument_list_0.csv"), encoding="utf-8") as f:
        rows = [line.rstrip("\n").split(",") for line in f][1:]
    for r in rows:
        code, exchange, expiry = r[0], r[7], china_day_of(r[5])
        check(expiry > last, "%s expires on %d, after the last tick day %d" % (code, expiry, last))
        if r[3] == "0":
            digits = code[len(r[1]):]
            month = int(digits[-2:])
            year = (2020 + int(digits[0])) if exchange == "CZCE" else 2000 + int(digits[:2])
            check(expiry // 100 == year * 100 + month, "%s expires in its delivery month: %d" % (code, expiry))
            check(year * 100 + month > last // 100, "%s: a month after the tick days" % code)
    options = [r for r in rows if r[3] != "0"]
    expiries = sorted({china_day_of(r[5]) for r in options})
    check(len(expiries) == 2, "two expiries: %s" % expiries)
    for e in expiries:
        check(30 <= days_between(last, e) <= 95, "an expiry one to three months after %d: %d" % (last, e))
    for r in options:
        u = r[2]
        y, m = 2000 + int(u[2:4]), int(u[4:6])
        before = (y * 12 + m - 2) // 12 * 10000 + (y * 12 + m - 2) % 12 * 100 + 100
        check(china_day_of(r[5]) // 100 == before // 100,
              "%s expires in the month before its underlying's: %s" % (r[0], china_day_of(r[5])))

    # The smile of each expiry at the first quotes of the first tick day, from the out-of-the-money
    # side of each strike: lowest inside the strikes, both wings above it.
    strikes = {r[0]: (r[2], int(r[3]), float(r[4]), china_day_of(r[5])) for r in options}
    prices = {}
    with open(os.path.join(root, "paperctp", manifest["tick_days"][0]["file"]), encoding="utf-8") as f:
        for line in f:
            c = line.split(",")
            if c[1] not in prices:
                prices[c[1]] = float(c[6])
    for e in expiries:
        chain = sorted((k, code, cp, u) for code, (u, cp, k, ex) in strikes.items() if ex == e)
        f = prices[chain[0][3]]
        t = days_between(first_day, e) / 365.0
        smile = []
        for k in sorted({k for k, _c, _cp, _u in chain}):
            cp = 1 if k >= f else -1
            code = next(code for kk, code, c, _u in chain if kk == k and c == cp)
            smile.append((k, implied_vol(cp, prices[code], f, k, t)))
        vols = [v for _k, v in smile]
        low = vols.index(min(vols))
        check(0 < low < len(vols) - 1, "the lowest volatility lies inside the strikes: %s" % smile)
        check(vols[0] > vols[low] + 0.02 and vols[-1] > vols[low] + 0.005, "both wings turn up: %s" % smile)
        check(0.10 < vols[low] < 0.35, "volatilities of a real market: %s" % smile)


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
        # Another reference day names other months; one on a closure starts on the next trading day.
        check_dated_market(a, REFERENCE_DAY, REFERENCE_DAY)
        d = os.path.join(tmp, "d")
        generate(script, d, 11, reference_day=20261003, session_minutes=1)
        check_dated_market(d, 20261003, 20261008)
        with open(os.path.join(d, "instrument_list_0.csv"), encoding="utf-8") as f:
            codes = {line.split(",")[0] for line in f}
        check("rb2612" in codes and "rb2702" not in codes, "the months of October: %s" % sorted(codes)[:4])
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
