#!/usr/bin/env python3
"""Applies each single-line mutation of mutations.txt to the tree, builds, runs
the whole suite, and puts the line back: a mutation the suite passes is a hole
in the tests.

  tests/mutations/run.py [-j JOBS] BUILD_DIR [NAME_SUBSTRING ...]
  tests/mutations/run.py --check    (each mutation's line is found once)

BUILD_DIR is a configured build of this tree (with the tests), best one
without -DTUTOR_WERROR=ON: a mutation that leaves a parameter unused must
still build. Each mutation is a block of lines:

  name: what the mutation breaks
  file: path from the top of the tree
  from: the whole line as it stands, found once in the file
  to:   the line it becomes (empty: the line is dropped)
  catch: the test meant to fail (for the report; any failure counts)

Blocks are separated by a blank line; '#' starts a comment line. A mutation
whose line is not found once, or that does not build, is reported as such and
counts as not caught: it tests nothing. The tree is restored after each
mutation, also when the run is interrupted.
"""
import argparse
import pathlib
import re
import signal
import subprocess
import sys

TOP = pathlib.Path(__file__).resolve().parents[2]
KEYS = ("name", "file", "from", "to")


def read_mutations(path):
    blocks, block = [], {}
    for number, line in enumerate(path.read_text().splitlines() + [""], 1):
        if line.startswith("#"):
            continue
        if not line.strip():
            if block:
                blocks.append(block)
                block = {}
            continue
        key, colon, value = line.partition(":")
        if not colon or key.strip() not in KEYS + ("catch",):
            sys.exit(f"{path}:{number}: not a 'key: value' line of a mutation")
        block[key.strip()] = value[1:] if value.startswith(" ") else value
    for b in blocks:
        for key in KEYS:
            if key not in b:
                sys.exit(f"mutation {b.get('name', '?')}: no '{key}:' line")
        if b["from"] == b["to"]:
            sys.exit(f"mutation {b['name']}: 'to' is the same as 'from'")
    return blocks


def run(cmd):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def failed_tests(ctest_output):
    _, _, listed = ctest_output.partition("The following tests FAILED:")
    return re.findall(r"^\s*\d+ - (\S+)", listed, re.M)


def try_mutation(m, build, jobs):
    """Gives (verdict, failed test names) with the file restored."""
    path = TOP / m["file"]
    original = path.read_text()
    lines = original.split("\n")
    at = [i for i, line in enumerate(lines) if line == m["from"]]
    if len(at) != 1:
        return f"NOT APPLIED (the line is found {len(at)} times)", []
    lines[at[0]] = m["to"]
    try:
        path.write_text("\n".join(lines))
        built = run(["cmake", "--build", str(build), "-j", jobs])
        if built.returncode != 0:
            errors = [l for l in built.stdout.splitlines() if " error" in l or "error:" in l]
            return "NOT BUILT: " + (errors[0].strip() if errors else "the build fails"), []
        tests = run(["ctest", "--test-dir", str(build), "-j", jobs, "--timeout", "180"])
        if tests.returncode == 0:
            return "SURVIVED", []
        return "caught", failed_tests(tests.stdout) or ["(ctest failed; no test named)"]
    finally:
        path.write_text(original)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-j", "--jobs", default="8")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("build", nargs="?")
    parser.add_argument("only", nargs="*")
    args = parser.parse_args()
    # A SIGTERM restores the tree as Ctrl-C does.
    signal.signal(signal.SIGTERM, lambda *_: (_ for _ in ()).throw(KeyboardInterrupt()))
    mutations = read_mutations(TOP / "tests" / "mutations" / "mutations.txt")
    if args.only:
        mutations = [m for m in mutations if any(o in m["name"] for o in args.only)]
    if args.check:
        lost = [m for m in mutations
                if (TOP / m["file"]).read_text().split("\n").count(m["from"]) != 1]
        for m in lost:
            print(f"{m['name']}: the line is not found once in {m['file']}")
        print(f"{len(mutations) - len(lost)} of {len(mutations)} mutations apply")
        return 1 if lost else 0
    if args.build is None:
        parser.error("the build folder is needed")
    build = pathlib.Path(args.build).resolve()
    baseline = run(["cmake", "--build", str(build), "-j", args.jobs])
    if baseline.returncode != 0:
        sys.exit("the unmutated tree does not build:\n" + baseline.stdout[-2000:])
    caught = 0
    for i, m in enumerate(mutations, 1):
        verdict, failed = try_mutation(m, build, args.jobs)
        meant = m.get("catch", "")
        line = f"[{i}] {verdict}: {m['name']} ({m['file']})"
        if failed:
            caught += 1
            shown = ", ".join(failed[:6]) + (f" and {len(failed) - 6} more" if len(failed) > 6 else "")
            line += f"\n    failed: {shown}"
            if meant and not any(meant in f for f in failed):
                line += f"\n    (not the one meant: {meant})"
        elif meant:
            line += f"\n    meant for: {meant}"
        print(line, flush=True)
    # Leave the build as the tree is.
    run(["cmake", "--build", str(build), "-j", args.jobs])
    print(f"{caught} of {len(mutations)} mutations caught")
    return 0 if caught == len(mutations) else 1


if __name__ == "__main__":
    sys.exit(main())
