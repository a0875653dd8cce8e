#!/usr/bin/env bash
# Builds and tests the plain Release configuration a packager uses, once with
# GCC and once with Clang, each in a folder of its own. GCC builds with
# warnings as they come (its optimiser's diagnostics at -O3 give false alarms
# that differ from version to version); Clang builds with warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
jobs="${KORVA_JOBS:-$(nproc)}" # fewer on a shared machine

release_build() {
    local dir="$1" cxx="$2" werror="$3"
    echo "== Release build with $cxx in $dir"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
        -DKORVA_WERROR="$werror" >/dev/null
    cmake --build "$dir" -j "$jobs"
    # The desktop smoke test ran in the main build already.
    ctest --test-dir "$dir" -j "$jobs" -E desktop_smoke --output-on-failure
}

release_build build-release-gcc g++ OFF
release_build build-release-clang clang++ ON
