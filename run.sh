#!/usr/bin/env bash
# Installs what is needed, builds, and starts Tavrel-Quillon.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
exec ./build/tavrel-quillon
