#!/usr/bin/env bash
# The table browser's page moves on 1,000 and on 1,000,000 records, side
# by side: the time of a move must not grow with the table. Medians of 7
# runs of each, the two sizes in turn; each ratio beside its goal with a
# verdict, exit status 1 when a goal is not met.
#   bench/browse_bench.sh [build-dir] [work-dir]
# VX_BENCH_CPUS=LIST runs both under taskset -c LIST.
set -euo pipefail
build=${1:-build}
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/vx-browse-bench.XXXXXX")}
bin=$build/bench/vx_browse_bench
runs=7
goal=1.2
[ -x "$bin" ] || { echo "build $bin first (cmake --build $build)" >&2; exit 1; }
pin=()
[ -n "${VX_BENCH_CPUS:-}" ] && pin=(taskset -c "$VX_BENCH_CPUS")
out=$work/runs.txt
: > "$out"
for _ in $(seq "$runs"); do
  "${pin[@]}" "$bin" "$work/small" 1000 | sed 1d | sed 's/^/small /' >> "$out"
  "${pin[@]}" "$bin" "$work/large" 1000000 | sed 1d | sed 's/^/large /' >> "$out"
done
echo "medians of $runs runs; ${VX_BENCH_CPUS:+cpus $VX_BENCH_CPUS; }load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "move      1,000 records   1,000,000 records   ratio (ms per key)"
# PgDn and PgUp are the page moves the goal is about; Down and the jumps
# to either end are shown beside them with the same goal.
awk -v goal="$goal" '
  function median(list, n,   i, j, t, a) {
    split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { v[$1, $2] = v[$1, $2] " " $3; n[$1, $2]++; if (!seen[$2]++) order[++moves] = $2 }
  END {
    missed = 0
    for (m = 1; m <= moves; m++) {
      k = order[m]
      s = median(v["small", k], n["small", k]); l = median(v["large", k], n["large", k])
      r = s > 0 ? l / s : 0
      ok = r <= goal
      if (!ok) missed = 1
      printf "%-6s %14.4f %19.4f %11.2f  (goal: at most %s, %s)\n", k, s, l, r, goal, ok ? "met" : "NOT MET"
    }
    exit missed
  }' "$out"
