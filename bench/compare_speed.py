#!/usr/bin/env python3
"""The engines beside their peers, each pair in one run, medians of 5.

    bench/compare_speed.py [--records N] [--customers N] [--only NAME ...]
                           [--cpus LIST] [--build DIR] [--keep DIR]

Builds the project without the tests' state checks in build-bench/ (or
--build DIR) first. Every figure is over the program's own customer table
(VENDALUX.DBF, 332-byte records, made by vx_table_bench); ours and the
peer take turns, each timed as a whole process unless said otherwise.

Measures, and prints each ratio beside its goal with a verdict:
  build   vendalux-index build of VENDALUX.IND over N customers beside
          sqlite3 CREATE INDEX on the same keys (the table loaded before,
          only the CREATE INDEX timed), beside GNU sort of the same keys
          (LC_ALL=C, its default threads) and beside cat of the table to
          /dev/null
  find    10,000 FIND of existing keys and prefixes beside the same lookups
          in sqlite3 through one prepared statement (vx_sqlite_peer), both
          timed inside their processes
  check   the peak memory of vendalux-index check beside its build's
  report  vendalux-report REPORT1 of the customers TO FILE beside an awk
          script that writes the same bytes (the date-time line of each
          page aside: checked before anything is timed)
  pack    Pack of the customers with one deleted beside rewriting the same
          file in place with dd conv=notrunc,fsync, each on a fresh copy of
          the table synced to the disk before the run
  startup the program started in an 80x25 tmux window until the command
          bar shows, over 1,000 customers and over the customers of
          --startup-customers, their index files present

--cpus runs every command, ours and the peers, under taskset -c LIST.
Exit status 1 when a goal is not met.
Needs sqlite3, GNU time, awk, dd and tmux; vx_sqlite_peer needs
libsqlite3-dev when the project is configured.
"""
import argparse
import functools
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import benchlib  # noqa: E402
from benchlib import cpus_note, figure, load_average, medians, need_gnu_time, work_dir  # noqa: E402

RUNS = 5
PIN = []  # taskset -c LIST, for every command alike
GOALS = benchlib.Goals()
run = functools.partial(benchlib.run, pin=PIN)
timed = functools.partial(benchlib.timed, pin=PIN)


def make_customers(tools, work, customers):
    """VENDALUX.DBF with its keys (customer_keys.txt) and the report's
    fields (customers.tsv), made once per directory."""
    if not os.path.exists(os.path.join(work, "customer_keys.txt")):
        run([os.path.join(tools, "bench", "vx_table_bench"), "customers", work, str(customers)])


def bench_index(tools, work, records):
    tool = os.path.join(tools, "tools", "index", "vendalux-index")
    make_customers(tools, work, records)
    db = os.path.join(work, "bench.db")
    if os.path.exists(db):
        os.unlink(db)
    run(["sqlite3", db, "CREATE TABLE t(key TEXT);", ".mode csv", ".import %s t" % os.path.join(work, "customer_keys.txt")])

    def ours():
        return timed([tool, "build", "VENDALUX", "CUSTOMER", "VENDALUX.IND"], cwd=work)[0]

    def sqlite_index():
        run(["sqlite3", db, "DROP INDEX IF EXISTS ix;"])
        run(["sync"])
        return timed(["sqlite3", db, "CREATE INDEX ix ON t(key);"])[0]

    env = dict(os.environ, LC_ALL="C")
    build, sql, sort, cat = medians([
        ours, sqlite_index,
        lambda: timed(["sort", "customer_keys.txt", "-o", "sorted.txt"], cwd=work, env=env)[0],
        lambda: timed(["cat", "VENDALUX.DBF"], cwd=work, stdout=subprocess.DEVNULL)[0]], RUNS)
    GOALS.ratio_line("index build / sqlite3 CREATE INDEX", build, sql, 0.35)
    GOALS.ratio_line("index build / GNU sort of the keys", build, sort, 0.6)
    GOALS.ratio_line("index build / cat of the table", build, cat, 6)
    return db


def bench_find(tools, work, db):
    peer = os.path.join(tools, "bench", "vx_sqlite_peer")
    if not os.path.exists(peer):
        print("find: no %s (install libsqlite3-dev and configure again)" % peer)
        return
    bench = os.path.join(tools, "bench", "vx_index_bench")
    keys = os.path.join(work, "find_keys.txt")
    run([bench, "find", work])  # writes the keys for the peer
    ours, theirs = medians([lambda: figure(run([bench, "find", work]), "find"),
                            lambda: figure(run([peer, "find", db, keys]), "sqlite_find")], RUNS)
    GOALS.ratio_line("10,000 FIND / sqlite3 prepared lookups", ours, theirs, 1.0)


def bench_check(tools, work):
    tool = os.path.join(tools, "tools", "index", "vendalux-index")
    build_kib, check_kib = medians([
        lambda: timed([tool, "build", "VENDALUX", "CUSTOMER", "VENDALUX.IND"], cwd=work)[1],
        lambda: timed([tool, "check", "VENDALUX.IND", "VENDALUX", "CUSTOMER"], cwd=work)[1]], RUNS)
    GOALS.ratio_line("check peak memory / build peak memory", check_kib / 1024, build_kib / 1024, 1.0, "MiB")
    print("%-44s %.1f MiB (goal: at most 33 MiB, %s)" % ("check peak memory", check_kib / 1024,
                                                          GOALS.verdict(check_kib / 1024 <= 33, "check peak memory")))


# The address book (forms/REPORT1) as the report writes it: 49 customers
# a page under an 11-line heading, CR LF line ends, a form feed before
# every page but the first and after the last.
AWK = r'''
BEGIN { FS = "\t"; line = 0; page = 0 }
function heading() {
  page++
  if (page > 1) printf "\f"
  printf "\r\n\r\nPage No. %d\r\n%s\r\n\r\n%29s%s\r\n\r\n", page, date, "", "CUSTOMER ADDRESS BOOK"
  printf "  %-20s %-18s %-14s %-2s %-10s %-8s\r\n", "Customer", "Street", "City", "St", "Zip", "First"
  printf "%71s%-8s\r\n", "", "contact"
  printf "  %s %s %s %s %s %s\r\n\r\n", "--------------------", "------------------", "--------------", "--", \
         "----------", "--------"
  line = 0
}
{
  if (line == 0 || line >= 49) heading()
  printf "  %-20.20s %-18.18s %-14.14s %-2.2s %-10.10s %-8.8s\r\n", $1, $2, $3, $4, $5, $6
  line++
}
END { printf "\f" }
'''

# The date-time line under each page number, the one line the two differ in.
DATE_LINE = re.compile(rb"(Page No\. \d+\r\n)[^\r\n]*\r\n")


def same_report(ours, peer):
    with open(ours, "rb") as f:
        a = DATE_LINE.sub(rb"\1\r\n", f.read())
    with open(peer, "rb") as f:
        b = DATE_LINE.sub(rb"\1\r\n", f.read())
    if a == b:
        return None
    at = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
    return "the awk peer's file differs from the report's at byte %d (%d and %d bytes): %r against %r" % (
        at, len(b), len(a), b[max(0, at - 40):at + 40], a[max(0, at - 40):at + 40])


def bench_report(tools, work, customers):
    report = os.path.join(tools, "tools", "report", "vendalux-report")
    make_customers(tools, work, customers)
    shutil.copy(os.path.join(tools, "forms", "REPORT1.rpt"), work)
    awk = os.path.join(work, "report.awk")
    with open(awk, "w") as f:
        f.write(AWK)
    date = time.strftime("%m/%d/%y %H:%M:%S")

    def ours():
        return timed([report, "VENDALUX", "REPORT1 TO FILE OUT.TXT"], cwd=work)[0]

    def peer():
        with open(os.path.join(work, "AWK.TXT"), "w") as out:
            return timed(["awk", "-v", "date=" + date, "-f", "report.awk", "customers.tsv"], cwd=work, stdout=out)[0]
    ours()
    peer()
    differs = same_report(os.path.join(work, "OUT.TXT"), os.path.join(work, "AWK.TXT"))
    if differs:
        sys.exit(differs)
    print("%-44s %d bytes each, the same but for the date-time lines" %
          ("REPORT1 TO FILE and awk", os.path.getsize(os.path.join(work, "OUT.TXT"))))
    ours_t, peer_t = medians([ours, peer], RUNS)
    GOALS.ratio_line("REPORT1 TO FILE / awk", ours_t, peer_t, 1.0)


def bench_pack(tools, work, customers):
    """Pack of the customers with one deleted, and dd rewriting the same
    file in place, each on a fresh copy of the table made and synced to
    the disk just before the run (a file packed again and again, or just
    written, would measure the cache)."""
    table = os.path.join(tools, "bench", "vx_table_bench")
    master = os.path.join(work, "master")
    os.makedirs(master, exist_ok=True)
    if not os.path.exists(os.path.join(master, "VENDALUX.DBF")):
        run([table, "customers", master, str(customers)])
    fresh = os.path.join(work, "run")

    def fresh_copy():
        shutil.rmtree(fresh, ignore_errors=True)
        os.makedirs(fresh)
        for name in ("VENDALUX.DBF", "VENDALUX.DBT"):
            shutil.copyfile(os.path.join(master, name), os.path.join(fresh, name))
        run(["sync"])

    def ours():
        fresh_copy()
        return figure(run([table, "pack", fresh]), "pack")

    def peer():
        fresh_copy()
        return timed(["dd", "if=VENDALUX.DBF", "of=VENDALUX.DBF", "bs=1M", "conv=notrunc,fsync", "status=none"],
                     cwd=fresh)[0]
    ours_s, peer_s = medians([ours, peer], RUNS)
    GOALS.ratio_line("Pack (one deleted) / dd conv=notrunc,fsync", ours_s, peer_s, 1.3)


STARTS = [0]


def start_time(program, directory):
    """Seconds from starting the program in an 80x25 tmux window to the command bar."""
    STARTS[0] += 1
    sock = "vxbench%d-%d" % (os.getpid(), STARTS[0])
    tmux = ["tmux", "-L", sock, "-f", "/dev/null"]
    start = time.monotonic()
    run(tmux + ["new-session", "-d", "-x", "80", "-y", "25", "-c", directory, program])
    try:
        while time.monotonic() - start < 120:
            screen = subprocess.run(tmux + ["capture-pane", "-p"], stdout=subprocess.PIPE, text=True).stdout
            if "TopFile" in screen and "Options" in screen:
                return time.monotonic() - start
            time.sleep(0.005)
        sys.exit("the command bar did not show in %s" % directory)
    finally:
        subprocess.run(tmux + ["kill-server"], stderr=subprocess.DEVNULL)


def bench_startup(tools, work, customers):
    program = os.path.join(tools, "customer", "vendalux")
    table = os.path.join(tools, "bench", "vx_table_bench")
    for n in (1000, customers):
        d = os.path.join(work, "start%d" % n)
        os.makedirs(d, exist_ok=True)
        run([table, "customers", d, str(n)])
        start_time(program, d)  # the first start builds the index files
        t = medians([lambda: start_time(program, d)], RUNS, before=None)[0]
        what = "start-up to the command bar, %d customers" % n
        print("%-44s %9.3f s  (goal: at most 0.5 s, %s)" % (what, t, GOALS.verdict(t <= 0.5, what)))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--records", type=int, default=999999)
    ap.add_argument("--customers", type=int, default=100000, help="customers of the report benchmark")
    ap.add_argument("--pack-customers", type=int, default=1000000)
    ap.add_argument("--startup-customers", type=int, default=999999)
    ap.add_argument("--only", nargs="*", default=["build", "find", "check", "report", "pack", "startup"])
    ap.add_argument("--cpus", help="run every command under taskset -c CPUS (for example 8-11)")
    ap.add_argument("--build", default=os.path.join(here, "..", "build-bench"),
                    help="a build without the tests' state checks; made when missing")
    ap.add_argument("--keep", help="work in this directory and leave the files there")
    args = ap.parse_args()
    tools = os.path.abspath(args.build)
    # The tests' builds check every move and key (VX_STATE_CHECKS); what is
    # measured is the program as users run it.
    run(["cmake", "-S", os.path.join(here, ".."), "-B", tools, "-DVX_TESTS=OFF", "-DVX_STATE_CHECKS=OFF"])
    run(["cmake", "--build", tools, "-j", str(os.cpu_count() or 2)])
    for tool in ("sqlite3", "awk", "dd", "tmux", "sort"):
        if not shutil.which(tool):
            sys.exit("%s is not installed" % tool)
    need_gnu_time()
    PIN[:] = benchlib.pin_for(args.cpus)
    with work_dir(args.keep, "vxspeed-") as work:
        print("medians of %d runs; %s; work directory %s; load average %s" %
              (RUNS, cpus_note(args.cpus), work, load_average()))
        if set(args.only) & {"build", "find", "check"}:
            idx = os.path.join(work, "index")
            os.makedirs(idx, exist_ok=True)
            db = bench_index(tools, idx, args.records)
            if "find" in args.only:
                bench_find(tools, idx, db)
            if "check" in args.only:
                bench_check(tools, idx)
        if "report" in args.only:
            d = os.path.join(work, "report")
            os.makedirs(d, exist_ok=True)
            bench_report(tools, d, args.customers)
        if "pack" in args.only:
            d = os.path.join(work, "pack")
            os.makedirs(d, exist_ok=True)
            bench_pack(tools, d, args.pack_customers)
        if "startup" in args.only:
            bench_startup(tools, work, args.startup_customers)
        if GOALS.missed:
            print("goals not met: " + "; ".join(GOALS.missed))
        return GOALS.status()


if __name__ == "__main__":
    sys.exit(main())
