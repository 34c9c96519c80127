#!/usr/bin/env python3
"""Writes sample replay data for the paper CTP: one trading day of ticks for a few contracts of
different exchanges, in the built-in 40-column replay format, and the contract list that the paper
CTP reads when no real CTP account has logged in.

    scripts/gen_paper_ticks.py [--out data] [--date 20240610] [--minutes 5] [--seed 7]

Outputs (under --out):
  paperctp/ticks_<date>.csv   ticks of every contract, in time order, no header line
  instrument_list_0.csv       contract,product,underlying,callOrPut,strike,expireDate,multiplier,
                              exchange,minTick,longMarginRatio,shortMarginRatio
"""
import argparse
import calendar
import os
import random

# code, product, exchange, price tick, multiplier, start price, expiry (yyyymmdd)
# The replay dates its ticks today, so the sample contracts expire long after any day they are
# replayed on: orders on them are taken and a settlement does not close them out as expired.
SAMPLE_EXPIRY = 20371231
CONTRACTS = [
    ("rb2410", "rb", "SHFE", 1.0, 10, 3500.0, SAMPLE_EXPIRY),
    ("sc2407", "sc", "INE", 0.1, 1000, 600.0, SAMPLE_EXPIRY),
    ("m2409", "m", "DCE", 1.0, 10, 3000.0, SAMPLE_EXPIRY),
    ("SR409", "SR", "CZCE", 1.0, 10, 6000.0, SAMPLE_EXPIRY),
    ("IF2406", "IF", "CFFEX", 0.2, 300, 3600.0, SAMPLE_EXPIRY),
]


def epoch_seconds_china(ymd):
    y, m, d = ymd // 10000, ymd // 100 % 100, ymd % 100
    return calendar.timegm((y, m, d, 0, 0, 0)) - 28800


def fmt(price, tick):
    decimals = 0 if tick >= 1 else len(("%g" % tick).split(".")[1])
    return "%.*f" % (decimals, price)


def contract_ticks(code, tick, start, rng, date, seconds, step_ms):
    """One contract's ticks: a random walk of the last price on its tick grid with a five-level book."""
    last = start
    volume = 0
    turnover = 0.0
    open_interest = 100000 + rng.randrange(50000)
    high = low = last
    rows = []
    for ms in range(0, seconds * 1000, step_ms):
        last = max(tick, last + rng.choice((-2, -1, 0, 0, 1, 2)) * tick)
        traded = rng.randrange(0, 40)
        volume += traded
        turnover += traded * last
        open_interest += rng.randrange(-5, 6)
        high, low = max(high, last), min(low, last)
        spread = rng.choice((1, 1, 2))
        bid1 = last - (spread // 2) * tick if spread > 1 else last
        ask1 = bid1 + spread * tick
        asks = [ask1 + i * tick for i in range(5)]
        bids = [bid1 - i * tick for i in range(5)]
        ask_vols = [rng.randrange(1, 80) for _ in range(5)]
        bid_vols = [rng.randrange(1, 80) for _ in range(5)]
        t = 9 * 3600 + ms // 1000
        hh, mm, ss = t // 3600, t // 60 % 60, t % 60
        avg = turnover / volume if volume else last
        row = [str(len(rows)), code, "0", str(date), "%02d:%02d:%02d" % (hh, mm, ss), str(ms % 1000),
               fmt(last, tick), str(volume), fmt(start, tick), fmt(high, tick), fmt(low, tick), "-1",
               "%.2f" % avg]
        row += [fmt(p, tick) for p in asks] + [str(v) for v in ask_vols]
        row += [fmt(p, tick) for p in bids] + [str(v) for v in bid_vols]
        row += [fmt(start * 1.1, tick), fmt(start * 0.9, tick), str(open_interest), "%.1f" % turnover,
                fmt(start, tick), str(open_interest), fmt(start, tick)]
        assert len(row) == 40
        rows.append((ms, ",".join(row)))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default="data")
    parser.add_argument("--date", type=int, default=20240610)
    parser.add_argument("--minutes", type=int, default=5)
    parser.add_argument("--step-ms", type=int, default=500)
    parser.add_argument("--seed", type=int, default=7)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    merged = []
    for order, (code, _product, _exchange, tick, _mult, start, _expiry) in enumerate(CONTRACTS):
        for ms, line in contract_ticks(code, tick, start, rng, args.date, args.minutes * 60, args.step_ms):
            merged.append((ms, order, line))
    merged.sort()

    os.makedirs(os.path.join(args.out, "paperctp"), exist_ok=True)
    ticks_path = os.path.join(args.out, "paperctp", "ticks_%d.csv" % args.date)
    with open(ticks_path, "w", newline="\n") as f:
        for _ms, _order, line in merged:
            f.write(line + "\n")

    list_path = os.path.join(args.out, "instrument_list_0.csv")
    with open(list_path, "w", newline="\n") as f:
        f.write("contract,product,underlying,callOrPut,strike,expireDate,multiplier,exchange,minTick,"
                "longMarginRatio,shortMarginRatio\n")
        for code, product, exchange, tick, mult, _start, expiry in CONTRACTS:
            f.write("%s,%s,%s,%d,%.4f,%d,%.2f,%s,%g,%g,%g\n" % (
                code, product, code, 0, 0.0, epoch_seconds_china(expiry), mult, exchange, tick, 0.1, 0.1))
    print("wrote %s (%d ticks) and %s" % (ticks_path, len(merged), list_path))


if __name__ == "__main__":
    main()
