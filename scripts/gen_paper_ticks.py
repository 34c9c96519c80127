#!/usr/bin/env python3
"""Writes the sample market of the paper CTP: a few consecutive trading days of ticks for futures of
every exchange and an option chain, earlier days of one-minute bars, the manifest and the contract
list. The output depends on the seed and the reference day alone: the same pair writes the same bytes.

    scripts/gen_paper_ticks.py [--out data] [--seed 7] [--days 3] [--history-days 20]
                               [--session-minutes 0] [--reference-day YYYYMMDD]
    scripts/gen_paper_ticks.py --quick-day 20240610 [--minutes 5] [--out DIR]

The replay plays the first tick day on the day it starts (today, or the next trading day), so the
sample is dated from the reference day (today's China date unless given): its first tick day is that
day when it trades, else the next trading day. The contracts are the months a trader would see then:
every future's delivery month lies after the tick days, and the option chain is on the two rb months
whose options (last trading day: the fifth-last trading day of the month before delivery) expire one
to three months after the last tick day.

Outputs (under --out):
  paperctp/ticks_<day>.csv       one file per trading day in the built-in 40-column replay format, no
                                 header line, in play order: the night session of the products that
                                 have one (from 21:00 of the trading day before, past midnight for
                                 some), then the day sessions with their breaks; within a second the
                                 futures' lines (.000) come before the options' quotes (.500)
  paperctp/history_m1/<code>.csv one-minute bars of the trading days before the first tick day:
                                 day,HH:MM,open,high,low,close,volume,open_interest (day = trading day,
                                 HH:MM = the bar's first minute, night bars before the day's)
  paperctp/sample.json           the manifest: seed, reference day, history days, tick days, night
                                 products, and the last day it is fresh on (its nearest options still
                                 a month from expiry when its first day is replayed then)
  instrument_list_0.csv          contract,product,underlying,callOrPut,strike,expireDate,multiplier,
                                 exchange,minTick,longMarginRatio,shortMarginRatio

--session-minutes N cuts every session to its first N minutes (a small sample for tests).
--quick-day writes only one short day session of five futures (ticks_<day>.csv and the contract
list), the small replay day the program's tests play.
"""
import argparse
import calendar
import json
import math
import os
import random
import time

HERE = os.path.dirname(os.path.abspath(__file__))
HOLIDAYS = os.path.join(HERE, "..", "data", "market_holidays.txt")

# The quick day's futures expire long after any day it is replayed on: orders on them are taken and a
# settlement does not close them out as expired.
FUTURE_EXPIRY = 20371231

def hms(h, m, s=0):
    return h * 3600 + m * 60 + s


# Sessions as (start, end) seconds of the day, end excluded; a night past midnight counts on past 24:00.
DAY_SESSIONS = [(hms(9, 0), hms(10, 15)), (hms(10, 30), hms(11, 30)), (hms(13, 30), hms(15, 0))]
INDEX_SESSIONS = [(hms(9, 30), hms(11, 30)), (hms(13, 0), hms(15, 0))]
NIGHT_END = {"23:00": hms(23, 0), "01:00": hms(25, 0), "02:30": hms(26, 30)}

# product, exchange, tick, multiplier, start price, annual volatility, night end, margin ratio, and the
# delivery month as months after the first tick day's month (the rb months follow the option chain).
FUTURES = [
    ("cu", "SHFE", 10.0, 5, 78500.0, 0.16, "01:00", 0.10, 2),
    ("au", "SHFE", 0.02, 1000, 772.0, 0.18, "02:30", 0.12, 4),
    ("sc", "INE", 0.1, 1000, 478.0, 0.32, "02:30", 0.12, 2),
    ("m", "DCE", 1.0, 10, 2980.0, 0.18, "23:00", 0.08, 3),
    ("i", "DCE", 0.5, 100, 705.0, 0.28, "23:00", 0.12, 3),
    ("SR", "CZCE", 1.0, 10, 5820.0, 0.12, "23:00", 0.08, 3),
    ("TA", "CZCE", 2.0, 5, 4710.0, 0.22, "23:00", 0.08, 3),
    ("IF", "CFFEX", 0.2, 300, 3860.0, 0.18, None, 0.12, 1),
    ("si", "GFEX", 5.0, 5, 7650.0, 0.30, None, 0.10, 3),
]
# The two rb months of the option chain: start price, volatility (the far one a little calmer).
RB = ("rb", "SHFE", 1.0, 10, "23:00", 0.10)
RB_MONTHS = ((3120.0, 0.20), (3160.0, 0.19))
# The option chain: on each expiry's underlying, calls and puts at strikes around the money of the
# first tick day. Its nearest expiry lies at least this many days after the last tick day.
OPTION_MIN_DAYS = 30
OPTION_STRIKE_STEP = 50
OPTION_STRIKES_EACH_SIDE = 6
OPTION_TICK = 0.5
OPTION_QUOTE_SECONDS = 6

# The quick day of the program's tests: code, product, exchange, tick, multiplier, start price.
QUICK_CONTRACTS = [
    ("rb2410", "rb", "SHFE", 1.0, 10, 3500.0),
    ("sc2407", "sc", "INE", 0.1, 1000, 600.0),
    ("m2409", "m", "DCE", 1.0, 10, 3000.0),
    ("SR409", "SR", "CZCE", 1.0, 10, 6000.0),
    ("IF2406", "IF", "CFFEX", 0.2, 300, 3600.0),
]


# ---- calendar ----

def read_holidays(path):
    days = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                days.add(int(line))
    return days


def ymd_to_date(ymd):
    return (ymd // 10000, ymd // 100 % 100, ymd % 100)


def day_number(ymd):
    y, m, d = ymd_to_date(ymd)
    return calendar.timegm((y, m, d, 0, 0, 0)) // 86400


def ymd_of(number):
    t = time.gmtime(number * 86400)
    return t.tm_year * 10000 + t.tm_mon * 100 + t.tm_mday


def is_trading_day(ymd, holidays):
    return calendar.weekday(*ymd_to_date(ymd)) < 5 and ymd not in holidays


def shift_trading_days(ymd, count, holidays):
    n = day_number(ymd)
    step = 1 if count > 0 else -1
    left = abs(count)
    while left:
        n += step
        if is_trading_day(ymd_of(n), holidays):
            left -= 1
    return ymd_of(n)


def next_trading_day(ymd, holidays):
    return ymd if is_trading_day(ymd, holidays) else shift_trading_days(ymd, 1, holidays)


def add_months(year, month, count):
    n = year * 12 + (month - 1) + count
    return n // 12, n % 12 + 1


def trading_days_of_month(year, month, holidays):
    last = calendar.monthrange(year, month)[1]
    return [d for d in (year * 10000 + month * 100 + day for day in range(1, last + 1)) if is_trading_day(d, holidays)]


def future_code(product, exchange, year, month):
    """The exchange's name of a delivery month: four digits, three on the CZCE."""
    return "%s%d%02d" % (product, year % 10 if exchange == "CZCE" else year % 100, month)


def future_last_day(exchange, year, month, holidays):
    """The last trading day of a future by its exchange's rule: the 15th (SHFE, INE; the trading day
    after when it is closed), the tenth trading day (DCE, CZCE, GFEX), the third Friday (CFFEX)."""
    if exchange in ("SHFE", "INE"):
        return next_trading_day(year * 10000 + month * 100 + 15, holidays)
    if exchange == "CFFEX":
        fridays = [d for d in range(1, 22) if calendar.weekday(year, month, d) == 4]
        return next_trading_day(year * 10000 + month * 100 + fridays[2], holidays)
    return trading_days_of_month(year, month, holidays)[9]


def option_last_day(year, month, holidays):
    """The last trading day of an option on the future of a delivery month: the fifth-last trading day
    of the month before."""
    return trading_days_of_month(*add_months(year, month, -1), holidays)[-5]


def epoch_seconds_china(ymd, seconds=0):
    return day_number(ymd) * 86400 + seconds - 28800


def decimals_of(tick):
    return 0 if tick >= 1 else len(("%g" % tick).split(".")[1])


# ---- price paths ----

class Contract:
    """One contract's state across the days: price on its tick grid, volume and open interest."""

    def __init__(self, code, product, exchange, tick, mult, price, vol, night, margin, expiry, rng):
        self.code, self.product, self.exchange, self.expiry = code, product, exchange, expiry
        self.tick, self.mult, self.vol, self.night, self.margin = tick, mult, vol, night, margin
        self.rng = rng
        self.decimals = decimals_of(tick)
        self.price = price
        self.open_interest = 60000 + rng.randrange(90000)
        self.settlement = price
        self.close = price
        self.drift = 0.0
        self.regime_left = 0
        self.sigma_scale = 1.0
        self.anchor = price

    def sessions(self):
        return INDEX_SESSIONS if self.exchange == "CFFEX" else DAY_SESSIONS

    def night_sessions(self):
        return [(hms(21, 0), NIGHT_END[self.night])] if self.night else []

    def step_regime(self):
        """Trends, ranges and busy spells follow one another every few minutes to an hour."""
        rng = self.rng
        kind = rng.random()
        if kind < 0.35:
            self.drift = rng.choice((-1, 1)) * rng.uniform(0.6, 1.6)
            self.sigma_scale = rng.uniform(0.8, 1.1)
        elif kind < 0.8:
            self.drift = 0.0
            self.anchor = self.price
            self.sigma_scale = rng.uniform(0.5, 0.9)
        else:
            self.drift = rng.choice((-1, 1)) * rng.uniform(0.0, 0.5)
            self.sigma_scale = rng.uniform(1.6, 2.6)
        self.regime_left = rng.randrange(300, 3600)

    def move(self, seconds):
        """Moves the price over `seconds` seconds of trading."""
        if self.regime_left <= 0:
            self.step_regime()
        self.regime_left -= seconds
        rng = self.rng
        # Volatility per second of a year of 252 four-hour days.
        sigma = self.vol / math.sqrt(252 * 4 * 3600) * self.sigma_scale
        pull = 0.0 if self.drift else (self.anchor - self.price) / self.price * 0.002
        mu = self.drift * sigma * 0.01 + pull
        ret = mu * seconds + sigma * math.sqrt(seconds) * rng.gauss(0.0, 1.0)
        price = self.price * math.exp(ret)
        # Prices stay well inside the day's limits.
        price = min(max(price, self.settlement * 0.95), self.settlement * 1.05)
        self.price = max(self.tick, round(price / self.tick) * self.tick)
        return self.price


def black76(cp, f, k, t, sigma, r=0.02):
    if t <= 0 or sigma <= 0:
        return max(0.0, cp * (f - k))
    s = sigma * math.sqrt(t)
    d1 = (math.log(f / k) + 0.5 * s * s) / s
    d2 = d1 - s
    n = lambda x: 0.5 * math.erfc(-x / math.sqrt(2.0))
    disc = math.exp(-r * t)
    if cp > 0:
        return disc * (f * n(d1) - k * n(d2))
    return disc * (k * n(-d2) - f * n(-d1))


def smile_vol(k, f, expiry_index):
    """A skewed smile whose level falls with the expiry: lowest a little above the money, the puts'
    wing steeper than the calls', both turning up well inside the listed strikes."""
    m = math.log(k / f)
    atm = 0.22 - 0.015 * expiry_index
    return max(0.05, atm - 0.15 * m + 3.0 * m * m)


class Option:
    def __init__(self, underlying, cp, strike, expiry, expiry_index, first_day, rng):
        self.underlying, self.cp, self.strike, self.expiry = underlying, cp, strike, expiry
        self.expiry_index = expiry_index
        self.code = "%s%s%d" % (underlying.code, "C" if cp > 0 else "P", strike)
        self.product = underlying.product + "_o"
        self.exchange = underlying.exchange
        self.tick, self.mult, self.decimals = OPTION_TICK, underlying.mult, decimals_of(OPTION_TICK)
        self.open_interest = 800 + rng.randrange(4000)
        self.rng = rng
        self.price = self.settlement = self.close = self.theo(self.underlying.price, first_day)

    def theo(self, f, day):
        t = (day_number(self.expiry) - day_number(day)) / 365.0
        value = black76(self.cp, f, self.strike, t, smile_vol(self.strike, f, self.expiry_index))
        return max(OPTION_TICK, round(value / OPTION_TICK) * OPTION_TICK)


# ---- the tick files ----

class DayBook:
    """The running figures of one contract over one trading day."""

    def __init__(self, c):
        self.c = c
        self.open = None
        self.high = self.low = c.price
        self.volume = 0
        self.turnover = 0.0
        self.pre_close = c.close
        self.pre_settlement = c.settlement
        self.pre_open_interest = c.open_interest
        limit = 0.08 if c.exchange != "CFFEX" else 0.10
        # An option's limits are its underlying's limit move either side of its own settlement.
        width = (c.underlying.settlement if isinstance(c, Option) else c.settlement) * limit
        self.upper = round((c.settlement + width) / c.tick) * c.tick
        self.lower = max(c.tick, round((c.settlement - width) / c.tick) * c.tick)
        self.index = 0
        d = c.decimals
        p = "%." + str(d) + "f"
        # The 40 columns with the prices at the contract's decimals.
        self.template = ",".join(
            ["%d", c.code, "0", "%d", "%s", "%d", p, "%d", p, p, p, "-1", "%.2f"] + [p] * 5 + ["%d"] * 5 + [p] * 5 +
            ["%d"] * 5 + [p, p, "%d", "%.1f", p, "%d", p]) + "\n"

    def row(self, day, clock, ms, price, traded, rng):
        c = self.c
        if self.open is None:
            self.open = price
            self.high = self.low = price
        self.high = max(self.high, price)
        self.low = min(self.low, price)
        self.volume += traded
        self.turnover += traded * price * c.mult
        c.open_interest = max(100, c.open_interest + (int(rng.random() * 7) - 3) * (traded // 4 + 1) // 2)
        tick = c.tick
        spread = 1 if rng.random() < 0.85 else 2
        bid1 = price - tick * (spread // 2 if spread > 1 else 0)
        ask1 = bid1 + spread * tick
        asks = [ask1 + i * tick for i in range(5)]
        bids = [max(tick, bid1 - i * tick) for i in range(5)]
        depth = 8 if isinstance(c, Option) else 60
        r = rng.random
        ask_vols = [int(r() * depth) + 1 for _ in range(5)]
        bid_vols = [int(r() * depth) + 1 for _ in range(5)]
        avg = self.turnover / (self.volume * c.mult) if self.volume else price
        h, rest = divmod(clock % 86400, 3600)
        text = "%02d:%02d:%02d" % (h, rest // 60, rest % 60)
        values = (self.index, day, text, ms, price, self.volume, self.open, self.high, self.low, avg,
                  *asks, *ask_vols, *bids, *bid_vols, self.upper, self.lower, c.open_interest, self.turnover,
                  self.pre_close, self.pre_open_interest, self.pre_settlement)
        self.index += 1
        return self.template % values

    def close_day(self):
        c = self.c
        c.close = c.price
        c.settlement = round(((self.turnover / (self.volume * c.mult)) if self.volume else c.price) / c.tick) * c.tick


def cut_sessions(sessions, minutes):
    if not minutes:
        return sessions
    return [(start, min(end, start + minutes * 60)) for start, end in sessions]


def write_tick_day(path, day, futures, options, rng, session_minutes):
    books = {c.code: DayBook(c) for c in futures + options}
    by_underlying = {}
    for o in options:
        by_underlying.setdefault(o.underlying.code, []).append(o)
    # Every second of the day's trading, in play order: the night (clock past 24:00 after midnight),
    # then the day sessions.
    events = {}
    for c in futures:
        for start, end in cut_sessions(c.night_sessions(), session_minutes) + cut_sessions(c.sessions(), session_minutes):
            night = start >= hms(20, 0)
            for t in range(start, end):
                events.setdefault((0 if night else 1, t), []).append(c)
    lines = 0
    with open(path, "w", newline="\n") as f:
        for key in sorted(events):
            t = key[1]
            # The second's lines in time order: the futures at .000, then the options' quotes at .500.
            out, quotes = [], []
            for c in events[key]:
                price = c.move(1)
                traded = int(rng.expovariate(1.0 / 6.0))
                out.append(books[c.code].row(day, t, 0, price, traded, rng))
                if t % OPTION_QUOTE_SECONDS == 0:
                    for o in by_underlying.get(c.code, ()):
                        o.price = o.theo(c.price, day)
                        traded = int(rng.expovariate(1.0 / 1.5)) if rng.random() < 0.4 else 0
                        quotes.append(books[o.code].row(day, t, 500, o.price, traded, rng))
            f.write("".join(out + quotes))
            lines += len(out) + len(quotes)
    for book in books.values():
        if book.open is not None:
            book.close_day()
    return lines


# ---- the one-minute history ----

def history_bars(c, day, session_minutes, rng):
    """One trading day of one-minute bars of a future: night first, then the day sessions."""
    bars = []
    sessions = cut_sessions(c.night_sessions(), session_minutes) + cut_sessions(c.sessions(), session_minutes)
    volume_scale = 30 + rng.randrange(40)
    for start, end in sessions:
        for minute in range(start, end, 60):
            o = c.price
            hi = lo = o
            for _ in range(4):
                p = c.move(15)
                hi, lo = max(hi, p), min(lo, p)
            volume = int(rng.expovariate(1.0 / volume_scale)) + 1
            c.open_interest = max(100, c.open_interest + rng.randrange(-20, 21))
            bars.append((day, minute % 86400, o, hi, lo, c.price, volume, c.open_interest))
    c.close = c.settlement = c.price
    return bars


def option_bars(o, under_bars, rng):
    bars = []
    for day, minute, uo, uh, ul, uc, _v, _oi in under_bars:
        prices = [o.theo(p, day) for p in (uo, uh, ul, uc)]
        volume = int(rng.expovariate(1.0 / 3.0))
        o.open_interest = max(10, o.open_interest + rng.randrange(-2, 3))
        bars.append((day, minute, prices[0], max(prices), min(prices), prices[3], volume, o.open_interest))
    return bars


def format_bars(bars, decimals):
    p = "%." + str(decimals) + "f"
    template = "%d,%02d:%02d," + ",".join([p] * 4) + ",%d,%d\n"
    return "".join(template % (d, m // 3600, m // 60 % 60, o, h, l, c, v, oi) for d, m, o, h, l, c, v, oi in bars)


# ---- the contract list ----

def write_contract_list(path, rows):
    with open(path, "w", newline="\n") as f:
        f.write("contract,product,underlying,callOrPut,strike,expireDate,multiplier,exchange,minTick,"
                "longMarginRatio,shortMarginRatio\n")
        for code, product, underlying, cp, strike, expiry, mult, exchange, tick, margin in rows:
            f.write("%s,%s,%s,%d,%.4f,%d,%.2f,%s,%g,%g,%g\n" % (
                code, product, underlying, cp, strike, epoch_seconds_china(expiry, hms(15, 0)) if cp else
                epoch_seconds_china(expiry), mult, exchange, tick, margin, margin))


def china_today():
    t = time.gmtime(time.time() + 28800)
    return t.tm_year * 10000 + t.tm_mon * 100 + t.tm_mday


def sample_contracts(first_day, last_day, holidays):
    """The futures (code, product, exchange, tick, multiplier, price, volatility, night, margin, last
    trading day) of the sample dated from `first_day`, and the option chain's (underlying code,
    expiry) pairs: the first two rb months whose options expire OPTION_MIN_DAYS or more after
    `last_day`."""
    year, month = ymd_to_date(first_day)[:2]
    futures = []
    for product, exchange, tick, mult, price, vol, night, margin, ahead in FUTURES:
        y, m = add_months(year, month, ahead)
        futures.append((future_code(product, exchange, y, m), product, exchange, tick, mult, price, vol, night, margin,
                        future_last_day(exchange, y, m, holidays)))
    ahead = 1
    while day_number(option_last_day(*add_months(year, month, ahead), holidays)) - day_number(last_day) < OPTION_MIN_DAYS:
        ahead += 1
    product, exchange, tick, mult, night, margin = RB
    rb, chain = [], []
    for (price, vol), step in zip(RB_MONTHS, range(2)):
        y, m = add_months(year, month, ahead + step)
        code = future_code(product, exchange, y, m)
        rb.append((code, product, exchange, tick, mult, price, vol, night, margin, future_last_day(exchange, y, m, holidays)))
        chain.append((code, option_last_day(y, m, holidays)))
    return rb + futures, chain


def write_sample(out, seed, days, history_days, session_minutes, reference_day=None):
    holidays = read_holidays(HOLIDAYS)
    rng = random.Random(seed)
    reference = reference_day or china_today()
    tick_days = [next_trading_day(reference, holidays)]
    while len(tick_days) < days:
        tick_days.append(shift_trading_days(tick_days[-1], 1, holidays))
    first_day = tick_days[0]
    history = [shift_trading_days(first_day, -j, holidays) for j in range(history_days, 0, -1)]
    specs, chain = sample_contracts(first_day, tick_days[-1], holidays)

    futures = [Contract(*spec, rng) for spec in specs]
    by_code = {c.code: c for c in futures}
    folder = os.path.join(out, "paperctp")
    bars_folder = os.path.join(folder, "history_m1")
    os.makedirs(bars_folder, exist_ok=True)

    # History first: the tick days go on from where the bars left the prices.
    future_bars = {c.code: [] for c in futures}
    for day in history:
        for c in futures:
            future_bars[c.code] += history_bars(c, day, session_minutes, rng)
    options = []
    for expiry_index, (code, expiry) in enumerate(chain):
        money = int(round(by_code[code].price / OPTION_STRIKE_STEP)) * OPTION_STRIKE_STEP
        for strike in range(money - OPTION_STRIKES_EACH_SIDE * OPTION_STRIKE_STEP,
                            money + (OPTION_STRIKES_EACH_SIDE + 1) * OPTION_STRIKE_STEP, OPTION_STRIKE_STEP):
            for cp in (1, -1):
                options.append(Option(by_code[code], cp, strike, expiry, expiry_index, first_day, rng))
    for c in futures:
        with open(os.path.join(bars_folder, c.code + ".csv"), "w", newline="\n") as f:
            f.write(format_bars(future_bars[c.code], c.decimals))
    for o in options:
        with open(os.path.join(bars_folder, o.code + ".csv"), "w", newline="\n") as f:
            f.write(format_bars(option_bars(o, future_bars[o.underlying.code], rng), o.decimals))
        o.settlement = o.close = o.price = o.theo(o.underlying.price, tick_days[0])

    lines = 0
    files = []
    for day in tick_days:
        name = "ticks_%d.csv" % day
        lines += write_tick_day(os.path.join(folder, name), day, futures, options, rng, session_minutes)
        files.append({"day": day, "file": name})

    # Fresh while the first tick day, replayed then, still lies a month before the nearest expiry.
    fresh_until = ymd_of(day_number(chain[0][1]) - OPTION_MIN_DAYS - (day_number(tick_days[-1]) - day_number(first_day)))
    manifest = {
        "seed": seed,
        "reference_day": reference,
        "fresh_until": fresh_until,
        "history_days": history,
        "tick_days": files,
        "night_products": sorted({c.product for c in futures if c.night}),
    }
    with open(os.path.join(folder, "sample.json"), "w", newline="\n") as f:
        json.dump(manifest, f, indent=2, sort_keys=True)
        f.write("\n")

    rows = [(c.code, c.product, c.code, 0, 0.0, c.expiry, c.mult, c.exchange, c.tick, c.margin) for c in futures]
    rows += [(o.code, o.product, o.underlying.code, o.cp, o.strike, o.expiry, o.mult, o.exchange, o.tick, 0.12)
             for o in options]
    write_contract_list(os.path.join(out, "instrument_list_0.csv"), rows)
    return "wrote %d tick days (%d ticks), %d history days of bars for %d contracts under %s" % (
        len(tick_days), lines, len(history), len(rows), folder)


# ---- the quick day ----

def quick_contract_ticks(code, tick, start, rng, date, seconds, step_ms):
    """One contract's ticks: a random walk of the last price on its tick grid with a five-level book."""
    fmt = lambda price: "%.*f" % (decimals_of(tick), price)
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
               fmt(last), str(volume), fmt(start), fmt(high), fmt(low), "-1", "%.2f" % avg]
        row += [fmt(p) for p in asks] + [str(v) for v in ask_vols]
        row += [fmt(p) for p in bids] + [str(v) for v in bid_vols]
        row += [fmt(start * 1.1), fmt(start * 0.9), str(open_interest), "%.1f" % turnover,
                fmt(start), str(open_interest), fmt(start)]
        assert len(row) == 40
        rows.append((ms, ",".join(row)))
    return rows


def write_quick_day(out, day, minutes, step_ms, seed):
    rng = random.Random(seed)
    merged = []
    for order, (code, _product, _exchange, tick, _mult, start) in enumerate(QUICK_CONTRACTS):
        for ms, line in quick_contract_ticks(code, tick, start, rng, day, minutes * 60, step_ms):
            merged.append((ms, order, line))
    merged.sort()
    os.makedirs(os.path.join(out, "paperctp"), exist_ok=True)
    ticks_path = os.path.join(out, "paperctp", "ticks_%d.csv" % day)
    with open(ticks_path, "w", newline="\n") as f:
        for _ms, _order, line in merged:
            f.write(line + "\n")
    with open(os.path.join(out, "instrument_list_0.csv"), "w", newline="\n") as f:
        f.write("contract,product,underlying,callOrPut,strike,expireDate,multiplier,exchange,minTick,"
                "longMarginRatio,shortMarginRatio\n")
        for code, product, exchange, tick, mult, _start in QUICK_CONTRACTS:
            f.write("%s,%s,%s,%d,%.4f,%d,%.2f,%s,%g,%g,%g\n" % (
                code, product, code, 0, 0.0, epoch_seconds_china(FUTURE_EXPIRY), mult, exchange, tick, 0.1, 0.1))
    return "wrote %s (%d ticks)" % (ticks_path, len(merged))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=os.path.join(HERE, "..", "data"))
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--days", type=int, default=3)
    parser.add_argument("--history-days", type=int, default=20)
    parser.add_argument("--session-minutes", type=int, default=0)
    parser.add_argument("--quick-day", type=int, default=0)
    parser.add_argument("--minutes", type=int, default=5)
    parser.add_argument("--step-ms", type=int, default=500)
    parser.add_argument("--reference-day", type=int, default=0,
                        help="the day the sample is dated from (YYYYMMDD; today's China date when not given)")
    args = parser.parse_args()
    if args.reference_day and not 19700101 <= args.reference_day <= 99991231:
        parser.error("--reference-day is a date YYYYMMDD")
    if args.reference_day:
        try:
            day_number(args.reference_day)
            if ymd_of(day_number(args.reference_day)) != args.reference_day:
                raise ValueError
        except (ValueError, OverflowError):
            parser.error("--reference-day %d is no date" % args.reference_day)
    if args.days < 1 or args.history_days < 0 or args.session_minutes < 0 or args.minutes < 1 or args.step_ms < 1:
        parser.error("--days, --minutes and --step-ms must be positive, --history-days and --session-minutes not negative")
    if args.quick_day:
        print(write_quick_day(args.out, args.quick_day, args.minutes, args.step_ms, args.seed))
    else:
        print(write_sample(args.out, args.seed, args.days, args.history_days, args.session_minutes, args.reference_day))


if __name__ == "__main__":
    main()
