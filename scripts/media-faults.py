#!/usr/bin/env python3
"""Breaks every file the demo loads in turn and plays the whole demo on it.

For each file under media/ and effects/ (and config.xml) the cases are:
deleted, truncated to half, replaced by random bytes of the same length, and
a header claiming huge sizes (format-aware for images, the head volume, the
Ogg music and scene files; a 2 GB sparse file for text files). Each case
runs the program headless at a tiny size with a coarse fixed step on a copy
of the data and passes when:
  - it exits 0 at the end of the demo (config.xml: 255, its own rule),
  - stderr names the file, and says it once (one line); a file the demo
    does not read gives no message in any case and is listed as such,
  - nothing crashed or hung, and peak memory stayed under the bound.

  scripts/media-faults.py [--program PATH] [--quick] [--jobs N] [--step S]
                          [--only SUBSTRING] [--memory-mb MB]

--quick tries one file of each kind (CI). Prints one line per case and a
summary; exits 1 when any case fails.
"""
import argparse
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def data_files():
    files = ["config.xml"]
    for top in ("effects", "media"):
        for dirpath, dirnames, names in os.walk(os.path.join(ROOT, top)):
            dirnames[:] = sorted(d for d in dirnames if d != "doc")
            for n in sorted(names):
                if n == "README.md":
                    continue
                files.append(os.path.relpath(os.path.join(dirpath, n), ROOT))
    return files


def quick_files(files):
    """One file of each kind and folder: what CI has time for."""
    chosen, seen = [], set()
    for f in files:
        kind = (os.path.dirname(f), os.path.splitext(f)[1])
        if kind not in seen:
            seen.add(kind)
            chosen.append(f)
    return chosen


def ogg_crc(page):
    crc = 0
    for b in page:
        crc ^= b << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def huge_header(path, original):
    """The file with a header claiming sizes far beyond what it holds."""
    ext = os.path.splitext(path)[1].lower()
    if ext == ".png":
        ihdr = b"IHDR" + struct.pack(">IIBBBBB", 0x7FFF, 0x7FFF, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + ihdr +
                struct.pack(">I", zlib.crc32(ihdr)) + original[33:])
    if ext in (".jpg", ".jpeg"):
        data = bytearray(original)
        i = 2
        while i + 9 < len(data):  # the frame header (SOF0/SOF2) gets 65500 x 65500
            if data[i] != 0xFF:
                break
            marker, length = data[i + 1], struct.unpack(">H", data[i + 2:i + 4])[0]
            if marker in (0xC0, 0xC1, 0xC2):
                data[i + 5:i + 9] = struct.pack(">HH", 65500, 65500)
                break
            i += 2 + length
        return bytes(data)
    if ext == ".dat":
        return struct.pack("<HHH", 65535, 65535, 65535) + original[6:]
    if ext == ".ogg":
        data = bytearray(original)
        last = data.rfind(b"OggS")
        data[last + 6:last + 14] = struct.pack("<Q", 0x3FFFFFFFFFFFFFFF)
        data[last + 22:last + 26] = b"\0\0\0\0"
        data[last + 22:last + 26] = struct.pack("<I", ogg_crc(bytes(data[last:])))
        # and an identification header claiming 255 channels at 2^31 Hz
        first = bytearray(data[:data.find(b"OggS", 4)])
        vorbis = first.find(b"\x01vorbis")
        if vorbis > 0:
            first[vorbis + 11] = 255
            first[vorbis + 12:vorbis + 16] = struct.pack("<I", 0x7FFFFFFF)
            first[22:26] = b"\0\0\0\0"
            first[22:26] = struct.pack("<I", ogg_crc(bytes(first)))
            data[:len(first)] = first
        return bytes(data)
    if ext == ".fbx":
        # The scene whose first polygon index array claims 134 million
        # values (stored bytes unchanged): a reader sizing its buffers from
        # the count takes gigabytes.
        data = bytearray(original)
        name = b"PolygonVertexIndex"
        at = data.find(name)
        if at < 0 or data[at + len(name)] != ord("i"):
            return None
        data[at + len(name) + 1:at + len(name) + 5] = struct.pack("<I", 134217752)
        return bytes(data)
    return None  # text: a huge sparse file instead


def apply_fault(target, case, original, rng):
    if case == "deleted":
        os.remove(target)
    elif case == "truncated":
        with open(target, "wb") as f:
            f.write(original[:len(original) // 2])
    elif case == "random":
        with open(target, "wb") as f:
            f.write(bytes(rng.getrandbits(8) for _ in range(max(len(original), 64))))
    elif case == "huge":
        data = huge_header(target, original)
        if data is None:
            with open(target, "wb") as f:
                f.truncate(2 << 30)  # sparse: no disk
        else:
            with open(target, "wb") as f:
                f.write(data)


def run_case(args, slot_dirs, slot, rel, case):
    data = slot_dirs[slot]
    target = os.path.join(data, rel)
    with open(target, "rb") as f:
        original = f.read()
    rng = random.Random(rel + case)
    apply_fault(target, case, original, rng)
    cmd = [args.program, "--data", data, "--headless", "--size", "32x18",
           "--fixed-frame-time", str(args.step), "--log"]
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("SDL_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["MORROWLIGHT_LOG"] = "0"
    start = time.monotonic()
    try:
        proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env,
                                cwd=data)
        try:
            _, err = proc.communicate(timeout=args.timeout)
            rc = proc.returncode
        except subprocess.TimeoutExpired:
            proc.kill()
            _, err = proc.communicate()
            rc = "timeout"
    finally:
        with open(target, "wb") as f:
            f.write(original)
    seconds = time.monotonic() - start
    err = err.decode("utf-8", "replace")
    log = [l for l in err.splitlines() if l.startswith("[log]")]
    lines = [l for l in err.splitlines() if not l.startswith("[log]")]
    end = [l for l in log if "End of the run at" in l]
    peak = None
    if end and "peak memory" in end[-1]:
        peak = int(end[-1].rsplit("peak memory ", 1)[1].split()[0])
    reached = bool(end) and float(end[-1].split("End of the run at ")[1].split()[0]) >= 257
    name = os.path.basename(rel)
    naming = [l for l in lines if name in l]
    expected_rc = 255 if rel == "config.xml" else 0
    problems = []
    if rc != expected_rc:
        problems.append(f"exit {rc}, expected {expected_rc}")
    if rel != "config.xml" and not reached:
        problems.append("did not reach 257 s")
    silent = not lines and rc == expected_rc and reached
    if not naming and not silent:
        problems.append("no message names the file")
    elif len(naming) > 1:
        problems.append(f"{len(naming)} lines name the file")
    if peak is not None and peak > args.memory_mb:
        problems.append(f"peak memory {peak} MB")
    if any("Sanitizer" in l or "runtime error" in l for l in lines):
        problems.append("sanitizer report")
    message = naming[0] if naming else (lines[0] if lines else "")
    return {"file": rel, "case": case, "ok": not problems, "problems": problems, "silent": silent,
            "seconds": seconds, "peak": peak, "message": message}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", help="the program to play (default: the Release build)")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--step", type=float, default=1.0)
    parser.add_argument("--timeout", type=float, default=900)
    parser.add_argument("--memory-mb", type=int, default=2048)
    parser.add_argument("--only", default="")
    parser.add_argument("--cases", default="deleted,truncated,random,huge")
    args = parser.parse_args()
    if args.program is None:
        args.program = subprocess.check_output(
            [os.path.join(ROOT, "scripts", "release-program.sh")], text=True).strip()
    args.program = os.path.abspath(args.program)

    files = data_files()
    if args.quick:
        files = quick_files(files)
    files = [f for f in files if args.only in f]
    cases = [(f, c) for f in files for c in args.cases.split(",")]

    work = tempfile.mkdtemp(prefix="morrowlight-faults-")
    slot_dirs = []
    for s in range(args.jobs):
        d = os.path.join(work, str(s))
        os.makedirs(d)
        shutil.copy(os.path.join(ROOT, "config.xml"), d)
        for top in ("effects", "media"):
            shutil.copytree(os.path.join(ROOT, top), os.path.join(d, top),
                            ignore=shutil.ignore_patterns("doc"))
        slot_dirs.append(d)

    free = list(range(args.jobs))
    import threading
    lock = threading.Lock()
    results = []

    def job(item):
        with lock:
            slot = free.pop()
        try:
            r = run_case(args, slot_dirs, slot, *item)
        finally:
            with lock:
                free.append(slot)
        with lock:
            status = "pass" if r["ok"] else "FAIL: " + "; ".join(r["problems"])
            peak = f'{r["peak"]} MB' if r["peak"] is not None else "-"
            print(f'{r["file"]:<42} {r["case"]:<9} {r["seconds"]:6.1f} s {peak:>8}  {status}'
                  f'\n    {r["message"][:160]}', flush=True)
            results.append(r)
        return r

    try:
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            list(pool.map(job, cases))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    # A run that says nothing at all is fine only when the file is not read
    # by the demo: then every case of that file is silent.
    unused = set()
    for f in files:
        mine = [r for r in results if r["file"] == f]
        if mine and all(r["silent"] for r in mine):
            unused.add(f)
        else:
            for r in mine:
                if r["silent"] and r["ok"]:
                    r["ok"] = False
                    r["problems"].append("no message names the file")
    failed = [r for r in results if not r["ok"]]
    peaks = [r["peak"] for r in results if r["peak"] is not None]
    print()
    print(f"media faults: {len(results)} cases over {len(files)} files, "
          f"{len(results) - len(failed)} passed, {len(failed)} failed; "
          f"peak memory at most {max(peaks) if peaks else '-'} MB")
    if unused:
        print("not read by the demo (every case silent): " + ", ".join(sorted(unused)))
    for r in failed:
        print(f'  FAIL {r["file"]} {r["case"]}: {"; ".join(r["problems"])}')
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
