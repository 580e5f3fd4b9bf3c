#!/usr/bin/env bash
# Builds Orbelin and starts it in data/, where it finds its keyword files.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ORBELIN_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
cd data && exec "../$BUILD_DIR/src/app/orbelin"
