#!/usr/bin/env bash
# Sets up, builds and starts KORVA on the bundled demo game.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
exec build/demo/DEMO
