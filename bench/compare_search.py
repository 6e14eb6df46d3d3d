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
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import Goals, medians, need_built, run, wall, work_dir  # noqa: E402

RUNS = 5
GOAL = 2.0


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
    need_built([table, search, report, form], args.build)
    with work_dir(args.keep, "vxsearch-") as work:
        run([table, "customers", work, str(args.customers)])
        shutil.copy(form, work)

        def search_once():
            secs, out = wall([search, work, "NO CUSTOMER HAS THIS"])
            if "found 0" not in out or "records %d" % args.customers not in out:
                sys.exit("unexpected search result:\n" + out)
            return secs

        def report_once():
            return wall([report, "VENDALUX", "REPORT1 TO FILE OUT.TXT"], cwd=work)[0]

        # interleaved, so that both see the same machine
        ours, peer = medians([search_once, report_once], RUNS, before=None)
        goals = Goals()
        print("medians of %d runs over %d customers; work directory %s" % (RUNS, args.customers, work))
        goals.ratio_line("text search / REPORT1 TO FILE", ours, peer, GOAL, peer_name="report", width=40,
                         figure_width=8, goal_text="%.1f" % GOAL)
        return goals.status()


if __name__ == "__main__":
    sys.exit(main())
