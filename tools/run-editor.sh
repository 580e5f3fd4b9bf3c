#!/usr/bin/env bash
# Builds Orbelin and starts it in data/, where it finds its keyword files.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ORBELIN_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
# The programs are in $BUILD_DIR/bin, the checker of the default build command beside the editor.
cd data && exec "../$BUILD_DIR/bin/orbelin"
