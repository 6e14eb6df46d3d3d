#!/usr/bin/env python3
"""Add and Edit with the eight index files kept up to date, and keys added in order.

    bench/compare_upkeep.py [--records N] [--in-order N] [--runs N] [--build DIR] [--keep DIR]

In one run:

1. accepted Adds on a table that reaches N customers (default 999,999:
   Adds at N - 5 to N - 1, so the last one is an Add at 999,998), the
   re-index after each included, with the eight files open and kept up to
   date: goal a median of at most 0.08 s;
2. accepted Edits of the next-contact date on the same table, with the
   eight files kept up to date, beside the same Edits with VENDALUX.IND
   alone open (what the program kept up to date before): goal at most
   0.050 s more;
3. one accepted Del (with its pack) at N - 1 customers (999,998) with
   the eight files open and renumbered after the pack, beside the same
   Del with VENDALUX.IND alone open and rebuilt (what the program did
   before it kept the eight): goal no slower;
4. --in-order Adds (default 100,000) whose names and next-contact dates
   arrive in key order, on a table that starts with 1,000 customers; then
   1,000 more such Adds and 10,000 FINDs on VENDALUX.IND and DATE.IND, on
   the trees as the Adds left them beside the same after the files were
   rebuilt (a build writes balanced trees): goals at most 1.5 times.

The Adds and Edits are timed inside the process (vx_upkeep_bench), each
step of the program on the scripted console after its start-up; each Add
run starts on a fresh copy of the table with the disk caught up (sync).
The program writes through as it does in use. Times are the best of --runs
runs of the median of each run's Adds or Edits; the two Edit arrangements
take turns.
"""
import argparse
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import Goals, figure, need_built, run, work_dir  # noqa: E402


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--records", type=int, default=999999)
    ap.add_argument("--in-order", type=int, default=100000)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--build", default=os.path.join(os.path.dirname(here), "build"))
    ap.add_argument("--keep", help="make the tables in this directory and keep them")
    args = ap.parse_args()
    if not 10 <= args.records <= 999999:
        sys.exit("--records must be between 10 and 999,999")

    make = os.path.join(args.build, "bench", "vx_startup_bench")
    bench = os.path.join(args.build, "bench", "vx_upkeep_bench")
    need_built([make, bench], args.build)

    with work_dir(args.keep, "vx_upkeep_") as base:
        table, deltable, work, ordered = (os.path.join(base, d) for d in ("table", "deltable", "work", "ordered"))
        if not os.path.exists(os.path.join(table, "VENDALUX.IND")):
            shutil.rmtree(table, ignore_errors=True)
            os.makedirs(table)
            run([make, "make", table, str(args.records - 5)])
            run([make, "start", table])  # builds the eight files

        adds, add_max = [], 0.0
        for _ in range(args.runs):
            shutil.rmtree(work, ignore_errors=True)
            shutil.copytree(table, work)
            os.sync()
            out = run([bench, "add", work])
            adds.append(figure(out, "add"))
            add_max = max(add_max, figure(out, "addmax"))
        shutil.rmtree(work, ignore_errors=True)

        one, kept = [], []
        for _ in range(args.runs):
            os.sync()
            one.append(figure(run([bench, "edit", table, "one"]), "edit"))
            os.sync()
            kept.append(figure(run([bench, "edit", table, "kept"]), "edit"))

        if not os.path.exists(os.path.join(deltable, "VENDALUX.IND")):
            shutil.rmtree(deltable, ignore_errors=True)
            os.makedirs(deltable)
            run([make, "make", deltable, str(args.records - 1)])
            run([make, "start", deltable])
        dels = {"one": [], "kept": []}
        for _ in range(args.runs):
            for mode in ("one", "kept"):
                shutil.rmtree(work, ignore_errors=True)
                shutil.copytree(deltable, work)
                os.sync()
                dels[mode].append(figure(run([bench, "del", work, mode]), "del"))
        shutil.rmtree(work, ignore_errors=True)

        shutil.rmtree(ordered, ignore_errors=True)
        os.makedirs(ordered)
        out = run([bench, "inorder", ordered, str(args.in_order)])
        shutil.rmtree(ordered, ignore_errors=True)

        n = args.records
        t_add, t_one, t_kept = min(adds), min(one), min(kept)
        rows = [
            ("Add at %d to %d customers, re-index included (slowest %.4f s)" % (n - 5, n - 1, add_max),
             "%.4f s" % t_add, "at most 0.080 s", t_add <= 0.080),
            ("Edit of the next-contact date, 8 files kept - VENDALUX.IND alone (%.4f - %.4f s)" % (t_kept, t_one),
             "%+.4f s" % (t_kept - t_one), "at most +0.050 s", t_kept - t_one <= 0.050),
        ]
        t_del_one, t_del_kept = min(dels["one"]), min(dels["kept"])
        rows.append(("Del at %d customers, 8 files renumbered / VENDALUX.IND alone rebuilt (%.4f / %.4f s)" %
                     (n - 1, t_del_kept, t_del_one), "%.4f s" % t_del_kept, "at most %.4f s" % t_del_one,
                     t_del_kept <= t_del_one))
        kept_add, built_add = figure(out, "kept-add"), figure(out, "built-add")
        kept_find, built_find = figure(out, "kept-find"), figure(out, "built-find")
        rows += [
            ("1,000 Adds after %d in key order / after a rebuild (%.4f / %.4f s)" % (args.in_order, kept_add, built_add),
             "%.2f" % (kept_add / built_add), "at most 1.50", kept_add / built_add <= 1.5),
            ("10,000 FINDs after %d in key order / after a rebuild (%.4f / %.4f s)" % (args.in_order, kept_find,
                                                                                         built_find),
             "%.2f" % (kept_find / built_find), "at most 1.50", kept_find / built_find <= 1.5),
        ]
        goals = Goals()
        for what, value, goal, ok in rows:
            goals.verdict(ok, what)
            print("%-92s %10s   goal %-16s %s" % (what, value, goal, "ok" if ok else "MISSED"))
        return goals.status()


if __name__ == "__main__":
    sys.exit(main())
