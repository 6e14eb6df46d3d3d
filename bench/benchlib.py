"""What the bench scripts share: running a command (pinned to CPUs when
asked), timing it as a whole process, the figures a bench program prints,
medians of steps taken in turn, and a ratio printed beside its goal with a
verdict.

Each script imports it from its own folder (bench/), so that the scripts
run as they are, from anywhere:

    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import benchlib
"""
import contextlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GNU_TIME = "/usr/bin/time"


def pin_for(cpus):
    """The taskset prefix of every command for --cpus LIST (none without)."""
    if not cpus:
        return []
    if not shutil.which("taskset"):
        sys.exit("taskset is not installed")
    return ["taskset", "-c", cpus]


def cpus_note(cpus):
    return "cpus " + cpus if cpus else "cpus not pinned"


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def need_gnu_time():
    if not os.path.exists(GNU_TIME):
        sys.exit("GNU time (%s) is not installed" % GNU_TIME)


def need_built(paths, build):
    """Ends the script when a program or file of the build is not there."""
    for path in paths:
        if not os.path.exists(path):
            sys.exit("%s is not built (cmake --build %s)" % (path, build))


@contextlib.contextmanager
def work_dir(keep, prefix):
    """The directory a run works in: --keep DIR, made when missing and left
    as the run leaves it, or else a new temporary one, removed afterwards."""
    work = keep or tempfile.mkdtemp(prefix=prefix)
    os.makedirs(work, exist_ok=True)
    try:
        yield work
    finally:
        if not keep:
            shutil.rmtree(work, ignore_errors=True)


def run(cmd, pin=(), cwd=None, env=None, stdout=subprocess.PIPE):
    """Runs cmd under the pin; its standard output. A failure ends the
    script with what the command said."""
    proc = subprocess.run(list(pin) + cmd, cwd=cwd, env=env, stdout=stdout, stderr=subprocess.PIPE, text=True)
    if proc.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(cmd), proc.stdout or "", proc.stderr))
    return proc.stdout


def wall(cmd, pin=(), **kw):
    """(wall seconds, stdout) of one run of the whole process."""
    start = time.monotonic()
    out = run(cmd, pin, **kw)
    return time.monotonic() - start, out


def timed(cmd, pin=(), **kw):
    """(wall seconds, peak KiB, stdout) of one run of the whole process: the
    time by the clock (GNU time counts hundredths only), the peak by GNU
    time."""
    fd, path = tempfile.mkstemp()
    os.close(fd)
    try:
        start = time.monotonic()
        out = run([GNU_TIME, "-f", "%M", "-o", path] + cmd, pin, **kw)
        seconds = time.monotonic() - start
        with open(path) as f:
            return seconds, int(f.read().split()[-1]), out
    finally:
        os.unlink(path)


def figures(out):
    """The "name value" lines a bench program prints, as name: value text."""
    got = {}
    for line in out.splitlines():
        name, _, rest = line.strip().partition(" ")
        if name:
            got[name] = rest.strip()
    return got


def figure(out, name):
    """The number a bench program printed as "name value"; a missing one
    ends the script."""
    try:
        return float(figures(out)[name].split()[0])
    except (KeyError, IndexError, ValueError):
        sys.exit("no %s figure in: %s" % (name, out))


def interleaved(steps, runs, before=None):
    """Each step runs times, the steps in turn (so that what the machine
    does meanwhile weighs on all alike), before() ahead of every step; the
    list of each step's results."""
    got = [[] for _ in steps]
    for _ in range(runs):
        for results, step in zip(got, steps):
            if before:
                before()
            results.append(step())
    return got


def medians(steps, runs, before=os.sync):
    """The median of each step's results over interleaved runs, each after a
    sync by default. A step returning a tuple gets the median of each of
    its figures."""
    out = []
    for results in interleaved(steps, runs, before):
        if results and isinstance(results[0], tuple):
            out.append(tuple(statistics.median(x) for x in zip(*results)))
        else:
            out.append(statistics.median(results))
    return out


def met(ok):
    return "met" if ok else "NOT MET"


class Goals:
    """Keeps the goals a run missed, for its exit status."""

    def __init__(self):
        self.missed = []

    def verdict(self, ok, what=""):
        if not ok:
            self.missed.append(what)
        return met(ok)

    def ratio(self, ours, peer, goal, what=""):
        """ours / peer (peer never taken as zero) and its verdict against at
        most goal."""
        r = ours / max(peer, 1e-9)
        return r, self.verdict(r <= goal, what)

    def ratio_line(self, label, ours, peer, goal, unit="s", peer_name="peer", width=44, figure_width=9,
                   goal_text=None):
        """Prints "label  ours T  peer T  ratio R  (goal: at most G, verdict)"
        and counts a missed goal."""
        r, verdict = self.ratio(ours, peer, goal, label)
        print("%-*s ours %*.3f %s  %s %*.3f %s  ratio %.2f  (goal: at most %s, %s)"
              % (width, label, figure_width, ours, unit, peer_name, figure_width, peer, unit, r,
                 goal_text or "%g" % goal, verdict))
        return r

    def status(self):
        return 1 if self.missed else 0
