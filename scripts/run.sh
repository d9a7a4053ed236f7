#!/usr/bin/env bash
# Builds the reader (release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target tovaly
exec ./build/release/bin/tovaly
