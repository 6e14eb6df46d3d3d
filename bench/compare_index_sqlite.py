#!/usr/bin/env python3
"""The index engine in detail, beside sqlite3 on the same keys.

    bench/compare_index_sqlite.py [--records N] [--build DIR] [--cpus LIST] [--keep DIR]

Makes the program's customer table of N customers (default 999,999, the
most an index holds) with vx_table_bench, then, medians of 5 runs taken in
turn:
  - vendalux-index build of VENDALUX.IND as a whole process, beside sqlite3
    CREATE INDEX on the same keys as a whole process (the keys loaded
    before); apart, the table reads and key making a build does, timed
    inside vx_index_bench;
  - a full in-order walk of VENDALUX.IND with SkipNext beside a sequential
    read of the same file, both inside one vx_index_bench process;
  - 10,000 FIND and the integrity check (times and peak memory).
Prints each ratio beside its goal with a verdict (build at most 0.35 of
sqlite3's, the walk at most 2 sequential reads); exit status 1 when one is
not met. --cpus runs every command under taskset -c LIST.
"""
import argparse
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import (  # noqa: E402
    Goals, cpus_note, figure, load_average, medians, need_built, need_gnu_time, pin_for, run, timed, work_dir)

RUNS = 5
BUILD_GOAL = 0.35
WALK_GOAL = 2.0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--records", type=int, default=999999)
    ap.add_argument("--build", default=os.path.join(here, "..", "build"),
                    help="a build of the project (without the state checks, as for every benchmark)")
    ap.add_argument("--cpus", help="run every command under taskset -c CPUS")
    ap.add_argument("--keep", help="work in this directory and leave the files there")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    bench = os.path.join(build, "bench", "vx_index_bench")
    table = os.path.join(build, "bench", "vx_table_bench")
    tool = os.path.join(build, "tools", "index", "vendalux-index")
    need_built([bench, table, tool], args.build)
    if not shutil.which("sqlite3"):
        sys.exit("sqlite3 is not installed")
    pin = pin_for(args.cpus)
    need_gnu_time()

    with work_dir(args.keep, "vxbench-") as work:
        print("records: %d   directory: %s   %s   load average %s" %
              (args.records, work, cpus_note(args.cpus), load_average()))
        if not os.path.exists(os.path.join(work, "customer_keys.txt")):
            run([table, "customers", work, str(args.records)], pin)
        db = os.path.join(work, "bench.db")
        if os.path.exists(db):
            os.unlink(db)
        run(["sqlite3", db, "CREATE TABLE t(key TEXT);", ".mode csv",
             ".import %s t" % os.path.join(work, "customer_keys.txt")], pin)

        def ours():
            t, kib, _ = timed([tool, "build", "VENDALUX", "CUSTOMER", "VENDALUX.IND"], pin, cwd=work)
            return t, kib

        def sqlite_index():
            run(["sqlite3", db, "DROP INDEX IF EXISTS ix;"], pin)
            os.sync()
            t, kib, _ = timed(["sqlite3", db, "CREATE INDEX ix ON t(key);"], pin)
            return t, kib

        def walk():
            out = run([bench, "walk", work, "engine"], pin)
            return figure(out, "walk"), figure(out, "sequential_read"), figure(out, "record_read")

        def inside(step):
            """The step's own time inside vx_index_bench, and the process's peak."""
            _, kib, out = timed([bench, step, work], pin)
            return figure(out, step), kib

        (build_t, build_kib), (sql_t, sql_kib), (keys_t, _), (walk_t, seq_t, rec_t) = medians(
            [ours, sqlite_index, lambda: inside("keys"), walk], RUNS)
        (find_t, find_kib), (check_t, check_kib) = medians(
            [lambda: inside("find"), lambda: inside("check")], RUNS)

        print()
        print("%-40s %10s %12s" % ("step", "seconds", "peak MiB"))
        print("%-40s %10.3f %12.1f" % ("vendalux-index build (whole process)", build_t, build_kib / 1024))
        print("%-40s %10.3f %12s" % ("  of it: table reads and keys", keys_t, ""))
        print("%-40s %10.3f %12.1f" % ("sqlite3 CREATE INDEX (whole process)", sql_t, sql_kib / 1024))
        print("%-40s %10.3f %12s" % ("full walk with SkipNext", walk_t, ""))
        print("%-40s %10.3f %12s" % ("sequential read of the index file", seq_t, ""))
        print("%-40s %10.3f %12s" % ("  the same, one record per read", rec_t, ""))
        print("%-40s %10.3f %12.1f" % ("10,000 FIND", find_t, find_kib / 1024))
        print("%-40s %10.3f %12.1f" % ("integrity check", check_t, check_kib / 1024))
        print()
        goals = Goals()
        build_ratio, build_verdict = goals.ratio(build_t, sql_t, BUILD_GOAL)
        walk_ratio, walk_verdict = goals.ratio(walk_t, seq_t, WALK_GOAL)
        print("build / sqlite3 CREATE INDEX: %.2f  (goal: at most %g, %s)" % (build_ratio, BUILD_GOAL, build_verdict))
        print("walk / sequential read:       %.2f  (goal: at most %g, %s)" % (walk_ratio, WALK_GOAL, walk_verdict))
        print("walk / record-by-record read: %.2f" % (walk_t / max(rec_t, 1e-9)))
        print("peak memory, ours / sqlite3:  %.2f" % (build_kib / max(sql_kib, 1)))
        return goals.status()


if __name__ == "__main__":
    sys.exit(main())
