#!/usr/bin/env python3
"""Each channel's statistics over a span, worked out from the archived result documents alone.

A second reckoning beside the program's kept sums: it reads every entry's JSON document (from an
SQLite file with the sqlite3 module, or from PostgreSQL through psql's CSV output), decides for
itself which entries and channels count, and computes the figures with two-pass formulas. It
prints them as JSON for the test to hold against what the program shows.

Which count: a document's verdict "ГОДЕН" or "НЕ ГОДЕН", not simulated, not in offset-zero mode,
both spread tolerances above zero, and not a reprint (an entry whose run key an earlier entry
already has); of it, each channel measured and judged. The day and station are the document's
own (identity.end, identity.station).
"""

import argparse
import csv
import io
import json
import math
import sqlite3
import subprocess
import sys
import zlib

COUNTED = ("ГОДЕН", "НЕ ГОДЕН")
QUERY = ("SELECT e.id, e.run_key, d.document FROM archive_entries e "
         "JOIN archive_documents d ON d.entry_id = e.id ORDER BY e.id")


def document_text(stored):
    """A document as SQLite keeps it: text, or a blob of its length (4 bytes, big-endian) and zlib."""
    if isinstance(stored, bytes):
        return zlib.decompress(stored[4:]).decode("utf-8")
    return stored


def rows_from_sqlite(path):
    db = sqlite3.connect("file:" + path + "?mode=ro", uri=True)
    try:
        return [(int(i), k, document_text(doc)) for i, k, doc in db.execute(QUERY)]
    finally:
        db.close()


def rows_from_psql(psql, url):
    out = subprocess.run([psql, "-X", "-q", "--csv", "-v", "ON_ERROR_STOP=1", "-d", url, "-c", QUERY],
                         check=True, capture_output=True).stdout.decode("utf-8")
    reader = csv.reader(io.StringIO(out, newline=""))
    next(reader)  # the header
    return [(int(i), k, doc) for i, k, doc in reader]


def bin_of(units):
    scaled = units * 10
    if not scaled < 20:
        return 20
    if scaled < -20:
        return -21
    return math.floor(scaled)


def mean(xs):
    return sum(xs) / len(xs) if xs else 0.0


def deviations(xs):
    m = mean(xs)
    return sum((x - m) ** 2 for x in xs)


def sigma(xs):
    return math.sqrt(deviations(xs) / (len(xs) - 1)) if len(xs) >= 2 else 0.0


def counted_channels(rows, since, until, station):
    """(day, channel, e, u, s, v) of every counted channel of the span."""
    seen_keys = set()
    figures = []
    for _id, run_key, text in rows:
        reprint = run_key != "" and run_key in seen_keys
        seen_keys.add(run_key)
        if reprint:
            continue
        try:
            doc = json.loads(text)
        except ValueError:
            continue
        if not isinstance(doc, dict) or doc.get("format") != "kivmar-run/1":
            continue
        identity = doc["identity"]
        day = identity["end"][:10]
        if doc["verdict"] not in COUNTED or identity["simulated"] or doc["choices"]["offset_zero_mode"]:
            continue
        if (since and day < since) or (until and day > until) or (station and identity["station"] != station):
            continue
        te = doc["tolerances"]["delta_averages"]
        ts = doc["tolerances"]["deltas"]
        if not (te > 0 and ts > 0):
            continue
        for c in doc["channels"]:
            if not (c["measured"] and c["judged"]):
                continue
            e = c["average"] - c["expected"]
            s = c["spread_max"]
            figures.append((day, c["index"], e, e / te, s, s / ts))
    return figures


def channel_figures(figures, channel):
    mine = [f for f in figures if f[1] == channel]
    es = [f[2] for f in mine]
    us = [f[3] for f in mine]
    ss = [f[4] for f in mine]
    vs = [f[5] for f in mine]
    out = {"channel": channel, "count": len(mine), "error_mean": mean(es), "error_sigma": sigma(es),
           "spread_mean": mean(ss), "spread_sigma": sigma(ss)}
    out["error_bins"] = {}
    out["spread_bins"] = {}
    for u in us:
        b = str(bin_of(u))
        out["error_bins"][b] = out["error_bins"].get(b, 0) + 1
    for v in vs:
        b = str(bin_of(v))
        out["spread_bins"][b] = out["spread_bins"].get(b, 0) + 1
    su, sv = sigma(us), sigma(vs)
    out["cpk"] = min(1 - mean(us), mean(us) + 1) / (3 * su) if len(us) >= 2 and su > 0 else None
    out["spread_cpu"] = (1 - mean(vs)) / (3 * sv) if len(vs) >= 2 and sv > 0 else None
    # X-bar chart of the daily mean error: centre the span's mean, σ pooled within days.
    days = sorted({f[0] for f in mine})
    by_day = {d: [f[2] for f in mine if f[0] == d] for d in days}
    freedom = sum(len(xs) - 1 for xs in by_day.values())
    pooled = math.sqrt(sum(deviations(xs) for xs in by_day.values()) / freedom) if freedom > 0 else None
    centre = mean(es)
    out["centre"] = centre
    out["days"] = []
    for d in days:
        xs = by_day[d]
        point = {"day": d, "count": len(xs), "mean": mean(xs)}
        if pooled is not None:
            half = 3 * pooled / math.sqrt(len(xs))
            point["lower"], point["upper"] = centre - half, centre + half
        out["days"].append(point)
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sqlite")
    parser.add_argument("--psql", nargs=2, metavar=("PSQL", "URL"))
    parser.add_argument("--since", default="")
    parser.add_argument("--until", default="")
    parser.add_argument("--station", default="")
    args = parser.parse_args()
    rows = rows_from_sqlite(args.sqlite) if args.sqlite else rows_from_psql(*args.psql)
    figures = counted_channels(rows, args.since, args.until, args.station)
    channels = [channel_figures(figures, ch) for ch in range(32)]
    json.dump({"entries": len(rows), "channels": channels}, sys.stdout)


if __name__ == "__main__":
    main()
