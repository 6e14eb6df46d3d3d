#!/usr/bin/env python3
"""The text search (F3) beside one report of the same table, in one run.

    bench/compare_search.py [--customers N] [--build DIR] [--keep DIR]

Makes VENDALUX.DBF with N customers (100,000 by default) with
vx_table_bench, then times, as medians of 5 runs of the whole process:
  - vx_search_bench: one Search from the first record for a text that no
    record holds, so every record is read, with the activity indicator
    turning and Esc watched as in the program;
  - vendalux-report VENDALUX "REPORT1 TO FILE OUT.TXT": the address book
    of the same customers to a file.
The goal: the search takes at most twice the report. Build the
benchmarks without the state checks, as for every benchmark:
    cmake -S . -B build-bench -DVX_TESTS=OFF -DVX_STATE_CHECKS=OFF
    cmake --build build-bench --target vx_table_bench vx_search_bench vendalux-report forms
    bench/compare_search.py --build build-bench
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = 5
GOAL = 2.0


def run(cmd, cwd=None):
    proc = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if proc.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(cmd), proc.stdout, proc.stderr))
    return proc.stdout


def wall(cmd, cwd=None):
    start = time.monotonic()
    out = run(cmd, cwd)
    return time.monotonic() - start, out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--customers", type=int, default=100000)
    ap.add_argument("--build", default=os.path.join(here, "..", "build"))
    ap.add_argument("--keep", help="work in this directory and leave the files there")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    table = os.path.join(build, "bench", "vx_table_bench")
    search = os.path.join(build, "bench", "vx_search_bench")
    report = os.path.join(build, "tools", "report", "vendalux-report")
    form = os.path.join(build, "forms", "REPORT1.rpt")
    for path in (table, search, report, form):
        if not os.path.exists(path):
            sys.exit("%s is missing: build the project first" % path)
    work = args.keep or tempfile.mkdtemp(prefix="vxsearch-")
    os.makedirs(work, exist_ok=True)
    try:
        run([table, "customers", work, str(args.customers)])
        shutil.copy(form, work)
        searches, reports = [], []
        for _ in range(RUNS):  # interleaved, so that both see the same machine
            secs, out = wall([search, work, "NO CUSTOMER HAS THIS"])
            if "found 0" not in out or "records %d" % args.customers not in out:
                sys.exit("unexpected search result:\n" + out)
            searches.append(secs)
            reports.append(wall([report, "VENDALUX", "REPORT1 TO FILE OUT.TXT"], cwd=work)[0])
        ours, peer = statistics.median(searches), statistics.median(reports)
        ratio = ours / max(peer, 1e-9)
        print("medians of %d runs over %d customers; work directory %s" % (RUNS, args.customers, work))
        print("%-40s ours %8.3f s  report %8.3f s  ratio %.2f  (goal: at most %.1f, %s)"
              % ("text search / REPORT1 TO FILE", ours, peer, ratio, GOAL, "met" if ratio <= GOAL else "NOT MET"))
        return 0 if ratio <= GOAL else 1
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
