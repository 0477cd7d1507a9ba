#!/usr/bin/env python3
"""Writes the web page's section of RESULTS.md from web_bench.mjs's and web_term_latency.py's figures.

Usage: web_results.py WEB.json TERM.json RESULTS.md
"""
import json
import os
import platform
import statistics
import sys
import time

SECTION = "## The web page in headless Chromium"


def quartiles(values):
    s = sorted(values)
    return s[(len(s) - 1) // 4], s[(len(s) - 1) * 3 // 4]


def main():
    web = json.load(open(sys.argv[1]))
    term = json.load(open(sys.argv[2]))
    path = sys.argv[3]
    size = web["gzip_bytes"]["wasm"] + web["gzip_bytes"]["js"]
    met = lambda ok: "met" if ok else "**not met**"
    rows = []
    for name, label, count in (("page_turn", "a page turn: Space and B, 20", 20),
                               ("scroll", "one line of S3 scrolling down: D, 35", 35)):
        w = web[name + "_ms"]["median"]
        wq = web[name + "_ms"]["quartiles"]
        t = statistics.median(term[name])
        tq = quartiles(term[name])
        rows.append(f"| {label} | {w:.2f} ms ({wq[0]:.2f} to {wq[1]:.2f}) | {t:.2f} ms "
                    f"({tq[0]:.2f} to {tq[1]:.2f}) | {w / t:.2f} | {met(w <= 2 * t)} |")
    idle = web["idle"]
    load = web["load_ms"]
    text = f"""{SECTION}

Written by `bench/web_bench.sh` on {time.strftime('%Y-%m-%d %H:%M')} ({platform.system()} {platform.release()}, {os.cpu_count()} CPUs; Debian's chromium, headless). The site of `./build.sh web` is served on 127.0.0.1 with the bench topic (`bench/web_topic.txt`, two S1 pages of 21 lines and an S3 page of 60, no pauses) as topic 1; the terminal `tutor` plays the same files in an 80 x 25 pseudo-terminal with TERM=xterm-256color.

| figure | measured | goal |
|---|---|---|
| load to the display question, cache cold (navigation start to the terminal's callback of the write that shows it), median of 10 | {load['median']:.1f} ms ({load['quartiles'][0]:.1f} to {load['quartiles'][1]:.1f}) | at most 300 ms: {met(load['median'] <= 300)} |
| tutor.wasm + tutor.js, gzip -9 | {web['gzip_bytes']['wasm']} + {web['gzip_bytes']['js']} = {size} bytes | at most 250 KB: {met(size <= 250 * 1024)} |
| idle at a page for 10 s: timers and animation frames fired | {idle['fired']} | none: {met(idle['fired'] == 0)} |
| idle at a page for 10 s: long tasks | {idle['longTasks']} | none: {met(idle['longTasks'] == 0)} |
| idle at a page for 10 s: script time, all tasks' time (Chromium's metrics) | {idle['script_ms']:.2f} ms, {idle['task_ms']:.2f} ms | |

Key to screen: on the page, from the key's bytes coming out of the terminal (`onData`) to the terminal's callback for the last write of the change (the bench's server makes the page cross-origin isolated, so that its clock counts in microseconds); in the terminal, from the key written to the pseudo-terminal to the last byte of the change read from it, the change being over when the tutor waits for a key again. Median, and the first and third quartiles in brackets.

| change | web page | terminal tutor | page / terminal | goal (at most 2 x the terminal's) |
|---|---|---|---|---|
{chr(10).join(rows)}

Of the page's time, the program's own part (from the key's bytes to its write to the terminal) is {web['program_ms']['page_turn']:.2f} ms for a page turn and {web['program_ms']['scroll']:.2f} ms for a scroll (medians). The terminal emulator's part, from that write to its callback, is {web['emulator_ms']['page_turn']:.2f} ms and {web['emulator_ms']['scroll']:.2f} ms: it parses a write that follows a key at once, inside `term.write`, and asks the browser there for the animation frame it will draw the change in.
"""
    existing = open(path).read() if os.path.exists(path) else ""
    at = existing.find(SECTION)
    if at >= 0:
        end = existing.find("\n## ", at + 1)
        existing = existing[:at] + (existing[end + 1:] if end >= 0 else "")
    existing = existing.rstrip("\n")
    open(path, "w").write((existing + "\n\n" if existing else "") + text)


main()
