#!/usr/bin/env bash
# The table browser's page moves on 1,000 and on 1,000,000 records, side
# by side: the time of a move must not grow with the table.
#   bench/browse_bench.sh [build-dir] [work-dir]
set -euo pipefail
build=${1:-build}
work=${2:-${TMPDIR:-/tmp}/vx-browse-bench}
bin=$build/bench/vx_browse_bench
[ -x "$bin" ] || { echo "build $bin first (cmake --build $build)" >&2; exit 1; }
small=$("$bin" "$work/small" 1000)
large=$("$bin" "$work/large" 1000000)
echo "move      1,000 records   1,000,000 records   ratio (ms per key)"
paste <(echo "$small" | sed 1d) <(echo "$large" | sed 1d) |
  awk '{ printf "%-6s %14.4f %19.4f %11.2f\n", $1, $2, $4, ($2 > 0 ? $4 / $2 : 0) }'
