#!/usr/bin/env python3
"""Index benchmark beside sqlite3's CREATE INDEX on the same keys.

    bench/compare_index_sqlite.py [--records N] [--bench PATH] [--keep DIR]

Makes a table of N records (default 1,000,000) with 19-character keys (13
characters of a name and the record number), then in separate processes:
builds our index (and, apart, times only the table reads and key making a
build does), walks it with SkipNext beside a sequential read of the
index file, runs 10,000 FIND calls and the integrity check; and has sqlite3
import the same keys and CREATE INDEX on them. Prints each time, the peak
memory of each process and the ratios against the goals (build no slower
than sqlite3's, full walk within 2x a sequential read of the file).
"""
import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time


def run(cmd, **kw):
    """Runs cmd in a process of its own: (wall seconds, peak KiB, stdout).

    The peak is the largest of all children so far (getrusage cannot tell
    one child from another); timed() uses GNU time for exact peaks."""
    start = time.monotonic()
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kw)
    wall = time.monotonic() - start
    if proc.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(cmd), proc.stdout, proc.stderr))
    return wall, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, proc.stdout


def timed(cmd, **kw):
    """(wall seconds, peak KiB, stdout) measured with GNU time when present."""
    gnu_time = "/usr/bin/time"
    if os.path.exists(gnu_time):
        fd, path = tempfile.mkstemp()
        os.close(fd)
        try:
            wall, _, out = run([gnu_time, "-f", "%e %M", "-o", path] + cmd, **kw)
            with open(path) as f:
                secs, kib = f.read().split()[-2:]
            return float(secs), int(kib), out
        finally:
            os.unlink(path)
    return run(cmd, **kw)


def values(out):
    got = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 2:
            try:
                got[parts[0]] = float(parts[1])
            except ValueError:
                pass
    return got


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--records", type=int, default=1000000)
    ap.add_argument("--bench", default=os.path.join(here, "..", "build", "bench", "vx_index_bench"))
    ap.add_argument("--keep", help="work in this directory and leave the files there")
    args = ap.parse_args()
    bench = os.path.abspath(args.bench)
    if not os.path.exists(bench):
        sys.exit("no benchmark binary at %s (build the target vx_index_bench, or pass --bench)" % bench)
    if not shutil.which("sqlite3"):
        sys.exit("sqlite3 is not installed")

    work = args.keep or tempfile.mkdtemp(prefix="vxbench-")
    os.makedirs(work, exist_ok=True)
    try:
        print("records: %d   directory: %s" % (args.records, work))
        t, _, _ = timed([bench, "make", work, str(args.records)])
        print("table and key file made in %.2f s" % t)

        build_t, build_kib, out = timed([bench, "build", work])
        inner = values(out)
        _, _, out = timed([bench, "keys", work])
        keys = values(out)
        walk_t, walk_kib, out = timed([bench, "walk", work, "engine"])
        walk = values(out)
        find_t, find_kib, out = timed([bench, "find", work])
        find = values(out)
        check_t, check_kib, out = timed([bench, "check", work])

        db = os.path.join(work, "bench.db")
        if os.path.exists(db):
            os.unlink(db)
        subprocess.run(["sqlite3", db, "CREATE TABLE t(key TEXT);"], check=True)
        subprocess.run(["sqlite3", db, ".mode csv", ".import %s t" % os.path.join(work, "bench.csv")], check=True)
        sql_t, sql_kib, _ = timed(["sqlite3", db, "CREATE INDEX ix ON t(key);"])

        print()
        print("%-34s %10s %12s" % ("step", "seconds", "peak MiB"))
        print("%-34s %10.3f %12.1f" % ("our build (MakeIndex)", inner.get("build", build_t), build_kib / 1024))
        print("%-34s %10.3f %12s" % ("  of it: table reads and keys", keys["keys"], ""))
        print("%-34s %10.3f %12.1f" % ("sqlite3 CREATE INDEX", sql_t, sql_kib / 1024))
        print("%-34s %10.3f %12.1f" % ("full walk with SkipNext", walk["walk"], walk_kib / 1024))
        print("%-34s %10.3f %12s" % ("sequential read of the index file", walk["sequential_read"], ""))
        print("%-34s %10.3f %12s" % ("  the same, one record per read", walk["record_read"], ""))
        print("%-34s %10.3f %12.1f" % ("10,000 FIND", find["find"], find_kib / 1024))
        print("%-34s %10.3f %12.1f" % ("integrity check", values(out).get("check", check_t), check_kib / 1024))
        print()
        # GNU time measures in hundredths: a small run can take "0.00".
        sql_t = max(sql_t, 1e-9)
        build_ratio = inner.get("build", build_t) / sql_t
        walk_ratio = walk["walk"] / max(walk["sequential_read"], 1e-9)
        print("build / sqlite3 CREATE INDEX: %.2f  (goal: at most 1)" % build_ratio)
        print("  without the table reads:    %.2f" % ((inner.get("build", build_t) - keys["keys"]) / sql_t))
        print("walk / sequential read:       %.2f  (goal: at most 2)" % walk_ratio)
        print("walk / record-by-record read: %.2f" % (walk["walk"] / max(walk["record_read"], 1e-9)))
        print("peak memory, ours / sqlite3:  %.2f" % (build_kib / max(sql_kib, 1)))
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
