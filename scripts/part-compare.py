#!/usr/bin/env python3
"""Compares two files of the program's --benchmark-json part by part, as a
Markdown table: frame times (median, 95th percentile) and the device work of
a frame (draw calls, triangles, fragments shaded, samples written, pixels
cleared), before -> after.

Usage: part-compare.py before.json after.json"""
import json
import sys


def arrow(before, after, scale=1.0, digits=0):
    def text(v):
        return "-" if v is None else f"{v / scale:.{digits}f}"
    return f"{text(before)} → {text(after)}"


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    before = {p["name"]: p for p in json.load(open(sys.argv[1]))["parts"]}
    after = json.load(open(sys.argv[2]))["parts"]
    print("| part | median ms | p95 ms | draws | triangles k | shaded k | written k | cleared k |")
    print("|---|---|---|---|---|---|---|---|")
    for p in after:
        b = before.get(p["name"])
        if b is None or not p["frames"] or not b["frames"]:
            continue
        wb, wa = b.get("work", {}), p.get("work", {})
        cells = [arrow(b.get("median_ms"), p.get("median_ms")),
                 arrow(b.get("p95_ms"), p.get("p95_ms")),
                 arrow(wb.get("draw_calls"), wa.get("draw_calls"))]
        for key in ("triangles", "fragments_shaded", "samples_passed", "pixels_cleared"):
            cells.append(arrow(wb.get(key), wa.get(key), 1000.0))
        print(f"| {p['name']} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
