#!/bin/bash
# Builds the fuzz targets with clang into build-fuzz (AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage in every library),
# makes each target's seed inputs with the program's own writers, then
# runs each target for SECONDS seconds.
#
#   fuzz/run.sh [SECONDS] [TARGET...]      (default 60 s; table index report help)
#
# VX_FUZZ_JOBS=n runs n fuzzing processes per target that go on past a
# finding (libFuzzer's fork mode), to collect several in one run.
#
# Corpora grow in build-fuzz/corpus/<target>; crash, timeout and
# out-of-memory inputs land in build-fuzz/findings/<target>. Replay one
# with: build-fuzz/fuzz/fuzz_<target> <input>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(table index report help)

# clang and its fuzzer runtime are needed only here, so CI does not install them.
missing=()
for p in $(sed 's/#.*//' "$root/fuzz/packages"); do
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

flags="-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DVX_FUZZ=ON -DVX_TESTS=OFF >/dev/null
cmake --build "$build" --target $(printf 'fuzz_%s ' "${targets[@]}") -j"$(nproc)"

jobs=${VX_FUZZ_JOBS:-1}
fork=()
[ "$jobs" -gt 1 ] && fork=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)

status=0
for t in "${targets[@]}"; do
  bin=$build/fuzz/fuzz_$t
  corpus=$build/corpus/$t
  findings=$build/findings/$t
  mkdir -p "$corpus" "$findings"
  VX_FUZZ_MAKE_SEEDS=$corpus "$bin"
  echo "== fuzz_$t for ${seconds}s"
  # -timeout: a single input running for 10 s is a hang.
  if ! "$bin" "$corpus" "${fork[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 -artifact_prefix="$findings/" -print_final_stats=1 \
      >"$build/fuzz_$t.log" 2>&1; then
    echo "   fuzz_$t found a fault: see $build/fuzz_$t.log and $findings/"
    status=1
  fi
  tail -n 3 "$build/fuzz_$t.log"
  if [ -n "$(ls -A "$findings")" ]; then
    echo "   findings so far:"; ls "$findings" | sed 's/^/     /'
    status=1
  fi
done
exit $status
