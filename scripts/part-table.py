#!/usr/bin/env python3
"""Sums up the program's --profile files by scene part of the demo.

Usage: part-table.py --step S --wall MS small.txt large.txt passes.txt
small.txt and large.txt are frame-time profiles at 640x360 and 1024x768,
passes.txt a --profile-passes profile; prints a Markdown report."""
import argparse
import statistics

# The parts of the demo by demo time, as its script runs them.
PARTS = [
    (0.0, 52.0, "floor and swarm, title (Kamera1/2)"),
    (52.0, 89.7, "sphere grid (Kamera1)"),
    (89.7, 112.0, "volume head (Kamera3)"),
    (112.0, 139.52, "octopi (Kamera4)"),
    (139.52, 163.0, "octopi released, tunnel (Kamera4)"),
    (163.0, 183.0, "ink floor (Kamera5)"),
    (183.0, 214.0, "cube shell (Kamera6)"),
    (214.0, 239.0, "end stage, trails (Kamera7)"),
    (239.0, 257.0, "ink end screen (Kamera7)"),
]


def read(path):
    frames = []
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            fields = line.rstrip("\n").split("\t")
            time, ms = float(fields[0]), float(fields[1])
            sections = {}
            for field in fields[2:]:
                label, _, value = field.rpartition("=")
                sections[label] = float(value)
            frames.append((time, ms, sections))
    return frames


def part_of(frames, start, end):
    return [f for f in frames if start <= f[0] < end]


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def short(label):
    return label.replace("moSingleMaterialSchema ", "pass ").replace("moMaterial", "")


def main():
    args = argparse.ArgumentParser()
    args.add_argument("--step", type=float, required=True)
    args.add_argument("--wall", type=float, required=True)
    args.add_argument("small")
    args.add_argument("large")
    args.add_argument("passes")
    a = args.parse_args()
    small, large, passes = read(a.small), read(a.large), read(a.passes)

    print("# The demo's cost per scene part\n")
    print("Made by `scripts/part-bench.sh` (Release, headless, fixed step "
          f"{a.step:.4g} s, seed 1). Frame time is the wall time of one frame "
          "loop, median and 95th percentile, in ms; the first second after "
          "each part starts is left out (switching in, first uses).\n")
    print("| part | demo time | 640x360 median | 640x360 p95 | 1024x768 median "
          "| 1024x768 p95 | costliest passes at 640x360 (ms a frame) |")
    print("|---|---|---|---|---|---|---|")
    for start, end, name in PARTS:
        row = [name, f"{start:g}-{end:g} s"]
        for frames in (small, large):
            ms = [f[1] for f in part_of(frames, start + 1.0, end)]
            row += [f"{statistics.median(ms):.1f}", f"{percentile(ms, 95):.1f}"] if ms else ["-", "-"]
        totals = {}
        sample = part_of(passes, start + 1.0, end)
        for _, _, sections in sample:
            for label, value in sections.items():
                totals[label] = totals.get(label, 0.0) + value
        top = sorted(totals.items(), key=lambda kv: -kv[1])[:4]
        row.append(", ".join(f"{short(l)} {v / max(1, len(sample)):.1f}" for l, v in top))
        print("| " + " | ".join(row) + " |")
    print(f"\nWhole demo headless at 160x90 with a step of 1/30 s: {a.wall / 1000:.0f} s "
          "wall time for 257 s of demo.\n")
    print("Passes were timed in a separate run at a step of 0.1 s that waits for every "
          "pass to be drawn before the next starts; each figure is a pass's own time "
          "without the passes and commands nested in it.")


if __name__ == "__main__":
    main()
