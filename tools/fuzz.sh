#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang in build-fuzz/ and runs each one,
# from its seed inputs, for RUNS inputs (default 2000). A target that finds a
# crash stops the script with its failing input saved in build-fuzz/findings/.
#   tools/fuzz.sh [RUNS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-2000}"
shift || true
tools/setup-debian.sh
# Warnings stay warnings here: this build is for faults, the others hold the
# warnings to errors.
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVA_FUZZ=ON \
  -DKORVA_WERROR=OFF -DKORVA_TESTS=OFF -DKORVA_BENCH=OFF -DKORVA_DESKTOP=OFF >/dev/null
cmake --build build-fuzz -j "${KORVA_JOBS:-$(nproc)}"
targets=("$@")
# Every target the build made, unless some are named.
if [ ${#targets[@]} -eq 0 ]; then
  for f in build-fuzz/fuzz_*; do [ -x "$f" ] && targets+=("${f#build-fuzz/fuzz_}"); done
fi
# The game folders the targets write belong in memory when there is room.
[ -w /dev/shm ] && export TMPDIR=/dev/shm
mkdir -p build-fuzz/findings
for t in "${targets[@]}"; do
  corpus="build-fuzz/corpus/$t"
  mkdir -p "$corpus"
  echo "fuzz: $t, $runs runs"
  dict=()
  [ -f "build-fuzz/fuzz-seeds/$t.dict" ] && dict=(-dict="build-fuzz/fuzz-seeds/$t.dict")
  build-fuzz/fuzz_"$t" "${dict[@]}" -runs="$runs" -max_len=8192 -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$t-" \
    "$corpus" "build-fuzz/fuzz-seeds/$t" 2>"build-fuzz/$t.log" ||
    { tail -n 60 "build-fuzz/$t.log"; exit 1; }
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "build-fuzz/$t.log" | tr '\n' ' '
  echo
done
