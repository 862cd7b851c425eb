#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (window tests run offscreen).
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 300
