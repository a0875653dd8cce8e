#!/usr/bin/env bash
# Sets up, builds the programs and the demo game, and starts KORVA on it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target korva peltan demo
exec build/demo/DEMO
