#!/usr/bin/env python3
"""F2's appointment scan beside F3's text search over the same table.

    bench/compare_appointments.py [--records N] [--day DAY] [--build DIR] [--cpus LIST] [--keep DIR]

Makes VENDALUX.DBF with N customers (default 999,998) with vx_startup_bench
and starts the program once on it (which builds the index files), then
runs vx_startup_bench appointments 5 times: each run starts the program on
the scripted console and, in the customer-name order it starts in, times
F2's scan for the appointments of DAY (default 03/15/95; the box's fixed
wait of 1.5 s passes on the scripted console's clock and is not counted)
and then F3's search of the same table for a text no customer holds, both
inside the one process. The goal: the scan takes at most the time of the
search. Prints the medians, the ratio beside its goal and a verdict; exit
status 1 when the goal is not met. --cpus runs it under taskset -c LIST.
"""
import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import Goals, cpus_note, figures, load_average, need_built, pin_for, run, work_dir  # noqa: E402

RUNS = 5
GOAL = 1.0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--records", type=int, default=999998)
    ap.add_argument("--day", default="03/15/95")
    ap.add_argument("--build", default=os.path.join(here, "..", "build"),
                    help="a build of the project (without the state checks, as for every benchmark)")
    ap.add_argument("--cpus", help="run under taskset -c CPUS")
    ap.add_argument("--keep", help="make the table in this directory and keep it")
    args = ap.parse_args()
    bench = os.path.join(os.path.abspath(args.build), "bench", "vx_startup_bench")
    need_built([bench], args.build)
    pin = pin_for(args.cpus)
    with work_dir(args.keep, "vx_appointments_") as work:
        if not os.path.exists(os.path.join(work, "VENDALUX.IND")):
            run([bench, "make", work, str(args.records)], pin)
            run([bench, "start", work], pin)
        scans, searches, found = [], [], set()
        for _ in range(RUNS):
            got = figures(run([bench, "appointments", work, args.day], pin))
            scans.append(float(got["appointments"]))
            searches.append(float(got["search"]))
            found.add(got["found"])
        scan, search = statistics.median(scans), statistics.median(searches)
        goals = Goals()
        print("medians of %d runs over %d customers; %s; load average %s; work directory %s" %
              (RUNS, args.records, cpus_note(args.cpus), load_average(), work))
        print("F2 found %s appointments on %s" % ("/".join(sorted(found)), args.day))
        goals.ratio_line("F2 scan / F3 search", scan, search, GOAL, peer_name="F3", width=40, figure_width=8)
        return goals.status()


if __name__ == "__main__":
    sys.exit(main())
