#!/bin/sh
# Several copies on one directory: 8 copies adding and editing customers at
# once beside one copy alone, each on a fresh directory. An Add or an Edit
# is to wait at most 50 ms for another copy's lock (add_max_ms, edit_max_ms
# of the 8 copies), and the copies' files check clean.
# usage: bench/share_bench.sh [BUILD_DIR] [OPS]
set -e
build=${1:-build}
ops=${2:-400}
bench="$build/bench/vx_share_bench"
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build)" >&2; exit 2; }
for copies in 1 8; do
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vx-share-bench-XXXXXX")
  echo "== $copies copies, $ops changes each"
  "$bench" "$dir" "$copies" "$ops"
  rm -rf "$dir"
done
