#!/usr/bin/env bash
# 200 kills of a command line renaming 10,000 files, each followed by a recovery that must
# leave a consistent set of names. Run from the repository after a build.
set -euo pipefail
cd "$(dirname "$0")/../../build"
TQ_KILL_SOAK=1 ctest --output-on-failure -L slow --timeout 3600
