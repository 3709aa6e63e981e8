#!/usr/bin/env python3
"""Writes the demo's cost per scene part as Markdown from two files of the
program's --benchmark-json (640x360 and 1024x768).

Usage: part-table.py --wall MS --large-step S small.json large.json"""
import argparse
import json


def short(label):
    return label.replace("moSingleMaterialSchema ", "pass ").replace("moMaterial", "")


def main():
    args = argparse.ArgumentParser()
    args.add_argument("--wall", type=float, required=True)
    args.add_argument("--large-step", type=float, required=True)
    args.add_argument("small")
    args.add_argument("large")
    a = args.parse_args()
    small = json.load(open(a.small))["parts"]
    large = {p["name"]: p for p in json.load(open(a.large))["parts"]}

    print("# The demo's cost per scene part\n")
    print("Made by `scripts/part-bench.sh` with the program's benchmark mode (Release, "
          "headless, seed 1, every pass timed and waited for, so frames take somewhat "
          "longer than in a plain run). 640x360 at a fixed step of 1/30 s, 1024x768 at "
          f"{a.large_step:g} s. Frame times in ms: median and 95th percentile; "
          "passes are each pass's own time in ms a frame.\n")
    print("| part | demo time | 640x360 median | p95 | 1024x768 median | p95 "
          "| costliest passes at 640x360 |")
    print("|---|---|---|---|---|---|---|")
    for p in small:
        big = large.get(p["name"], {})
        top = sorted(p["sections_ms"].items(), key=lambda kv: -kv[1])[:4]
        print(f"| {p['name']} | {p['start']:g}-{p['end']:g} s "
              f"| {p.get('median_ms', 0):.0f} | {p.get('p95_ms', 0):.0f} "
              f"| {big.get('median_ms', 0):.0f} | {big.get('p95_ms', 0):.0f} | "
              + ", ".join(f"{short(l)} {v:.1f}" for l, v in top) + " |")
    print("\nThe device work of a frame at 640x360 (the same on every machine): draw calls, "
          "triangles, fragments shaded (pipeline-statistics query; - where the driver has "
          "none), samples written and pixels cleared, in thousands.\n")
    print("| part | draws | triangles k | shaded k | written k | cleared k |")
    print("|---|---|---|---|---|---|")
    for p in small:
        w = p.get("work")
        if not w or not p["frames"]:
            continue
        k = lambda v: "-" if v is None else f"{v / 1000:.0f}"
        print(f"| {p['name']} | {w['draw_calls']} | {k(w['triangles'])} "
              f"| {k(w['fragments_shaded'])} | {k(w['samples_passed'])} | {k(w['pixels_cleared'])} |")
    print(f"\nWhole demo headless at 160x90 with a step of 1/30 s, without pass timing: "
          f"{a.wall / 1000:.0f} s of wall time for 257 s of demo.")


if __name__ == "__main__":
    main()
