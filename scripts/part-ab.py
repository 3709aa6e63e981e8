#!/usr/bin/env python3
"""Per-part table of benchmark files of two programs run alternately:
median frame time (median over the rounds) of each side, the new/old ratio of
each round's pair as median with its spread (min-max), and the work counts a
frame (the same in every round), old -> new; then each part's costliest
passes on the new side, old -> new: ms a frame (median over the rounds) and
fragments shaded a frame.

Usage: part-ab.py OLD.json ... -- NEW.json ..."""
import json
import statistics
import sys


def parts(path):
    return {p["name"]: p for p in json.load(open(path))["parts"] if p["frames"]}


def main():
    args = sys.argv[1:]
    if "--" not in args:
        sys.exit(__doc__)
    cut = args.index("--")
    old = [parts(p) for p in args[:cut]]
    new = [parts(p) for p in args[cut + 1:]]
    if not old or len(old) != len(new):
        sys.exit("part-ab.py: as many new files as old ones, at least one")
    k = lambda v: "-" if v is None else f"{v / 1000:.0f}"
    print("| part | median ms old | new | new/old (min-max) | p95 ms old → new "
          "| draws | triangles k | shaded k | written k | cleared k |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for name in old[0]:
        if any(name not in o for o in old + new):
            continue
        mo = [o[name]["median_ms"] for o in old]
        mn = [n[name]["median_ms"] for n in new]
        ratios = [b / a for a, b in zip(mo, mn)]
        po = statistics.median(o[name]["p95_ms"] for o in old)
        pn = statistics.median(n[name]["p95_ms"] for n in new)
        wo, wn = old[0][name].get("work", {}), new[0][name].get("work", {})
        work = [f"{wo.get('draw_calls')} → {wn.get('draw_calls')}"] + [
            f"{k(wo.get(c))} → {k(wn.get(c))}"
            for c in ("triangles", "fragments_shaded", "samples_passed", "pixels_cleared")]
        print(f"| {name} | {statistics.median(mo):.0f} | {statistics.median(mn):.0f} "
              f"| {statistics.median(ratios):.2f} ({min(ratios):.2f}-{max(ratios):.2f}) "
              f"| {po:.0f} → {pn:.0f} | " + " | ".join(work) + " |")

    print("\n| part | costliest passes, new side: ms a frame old → new "
          "(fragments shaded k a frame old → new) |")
    print("|---|---|")
    short = lambda label: label.replace("moSingleMaterialSchema ", "pass ")
    for name in new[0]:
        if any(name not in o for o in old + new):
            continue
        ms = lambda side, label: statistics.median(
            s[name]["sections_ms"].get(label, 0.0) for s in side)
        shaded = lambda side, label: k(
            side[0][name].get("sections_work", {}).get(label, {}).get("fragments_shaded"))
        top = sorted(new[0][name]["sections_ms"], key=lambda l: -ms(new, l))[:4]
        print(f"| {name} | " + ", ".join(
            f"{short(l)} {ms(old, l):.1f} → {ms(new, l):.1f} "
            f"({shaded(old, l)} → {shaded(new, l)})" for l in top) + " |")


if __name__ == "__main__":
    main()
