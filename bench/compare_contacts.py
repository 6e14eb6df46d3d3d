#!/usr/bin/env python3
"""vendalux-contacts beside abook on the same cards, in one run, medians.

    bench/compare_contacts.py [--customers N] [--sync-customers N] [--runs R]
                              [--build DIR] [--keep DIR]

Builds the project without the tests' state checks in build-bench/ (or
--build DIR) first. Writes N vCards (default 999,999) and measures:

  import  vendalux-contacts import of the cards into a new table beside
          abook --convert of the same cards (vCard to abook's own format);
          goal: time at most abook's, peak memory at most 64 MiB
  export  vendalux-contacts export of the table as vCards beside abook
          --convert of its book back to vCards; same goals
  sync    vendalux-contacts sync of --sync-customers customers (default
          100,000) with nothing changed beside one export of them (goal:
          at most the export's time), and with one card changed (goal:
          about the same as with nothing changed)

Every ratio is printed beside its goal with a verdict ("met" or "NOT
MET"); the exit status is 1 when a goal is not met. Needs abook and GNU
time.
"""
import argparse
import os
import shutil
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import Goals, interleaved, run, timed, work_dir  # noqa: E402

MIB = 1024
MEMORY_GOAL_KIB = 64 * MIB
GOALS = Goals()


def median(cmd, runs, cwd=None, prepare=None):
    """(median wall seconds, the largest peak KiB) of runs runs of the whole
    process, prepare() ahead of each."""
    results = interleaved([lambda: timed(cmd, cwd=cwd)], runs, before=prepare)[0]
    return statistics.median(r[0] for r in results), max(r[1] for r in results)


def write_cards(path, n):
    with open(path, "w", encoding="utf-8", newline="") as f:
        for i in range(n):
            f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Customer %d\r\nORG:Customer %d\r\n"
                    "ADR;TYPE=WORK:;;%d Main St;Springfield;IL;62701;\r\n"
                    "TEL;TYPE=WORK,VOICE:(217) 555-%04d\r\nEMAIL:c%d@example.com\r\n"
                    "NOTE:first met at the fair\\nsecond line\r\nEND:VCARD\r\n" % (i, i, i % 10000, i % 10000, i))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--customers", type=int, default=999999)
    p.add_argument("--sync-customers", type=int, default=100000)
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--build", default="build-bench")
    p.add_argument("--keep")
    a = p.parse_args()
    if not shutil.which("abook"):
        sys.exit("abook is not installed")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(os.path.join(root, a.build))
    run(["cmake", "-S", root, "-B", build, "-G", "Ninja", "-DVX_TESTS=OFF", "-DVX_STATE_CHECKS=OFF",
         "-DCMAKE_BUILD_TYPE=Release"])
    run(["cmake", "--build", build, "-j6", "--target", "vendalux-contacts"])
    tool = os.path.join(build, "tools", "contacts", "vendalux-contacts")
    with work_dir(a.keep, "vx-contacts-bench-") as work:
        env_home = {"HOME": work}
        os.environ.update(env_home)
        cards = os.path.join(work, "cards.vcf")
        write_cards(cards, a.customers)

        def fresh_table():
            for f in ("VENDALUX.DBF", "VENDALUX.DBT", "VENDALUX.UID"):
                if os.path.exists(os.path.join(work, f)):
                    os.unlink(os.path.join(work, f))

        def without(name):
            # abook --convert refuses to write over a file that exists
            def remove():
                if os.path.exists(os.path.join(work, name)):
                    os.unlink(os.path.join(work, name))
            return remove

        ours_in = median([tool, "import", "--format", "vcard", "VENDALUX", "cards.vcf"], a.runs, work, fresh_table)
        peer_in = median(["abook", "--convert", "--informat", "vcard", "--infile", "cards.vcf", "--outformat",
                          "abook", "--outfile", "book.abook"], a.runs, work, without("book.abook"))
        ours_out = median([tool, "export", "--format", "vcard", "VENDALUX", "out.vcf"], a.runs, work)
        peer_out = median(["abook", "--convert", "--informat", "abook", "--infile", "book.abook", "--outformat",
                           "vcard", "--outfile", "peer.vcf"], a.runs, work, without("peer.vcf"))
        print("%d customers" % a.customers)
        for name, ours, peer in (("import", ours_in, peer_in), ("export", ours_out, peer_out)):
            ratio = ours[0] / peer[0]
            print("%-7s vendalux-contacts %.2f s, %d MiB; abook --convert %.2f s, %d MiB; ratio %.2f, goal <= 1: %s; "
                  "peak %d MiB, goal <= 64 MiB: %s"
                  % (name, ours[0], ours[1] // MIB, peer[0], peer[1] // MIB, ratio, GOALS.verdict(ratio <= 1),
                     ours[1] // MIB, GOALS.verdict(ours[1] <= MEMORY_GOAL_KIB)))

        sync_dir = os.path.join(work, "sync")
        os.makedirs(sync_dir, exist_ok=True)
        write_cards(os.path.join(sync_dir, "cards.vcf"), a.sync_customers)
        run([tool, "import", "--format", "vcard", "VENDALUX", "cards.vcf"], cwd=sync_dir)
        run([tool, "sync", "--contacts", "book", "--calendar", "cal", "VENDALUX"], cwd=sync_dir)
        export = median([tool, "export", "--format", "vcard", "VENDALUX", "out.vcf"], a.runs, sync_dir)
        quiet = median([tool, "sync", "--contacts", "book", "--calendar", "cal", "VENDALUX"], a.runs, sync_dir)
        book = os.path.join(sync_dir, "book")
        first = sorted(os.listdir(book))[0]

        def change_one():
            path = os.path.join(book, first)
            with open(path, encoding="utf-8", newline="") as f:
                text = f.read()
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(text.replace("NOTE:", "NOTE:changed %f " % time.monotonic(), 1))

        one = median([tool, "sync", "--contacts", "book", "--calendar", "cal", "VENDALUX"], a.runs, sync_dir,
                     change_one)
        ratio = quiet[0] / export[0]
        print("%d customers" % a.sync_customers)
        print("sync    nothing changed %.2f s; one export %.2f s; ratio %.2f, goal <= 1: %s"
              % (quiet[0], export[0], ratio, GOALS.verdict(ratio <= 1)))
        ratio = one[0] / quiet[0]
        print("sync    one card changed %.2f s; nothing changed %.2f s; ratio %.2f, goal about 1: %s"
              % (one[0], quiet[0], ratio, GOALS.verdict(ratio <= 1.5)))
    return GOALS.status()


if __name__ == "__main__":
    sys.exit(main())
