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
import shutil
import statistics
import subprocess
import sys
import tempfile

RUNS = 5
GOAL = 1.0


def run(cmd, pin):
    proc = subprocess.run(pin + cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if proc.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(cmd), proc.stdout, proc.stderr))
    got = {}
    for line in proc.stdout.splitlines():
        name, _, value = line.partition(" ")
        got[name] = value
    return got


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
    if not os.access(bench, os.X_OK):
        sys.exit("%s is not built (cmake --build %s)" % (bench, args.build))
    if args.cpus and not shutil.which("taskset"):
        sys.exit("taskset is not installed")
    pin = ["taskset", "-c", args.cpus] if args.cpus else []
    work = args.keep or tempfile.mkdtemp(prefix="vx_appointments_")
    os.makedirs(work, exist_ok=True)
    try:
        if not os.path.exists(os.path.join(work, "VENDALUX.IND")):
            run([bench, "make", work, str(args.records)], pin)
            run([bench, "start", work], pin)
        scans, searches, found = [], [], set()
        for _ in range(RUNS):
            got = run([bench, "appointments", work, args.day], pin)
            scans.append(float(got["appointments"]))
            searches.append(float(got["search"]))
            found.add(got["found"])
        scan, search = statistics.median(scans), statistics.median(searches)
        ratio = scan / max(search, 1e-9)
        print("medians of %d runs over %d customers; %s; load average %s; work directory %s" %
              (RUNS, args.records, "cpus " + args.cpus if args.cpus else "cpus not pinned",
               " ".join(open("/proc/loadavg").read().split()[:3]), work))
        print("F2 found %s appointments on %s" % ("/".join(sorted(found)), args.day))
        print("%-40s ours %8.3f s  F3 %8.3f s  ratio %.2f  (goal: at most %g, %s)" %
              ("F2 scan / F3 search", scan, search, ratio, GOAL, "met" if ratio <= GOAL else "NOT MET"))
        return 0 if ratio <= GOAL else 1
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
