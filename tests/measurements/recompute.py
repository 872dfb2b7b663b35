#!/usr/bin/env python3
"""Re-computes the waveform read-outs from records exported with Export Data, by the method
docs/measurements.md describes, and counts how many of the program's read-outs agree.

Usage: recompute.py DIR   (DIR holds for each record NAME.csv as Export Data wrote it, NAME.units
the same record in display units to the last bit, NAME.txt the read-outs, NAME.info the scales)

A number agrees when it lies within one unit of the last digit the program shows; "---",
"???" and the "~" mark agree when both sides have them. Exits 1 when any read-out disagrees.
"""
import glob
import math
import os
import sys

import numpy as np

ROWS = ["Low", "High", "Mid", "DC Mean", "Amplitude", "AC RMS", "Rise Time", "Fall Time", "Period",
        "Frequency", "Duty Cycle", "Pos. Width", "Neg. Width"]
RECORD_ROWS = 800


def found(x):
    return x > 0


def upper_median(values):
    v = sorted(values)
    return v[len(v) // 2]


def true_median(values):
    v = sorted(values)
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2


def round_half_even(x):
    return float(np.round(x))


# ---- State levels: the histogram of the record ----

def seq_mean(values):
    """The mean summed left to right, as the program sums, to the last bit."""
    total = 0.0
    for v in values.tolist():
        total += v
    return total / len(values)


def kurtosis(y):
    d = y - y.mean()
    m2 = np.mean(d * d)
    return np.mean(d ** 4) / m2 ** 2 if m2 > 0 else 0


def state_levels(y, step):
    low, high = y.min(), y.max()
    rng = high - low
    lv = dict(base=low, top=high, noise=0.0, step=step, two=False, nosignal=True)
    if rng <= 0:
        return lv
    d2 = np.abs(y[2:] - 2 * y[1:-1] + y[:-2])
    noise = 1.4826 * upper_median(d2) / math.sqrt(6) if len(d2) else 0
    lv["noise"] = noise
    width = max(min(noise, rng / 8), step, rng / 200)
    idx = np.floor((y - low) / width + 0.5).astype(int)
    nb = idx.max() + 1
    count = np.bincount(idx, minlength=nb)

    def lower(k):
        return 2 * k < nb - 1

    def upper(k):
        return 2 * k > nb - 1

    lo = 0
    for k in range(nb):
        if lower(k) and count[k] > count[lo]:
            lo = k
    hi = nb - 1
    for k in range(nb):
        if upper(k) and count[k] >= count[hi]:
            hi = k
    two = False
    if hi - lo >= 2:
        valley = count[lo + 1:hi].min()
        if valley <= 0.25 * min(count[lo], count[hi]):
            radius = max(1, math.ceil(2 * noise / width))
            reach = min(radius, (hi - lo) // 4)
            in_base = (idx >= lo - reach) & (idx <= lo + reach)
            in_top = (idx >= hi - reach) & (idx <= hi + reach)
            least = max(3, 0.005 * len(y))
            nbase, ntop = in_base.sum(), in_top.sum()
            if nbase >= least and ntop >= least and nbase + ntop >= 0.75 * len(y):
                two = True
                lv["base"], lv["top"] = seq_mean(y[in_base]), seq_mean(y[in_top])
    if not two:
        lower_mode, upper_mode = count[lo], count[hi]
        a = 0
        while a + 1 < nb and lower(a + 1) and count[a] < 0.25 * lower_mode:
            a += 1
        b = nb - 1
        while b - 1 > a and upper(b - 1) and count[b] < 0.25 * upper_mode:
            b -= 1
        lv["base"] = y[idx == a].min() if count[a] else y.min()
        lv["top"] = y[idx == b].max() if count[b] else y.max()
    lv["two"] = two
    spread = lv["top"] - lv["base"]
    lv["nosignal"] = not two and (spread < 3 * step or kurtosis(y) > 2.5)
    return lv


# ---- Crossings and transitions (1-based positions as the program counts them) ----

def find_crossing(y, rising, level, start, end):
    for i in range(max(start, 1), end):
        y0, y1 = y[i - 1], y[i]
        if (rising and y0 < level <= y1) or (not rising and y0 > level >= y1):
            return i + (level - y0) / (y1 - y0)
    return -1


def last_crossing_up_to(y, rising, level, first, limit, end):
    last = first
    while True:
        nxt = find_crossing(y, rising, level, math.floor(last) + 1, end)
        if not found(nxt) or nxt > limit:
            return last
        last = nxt


def find_edge(y, rising, frm, level, to, start, end):
    e = dict(begin=-1, middle=-1, end=-1)
    first = find_crossing(y, rising, frm, start, end)
    if not found(first):
        return e
    e["end"] = find_crossing(y, rising, to, math.floor(first), end)
    if not found(e["end"]):
        return e
    e["begin"] = last_crossing_up_to(y, rising, frm, first, e["end"], end)
    mid = find_crossing(y, rising, level, math.floor(e["begin"]), end)
    if found(mid) and mid <= e["end"]:
        e["middle"] = last_crossing_up_to(y, rising, level, mid, e["end"], end)
    return e


def all_edges(y, rising, frm, level, to):
    edges, start, n = [], 1, len(y)
    while True:
        e = find_edge(y, rising, frm, level, to, start, n)
        if not found(e["end"]):
            return edges
        edges.append(e)
        start = math.floor(e["end"]) + 1


def period_edges(edges):
    at = [e["middle"] for e in edges if found(e["middle"])]
    if len(at) >= 3:
        median = upper_median([b - a for a, b in zip(at, at[1:])])

        def cost(i):
            return 0.0 if i == 0 or i + 1 >= len(at) else abs(at[i + 1] - at[i - 1] - median)

        i = 0
        while i + 1 < len(at):
            if at[i + 1] - at[i] >= median / 2:
                i += 1
                continue
            del at[i if cost(i) < cost(i + 1) else i + 1]
            if i > 0:
                i -= 1
    return at


def mean_spacing(at):
    return (at[-1] - at[0]) / (len(at) - 1) if len(at) >= 2 else -1


def mean_width(frm, to, period):
    widths = []
    for start, nxt in zip(frm, frm[1:]):
        after = next((t for t in to if t > start), None)
        if after is not None and after < nxt:
            widths.append(after - start)
    if not widths:
        return -1
    median = upper_median(widths)
    kept = [w for w in widths if abs(w - median) <= 0.1 * period]
    return sum(kept) / len(kept)


def first_period(r):
    if found(r["R1"]) and found(r["R2"]):
        first, closing = r["R1"], r["R2"]
        opposite = r["F1"] if r["F1"] >= r["R1"] else r["F2"]
        pos, neg = opposite - first, closing - opposite
    elif found(r["F1"]) and found(r["F2"]):
        first, closing = r["F1"], r["F2"]
        opposite = r["R1"] if r["F1"] <= r["R1"] else r["R2"]
        pos, neg = closing - opposite, opposite - first
    else:
        return
    r["period"] = closing - first
    if opposite < first or opposite > closing:
        return
    r["pos"], r["neg"], r["duty"] = pos, neg, pos / r["period"]


def average_over_record(r, band_rises, band_falls):
    rises, falls = period_edges(band_rises), period_edges(band_falls)
    by_rise, by_fall = mean_spacing(rises), mean_spacing(falls)
    by_rises = found(by_rise)
    period = by_rise if by_rises else by_fall
    if found(by_rise) and found(by_fall):
        if abs(by_rise - by_fall) <= 0.1 * max(by_rise, by_fall):
            period = (by_rise + by_fall) / 2
        elif found(r["period"]) and abs(by_fall - r["period"]) < abs(by_rise - r["period"]):
            period, by_rises = by_fall, False
    r["coarse"] = r["coarse"] or (found(period) and period < 5) or (found(r["period"]) and r["period"] < 5)
    if not found(period):
        return
    r["period"] = period
    width = mean_width(rises, falls, period) if by_rises else mean_width(falls, rises, period)
    if not found(width) or not found(r["pos"]):
        r["pos"] = r["neg"] = r["duty"] = -1
        return
    r["pos"] = width if by_rises else period - width
    r["neg"] = period - r["pos"]
    r["duty"] = r["pos"] / period


def transitions(y, r):
    for key in ("rise", "fall", "period", "pos", "neg", "duty", "R1", "R2", "F1", "F2"):
        r[key] = -1
    r["coarse"] = False
    lo, mid, hi = r["lowthr"], r["midthr"], r["highthr"]
    rises = all_edges(y, True, lo, mid, hi)
    falls = all_edges(y, False, hi, mid, lo)
    if rises:
        r["rise"] = true_median([e["end"] - e["begin"] for e in rises])
    if falls:
        r["fall"] = true_median([e["end"] - e["begin"] for e in falls])
    span = r["top"] - r["base"]
    band_low, band_high = r["base"] + 0.25 * span, r["base"] + 0.75 * span
    band_rises = all_edges(y, True, band_low, mid, band_high)
    band_falls = all_edges(y, False, band_high, mid, band_low)

    def nxt(e):
        return max(math.floor(e["end"]), int(round_half_even(e["middle"] + 3)))

    if band_rises:
        r["R1"] = band_rises[0]["middle"]
        r["R2"] = find_edge(y, True, band_low, mid, band_high, nxt(band_rises[0]), len(y))["middle"]
    if band_falls:
        r["F1"] = band_falls[0]["middle"]
        r["F2"] = find_edge(y, False, band_high, mid, band_low, nxt(band_falls[0]), len(y))["middle"]
    first_period(r)
    moved = np.abs(np.diff(y)).sum()
    swing = 2 * span * (len(y) - 1) / moved if moved > 0 else len(y)
    r["coarse"] = swing < 5
    average_over_record(r, band_rises, band_falls)


def set_references(r, low_fraction):
    span = r["top"] - r["base"]
    r["lowthr"] = r["base"] + low_fraction * span
    r["highthr"] = r["base"] + (1 - low_fraction) * span
    r["midthr"] = r["base"] + 0.5 * span


def moving_average(y, width):
    half = width // 2
    values = y.tolist()
    out = np.empty_like(y)
    for i in range(len(values)):
        a, b = max(0, i - half), min(len(values), i + half + 1)
        total = 0.0
        for v in values[a:b]:
            total += v
        out[i] = total / (b - a)
    return out


def odd_width(samples):
    w = min(25, int(samples))
    return w if w % 2 == 1 else w - 1


def measure(y, step, thresholds):
    low_fraction = 0.2 if thresholds == 1 else 0.1
    lv = state_levels(y, step)
    mean = seq_mean(y)
    r = dict(low=y.min(), high=y.max(), mean=mean, rms=math.sqrt(seq_mean((y - mean) ** 2)),
             base=lv["base"], top=lv["top"], nosignal=lv["nosignal"], coarse=False)
    r["mid"], r["amplitude"] = (r["high"] + r["low"]) / 2, r["high"] - r["low"]
    set_references(r, low_fraction)
    if r["nosignal"]:
        return r
    transitions(y, r)
    rise, fall = r["rise"], r["fall"]
    shorter = min(rise, fall) if found(rise) and found(fall) else max(rise, fall)
    if shorter < 15:
        return r
    few_codes = not lv["two"] and r["top"] - r["base"] < 8 * step
    width = odd_width(shorter / (3 if few_codes else 8))
    if width < 3:
        return r
    averaged = moving_average(y, width)
    if few_codes:
        d = np.diff(y)
        pull = 2 * math.sqrt(max(0.0, np.mean(d * d) - np.mean(d) ** 2) / 2) / math.sqrt(width)
        base, top = averaged.min() + pull, averaged.max() - pull
        if top <= base:
            return r
        r["base"], r["top"] = base, top
        set_references(r, low_fraction)
    transitions(averaged, r)
    return r


# ---- Comparison with the program's texts ----

PREFIX = {"G": 1e9, "M": 1e6, "k": 1e3, "m": 1e-3, "u": 1e-6, "n": 1e-9, "p": 1e-12}


def parse(text):
    """(value, one unit of its last digit, marked) of a read-out."""
    marked = text.startswith("~")
    t = text.lstrip("~").replace("%", " %")
    number, _, unit = t.partition(" ")
    scale = PREFIX.get(unit[:1], 1.0) if len(unit) > 1 else 1.0
    if unit == "%":
        scale = 1.0
    decimals = len(number.split(".")[1]) if "." in number else 0
    return float(number) * scale, 10.0 ** -decimals * scale, marked


def expected(r, sps):
    levels = [r["low"], r["high"], r["mid"], r["mean"], r["amplitude"], r["rms"]]
    if r["nosignal"]:
        return levels, ["---"] * 7, False
    freq = 1 / (r["period"] * sps) if found(r["period"]) else -1
    times = [r["rise"] * sps if found(r["rise"]) else -1, r["fall"] * sps if found(r["fall"]) else -1,
             r["period"] * sps if found(r["period"]) else -1, freq,
             r["duty"] * 100 if r["duty"] >= 0 else -1,
             r["pos"] * sps if found(r["pos"]) else -1, r["neg"] * sps if found(r["neg"]) else -1]
    return levels, times, r["coarse"]


def agrees(text, value, coarse, timing):
    if isinstance(value, str):
        return text == value
    if timing and value < 0:
        return text == "???"
    if text in ("---", "???", ""):
        return False
    number, unit, marked = parse(text)
    return marked == coarse and abs(number - value) <= unit * 1.0001 + 1e-15


def main(folder):
    total = agreed = 0
    for info_file in sorted(glob.glob(os.path.join(folder, "*.info"))):
        name = info_file[:-5]
        info = {}
        for line in open(info_file):
            key, _, value = line.strip().partition(" ")
            info[key] = value
        data = np.genfromtxt(name + ".csv", delimiter=",", skip_header=1)[:RECORD_ROWS]
        units = np.loadtxt(name + ".units")
        texts = {}
        for line in open(name + ".txt"):
            ch, row, text = (line.rstrip("\n").split(" ", 2) + [""])[:3]
            texts[(int(ch), int(row))] = text
        sps = float(info["seconds_per_sample"])
        for ch, column in ((1, 1), (2, 3)):
            # In display units (0 bottom .. 100 top) as the program holds them, to the last bit:
            # a reference level on a converter code compares with the samples as it does there.
            vpu = float(info["volts_per_unit%d" % ch])
            zero = 100 - float(info["gnd_pos%d" % ch])
            y = units[:, ch - 1]
            # The exported volts are the same record.
            assert np.allclose(vpu * (y - zero), data[:, column], rtol=1e-12, atol=1e-12)
            r = measure(y, float(info["units_per_code"]), int(info["thresholds"]))
            for key in ("low", "high", "mid", "mean"):
                r[key] = vpu * (r[key] - zero)
            r["amplitude"] *= vpu
            r["rms"] *= vpu
            levels, times, coarse = expected(r, sps)
            source = info["sources"].split(" ")[ch - 1]
            for row, value in enumerate(levels + times):
                text = texts[(ch, row)]
                ok = agrees(text, value, coarse if row >= 6 else False, row >= 6)
                total += 1
                agreed += ok
                if not ok:
                    print("differs: %s CH%d %s: program %r, re-computed %s%s" %
                          (source, ch, ROWS[row], text, "~" if coarse and row >= 6 else "", value))
    print("%d of %d read-outs agree" % (agreed, total))
    return 0 if agreed == total else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
