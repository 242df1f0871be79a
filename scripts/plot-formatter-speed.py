#!/usr/bin/env python3
"""Draws lines per second against file size for kavrel-format and clang-format, from the JSON that
versus_clang_format_bench writes (--benchmark_out=FILE --benchmark_out_format=json), as an SVG.

Usage: scripts/plot-formatter-speed.py BENCH.json OUT.svg
"""
import json
import math
import sys
from collections import defaultdict

SERIES = {"KavrelFormat": ("kavrel-format (PureBasic)", "#1f77b4"),
          "ClangFormat": ("clang-format (C++)", "#d62728")}


def medians(report):
    """(series, bytes) -> lines/s: the median aggregate where there is one, else the mean of runs."""
    runs = defaultdict(list)
    chosen = {}
    for b in report["benchmarks"]:
        series = b["name"].split("/")[0]
        if series not in SERIES or "lines/s" not in b:
            continue
        key = (series, int(b["bytes"]))
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                chosen[key] = b["lines/s"]
        else:
            runs[key].append(b["lines/s"])
    for key, values in runs.items():
        chosen.setdefault(key, sum(values) / len(values))
    return chosen


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        points = medians(json.load(f))
    if not points:
        sys.exit("no KavrelFormat or ClangFormat results in " + sys.argv[1])

    width, height, left, right, top, bottom = 640, 400, 80, 20, 30, 60
    xs = [math.log10(b) for _, b in points]
    ys = list(points.values())
    x0, x1 = min(xs) - 0.1, max(xs) + 0.1
    y1 = max(ys) * 1.15
    px = lambda x: left + (x - x0) / (x1 - x0) * (width - left - right)
    py = lambda y: height - bottom - y / y1 * (height - top - bottom)

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           'font-family="sans-serif" font-size="12">',
           f'<rect width="{width}" height="{height}" fill="white"/>',
           f'<text x="{width / 2}" y="18" text-anchor="middle">Lines per second against file size, '
           'one thread</text>']
    # Axes, with a tick at each power of ten of the size and five steps of the rate.
    out.append(f'<line x1="{left}" y1="{height - bottom}" x2="{width - right}" '
               f'y2="{height - bottom}" stroke="black"/>')
    out.append(f'<line x1="{left}" y1="{top}" x2="{left}" y2="{height - bottom}" stroke="black"/>')
    for e in range(math.ceil(x0), math.floor(x1) + 1):
        label = {3: "1 KB", 4: "10 KB", 5: "100 KB", 6: "1 MB", 7: "10 MB", 8: "100 MB"}.get(e,
                                                                                  f"1e{e} B")
        out.append(f'<text x="{px(e):.1f}" y="{height - bottom + 18}" text-anchor="middle">'
                   f'{label}</text>')
    for i in range(6):
        y = y1 * i / 5
        out.append(f'<text x="{left - 6}" y="{py(y) + 4:.1f}" text-anchor="end">'
                   f'{y / 1000:.0f}k</text>')
        out.append(f'<line x1="{left}" y1="{py(y):.1f}" x2="{width - right}" y2="{py(y):.1f}" '
                   'stroke="#ddd"/>')
    out.append(f'<text x="{width / 2}" y="{height - 15}" text-anchor="middle">file size</text>')
    for n, (series, (label, colour)) in enumerate(SERIES.items()):
        line = sorted((math.log10(b), v) for (s, b), v in points.items() if s == series)
        if not line:
            continue
        path = " ".join(f"{px(x):.1f},{py(y):.1f}" for x, y in line)
        out.append(f'<polyline points="{path}" fill="none" stroke="{colour}" stroke-width="2"/>')
        for x, y in line:
            out.append(f'<circle cx="{px(x):.1f}" cy="{py(y):.1f}" r="3" fill="{colour}"/>')
        out.append(f'<text x="{left + 10}" y="{top + 16 + 16 * n}" fill="{colour}">{label}</text>')
    out.append("</svg>")
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
