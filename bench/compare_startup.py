#!/usr/bin/env python3
"""Start-up and Add over the customer index set, beside vendalux-index build.

    bench/compare_startup.py [--records N] [--small N] [--runs N] [--build DIR] [--keep DIR]

In one run, over tables of N customers (default 999,999, the most an index
can hold) and of --small customers (default 1,000):

1. start-up with all eight index files missing (the program builds them),
   beside one `vendalux-index build` of VENDALUX.IND over the same table:
   goal at most 8.5 times that build;
2. start-up with the eight files present (opening, not building) over the
   large table beside the small one, from starting the process to the
   command bar: goal a ratio of at most 1.5;
3. an accepted Add (the append and the re-index of the open index) on
   N - 1 customers, beside one `vendalux-index build` of the same file,
   now of N customers: goal no slower than that build.

Each time is the best of --runs runs, each started with the disk caught up
(sync); the program and the tool take turns. The builds and the Add are timed inside the process
(vx_startup_bench), the tool's build as the process it is. Both write
through: the program flushes every index file it finishes, and so does
vendalux-index build.
"""
import argparse
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import Goals, figure, interleaved, need_built, run, wall, work_dir  # noqa: E402

INDEX_FILES = ["VENDALUX.IND", "PHONE.IND", "LAST.IND", "NALAST.IND", "STATE.IND", "DATE.IND",
               "NADATE.IND", "CITY.IND"]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--records", type=int, default=999999)
    ap.add_argument("--small", type=int, default=1000)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--build", default=os.path.join(os.path.dirname(here), "build"))
    ap.add_argument("--keep", help="make the tables in this directory and keep them")
    args = ap.parse_args()
    if not 2 <= args.records <= 999999:
        sys.exit("--records must be between 2 and 999,999")

    bench = os.path.join(args.build, "bench", "vx_startup_bench")
    tool = os.path.join(args.build, "tools", "index", "vendalux-index")
    need_built([bench, tool], args.build)

    with work_dir(args.keep, "vx_startup_") as base:
        large, small, add, work = (os.path.join(base, d) for d in ("large", "small", "add", "work"))
        for d, n in ((large, args.records), (small, args.small), (add, args.records - 1)):
            shutil.rmtree(d, ignore_errors=True)
            os.makedirs(d)
            run([bench, "make", d, str(n)])
        run([bench, "start", small])
        run([bench, "start", add])
        # Every step starts with nothing of the set-up waiting to reach the
        # disk, so that a flush pays only for what the step writes.
        os.sync()

        def best_pair(first, second):
            a, b = interleaved([first, second], args.runs, before=os.sync)
            return min(a), min(b)

        def best(fn):
            return min(interleaved([fn], args.runs, before=os.sync)[0])

        def build_all():
            for f in INDEX_FILES:
                if os.path.exists(os.path.join(large, f)):
                    os.remove(os.path.join(large, f))
            return figure(run([bench, "start", large]), "start")

        def tool_build(d):
            return wall([tool, "build", "VENDALUX", "CUSTOMER", "VENDALUX.IND"], cwd=d)[0]

        # 1. All eight missing, beside one build of VENDALUX.IND. The two
        # take turns, so that both meet the same load of the machine.
        t_eight, t_tool = best_pair(build_all, lambda: tool_build(large))
        # 2. Opening: the files are present now. From starting the process
        # to the command bar (clock.monotonic is the clock the bench reads).
        def exec_to_bar(d):
            spawned = time.monotonic()
            return figure(run([bench, "start", d]), "bar") - spawned

        t_open_large = best(lambda: exec_to_bar(large))
        t_open_small = best(lambda: exec_to_bar(small))
        # 3. One Add on N - 1 customers, each run on a fresh copy; then the
        # tool over the N customers the Add leaves.
        def one_add():
            shutil.rmtree(work, ignore_errors=True)
            shutil.copytree(add, work)
            os.sync()
            return figure(run([bench, "add", work]), "add")

        t_add, t_tool_add = best_pair(one_add, lambda: tool_build(work))

        n = args.records
        rows = [
            ("start-up, 8 files built (%d customers)" % n, t_eight,
             "vendalux-index build VENDALUX.IND", t_tool, t_eight / t_tool, 8.5),
            ("start-up, 8 files opened (%d customers)" % n, t_open_large,
             "start-up, 8 files opened (%d customers)" % args.small, t_open_small,
             t_open_large / max(t_open_small, 1e-6), 1.5),
            ("Add on %d customers" % (n - 1), t_add,
             "vendalux-index build VENDALUX.IND (%d)" % n, t_tool_add, t_add / t_tool_add, 1.0),
        ]
        goals = Goals()
        for what, t, against, t_against, ratio, goal in rows:
            print("%-42s %9.4f s   %-42s %9.4f s   ratio %6.2f  (goal: at most %g, %s)" %
                  (what, t, against, t_against, ratio, goal, goals.verdict(ratio <= goal, what)))
        return goals.status()


if __name__ == "__main__":
    sys.exit(main())
