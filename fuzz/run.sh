#!/bin/bash
# Builds the fuzz targets with clang into build-fuzz (AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage in every library),
# then runs each target for SECONDS seconds from its corpus, as many
# targets at a time as there are processors.
#
#   fuzz/run.sh [SECONDS] [TARGET...]      (default 60 s; every target)
#
# Targets: table index report help keys command entry dialer lastinv
# ccfile contacts. ./vx test runs them all for a short time after the tests
# (VX_FUZZ_SECONDS a target, default 20; 0 skips the fuzzing).
#
# The corpus kept with the sources is fuzz/corpus/<target> (read, never
# written); each run also makes the target's seeds with the program's own
# writers, and what it learns grows build-fuzz/corpus/<target>. Crash,
# timeout and out-of-memory inputs land in build-fuzz/findings/<target>
# and fail the run. Replay one with: build-fuzz/fuzz/fuzz_<target> <input>;
# once fixed, keep it in fuzz/corpus/<target>.
#
# VX_FUZZ_BUDGET=s lowers the seconds a target gets so that the whole
# fuzzing takes about s seconds (CI: 20 s a target, 120 s in all).
# VX_FUZZ_PARALLEL=n fuzzes n targets at a time (default: the processors).
# VX_FUZZ_JOBS=n runs n fuzzing processes per target that go on past a
# finding (libFuzzer's fork mode), to collect several in one run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
seconds=${1:-60}
shift || true
targets=("$@")
all=(table index report help keys command entry dialer lastinv ccfile contacts)
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

missing=()
for p in $(sed 's/#.*//' "$root/.ci/packages.d/fuzz"); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "Missing Debian packages: ${missing[*]} (sudo apt-get install ${missing[*]})" >&2
    exit 1
  fi
fi

cpus=${VX_FUZZ_PARALLEL:-$(nproc 2>/dev/null || echo 2)}
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
gen=()
[ -f "$build/CMakeCache.txt" ] || gen=(-G Ninja)
cmake -S "$root" -B "$build" "${gen[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DVX_FUZZ=ON -DVX_TESTS=OFF >/dev/null
cmake --build "$build" --target $(printf 'fuzz_%s ' "${targets[@]}") -j"$cpus"

# VX_FUZZ_BUDGET=s: the whole fuzzing takes about s seconds at most, each
# target getting fewer seconds when there are many.
if [ -n "${VX_FUZZ_BUDGET:-}" ]; then
  share=$(( VX_FUZZ_BUDGET / ((${#targets[@]} + cpus - 1) / cpus) ))
  [ "$share" -lt 5 ] && share=5
  [ "$share" -lt "$seconds" ] && seconds=$share
fi

jobs=${VX_FUZZ_JOBS:-1}
fork=()
[ "$jobs" -gt 1 ] && fork=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)

# One target: its seeds, then SECONDS of fuzzing. The verdict is the exit
# status; the report goes to its log.
fuzz_one() {
  local t=$1 bin=$build/fuzz/fuzz_$1 corpus=$build/corpus/$1 kept=$root/fuzz/corpus/$1
  local findings=$build/findings/$1 log=$build/fuzz_$1.log
  mkdir -p "$corpus" "$findings" "$kept"
  VX_FUZZ_MAKE_SEEDS=$corpus "$bin"
  # -timeout: a single input running for 10 s is a hang.
  "$bin" "$corpus" "$kept" "${fork[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1 || return 1
  [ -z "$(ls -A "$findings")" ]
}

status=0
pids=()
names=()
report() { # report INDEX: waits for that target and tells its result
  local t=${names[$1]}
  if wait "${pids[$1]}"; then
    echo "== fuzz_$t: $(grep -ao 'cov: [0-9]*' "$build/fuzz_$t.log" | tail -1 || true), no finding"
  else
    status=1
    echo "== fuzz_$t FOUND A FAULT: see $build/fuzz_$t.log"
    tail -n 30 "$build/fuzz_$t.log" 2>/dev/null | sed 's/^/   /' || true
    ls "$build/findings/$t" 2>/dev/null | sed 's/^/   finding: /' || true
  fi
}
echo "Fuzzing ${#targets[@]} targets for ${seconds}s each, $cpus at a time"
for t in "${targets[@]}"; do
  fuzz_one "$t" &
  pids+=($!)
  names+=("$t")
  if [ $(( ${#pids[@]} % cpus )) -eq 0 ]; then
    for ((i = ${#pids[@]} - cpus; i < ${#pids[@]}; i++)); do report $i; done
  fi
done
for ((i = ${#pids[@]} / cpus * cpus; i < ${#pids[@]}; i++)); do report $i; done
exit $status
